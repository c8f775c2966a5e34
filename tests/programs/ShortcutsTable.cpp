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

std::string document()
{
    std::ostringstream out;
    out << "# Keyboard shortcuts\n\n"
        << "The keys of every window, read from its menus and from the keys it handles on its own. This file is\n"
        << "printed by the test program `parvane_shortcuts_table` (`tests/programs/ShortcutsTable.cpp`); a test\n"
        << "fails when it is out of date. Ctrl+Plus is the key with \"=\" and \"+\" on it. A key with no menu is\n"
        << "one the window reads itself; it acts while the pointer or the focus is on the window's pictures or lists.\n";
    for (const ParvaneShortcuts::WindowShortcuts& window : ParvaneShortcuts::every_window())
    {
        out << "\n## " << utf8(window.window) << "\n\n| Command | Menu | Key |\n|---|---|---|\n";
        // A key the window reads itself for a menu command with that very key is the menu's key again.
        std::set<std::tuple<std::uint32_t, std::uint32_t, char32_t, bool>> listed;
        for (const ParvaneShortcuts::Shortcut& shortcut : window.shortcuts)
        {
            const auto [modifiers, key, function_key] = ParvaneShortcuts::key_of(shortcut.hot_key);
            if (!listed.emplace(shortcut.id, modifiers, key, function_key).second)
                continue;
            out << "| " << cell(shortcut.command) << " | " << cell(shortcut.menu_path) << " | " << cell(shortcut.key)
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
    const std::string text = document();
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
