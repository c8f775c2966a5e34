// Rendering context: blank filters, reloading a filter (with the failure report and the registry that
// stays as it was), applying and storing presets, the correction of requested settings, output sizes, output
// types and export channels.
#include "../Graph/ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingContext.h"
#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include "support/ExceptionMessage.h"

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

using ParvaneTest::message_of;

// The tree is a chain of ids: the index entry "Soft" points at soft_out, and the Source of
// soft_out points at soft_in, which has no source itself. Each id named as a source must match a
// TestMap added here, so rename them together.
DataItem make_curve_presets()
{
    DataItem presets(L"CurvePresets");
    DataItem& entry = presets.add_unique_item(L"Index").add_item(L"CurvePreset");
    entry.add_parameter(TYPE_ID, L"id").set_id(L"Soft");
    entry.add_parameter(TYPE_ID, L"source").set_id(L"soft_out");
    entry.add_unique_item(L"Name").add_parameter(TYPE_STRING, L"value").set_string(Zelk::LocalizedString(L"Soft"));
    DataItem& out = presets.add_item(L"TestMap");
    out.add_parameter(TYPE_ID, L"id").set_id(L"soft_out");
    out.add_unique_item(L"Source").add_parameter(TYPE_ID, L"source").set_id(L"soft_in");
    presets.add_item(L"TestMap").add_parameter(TYPE_ID, L"id").set_id(L"soft_in");
    return presets;
}

std::unique_ptr<DataItem> read_filter_file(const char* name)
{
    std::ifstream file(std::string(PARVANE_TEST_DATA_DIR) + "/PVNLib/" + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Zelk::IO::MemoryStream stream;
    stream.write(text.size(), text.data());
    // Writing leaves the stream position at the end, so it goes back to the start before the
    // serializer reads.
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    XMLSerializer serializer(get_filter_schema());
    std::unique_ptr<DataItem> root = serializer.read(stream, false);
    stream.release();
    return root;
}

class RenderingContextTest : public ::testing::Test
{
protected:
    // Members are built before this body runs, so the context exists before the component defaults
    // are installed. The defaults only have to be there before a test creates components or loads
    // a filter.
    RenderingContextTest()
        : context(nullptr, nullptr, static_cast<DataExchange*>(nullptr), nullptr, &curve_presets, true)
    {
        // The preset fixture holds German texts and the shared test point type; each test runs
        // in a process of its own under CTest.
        if (!Zelk::Languages::is_language_supported("de"))
            Zelk::Languages::add_language("de");
        ParvaneTests::ensure_test_point_type();
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    }
    // The context is released while the component defaults are still installed. The member
    // destructors run after this body, the context before the curve presets it was given.
    ~RenderingContextTest() override
    {
        context.release();
        ComponentDefaults::remove_instance();
    }

    // Sets the output sides and leaves the other fields at the defaults of RenderingSettings, so a
    // test states just the fields it is about.
    RenderingSettings sized(int32_t width, int32_t height)
    {
        RenderingSettings settings;
        settings.output_width = width;
        settings.output_height = height;
        return settings;
    }

    // Must stay declared before the context: members are built in declaration order and destroyed
    // in reverse, and the context receives the address of this item.
    DataItem curve_presets = make_curve_presets();
    RenderingContext context;
};

} // namespace

// get_settings(false) gives the request as the context keeps it and get_settings(true) the
// settings in effect. The test follows both through corrected and refused values.
TEST_F(RenderingContextTest, SettingsCorrectionWithoutAFilter)
{
    RenderingSettings settings = sized(800, 600);
    EXPECT_TRUE(context.set_settings(settings));
    EXPECT_EQ(context.get_settings(true).variation, 1);
    // 30000 is the upper bound, so 40000 is lowered to it.
    settings.variation = 40000;
    context.set_settings(settings);
    EXPECT_EQ(context.get_settings(true).variation, 30000);
    // A negative variation does not go to the lower end: -5 also reads back as 30000, even in the
    // kept request.
    settings.variation = -5;
    context.set_settings(settings);
    EXPECT_EQ(context.get_settings(false).variation, 30000);
    // The same request again ends in the values already held, so the call reports no change.
    EXPECT_FALSE(context.set_settings(settings));

    // Settings the renderer refuses leave the renderer's record as it was; the context keeps the request.
    RenderingSettings invalid = settings;
    invalid.size = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(message_of([&] { context.set_settings(invalid); }), L"Invalid size nan.");
    // Starts again from the valid settings, so that the NaN size cannot hide the refusal of the
    // zero width.
    invalid = settings;
    invalid.output_width = 0;
    EXPECT_EQ(message_of([&] { context.set_settings(invalid); }), L"Invalid output size 0x600.");
    EXPECT_EQ(context.get_settings(false).output_width, 0);
    EXPECT_EQ(context.get_settings(false).variation, 30000);
    // The width in effect is still 800 from the last accepted call, while the kept request says 0.
    EXPECT_EQ(context.get_settings(true).output_width, 800);

    EXPECT_EQ(message_of([&] { context.set_output_type(3); }), L"Invalid or unexpected output type 3.");
    // A refused type does not block a later valid one.
    context.set_output_type(2);
    EXPECT_EQ(context.get_output_type(), 2u);
    EXPECT_NE(
        message_of([&] { context.get_component_manager(); }).find(L"Missing component manager in rendering context"),
        std::wstring::npos);
}

