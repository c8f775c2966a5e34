/*
 * Checks the functions that translate between menu item ids and editor settings. Most checks go
 * both ways: an id gives a setting, and the setting gives back the id to mark. Ids outside a
 * menu's range must throw, and the channel submenu is compared as a whole list of ids in display
 * order.
 */
#include "Application/Editor/EditorMenuRules.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

namespace
{

using PVN::AntialiasingChoice;

TEST(EditorMenuRulesTest, AntialiasingItemsSetTheLevelOrTheFlagAndKeepTheOther)
{
    // Items 56 to 63 replace the level and keep the flag, while 64 and 65 replace the flag and
    // keep level 4. A change to the wrong half shows up in the comparison.
    const AntialiasingChoice before{4, true};
    const struct
    {
        std::uint32_t item;
        AntialiasingChoice after;
    } cases[] = {
        {56, {0, true}}, {57, {2, true}}, {58, {3, true}}, {59, {4, true}},  {60, {5, true}},
        {61, {6, true}}, {62, {7, true}}, {63, {8, true}}, {64, {4, false}}, {65, {4, true}},
    };
    for (const auto& entry : cases)
    {
        EXPECT_EQ(PVN::antialiasing_choice(entry.item, before), entry.after) << entry.item;
        // Items 64 and 65 carry only the flag, so the way back from level to item holds just up to
        // 63: item 57 gives level 2, and level 2 gives 57.
        if (entry.item <= 63)
        {
            EXPECT_EQ(PVN::antialiasing_level_item(entry.after.level), entry.item);
        }
    }
    // Level 1 (stored filters hold it) and a level above 8 (or a kernel too large for a level) check no item.
    for (const std::int32_t level : {1, 9, 100, -1})
        EXPECT_EQ(PVN::antialiasing_level_item(level), PVN::NO_LEVEL_ITEM) << level;
    for (const std::uint32_t item : {55u, 66u, 0u})
    {
        try
        {
            // Reaching the line after this call means that nothing was thrown, which counts as a
            // failure.
            PVN::antialiasing_choice(item, before);
            ADD_FAILURE() << item;
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(),
                      L"Unexpected item id " + std::to_wstring(item) + L" for antialiasing menu item.");
        }
    }
}

TEST(EditorMenuRulesTest, JitterAndDiagnosticsItems)
{
    for (std::uint32_t item = 67; item <= 72; ++item)
    {
        // The steps are 0.2 apart, so item 70 gives 3 * 0.2 = 0.6 and item 72 gives 1.0.
        EXPECT_DOUBLE_EQ(PVN::jitter_of_item(item), (item - 67) * 0.2);
        EXPECT_EQ(PVN::jitter_item_of(PVN::jitter_of_item(item)), item);
    }
    // A value between two steps goes to the lower one: 0.39 marks 68, which stands for 0.2,
    // although 0.4 is nearer. Values outside 0 to 1 mark the first item, so 1.2 gives 67 and not
    // 72.
    EXPECT_EQ(PVN::jitter_item_of(0.39), 68u);
    EXPECT_EQ(PVN::jitter_item_of(1.2), 67u);
    EXPECT_EQ(PVN::jitter_item_of(-0.1), 67u);
    EXPECT_THROW(PVN::jitter_of_item(73), Zelk::ArgumentError);
    EXPECT_THROW(PVN::jitter_of_item(66), Zelk::ArgumentError);

    EXPECT_EQ(PVN::diagnostics_output_type(75), 0u);
    EXPECT_EQ(PVN::diagnostics_output_type(77), 2u);
    EXPECT_EQ(PVN::diagnostics_fetch_mode(0), 0);
    EXPECT_EQ(PVN::diagnostics_fetch_mode(1), 1);
    EXPECT_EQ(PVN::diagnostics_fetch_mode(2), 1);
    try
    {
        PVN::diagnostics_output_type(78);
        ADD_FAILURE();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unexpected item id 78 for debug menu item.");
    }
}

TEST(EditorMenuRulesTest, RenderChannelsSubmenuSeparatesTheFirstEntryAndTheConfigureItem)
{
    using Ids = std::vector<std::uint32_t>;
    using Masks = std::vector<std::uint64_t>;
    EXPECT_EQ(PVN::render_channels_menu_layout(Masks{}), (Ids{100}));
    // One entry: no separator before "Configure Channels...".
    EXPECT_EQ(PVN::render_channels_menu_layout(Masks{1}), (Ids{80, 79, 100}));
    EXPECT_EQ(PVN::render_channels_menu_layout(Masks{1, 2}), (Ids{80, 79, 81, 99, 100}));
    // An entry is named by its channel's bit, not by its place: the item selects that channel.
    EXPECT_EQ(PVN::render_channels_menu_layout(Masks{1, 4, 1u << 7, 1u << 13}), (Ids{80, 79, 82, 87, 93, 99, 100}));
}

} // namespace
