// The main window's own shortcuts and the preview's temporary tools.
#include "Application/Browser/Logic/BrowserShortcuts.h"

#include <gtest/gtest.h>

namespace
{

namespace K = PVN::BrowserShortcuts;
using K::Action;

// Key events go in as K::Key values and come back as a Route holding an action with its argument,
// the temporary tools and a command mark. The tests keep the tools themselves: what one call
// returns is passed to the next, so a sequence of presses and releases must be played in order.
// This helper builds the Ctrl keys of the tables by setting command, with Option on request.
K::Key ctrl(std::int32_t code, bool option = false)
{
    return {.code = code, .command = true, .option = option};
}

TEST(BrowserShortcutsTest, CommandShortcutsWithAndWithoutDocuments)
{
    struct Case
    {
        K::Key key;
        Action with_documents;
        Action without_documents;
        // Compared only for the run with documents. For the digits it is the distance from '1':
        // '1' gives 0 and '8' gives 7, while '9' is past the range and gives no action.
        std::int32_t argument;
    };
    // Both '=' and '+' zoom in, and '+' does so with Shift as well. Opening and saving a project
    // and opening a tab are the Ctrl actions that remain without documents.
    const Case cases[] = {
        {ctrl('='), Action::ZoomIn, Action::None, 0},
        {ctrl('+'), Action::ZoomIn, Action::None, 0},
        {ctrl('-'), Action::ZoomOut, Action::None, 0},
        {ctrl('0'), Action::ZoomToFit, Action::None, 0},
        {ctrl('0', true), Action::ActualPixels, Action::None, 0},
        {ctrl('1'), Action::AntiAliasing, Action::None, 0},
        {ctrl('8'), Action::AntiAliasing, Action::None, 7},
        {ctrl('9'), Action::None, Action::None, 0},
        {ctrl('B'), Action::ToggleBorder, Action::None, 0},
        {ctrl('C'), Action::CopyImage, Action::None, 0},
        {ctrl('D'), Action::DuplicateTab, Action::None, 0},
        {ctrl('E'), Action::EditFilter, Action::None, 0},
        {ctrl('F'), Action::FocusSearch, Action::None, 0},
        {ctrl('L'), Action::LocateFile, Action::None, 0},
        {ctrl('N'), Action::NewFilter, Action::None, 0},
        {ctrl('O'), Action::OpenProject, Action::OpenProject, 0},
        {ctrl('R'), Action::ToggleOriginal, Action::None, 0},
        {ctrl('S'), Action::SaveProject, Action::SaveProject, 0},
        {ctrl('T'), Action::NewTab, Action::NewTab, 0},
        {ctrl('V'), Action::PasteImage, Action::None, 0},
        {ctrl('W'), Action::CloseTab, Action::None, 0},
        {ctrl('['), Action::Back, Action::None, 0},
        {ctrl(']'), Action::Forward, Action::None, 0},
        {ctrl(K::KEY_UP), Action::SelectParentCategory, Action::None, 0},
        {ctrl(K::KEY_DOWN), Action::OpenCurrentItem, Action::None, 0},
        {ctrl('Q'), Action::None, Action::None, 0},
        // Shift+Ctrl+S is the menu's Save Project As, not Save Project; every other key with Shift is its Ctrl key.
        {{.code = 'S', .command = true, .shift = true}, Action::SaveProjectAs, Action::SaveProjectAs, 0},
        {{.code = 'W', .command = true, .shift = true}, Action::CloseTab, Action::None, 0},
        {{.code = 'O', .command = true, .shift = true}, Action::OpenProject, Action::OpenProject, 0},
        {{.code = '+', .command = true, .shift = true}, Action::ZoomIn, Action::None, 0},
        // Ctrl+Option with anything but '0' does nothing.
        {ctrl('S', true), Action::None, Action::None, 0},
        // Option+S acts without documents too (the window checks that its menu item is enabled).
        {{.code = 'S', .option = true}, Action::SaveImage, Action::SaveImage, 0},
        // Escape, Z and H only without modifiers and with documents.
        {{.code = K::KEY_ESCAPE}, Action::CloseNotice, Action::None, 0},
        {{.code = 'Z'}, Action::SelectZoomTool, Action::None, 0},
        {{.code = 'H'}, Action::SelectHandTool, Action::None, 0},
        {{.code = 'Z', .shift = true}, Action::None, Action::None, 0},
        {{.code = 'H', .option = true}, Action::None, Action::None, 0},
        {{.code = K::KEY_ESCAPE, .command = true}, Action::None, Action::None, 0},
    };
    for (const Case& test : cases)
    {
        // After the key come whether documents are open, whether Option is already held, and the
        // tools so far. The third argument stays false even for the Option rows, so their result
        // comes from the option field of the key itself.
        const K::Route with = K::key_pressed(test.key, true, false, {});
        // The code is printed as a number, so a failure at 83 can be any of the rows for 'S'; the
        // expected action in the message tells them apart.
        EXPECT_EQ(with.action, test.with_documents) << test.key.code;
        EXPECT_EQ(with.argument, test.argument) << test.key.code;
        EXPECT_EQ(K::key_pressed(test.key, false, false, {}).action, test.without_documents) << test.key.code;
    }
}

TEST(BrowserShortcutsTest, CommandThenOptionZoomsOutAndReleasingOptionZoomsInAgain)
{
    // The tools go from none to zoom, to zoom with zoom_out, back to zoom and to none again, each
    // step starting from the result of the one before.
    K::TemporaryTools tools;
    tools = K::key_pressed({.code = K::KEY_COMMAND, .command = true}, true, false, tools).tools;
    EXPECT_EQ(tools, (K::TemporaryTools{.zoom = true}));
    tools = K::option_pressed(K::KEY_OPTION, true, tools).tools;
    // The extra parentheses are needed: without them the macro would split its arguments at the
    // comma inside the braces.
    EXPECT_EQ(tools, (K::TemporaryTools{.zoom = true, .zoom_out = true}));
    // The key still has command set, so only zoom_out is dropped and zoom stays. The last check of
    // this test releases Option without it, and both go.
    tools = K::option_released({.code = K::KEY_OPTION, .command = true}, true, tools).tools;
    EXPECT_EQ(tools, (K::TemporaryTools{.zoom = true}));
    tools = K::key_up({.code = K::KEY_COMMAND}, true, tools).tools;
    EXPECT_EQ(tools, K::TemporaryTools{});

    // Command pressed while Option is already held zooms out at once; Option alone zooms out and its release ends
    // the tool.
    EXPECT_TRUE(K::key_pressed({.code = K::KEY_COMMAND, .command = true}, true, true, {}).tools.zoom_out);
    tools = K::option_pressed(K::KEY_OPTION, true, {}).tools;
    EXPECT_EQ(tools, (K::TemporaryTools{.zoom = true, .zoom_out = true}));
    EXPECT_EQ(K::option_released({.code = K::KEY_OPTION}, true, tools).tools, K::TemporaryTools{});
}

TEST(BrowserShortcutsTest, SpaceAndShiftHoldTheHandAndInspectToolsOnlyWithDocuments)
{
    K::TemporaryTools tools = K::key_pressed({.code = K::KEY_SPACE}, true, false, {}).tools;
    // The tools from the Space press are passed in, so Shift adds inspect beside hand instead of
    // replacing it.
    tools = K::key_pressed({.code = K::KEY_SHIFT, .shift = true}, true, false, tools).tools;
    EXPECT_EQ(tools, (K::TemporaryTools{.hand = true, .inspect = true}));
    // A held Space repeats: the tool stays on and nothing else happens.
    EXPECT_EQ(K::key_pressed({.code = K::KEY_SPACE}, true, false, tools).action, Action::None);
    // A release clears only the tool of its own key; inspect stays until Shift comes up.
    tools = K::key_up({.code = K::KEY_SPACE}, true, tools).tools;
    EXPECT_EQ(tools, (K::TemporaryTools{.inspect = true}));
    EXPECT_EQ(K::key_up({.code = K::KEY_SHIFT}, true, tools).tools, K::TemporaryTools{});

    EXPECT_EQ(K::key_pressed({.code = K::KEY_SPACE}, false, false, {}).tools, K::TemporaryTools{});
    EXPECT_EQ(K::option_pressed(K::KEY_OPTION, false, {}).tools, K::TemporaryTools{});
    // Option counts as held here, and still no tool starts without documents.
    EXPECT_EQ(K::key_pressed({.code = K::KEY_COMMAND, .command = true}, false, true, {}).tools, K::TemporaryTools{});
}

TEST(BrowserShortcutsTest, TheCommandKeyMarksTheLockedControlEvenWithoutDocuments)
{
    // The mark is 1 when Command goes down, -1 when it comes up and 0 when the event does not
    // concern it. The release is accepted from key_up and from option_released alike.
    EXPECT_EQ(K::key_pressed({.code = K::KEY_COMMAND, .command = true}, false, false, {}).command_mark, 1);
    EXPECT_EQ(K::key_up({.code = K::KEY_COMMAND}, false, {}).command_mark, -1);
    EXPECT_EQ(K::option_released({.code = K::KEY_COMMAND}, false, {}).command_mark, -1);
    // Command changed together with Option: the Option event carries it, and it marks only with documents.
    EXPECT_EQ(K::option_pressed(K::KEY_COMMAND, true, {}).command_mark, 1);
    // The same event that marks the control starts no tool: through option_pressed, only the
    // Option key does that.
    EXPECT_EQ(K::option_pressed(K::KEY_COMMAND, true, {}).tools, K::TemporaryTools{});
    EXPECT_EQ(K::option_pressed(K::KEY_COMMAND, false, {}).command_mark, 0);
    EXPECT_EQ(K::option_pressed(K::KEY_OPTION, true, {}).command_mark, 0);
    EXPECT_EQ(K::option_pressed(K::KEY_SPACE, true, {}).tools, K::TemporaryTools{});
    EXPECT_EQ(K::key_pressed({.code = K::KEY_SPACE}, true, false, {}).command_mark, 0);
}

TEST(BrowserShortcutsTest, EditLocateAndNewLetTheZoomToolFollowOption)
{
    // Zoom is on as if Command were already held. With Option up, Ctrl+E, Ctrl+L and Ctrl+N switch
    // it off, while Ctrl+C leaves it on.
    const K::TemporaryTools zooming{.zoom = true};
    for (std::int32_t code : {'E', 'L', 'N'})
        EXPECT_FALSE(K::key_pressed(ctrl(code), true, false, zooming).tools.zoom) << code;
    EXPECT_TRUE(K::key_pressed(ctrl('C'), true, false, zooming).tools.zoom);
}

TEST(BrowserShortcutsTest, AfterActivationOnlyOptionAndCommandAreRead)
{
    // The first argument is Option and the second Command. No earlier tools are passed in, so the
    // result depends on these two alone: Command gives zoom, and Option by itself gives zoom and
    // zoom_out, the same pair as option_pressed from an empty state.
    EXPECT_EQ(K::after_activation(false, false), K::TemporaryTools{});
    EXPECT_EQ(K::after_activation(false, true), (K::TemporaryTools{.zoom = true}));
    EXPECT_EQ(K::after_activation(true, false), (K::TemporaryTools{.zoom = true, .zoom_out = true}));
}

} // namespace