// A blank filter has no component that uses size or variation, so the request and the settings in
// effect part ways: the request is limited to the valid range, and the settings in effect fall
// back to fixed values.
TEST_F(RenderingContextTest, BlankFilterSizesItsOutput)
{
    context.set_settings(sized(800, 600));
    context.create_blank_filter();
    ASSERT_TRUE(context.has_filter());
    // The largest size is the shorter output side, here min(800, 600) = 600.
    EXPECT_EQ(context.get_settings(false).size, 600.0) << "a blank filter starts at its largest size";
    EXPECT_FALSE(context.has_size());
    EXPECT_FALSE(context.has_variation());

    RenderingSettings settings = sized(800, 600);
    // 1000 is above the largest size and is lowered to 600 in the request itself, not just in the
    // settings in effect.
    settings.size = 1000;
    settings.variation = 17;
    context.set_settings(settings);
    EXPECT_EQ(context.get_settings(false).size, 600.0);
    EXPECT_EQ(context.get_settings(true).size, 600.0);
    EXPECT_EQ(context.get_settings(true).variation, 1) << "no randomizable component";
    // The lower bound of a size is 1, so 0.5 is raised to 1.0 in the request, while the settings
    // in effect do not follow it.
    settings.size = 0.5;
    context.set_settings(settings);
    EXPECT_EQ(context.get_settings(false).size, 1.0);
    EXPECT_EQ(context.get_settings(true).size, 600.0) << "no sizable component: the largest size";

    // The request keeps its seamless flag although the filter cannot be seamless; the flag is
    // dropped in the settings in effect.
    settings.seamless = true;
    settings.seamless_override = 1;
    context.set_settings(settings);
    EXPECT_TRUE(context.get_settings(false).seamless);
    EXPECT_FALSE(context.get_settings(true).seamless);
    EXPECT_FALSE(context.can_be_seamless());

    // The sampling rate scales the upper bound: 600 * 2.0 = 1200. The lower bound stays at 1.
    settings.sampling_rate = 2.0;
    settings.seamless = false;
    context.set_settings(settings);
    const RenderingContext::SizeRange range = context.get_size_range();
    EXPECT_EQ(range.minimum, 1.0);
    EXPECT_EQ(range.maximum, 1200);
    // With no discrete component in the filter there is no list of sizes, and asking for one is an
    // error, not an empty result.
    EXPECT_EQ(message_of([&] { context.get_discrete_sizes(); }),
              L"Cannot get discrete value sizes because of improper settings.");
}

// A filter information over an item tree that has no presets yet: it gets a default one.
static std::unique_ptr<FilterInfo> make_filter(const DataItem& filter_item)
{
    // Works on a copy, so the caller can build several filters from one tree; the presets added
    // below do not reach the original.
    auto root = std::make_unique<DataItem>(filter_item);
    Preset().store(root->add_unique_item(L"Presets").add_unique_item(L"DefaultPreset"));
    auto info = std::make_unique<FilterInfo>();
    // The information takes over the tree, so root must not be used after this call.
    info->load_from_item(std::move(root));
    return info;
}

