// The presets panel's window-free rules: the summary, menu enabling, drop acceptance, the inverse order and the
// checks of a deletion, over user filters and library filters with factory presets.
#include "Application/Panels/PresetsPanelRules.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

namespace
{

using ParvaneTest::message_of;
using PVN::PresetListFacts;

TEST(PresetsPanelRules, Summary)
{
    const struct
    {
        PresetListFacts facts;
        const wchar_t* text;
    } cases[] = {
        {{1, 0}, L"1 preset (editable)"},
        {{4, 0}, L"4 presets (editable)"},
        {{5, 5}, L"5 factory presets"},
        {{7, 5}, L"5 factory presets, 2 user presets (editable)"},
        {{2, 1}, L"1 factory preset, 1 user preset (editable)"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PVN::make_presets_summary(test.facts), test.text) << test.text;
}

TEST(PresetsPanelRules, MenuEnabling)
{
    const PresetListFacts user{5, 0};
    const PresetListFacts library{5, 3};
    const struct
    {
        PresetListFacts facts;
        std::vector<int> selected;
        bool apply, update, notes, remove;
    } cases[] = {
        {user, {}, false, false, false, false},    {user, {0}, true, true, true, false},
        {user, {2}, true, true, true, true},       {user, {0, 2}, false, false, false, false},
        {user, {1, 3}, false, false, false, true}, {library, {1}, true, false, false, false},
        {library, {3}, true, true, true, true},    {library, {2, 4}, false, false, false, false},
    };
    for (const auto& test : cases)
    {
        const PVN::PresetsMenuState state = PVN::get_presets_menu_state(test.facts, test.selected);
        const std::string what = ::testing::PrintToString(test.selected) + " of " + std::to_string(test.facts.factory);
        EXPECT_EQ(state.apply, test.apply) << what;
        EXPECT_EQ(state.update, test.update) << what;
        EXPECT_EQ(state.notes, test.notes) << what;
        EXPECT_EQ(state.remove, test.remove) << what;
    }
}

TEST(PresetsPanelRules, DropsLandAmongUserPresetsOnly)
{
    // Three factory presets (0 ... 2), then two user presets.
    const PresetListFacts library{5, 3};
    const struct
    {
        std::vector<int> selected;
        int index;
        int side;
        bool accepted;
    } cases[] = {
        {{4}, 3, 1, true},     {{4}, 2, 2, true}, // after the last factory preset
        {{4}, 2, 1, false},                       // before it
        {{4}, 1, 2, false},                       // any other factory preset
        {{2, 4}, 3, 1, false}, {{4}, -1, 0, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PVN::accepts_presets_drop(library, test.selected, test.index, test.side), test.accepted)
            << test.index << "/" << test.side;
    // In a user's filter the default preset moves too.
    EXPECT_TRUE(PVN::accepts_presets_drop({3, 0}, {0}, 2, 2));
    // The last preset of a list of factory presets only: nowhere to land.
    EXPECT_FALSE(PVN::accepts_presets_drop({3, 3}, {2}, 2, 2));
}

TEST(PresetsPanelRules, InverseOrderAndDeletionChecks)
{
    const std::vector<std::uint32_t> order{2, 0, 3, 1};
    const std::vector<std::uint32_t> inverse = PVN::invert_presets_order(order);
    for (std::uint32_t position = 0; position < order.size(); ++position)
        EXPECT_EQ(inverse[order[position]], position);
    EXPECT_EQ(message_of([] { PVN::invert_presets_order({0, 0, 1}); }), L"Invalid presets order.");
    EXPECT_EQ(message_of([] { PVN::invert_presets_order({0, 3}); }), L"Invalid presets order.");

    const PresetListFacts library{6, 2};
    EXPECT_EQ(PVN::check_presets_deletion(library, {4, 2, 4}), (std::vector<std::uint32_t>{2, 4}));
    const struct
    {
        std::vector<std::int32_t> indexes;
        const wchar_t* message;
    } refused[] = {
        {{}, L"Empty presets indexes are not allowed in delele presets method."},
        {{3, 6}, L"Unable to delete presets because of invalid indexes in the presets list is out of bounds."},
        {{-1, 3}, L"Unable to delete presets because of invalid indexes in the presets list is out of bounds."},
        {{4, 0}, L"Unable to delete default factory preset."},
        {{5, 1}, L"Unable to delete not editable preset."},
        // From the largest number down: the factory preset 1 is refused before the default preset is reached.
        {{0, 1}, L"Unable to delete not editable preset."},
    };
    for (const auto& test : refused)
        EXPECT_EQ(message_of([&] { PVN::check_presets_deletion(library, test.indexes); }), test.message)
            << test.message;
    EXPECT_EQ(PVN::clean_preset_notes(L"one\r\ntwo\nthree"), L"one two three");
}

} // namespace
