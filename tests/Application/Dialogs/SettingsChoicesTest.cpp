// What the settings dialogs show of their records and what they make of the choices, without a window.
#include "Application/Dialogs/ArtboardRules.h"
#include "Application/Dialogs/InputCacheSettingsChoices.h"
#include "Application/Dialogs/OcclusionPresets.h"
#include "Application/Dialogs/OverridesChoices.h"
#include "Application/Dialogs/ScriptSettingsChoices.h"

#include "PVNLib/Graph/ScriptSettings.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

namespace
{

using PVN::ArtboardRules;

// Checks the part of the settings dialogs that needs no window: value types that turn a stored
// record into selected items and the selection back into a record, and rules that judge typed
// text. Records enter through match or show and return through apply or make_settings, so several
// tests send one record both ways and compare. The artboard rules return an optional refusal,
// where an empty one means the input is accepted. The tests share no state and can run in any
// order.
TEST(OcclusionPresetsTest, MatchesOnlyARecordEqualInEveryField)
{
    // Passing for each entry also proves that no two presets are equal, since equal records could
    // yield only one index.
    for (std::int32_t entry = 0; entry < PVN::OcclusionPresets::PRESET_COUNT; ++entry)
        EXPECT_EQ(PVN::OcclusionPresets::match(PVN::OcclusionPresets::get_preset(entry)), entry);
    EXPECT_EQ(PVN::OcclusionPresets::get_preset(3).m_ray_directions, 40u);
    PVNLib::OcclusionSettings mip = PVN::OcclusionPresets::get_preset(2);
    mip.m_heightmap_miplevel = 2;
    EXPECT_EQ(PVN::OcclusionPresets::match(mip), PVN::OcclusionPresets::CUSTOM);
    PVNLib::OcclusionSettings streaks = PVN::OcclusionPresets::get_preset(0);
    streaks.m_avoid_streaks = false;
    EXPECT_EQ(PVN::OcclusionPresets::match(streaks), PVN::OcclusionPresets::CUSTOM);
    EXPECT_EQ(PVN::OcclusionPresets::match(PVNLib::OcclusionSettings()), PVN::OcclusionPresets::CUSTOM);
    EXPECT_STREQ(PVN::OcclusionPresets::get_name(5), L"Custom");
    // Entry 5 has a name but no record of its own, so asking for its preset throws.
    EXPECT_THROW(PVN::OcclusionPresets::get_preset(5), Zelk::ArgumentError);
}

TEST(OverridesChoicesTest, ShowsAndReadsEveryModeBothWays)
{
    // The first, third and fourth values are the size, seamless and blending modes. The second has
    // no counterpart in the choices, and apply must leave it alone.
    const PVNLib::SettingsOverrides stored{1, 0, 2, 3};
    const PVN::OverridesChoices shown = PVN::OverridesChoices::show(stored);
    EXPECT_EQ(shown.size, 1);
    EXPECT_EQ(shown.seamless, 2);
    // One flag for each blending mode, with the mode as its index: mode 3 sets the last flag.
    EXPECT_EQ(shown.blending, (std::array<bool, 4>{false, false, false, true}));
    PVNLib::SettingsOverrides back{};
    shown.apply(back);
    EXPECT_EQ(back, stored);

    // Out of range shows the automatic choice and is replaced by it.
    const PVN::OverridesChoices odd = PVN::OverridesChoices::show({7, 1, 9, 4});
    EXPECT_EQ(odd.size, 0);
    EXPECT_EQ(odd.seamless, 0);
    EXPECT_EQ(odd.blending, (std::array<bool, 4>{true, false, false, false}));
    PVNLib::SettingsOverrides replaced{7, 1, 9, 4};
    odd.apply(replaced);
    // Sizes 7, seamless 9 and blending 4 all become 0, while the second value keeps its 1. With
    // four blending flags, 4 is the first value out of range.
    EXPECT_EQ(replaced, (PVNLib::SettingsOverrides{0, 1, 0, 0}));

    // No blending choice: the combo box modes are written, the blending mode stays.
    PVN::OverridesChoices none = PVN::OverridesChoices::show(stored);
    none.size = 0;
    none.blending.fill(false);
    PVNLib::SettingsOverrides partly = stored;
    // The throw comes after the size and seamless modes were written, so the record is already
    // changed when the caller catches it: size went from 1 to 0 and blending is still 3.
    EXPECT_THROW(none.apply(partly), Zelk::StateError);
    EXPECT_EQ(partly, (PVNLib::SettingsOverrides{0, 0, 2, 3}));
}

TEST(InputCacheSettingsChoicesTest, PresetsTheClosestItemsAndMakesTheSettings)
{
    struct Case
    {
        double resolution;
        double jitter;
        std::uint32_t kernel;
        std::int32_t resolution_item, jitter_item, kernel_item;
    };
    // The closest item wins and a tie goes to the larger value: jitter 0.5 lies between 0.4 and
    // 0.6 and takes item 3, which is 0.6, and resolution 0.375 takes item 1 rather than item 2,
    // which is 0.25. Values beyond the ends take the end item, such as jitter 3.0 or resolution
    // 4.0. A kernel of 0 is item 0, a kernel n from 2 to 8 is item n - 1, and 40 falls back to
    // item 7.
    const Case cases[] = {
        {0.3, 0.5, 8, 2, 3, 7},   {0.375, 0.1, 0, 1, 1, 0}, {1.0, 0.0, 2, 0, 0, 1},
        {0.001, 1.0, 5, 5, 5, 4}, {4.0, 3.0, 40, 0, 5, 7},
    };
    for (const Case& test : cases)
    {
        // The values go in the order edges only, antialiasing, jittering, resolution.
        const PVN::InputCacheSettingsChoices choices =
            PVN::InputCacheSettingsChoices::show({false, test.kernel, test.jitter, test.resolution});
        EXPECT_EQ(choices.resolution, test.resolution_item) << test.resolution;
        EXPECT_EQ(choices.jitter, test.jitter_item) << test.jitter;
        EXPECT_EQ(choices.antialiasing, test.kernel_item) << test.kernel;
        // Coverage item 1 stands for edges_only being false, and item 0 for true.
        EXPECT_EQ(choices.coverage, 1);
    }
    EXPECT_EQ(PVN::InputCacheSettingsChoices::get_resolution_items()[5], L"3.125%");
    PVN::InputCacheSettingsChoices chosen;
    // Item 1 is a kernel of 2, the reverse of the n - 1 rule above, as there is no item for a
    // kernel of 1.
    chosen.antialiasing = 1;
    chosen.coverage = 0;
    chosen.jitter = 2;
    chosen.resolution = 3;
    const PVNLib::InputCacheSettings settings = chosen.make_settings();
    EXPECT_EQ(settings.antialiasing, 2u);
    EXPECT_TRUE(settings.edges_only);
    EXPECT_DOUBLE_EQ(settings.jittering, 0.4);
    // Compared exactly because 0.125 is a power of two and has an exact binary form, unlike the
    // 0.4 above.
    EXPECT_EQ(settings.resolution, 0.125);
    EXPECT_EQ(PVN::InputCacheSettingsChoices::show(settings).antialiasing, 1);
    // A kernel of 1 has no item and is refused instead of being moved to a neighbour.
    EXPECT_THROW(PVN::InputCacheSettingsChoices::show({false, 1, 0.0, 1.0}), Zelk::StateError);
}

TEST(ScriptSettingsChoicesTest, CurveScriptsKeepTheirMapFlags)
{
    PVNLib::ScriptSettings curve(PVNLib::ScriptSettings::KIND_CURVE);
    PVN::ScriptSettingsChoices choices = PVN::ScriptSettingsChoices::show(curve);
    EXPECT_FALSE(choices.map_flags_enabled);
    EXPECT_FALSE(choices.unsafe);
    choices.unsafe = true;
    choices.sizable = true;
    choices.randomizable = true;
    // Set to the opposite of the stored flag, so that an apply that wrote it for a curve would
    // show up in the last check.
    choices.hdr = !curve.is_hdr();
    choices.seamless = !curve.is_seamless();
    // Read before apply, which changes the same object.
    const bool hdr = curve.is_hdr();
    choices.apply(curve);
    // The choice is the inverse of the stored flag: unsafe set to true clears is_safe_script.
    EXPECT_FALSE(curve.is_safe_script());
    EXPECT_TRUE(curve.is_sizable());
    EXPECT_TRUE(curve.is_randomizable());
    EXPECT_EQ(curve.is_hdr(), hdr);

    PVNLib::ScriptSettings map(PVNLib::ScriptSettings::KIND_MAP);
    PVN::ScriptSettingsChoices map_choices = PVN::ScriptSettingsChoices::show(map);
    EXPECT_TRUE(map_choices.map_flags_enabled);
    map_choices.discrete = true;
    map_choices.seamless = true;
    map_choices.hdr = false;
    map_choices.apply(map);
    EXPECT_TRUE(map.is_discrete());
    EXPECT_TRUE(map.is_seamless());
    EXPECT_FALSE(map.is_hdr());
}

TEST(ArtboardRulesTest, NameRules)
{
    // The artboard being named is "Sky" itself, so its own name is accepted although it is in this
    // list, while "Ground" is taken. The comparison minds the case: "ground" is free.
    const std::vector<std::wstring> project = {L"Sky", L"Ground"};
    // Control characters such as a tab or a bell get this same message, although its text does not
    // list them.
    const std::wstring forbidden = L"The artboard name must not contain the following characters: \\/:*?\"<>|";
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L"Please enter the artboard name."},
        // Only the empty text and the placeholder are no name; white space alone is a name.
        {L"   ", L""},
        {L"Artboard name", L"Please enter the artboard name."},
        {std::wstring(200, L'a'), L""},
        {std::wstring(201, L'a'), L"The artboard name length must not exceed 200 characters."},
        {L"a/b", forbidden},
        {L"a|b", forbidden},
        // An artboard's name is no path: dots are names like any other.
        {L".", L""},
        {L" .. ", L""},
        {L"tab\there", forbidden},
        {L"bell\u0007", forbidden},
        {L"Ground", L"There's already an artboard named Ground in the project. The artboard name must be unique."},
        {L"ground", L""},
        {L"Sky", L""},
        {L"Nuit \u00e9toil\u00e9e", L""},
    };
    for (const auto& [name, message] : cases)
    {
        const auto refusal = ArtboardRules::check_name(name, L"Sky", project);
        // No refusal is compared as an empty message, which is how the table marks accepted names.
        EXPECT_EQ(refusal ? refusal->message : L"", message) << name;
    }
}