// Loads a good filter, then makes three loads fail in different ways. After the failed builds the
// context must hold the very same manager and registry objects, which the test checks by address
// and by content.
TEST_F(RenderingContextTest, ReloadingAFilterAndItsFailureReport)
{
    std::unique_ptr<DataItem> good = read_filter_file("render/good_filter.pvxml");
    const std::unique_ptr<FilterInfo> good_filter = make_filter(*good);
    EXPECT_TRUE(context.reload_filter(good_filter.get()));
    EXPECT_FALSE(context.reload_filter(good_filter.get())) << "the same filter again changes nothing";
    ASSERT_TRUE(context.has_filter());
    // The addresses are kept to compare after the failures: a context that rebuilt an equal
    // manager would still fail the test.
    ComponentManager* loaded = &context.get_component_manager();
    TheComponentDispatcher* registry = &loaded->get_component_dispatcher();
    ASSERT_TRUE(registry->has_custom_classes());
    EXPECT_NE(loaded->find_component(L"zebra"), nullptr);

    // The same filter without its custom classes cannot be built: the context keeps its filter and its
    // registry. Its item cannot be written with the filter file schema either, so the dump is dropped.
    auto bad = std::make_unique<DataItem>(*good);
    bad->remove_unique_item(L"CustomClasses");
    const std::unique_ptr<FilterInfo> bad_filter = make_filter(*bad);
    // The report names the filter by its localized name, so each failing filter gets its own to
    // tell the log entries apart.
    bad_filter->set_localized_name(Zelk::LocalizedString(L"broken-filter"));
    ::testing::internal::CaptureStderr();
    EXPECT_ANY_THROW(context.reload_filter(bad_filter.get()));
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("\n[PVNLib::RenderingContext] Failed to load filter broken-filter.\n"), std::string::npos);
    EXPECT_EQ(log.find("Failed filter dump"), std::string::npos);

    // A filter whose input names a missing source: the dump follows the report.
    DataItem dangling(L"Filter");
    // Starts from the components of the good filter, so that the missing source of the added map
    // is what the report is about.
    DataItem& components = dangling.add_unique_item(good->get_item(L"Components"));
    components.remove_items(L"TestRenderGroup01");
    DataItem& map = components.add_item(L"TestMap");
    map.add_parameter(TYPE_ID, L"id").set_id(L"dangling");
    map.add_unique_item(L"Source").add_parameter(TYPE_ID, L"source").set_id(L"NoSuchSource");
    dangling.add_unique_item(good->get_item(L"Information"));
    const std::unique_ptr<FilterInfo> dangling_filter = make_filter(dangling);
    dangling_filter->set_localized_name(Zelk::LocalizedString(L"dangling-filter"));
    ::testing::internal::CaptureStderr();
    EXPECT_ANY_THROW(context.reload_filter(dangling_filter.get()));
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("\n[PVNLib::RenderingContext] Failed to load filter dangling-filter.\n"), std::string::npos);
    EXPECT_NE(log.find("[PVNLib::RenderingContext] Failed filter dump:\n"), std::string::npos);
    // The id of the missing source shows that the dump holds the content of the failed filter and
    // not just its heading.
    EXPECT_NE(log.find("NoSuchSource"), std::string::npos);
    EXPECT_EQ(&context.get_component_manager(), loaded);
    EXPECT_EQ(&loaded->get_component_dispatcher(), registry);
    EXPECT_TRUE(registry->has_custom_classes());
    EXPECT_NE(loaded->find_component(L"zebra"), nullptr);
    EXPECT_FALSE(context.reload_filter(good_filter.get())) << "the failures kept the loaded filter";

    // A filter whose file cannot be read is reported the same way.
    FilterInfo unreadable;
    Version version;
    // Reads the header alone and succeeds. The failure comes later, when the reload needs the rest
    // of the filter.
    ASSERT_EQ(unreadable.read_header(std::wstring(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/header_self_closing.pvxml"),
                                     version),
              FILTER_READ_OK);
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(context.reload_filter(&unreadable), Zelk::StateError);
    log = ::testing::internal::GetCapturedStderr();
    // Here the report gives the path of the file in the place where the two reports above gave a
    // localized name.
    EXPECT_NE(log.find("[PVNLib::RenderingContext] Failed to load filter /"), std::string::npos) << log;
    EXPECT_NE(log.find("header_self_closing.pvxml.\n"), std::string::npos) << log;

    context.unload_filter();
    EXPECT_FALSE(context.has_filter());
}

