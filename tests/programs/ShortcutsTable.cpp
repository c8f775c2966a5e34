// Prints the keyboard shortcuts of every window as Markdown, one table per window, read from the windows' menus
// and key rules: the shortcuts document is this program's output. With --write FILE it writes the file; with
// --check FILE it fails when the file differs from what it would print, so that the document cannot drift.
#include "Application/WindowShortcuts.h"

#include "Zelk_Core/Strings.h"

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

std::string utf8(const std::wstring& text)
{
    return Zelk::Strings::to_utf8(text);
}

// A table cell: a "|" would end the cell.
std::string cell(const std::wstring& text)
{
    std::string out;
    for (const char c : utf8(text))
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

// The document; repeated names the commands a window lists in more than one row.
std::string document(std::vector<std::string>& repeated)
{
    std::ostringstream out;
    out << "# Keyboard shortcuts\n\n"
        << "The keys of every window, read from its menus and from the keys it handles on its own. This file is\n"
        << "printed by the test program `parvane_shortcuts_table` (`tests/programs/ShortcutsTable.cpp`); a test\n"
        << "fails when it is out of date. Ctrl+Plus is the key with \"=\" and \"+\" on it. A key with no menu is\n"
        << "one the window reads itself; it acts while the pointer or the focus is on the window's pictures or lists.\n"
        << "In every dialog Tab and Shift+Tab move the focus, Return does what the default button does and Esc\n"
        << "cancels; in a dialog with pages (About, Options) Ctrl+Tab and Ctrl+Shift+Tab turn the pages, and\n"
        << "the arrow keys turn them while the tab bar has the focus.\n";
    for (const ParvaneShortcuts::WindowShortcuts& window : ParvaneShortcuts::every_window())
    {
        out << "\n## " << utf8(window.window) << "\n\n| Command | Menu | Key |\n|---|---|---|\n";
        // One row per command, in the order the commands first appear, with every key that runs it. A key the
        // window reads itself for a menu command with that very key is the menu's key again.
        struct Row
        {
            const ParvaneShortcuts::Shortcut* first;
            std::vector<std::wstring> keys;
        };
        std::vector<Row> rows;
        std::map<std::tuple<std::uint32_t, std::wstring, std::wstring>, std::size_t> row_of;
        std::set<std::tuple<std::uint32_t, std::uint32_t, char32_t, bool>> listed;
        for (const ParvaneShortcuts::Shortcut& shortcut : window.shortcuts)
        {
            const auto [modifiers, key, function_key] = ParvaneShortcuts::key_of(shortcut.hot_key);
            if (!listed.emplace(shortcut.id, modifiers, key, function_key).second)
                continue;
            // Keys outside the menus are each their own command, told apart by their descriptions.
            const auto [found, added] =
                row_of.emplace(std::make_tuple(shortcut.id, shortcut.menu_path, shortcut.command), rows.size());
            if (added)
                rows.push_back({&shortcut, {}});
            rows[found->second].keys.push_back(shortcut.key);
        }
        std::set<std::pair<std::wstring, std::wstring>> commands;
        for (const Row& row : rows)
        {
            // A reader takes a command listed twice in one window for a mistake.
            if (!commands.emplace(row.first->menu_path, row.first->command).second)
                repeated.push_back(utf8(window.window) + ": " + utf8(row.first->command));
            std::wstring keys;
            for (const std::wstring& key : row.keys)
                keys += (keys.empty() ? L"" : L", ") + key;
            out << "| " << cell(row.first->command) << " | " << cell(row.first->menu_path) << " | " << cell(keys)
                << " |\n";
        }
    }
    return out.str();
}

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    std::vector<std::string> repeated;
    const std::string text = document(repeated);
    for (const std::string& command : repeated)
        std::cerr << "listed in two rows: " << command << "\n";
    if (!repeated.empty())
        return 1;
    if (mode.empty())
    {
        std::cout << text;
        return 0;
    }
    if ((mode != "--write" && mode != "--check") || argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " [--write FILE | --check FILE]\n";
        return 2;
    }
    const std::string path = argv[2];
    if (mode == "--write")
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
        {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
        return 0;
    }
    if (read(path) != text)
    {
        std::cerr << "docs/shortcuts.md is out of date: run " << argv[0] << " --write " << path << "\n";
        return 1;
    }
    return 0;
}
