// Prints the keyboard shortcuts of every window, one table per window, read from the windows' menus and key
// rules: the shortcuts document (Markdown) and the help's page of them (HTML) are this program's output, the
// same tables in both. With --write DOCUMENT PAGE it writes both files; with --check DOCUMENT PAGE it fails when
// either differs from what it would print, or when the help's contents page beside the page's folder does not
// link the page, so that neither can drift.
#include "Application/WindowShortcuts.h"

#include "Zelk_Core/Strings.h"

#include <filesystem>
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

struct Row
{
    std::string command;
    std::string menu;
    std::string keys;
};

struct Table
{
    std::string window;
    std::vector<Row> rows;
};

// The path of the page inside the help, as the contents page links it.
const char* const help_page_link = "Miscellaneous/KeyboardShortcuts.html";

// What both files say before the tables; the document adds where it comes from.
const char* const introduction[] = {
    "The keys of every window, read from its menus and from the keys it handles on its own.",
    "Ctrl+Plus is the key with \"=\" and \"+\" on it. A key with no menu is one the window reads itself; it acts "
    "while the pointer or the focus is on the window's pictures or lists.",
    "In every dialog Tab and Shift+Tab move the focus, Return does what the default button does and Esc cancels; "
    "in a dialog with pages (About, Options) the arrow keys turn the pages while the tab bar has the focus.",
};

// One table per window, one row per command in the order the commands first appear, with every key that runs
// it; repeated names the commands a window lists in more than one row.
std::vector<Table> tables(std::vector<std::string>& repeated)
{
    std::vector<Table> result;
    for (const ParvaneShortcuts::WindowShortcuts& window : ParvaneShortcuts::every_window())
    {
        struct Found
        {
            const ParvaneShortcuts::Shortcut* first;
            std::vector<std::wstring> keys;
        };
        std::vector<Found> rows;
        std::map<std::tuple<std::uint32_t, std::wstring, std::wstring>, std::size_t> row_of;
        std::set<std::tuple<std::uint32_t, std::uint32_t, char32_t, bool>> listed;
        for (const ParvaneShortcuts::Shortcut& shortcut : window.shortcuts)
        {
            // A key the window reads itself for a menu command with that very key is the menu's key again.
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
        Table table{utf8(window.window), {}};
        std::set<std::pair<std::wstring, std::wstring>> commands;
        for (const Found& row : rows)
        {
            // A reader takes a command listed twice in one window for a mistake.
            if (!commands.emplace(row.first->menu_path, row.first->command).second)
                repeated.push_back(table.window + ": " + utf8(row.first->command));
            std::wstring keys;
            for (const std::wstring& key : row.keys)
                keys += (keys.empty() ? L"" : L", ") + key;
            table.rows.push_back({utf8(row.first->command), utf8(row.first->menu_path), utf8(keys)});
        }
        result.push_back(std::move(table));
    }
    return result;
}

// A Markdown table cell: a "|" would end the cell.
std::string cell(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

std::string html(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Words of the introduction broken into lines of at most 110 characters.
std::string wrapped(const std::string& text)
{
    std::string out;
    std::string line;
    std::istringstream words(text);
    for (std::string word; words >> word;)
    {
        if (!line.empty() && line.size() + 1 + word.size() > 110)
        {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line + "\n";
}

std::string markdown(const std::vector<Table>& all)
{
    std::ostringstream out;
    out << "# Keyboard shortcuts\n\n";
    std::string text;
    for (const char* sentence : introduction)
        text += std::string(text.empty() ? "" : " ") + sentence;
    text += " This file is printed by the test program `parvane_shortcuts_table` (`tests/programs/ShortcutsTable.cpp`) "
            "together with the help's page of them (`resources/help/" +
            std::string(help_page_link) + "`); a test fails when either is out of date.";
    out << wrapped(text);
    for (const Table& table : all)
    {
        out << "\n## " << table.window << "\n\n| Command | Menu | Key |\n|---|---|---|\n";
        for (const Row& row : table.rows)
            out << "| " << cell(row.command) << " | " << cell(row.menu) << " | " << cell(row.keys) << " |\n";
    }
    return out.str();
}

std::string help_page(const std::vector<Table>& all)
{
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<title>Keyboard shortcuts – Parvane help</title>\n"
        << "<style>body { font-family: \"DejaVu Sans\", sans-serif; max-width: 42em; margin: 2em auto; line-height: "
           "1.45; color: #222; }\n"
        << "h1 { font-size: 1.4em; } a { color: #1f5fa8; } p.back { margin-top: 2em; font-size: 0.9em; }\n"
        << "table { border-collapse: collapse; margin-bottom: 1em; } th, td { text-align: left; padding: 0.15em "
           "1em 0.15em 0; vertical-align: top; }</style>\n"
        << "</head>\n<body>\n<h1>Keyboard shortcuts</h1>\n";
    for (const char* sentence : introduction)
        out << "<p>" << html(sentence) << "</p>\n";
    for (const Table& table : all)
    {
        out << "<h2>" << html(table.window) << "</h2>\n<table>\n<tr><th>Command</th><th>Menu</th><th>Key</th></tr>\n";
        for (const Row& row : table.rows)
            out << "<tr><td>" << html(row.command) << "</td><td>" << html(row.menu) << "</td><td>" << html(row.keys)
                << "</td></tr>\n";
        out << "</table>\n";
    }
    out << "<p class=\"back\"><a href=\"../index.html\">Contents of the help</a></p>\n</body>\n</html>\n";
    return out.str();
}

std::string read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (out.flush())
        return true;
    std::cerr << "cannot write " << path.string() << "\n";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    std::vector<std::string> repeated;
    const std::vector<Table> all = tables(repeated);
    for (const std::string& command : repeated)
        std::cerr << "listed in two rows: " << command << "\n";
    if (!repeated.empty())
        return 1;
    const std::string document = markdown(all);
    const std::string page = help_page(all);
    if (mode.empty())
    {
        std::cout << document;
        return 0;
    }
    if ((mode != "--write" && mode != "--check") || argc != 4)
    {
        std::cerr << "usage: " << argv[0] << " [--write DOCUMENT PAGE | --check DOCUMENT PAGE]\n";
        return 2;
    }
    const std::filesystem::path document_path = argv[2];
    const std::filesystem::path page_path = argv[3];
    if (mode == "--write")
        return write(document_path, document) && write(page_path, page) ? 0 : 1;
    int status = 0;
    for (const auto& [path, text] : {std::pair{document_path, document}, std::pair{page_path, page}})
        if (read(path) != text)
        {
            std::cerr << path.string() << " is out of date: run " << argv[0] << " --write " << document_path.string()
                      << " " << page_path.string() << "\n";
            status = 1;
        }
    // The page sits in a folder of the help; the contents page is beside that folder.
    const std::filesystem::path contents = page_path.parent_path().parent_path() / "index.html";
    if (read(contents).find(std::string("<a href=\"") + help_page_link + "\">") == std::string::npos)
    {
        std::cerr << contents.string() << " does not link " << help_page_link << "\n";
        status = 1;
    }
    return status;
}