// Follows one preset through the context: load with the default preset, apply a second one, change
// a control, store the result, then tidy the presets against the filter and a set of channels.
TEST_F(RenderingContextTest, ApplyingAndStoringPresets)
{
    FilterInfo info;
    Version version;
    ASSERT_EQ(info.load(std::wstring(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/presets_round_trip.pvxml"), version),
              FILTER_READ_OK);
    // The output size is set before the load because the size in the request is derived from it:
    // shorter side 600 divided by the preset's size factor 1.
    context.set_settings(sized(800, 600));
    ASSERT_TRUE(context.reload_filter(&info));
    ComponentManager& manager = context.get_component_manager();
    // This reference is used to the end of the test, since applying a preset changes the values of
    // the existing components and does not replace them.
    auto& count = dynamic_cast<IntSliderControlComponent&>(*manager.get_component(L"intslider 01"));
    EXPECT_EQ(count.get_unsigned(), 3u);
    EXPECT_EQ(context.get_settings(false).size, 600.0) << "the default preset's size factor of 1";
    // The default preset had no channels: it was given those of the filter's type.
    EXPECT_TRUE(info.get_default_preset().get_settings().has_all_channels());

    // One applied preset raises the generation by exactly one, although it changes controls,
    // lighting and settings together.
    const int32_t generation = context.get_generation();
    Preset& strong = info.get_preset(1);
    context.apply_preset(&strong);
    EXPECT_EQ(context.get_generation(), generation + 1);
    EXPECT_EQ(count.get_unsigned(), 8u);
    const RenderingSettings requested = context.get_settings(false);
    EXPECT_EQ(requested.size, 240.0) << "600 / 2.5";
    EXPECT_EQ(requested.variation, 7);
    EXPECT_TRUE(requested.seamless);
    EXPECT_EQ(requested.supersampling_kernel, 2u);
    EXPECT_TRUE(requested.full_antialiasing);
    EXPECT_EQ(dynamic_cast<RootComponent&>(manager.get_root_map()).get_lighting_settings().m_environment.m_name,
              L"Sky");
    EXPECT_EQ(context.get_preview_image(), L"LIFESAVER_OPAQUE");
    EXPECT_FALSE(context.has_images_to_load());

    // Storing takes the current values back: size factor from the size, map type Final or the mask's.
    count.set_unsigned(5);
    Preset stored;
    context.store_to_preset(stored);
    // The factor is worked out in reverse from the current size: 600 / 240 = 2.5.
    EXPECT_EQ(stored.get_settings().m_size_factor, 2.5);
    EXPECT_EQ(stored.get_settings().m_variation, 7u);
    // Without a channel mask the map type is 0, which stands for Final.
    EXPECT_EQ(stored.get_settings().m_map_type, 0u);
    EXPECT_EQ(stored.get_lighting(), strong.get_lighting());
    // This parameter serves as a search key: an entry matches when its id parameter equals this
    // one. It is reused below with another id.
    DataParameter id(TYPE_ID, L"id");
    id.set_id(L"intslider 01");
    EXPECT_EQ(
        stored.get_controls().get_item_with_parameter(id).get_item(L"Value").get_parameter(L"value").get_unsigned(),
        5u);
    // With a mask the map type comes from the channel, here 4, and the same preset object is
    // simply overwritten.
    context.store_to_preset(stored, 4);
    EXPECT_EQ(stored.get_settings().m_map_type,
              static_cast<uint32_t>(ExportRenderingInfo::ExportChannelInfo::get_map_type(4)));

    // Refreshing drops entries of controls the filter no longer has.
    Preset& with_stale = info.get_preset(1);
    // Plants an entry for a control id that does not exist in the loaded filter.
    with_stale.get_controls().add_item(L"IntSliderControl").add_parameter(TYPE_ID, L"id").set_id(L"gone");
    context.refresh_presets_controls(info);
    id.set_id(L"gone");
    EXPECT_FALSE(with_stale.get_controls().has_item_with_parameter(id));

    // Aligning the presets with a legacy channels type: a map type the new set allows stays.
    const RenderingSettings::ChannelsSettings legacy(1);
    // Map type 18 is outside the channels of type 1, so the validation puts it back to 0.
    info.get_preset(1).get_settings().m_map_type = 18;
    context.validate_presets_export_channels_settings(info, legacy);
    EXPECT_EQ(info.get_default_preset().get_settings().m_channels, legacy);
    EXPECT_EQ(info.get_preset(1).get_settings().m_map_type, 0u)
        << "a channel the set does not allow falls back to Final";
    EXPECT_THROW(context.apply_preset(nullptr), Zelk::ArgumentError);
}

// Earlier saves wrote the editor's channels into a preset whatever the filter's type: a preset holding another
// type's channels leaves the filter rendering its own type's, at the load and when the preset is applied.
TEST_F(RenderingContextTest, APresetHoldingAnotherTypesChannelsLeavesTheFiltersOwn)
{
    FilterInfo info;
    Version version;
    ASSERT_EQ(info.load(std::wstring(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/presets_round_trip.pvxml"), version),
              FILTER_READ_OK);
    // Tries each channels type, so both branches of the expectation can be met: the stored type
    // equal to the filter's and different from it.
    for (const int32_t stored : {0, 1, 2})
    {
        SCOPED_TRACE(stored);
        // Both presets get the stored type because they act at different moments: the default one
        // when the filter loads, the other when it is applied below.
        info.get_default_preset().get_settings().m_channels = RenderingSettings::ChannelsSettings(stored);
        info.get_preset(1).get_settings().m_channels = RenderingSettings::ChannelsSettings(stored);
        // Needed before each reload: the context answers false for a filter it already holds and
        // would not look at the changed presets.
        context.unload_filter();
        // The previous pass left the values of the applied preset in the request, variation 7
        // among them, so each pass begins with plain settings.
        context.set_settings(sized(800, 600));
        ASSERT_TRUE(context.reload_filter(&info));
        const int32_t type =
            dynamic_cast<RootComponent&>(context.get_component_manager().get_root_map()).get_filter_type();
        const RenderingSettings::ChannelsSettings own(type);
        // If the types agree, the channels of the preset itself count, since they may differ from
        // the plain set of that type. Otherwise the expected channels are the plain set of the
        // filter's type.
        const RenderingSettings::ChannelsSettings expected =
            stored == type ? info.get_default_preset().get_settings().m_channels : own;
        EXPECT_EQ(context.get_settings(false).channels, expected);
        EXPECT_EQ(context.get_settings(true).channels, expected);
        context.apply_preset(&info.get_preset(1));
        EXPECT_EQ(context.get_settings(true).channels, expected);
        EXPECT_EQ(context.get_settings(false).variation, 7) << "the rest of the preset applies";
    }
}

// The last constructor argument says whether the context may change its filter. With false it
// accepts a single filter and refuses to unload or replace it.
TEST_F(RenderingContextTest, ReloadRules)
{
    RenderingContext fixed(nullptr, nullptr, static_cast<DataExchange*>(nullptr), nullptr, &curve_presets, false);
    // The refusal comes even though no filter is loaded yet.
    EXPECT_NE(message_of([&] { fixed.unload_filter(); }).find(L"Cannot unload filter for rendering context"),
              std::wstring::npos);
    fixed.create_blank_filter();
    EXPECT_NE(message_of([&] { fixed.create_blank_filter(); }).find(L"Cannot create blank filter in rendering context"),
              std::wstring::npos);
    // The message is about the reload rule although the argument is null, so the rule is checked
    // before the argument.
    EXPECT_NE(message_of([&] { fixed.reload_filter(nullptr); }).find(L"Cannot reload filter for rendering context"),
              std::wstring::npos);
    // The fixture releases its own context only, so this local one is released here, while the
    // component defaults are still installed.
    fixed.release();
}

TEST_F(RenderingContextTest, ExportChannelsAndLabels)
{
    context.create_blank_filter();
    const Map& root = context.get_component_manager().get_root_map();
    ExportRenderingInfo::ChannelList list;
    EXPECT_EQ(context.get_export_channels(list, &root), 1u);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].second.DisplayName, L"Final");

    // A second map that is not the root, to see which channels depend on the component asked
    // about.
    FilterComponent* other = context.get_component_manager().create_component(L"TestMap", L"other");
    EXPECT_EQ(context.get_export_channels(list, other), 1u);
    // The list still has one entry after the second call, so the call replaces its content and
    // does not append to it.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].second.ShortName, L"Final");
    EXPECT_EQ(list[0].second.SubChannelInfo.RGBAName, L"");

    const RenderingSettings::ChannelsSettings legacy(1);
    // Channel 1 is valid but has an empty label, unlike an invalid channel, which throws.
    EXPECT_EQ(context.get_channel_label(legacy, 1, &root), L"");
    EXPECT_EQ(context.get_channel_label(legacy, 4, &root), L"Bump  (affected by Surface Height)");
    EXPECT_EQ(context.get_channel_label(legacy, 2, &root), L"Diffuse");
    // Channel 4 was accepted for the root just above, so whether a channel is valid depends on the
    // component as well as on the set.
    EXPECT_NE(message_of([&] {
                  context.get_channel_label(legacy, 4, other);
              }).find(L"Invalid channel 4 for root component 'other'"),
              std::wstring::npos);
    // 1024 is not in the set, so not even the root accepts it.
    EXPECT_NE(message_of([&] { context.get_channel_label(legacy, 1024, &root); }).find(L"Invalid channel 1024"),
              std::wstring::npos);
    EXPECT_FALSE(context.is_constant_channel(legacy, 1, other));
    EXPECT_EQ(context.get_solid_color_text(legacy, 1, other), L"");
    EXPECT_NE(message_of([&] { context.is_constant_channel(legacy, 4, other); }).find(L"Invalid channel 4"),
              std::wstring::npos);
    // The argument is a mask: 1 | 128 = 129 passes as both bits belong to the set.
    EXPECT_TRUE(context.are_channels_allowed(1 | 128, legacy));
    EXPECT_FALSE(context.are_channels_allowed(1024, legacy));
}

// A filter with a discrete component rendering seamlessly: sizes come from the list of whole divisions of the
// output's shorter side, and a requested size snaps to the nearest of them (a tie to the larger).
TEST_F(RenderingContextTest, SeamlessDiscreteSizesSnapToTheList)
{
    context.create_blank_filter();
    auto& tiles =
        dynamic_cast<ParvaneTests::TestMap&>(*context.get_component_manager().create_component(L"TestMap", L"tiles"));
    Perks perks{};
    // Only these two entries are set; the braces above put the others to zero.
    perks[PERK_BASE] = 1;
    perks[PERK_DISCRETE] = 1;
    tiles.set_own_perks(perks);
    // Guards the rest of the test: the manager must notice the perks set on a component that
    // already exists, or no list of sizes is available.
    ASSERT_TRUE(context.get_component_manager().has_discrete_components());

    // The lists hold the side divided by each distinct whole count of tiles, where the counts are
    // side / s rounded down for s = 1, 2 and so on. For 10 the counts are 10, 5, 3, 2 and 1, which
    // gives 1, 2, 3.33, 5 and 10; a count of 4 never comes up, so 2.5 is missing.
    struct Case
    {
        int32_t side;
        std::vector<double> sizes;
    } cases[] = {{4, {1, 2, 4}}, {10, {1, 2, 10.0 / 3.0, 5, 10}}, {6, {1, 2, 3, 6}}, {5, {1, 2.5, 5}}};
    for (const Case& c : cases)
    {
        // The height is twice the width, so the width is the shorter side and the list must not
        // depend on the height.
        context.set_settings(sized(c.side, 2 * c.side));
        EXPECT_EQ(context.get_discrete_sizes(), c.sizes) << "shorter side " << c.side;
    }

    RenderingSettings settings = sized(10, 20);
    settings.seamless = true;
    settings.seamless_override = 2;
    // For side 10 the list is 1, 2, 3.33, 5, 10. 4.2 lies 0.87 from 3.33 and 0.8 from 5, so it
    // becomes 5; 1.5 is midway between 1 and 2 and goes up to 2; 0.2 and 40 go to the two ends.
    for (const auto& [requested, snapped] : {std::pair{4.2, 5.0}, {1.5, 2.0}, {0.2, 1.0}, {40.0, 10.0}})
    {
        settings.size = requested;
        context.set_settings(settings);
        EXPECT_EQ(context.get_settings(false).size, snapped) << requested;
        EXPECT_TRUE(context.get_settings(true).seamless);
        EXPECT_EQ(context.get_settings(true).size, 10.0) << "no sizable component: the last size of the list";
    }
    // The counterpart of the blank filter case: a filter using the list of sizes has no continuous
    // range.
    EXPECT_EQ(message_of([&] { context.get_size_range(); }), L"Cannot get size range because of improper settings.");

    // A shorter side that rounds to no pixel at all leaves no size to snap to.
    settings = sized(800, 600);
    settings.seamless = true;
    settings.seamless_override = 2;
    // The shorter side becomes 600 * 0.0001 = 0.06 pixels, which rounds to 0.
    settings.sampling_rate = 0.0001;
    // These settings are not handed over yet, so the list still comes from the 10 by 20 output.
    EXPECT_TRUE(context.get_discrete_sizes().size() > 0);
    EXPECT_EQ(message_of([&] { context.set_settings(settings); }), L"Empty values list snap_to_list_value() function.");
    // The list is now empty, so the context took over the new settings although the call threw.
    EXPECT_TRUE(context.get_discrete_sizes().empty());
}
