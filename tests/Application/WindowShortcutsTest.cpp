// Every window's keys, read from its menus and the keys it handles itself: no key runs two commands in one
// window, and the keys a desktop user expects are where the window has the command.
#include "Application/WindowShortcuts.h"

#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Dialogs/NewImageForm.h"
#include "Application/Editor/FilterEditorMenuIds.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace
{

using ParvaneShortcuts::Shortcut;
using ParvaneShortcuts::WindowShortcuts;

std::string describe(const Shortcut& shortcut)
{
    const std::wstring where = shortcut.menu_path.empty() ? L"its own key" : shortcut.menu_path;
    return Zelk::Strings::to_utf8(L"\"" + shortcut.command + L"\" (" + where + L")");
}

// "Main window: Ctrl+Shift+S runs "Save Project As..." (File) and "Save Project" (File)", one line a collision.
std::string collisions(const std::vector<WindowShortcuts>& windows)
{
    std::string found;
    for (const WindowShortcuts& window : windows)
    {
        std::map<std::tuple<std::uint32_t, char32_t, bool>, const Shortcut*> by_key;
        for (const Shortcut& shortcut : window.shortcuts)
        {
            const auto [where, added] = by_key.emplace(ParvaneShortcuts::key_of(shortcut.hot_key), &shortcut);
            if (!added && where->second->id != shortcut.id)
                found += Zelk::Strings::to_utf8(window.window + L": " + shortcut.key) + " runs " +
                         describe(*where->second) + " and " + describe(shortcut) + "\n";
        }
    }
    return found;
}

TEST(WindowShortcutsTest, NoKeyRunsTwoCommandsOfOneWindow)
{
    const std::vector<WindowShortcuts> windows = ParvaneShortcuts::every_window();
    ASSERT_EQ(windows.size(), 3u);
    for (const WindowShortcuts& window : windows)
        EXPECT_FALSE(window.shortcuts.empty()) << Zelk::Strings::to_utf8(window.window);
    EXPECT_EQ(collisions(windows), "");

    // The check itself: a second command on a key the window already uses is found, whatever order the
    // modifiers are written in.
    std::vector<WindowShortcuts> doubled = windows;
    doubled[1].shortcuts.push_back({9999, L"", L"Added", L"Ctrl+Shift+S", Controls::parse_hot_key(L"Ctrl+Shift+S")});
    EXPECT_NE(collisions(doubled).find("Filter editor: Ctrl+Shift+S runs \"Save Filter As...\" (File) and \"Added\""),
              std::string::npos)
        << collisions(doubled);
}

TEST(WindowShortcutsTest, TheUsualKeysRunTheWindowsCommands)
{
    namespace Browser = PVN::BrowserMenuIds;
    namespace Editor = PVN::FilterEditorMenuIds;
    using Downloads = PVN::DownloadFiltersForm;
    struct Case
    {
        std::size_t window;
        const wchar_t* key;
        std::uint32_t command;
    };
    const Case cases[] = {
        {0, L"Ctrl+O", Browser::OPEN_PROJECT},
        {0, L"Ctrl+S", Browser::SAVE_PROJECT},
        {0, L"Shift+Ctrl+S", Browser::SAVE_PROJECT_AS},
        {0, L"Ctrl+C", Browser::COPY_IMAGE},
        {0, L"Ctrl+V", Browser::PASTE_IMAGE},
        {0, L"Ctrl+W", Browser::CLOSE_TAB},
        {0, L"Ctrl+Q", Browser::QUIT},
        {1, L"Ctrl+S", Editor::SAVE_FILTER},
        {1, L"Shift+Ctrl+S", Editor::SAVE_FILTER_AS},
        {1, L"Ctrl+Z", Editor::UNDO},
        {1, L"Ctrl+Y", Editor::REDO},
        {1, L"Ctrl+X", Editor::CUT},
        {1, L"Ctrl+C", Editor::COPY},
        {1, L"Ctrl+V", Editor::PASTE},
        {2, L"Ctrl+A", Downloads::SELECT_ALL},
        {2, L"Ctrl+R", Downloads::SHOW_ORIGINAL},
    };
    const std::vector<WindowShortcuts> windows = ParvaneShortcuts::every_window();
    for (const Case& test : cases)
    {
        const auto key = ParvaneShortcuts::key_of(Controls::parse_hot_key(test.key));
        const WindowShortcuts& window = windows.at(test.window);
        bool found = false;
        for (const Shortcut& shortcut : window.shortcuts)
            found = found || (ParvaneShortcuts::key_of(shortcut.hot_key) == key && shortcut.id == test.command);
        EXPECT_TRUE(found) << Zelk::Strings::to_utf8(window.window + L": " + test.key);
    }
}

} // namespace

// A text that tells the user where a command is names the menu path as the menus of the windows it shows in show
// it: the blank image dialog opens from the main window and from the filter editor, whose Image menus both offer
// "Open...".
TEST(WindowShortcutsTest, TextsNameMenuPathsAsTheMenusShowThem)
{
    const auto paths_of = [](const auto& table) {
        std::vector<std::wstring> paths;
        for (const auto& row : table.rows())
        {
            const std::wstring menu = ParvaneShortcuts::menu_path(table, row);
            paths.push_back(menu.empty() ? std::wstring(row.caption) : menu + L" > " + row.caption);
        }
        return paths;
    };
    const std::vector<std::wstring> browser = paths_of(PVN::FilterBrowserForm::commands());
    const std::vector<std::wstring> editor = paths_of(PVN::FilterEditorForm::commands());
    const struct
    {
        const char* where;
        std::wstring text;
        std::wstring path;
        bool in_editor;
    } cases[] = {
        {"default image notice", PVN::NoticeTexts::default_image(640, 480).text, L"Image > Open...", false},
        {"blank image note", PVN::NewImageForm::NOTE, L"Image > Open...", true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.where);
        EXPECT_NE(test.text.find(test.path), std::wstring::npos) << Zelk::Strings::to_utf8(test.text);
        EXPECT_NE(std::find(browser.begin(), browser.end(), test.path), browser.end());
        if (test.in_editor)
        {
            EXPECT_NE(std::find(editor.begin(), editor.end(), test.path), editor.end());
        }
    }
}