TEST(ArtboardRulesTest, SizeRulesRefuseMissingZeroAndTooLongSides)
{
    struct Case
    {
        // The sides are text as typed, so blank, negative and overlong input reaches the rules.
        std::wstring width, height;
        std::wstring message;
        // Set for a number outside the limits, and not for a side that is missing.
        bool caution;
    };
    // 65536 is the last side accepted. A number with too many digits for a 64-bit integer and a
    // negative one both get the message for sides that are too long, and a lone space counts as
    // missing.
    const Case cases[] = {
        {L"65536", L"1", L"", false},
        {L"600", L"600", L"", false},
        {L"", L"5", L"Please specify the image width.", false},
        {L"5", L" ", L"Please specify the image height.", false},
        {L"0", L"100", L"The image must have the dimensions of 1x1 pixels or larger.", true},
        {L"65537", L"1", L"The image dimensions must not exceed 65536x65536 pixels.", true},
        {L"99999999999999999999999", L"1", L"The image dimensions must not exceed 65536x65536 pixels.", true},
        {L"-5", L"1", L"The image dimensions must not exceed 65536x65536 pixels.", true},
        {L"65536", L"65536", L"", false},
    };
    for (const Case& test : cases)
    {
        const auto refusal = ArtboardRules::check_size(test.width, test.height);
        EXPECT_EQ(refusal ? refusal->message : L"", test.message) << test.width << L" x " << test.height;
        // The left operand guards the access, so an accepted size counts as having no caution.
        EXPECT_EQ(refusal && refusal->caution, test.caution);
    }
}

