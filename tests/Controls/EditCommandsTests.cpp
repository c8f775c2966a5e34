/*
 * Checks the bit set of edit commands, the choice of field kind from two flags, and the place
 * where an edit control's context menu opens. Only the menu test needs a form with a child
 * control; the others work on plain values.
 */
#include "Controls/ControlTestSupport.h"

#include "Controls/EditCommands.h"

namespace
{

using namespace Controls;

TEST(EditCommandsTest, QueriesAndContainsFollowTheBits)
{
    // 12 is 4 + 8, so a set holding just 4 fails: every requested bit must be present. 108 is 64 +
    // 32 + 8 + 4 and has both, and asking for 0 succeeds even on an empty set.
    EXPECT_FALSE(EditCommands(4).contains(12));
    EXPECT_TRUE(EditCommands(108).contains(12));
    EXPECT_TRUE(EditCommands().contains(0));
    EXPECT_FALSE(EditCommands().contains(EDIT_SELECT_ALL));

    const EditCommands all(127);
    const EditCommands none;
    using Query = bool (EditCommands::*)() const;
    const std::pair<Query, std::uint32_t> queries[] = {
        {&EditCommands::has_undo, 1},        {&EditCommands::has_redo, 2},   {&EditCommands::has_cut, 4},
        {&EditCommands::has_copy, 8},        {&EditCommands::has_paste, 16}, {&EditCommands::has_clear, 32},
        {&EditCommands::has_select_all, 64},
    };
    for (const auto& [query, bit] : queries)
    {
        EXPECT_TRUE((EditCommands(bit).*query)()) << bit;
        // With the other six bits set, a query that tested the wrong bit would answer true here.
        EXPECT_FALSE((EditCommands(127 & ~bit).*query)()) << bit;
        EXPECT_TRUE((all.*query)());
        EXPECT_FALSE((none.*query)());
    }
}

TEST(EditCommandsTest, SecureFlagWinsOverMultiLine)
{
    EXPECT_EQ(edit_field_kind(false, false), EditFieldKind::TextField);
    EXPECT_EQ(edit_field_kind(true, false), EditFieldKind::TextView);
    EXPECT_EQ(edit_field_kind(false, true), EditFieldKind::SecureField);
    EXPECT_EQ(edit_field_kind(true, true), EditFieldKind::SecureField);
}

class EditContextMenuTest : public ControlsTests::ControlFixture
{
};

TEST_F(EditContextMenuTest, RequestWithoutMousePositionOpensAtTheControlsCentre)
{
    // The form owns and releases its child.
    auto& child = *new ControlsTests::RecordingChild(form.get(), {10, 10, 111, 31});
    EXPECT_EQ(child.get_edit_commands(), EditCommands());

    // Both coordinates at -1 stand for a request without a mouse position.
    const ContextMenuEventArgs keyboard(&child, {-1, -1});
    // The child is 101 by 21, and halving in whole numbers gives (50, 10).
    EXPECT_EQ(context_menu_position(keyboard, child), child.client_to_screen({50, 10}));
    EXPECT_NE(child.client_to_screen({50, 10}), (Zelk::NativePoint{50, 10}));

    // A single -1 is still a real position, so {-1, 7} comes back unchanged.
    for (const Zelk::NativePoint point : {Zelk::NativePoint{200, 120}, Zelk::NativePoint{-1, 7}})
        EXPECT_EQ(context_menu_position(ContextMenuEventArgs(&child, point), child), point);
}

} // namespace