TEST(ArtboardRulesTest, ImportReportTexts)
{
    using Result = ArtboardRules::ImportResult;
    // The third value of a result is its outcome: 1 imported, 2 already in the project, 3 failed.
    // The flag after it marks a path given twice.
    EXPECT_EQ(ArtboardRules::make_import_report({}), L"");
    EXPECT_EQ(ArtboardRules::make_import_report({Result{L"/home/u/sky.png", L"", 2, false, L""}}),
              L"sky.png was not imported, because an identical image is already imported into the project.");
    // A single success is reported under the artboard's name, "Sky", while the other single
    // results use the file name without its folder.
    EXPECT_EQ(ArtboardRules::make_import_report({Result{L"/home/u/sky.png", L"Sky", 1, false, L""}}),
              L"Sky was successfully imported into the project.");
    EXPECT_EQ(ArtboardRules::make_import_report({Result{L"/a/bad.tif", L"", 3, false, L"Unsupported TIFF."}}),
              L"Could not import bad.tif\nUnsupported TIFF.");
    // Several results become a list with a line for each group. The duplicate flag outweighs
    // outcome 1, so the second one.png counts as skipped, and the error text "broken" is left out.
    EXPECT_EQ(ArtboardRules::make_import_report({Result{L"/a/one.png", L"", 1, false, L""},
                                                 Result{L"/a/one.png", L"", 1, true, L""},
                                                 Result{L"/a/bad.tif", L"", 3, false, L"broken"}}),
              L"Import results:\n- Successfully imported: one.png\n- Skipped (duplicate path): one.png\n"
              L"- Import failed due to errors: bad.tif\n");
    // A group of one is listed by file name and a larger one by its count, so two imports read "2
    // images". Groups without results get no line.
    EXPECT_EQ(ArtboardRules::make_import_report({Result{L"/a/1.png", L"", 1, false, L""},
                                                 Result{L"/a/2.png", L"", 1, false, L""},
                                                 Result{L"/a/3.png", L"", 2, false, L""}}),
              L"Import results:\n- Successfully imported: 2 images\n- Skipped (already imported): 3.png\n");
}

} // namespace
