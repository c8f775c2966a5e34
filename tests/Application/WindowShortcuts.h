// Every window's shortcuts read from its command table (the menu bar and its key equivalents) and, for the main
// window, from the keys it handles on its own: the shortcuts document is printed from this list and the test of
// shared keys reads it, so that a window added here is in both.
#pragma once

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/Logic/BrowserShortcuts.h"
#include "Application/Editor/FilterEditorForm.h"
#include "Application/OnlineLibrary/DownloadFiltersForm.h"

#include "Controls/CommandTable.h"
#include "Controls/Menu.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace ParvaneShortcuts
{

struct Shortcut
{
    // The command the key runs: its menu identifier, or KEY_ONLY for a key no menu item holds.
    std::uint32_t id = 0;
    // "File > Recent Images", or empty for a key outside the menus.
    std::wstring menu_path;
    std::wstring command;
    // As the menus show it: "Ctrl+Alt+Shift+Key".
    std::wstring key;
    Controls::HotKey hot_key;
};

constexpr std::uint32_t KEY_ONLY = 0xFFFFFFFFu;

struct WindowShortcuts
{
    std::wstring window;
    std::vector<Shortcut> shortcuts;
};

// One key however its text orders the modifiers ("Shift+Ctrl+S" is "Ctrl+Shift+S").
inline std::tuple<std::uint32_t, char32_t, bool> key_of(const Controls::HotKey& key)
{
    return {key.modifiers, key.key, key.function_key};
}

// The accelerator text with its modifiers in the order the menus show them.
inline std::wstring display_key(const std::wstring& accelerator)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= accelerator.size())
    {
        const std::size_t plus = accelerator.find(L'+', start);
        parts.push_back(accelerator.substr(start, plus == std::wstring::npos ? std::wstring::npos : plus - start));
        if (plus == std::wstring::npos)
            break;
        start = plus + 1;
    }
    std::wstring text;
    for (const wchar_t* modifier : {L"Ctrl", L"Alt", L"Shift"})
        for (const std::wstring& part : parts)
            if (part == modifier)
                text += part + L"+";
    for (const std::wstring& part : parts)
        if (part != L"Ctrl" && part != L"Alt" && part != L"Shift")
            text += part;
    return text;
}

// The captions of the submenus above the row: "Filter > Anti-Aliasing".
template <class Window>
std::wstring menu_path(const Controls::CommandTable<Window>& table, const Controls::Command<Window>& row)
{
    std::wstring path;
    for (std::uint32_t menu = row.menu; menu != 0;)
    {
        const Controls::Command<Window>* submenu = table.find(menu);
        path = path.empty() ? std::wstring(submenu->caption) : submenu->caption + (L" > " + path);
        menu = submenu->menu;
    }
    return path;
}

// The rows of a window's command table that carry a key.
template <class Window>
std::vector<Shortcut> menu_shortcuts(const Controls::CommandTable<Window>& table)
{
    std::vector<Shortcut> shortcuts;
    for (const auto& row : table.rows())
    {
        if (row.has_flag(Controls::COMMAND_SUBMENU) || row.has_flag(Controls::COMMAND_DYNAMIC) ||
            std::wstring(row.accelerator).empty())
            continue;
        shortcuts.push_back({row.id, menu_path(table, row), row.caption, display_key(row.accelerator),
                             Controls::parse_hot_key(row.accelerator)});
    }
    return shortcuts;
}

// Keys a window handles on its own, named after the menu command each runs.
template <class Window>
void name_from_menu(const Controls::CommandTable<Window>& table, std::vector<Shortcut>& keys)
{
    for (Shortcut& key : keys)
        if (key.id != KEY_ONLY)
            if (const Controls::Command<Window>* row = table.find(key.id))
            {
                key.command = row->caption;
                key.menu_path = menu_path(table, *row);
            }
}

// The keys the main window handles on its own, found by asking its key rules about every key a user can press
// there, each with the menu command it runs (KEY_ONLY for those no menu item holds).
inline std::vector<Shortcut> browser_key_shortcuts()
{
    namespace K = PVN::BrowserShortcuts;
    namespace Ids = PVN::BrowserMenuIds;
    using A = K::Action;
    const std::map<A, std::uint32_t> menu_command = {
        {A::ActualPixels, Ids::ACTUAL_PIXELS},
        {A::ZoomIn, Ids::ZOOM_IN},
        {A::ZoomOut, Ids::ZOOM_OUT},
        {A::ZoomToFit, Ids::ZOOM_TO_FIT},
        {A::ToggleBorder, Ids::SHOW_BORDER},
        {A::CopyImage, Ids::COPY_IMAGE},
        {A::DuplicateTab, Ids::DUPLICATE_TAB},
        {A::EditFilter, Ids::EDIT_FILTER},
        {A::FocusSearch, Ids::FIND_FILTERS},
        {A::LocateFile, Ids::LOCATE_FILE},
        {A::NewFilter, Ids::NEW_FILTER},
        {A::OpenProject, Ids::OPEN_PROJECT},
        {A::ToggleOriginal, Ids::SHOW_ORIGINAL},
        {A::SaveProject, Ids::SAVE_PROJECT},
        {A::SaveProjectAs, Ids::SAVE_PROJECT_AS},
        {A::NewTab, Ids::NEW_TAB},
        {A::PasteImage, Ids::PASTE_IMAGE},
        {A::CloseTab, Ids::CLOSE_TAB},
        {A::SaveImage, Ids::SAVE_IMAGE_AS},
    };
    const std::map<A, std::wstring> key_only = {
        {A::Back, L"Back to the previous category"},
        {A::Forward, L"Forward to the next category"},
        {A::SelectParentCategory, L"Select the parent category"},
        {A::OpenCurrentItem, L"Open the selected category or filter"},
        {A::CloseNotice, L"Close the first notice over the preview"},
        {A::SelectZoomTool, L"Zoom tool"},
        {A::SelectHandTool, L"Hand tool"},
    };
    const std::vector<std::pair<std::int32_t, std::wstring>> keys = [] {
        std::vector<std::pair<std::int32_t, std::wstring>> all;
        for (wchar_t c = L'A'; c <= L'Z'; ++c)
            all.emplace_back(c, std::wstring(1, c));
        for (wchar_t c = L'0'; c <= L'9'; ++c)
            all.emplace_back(c, std::wstring(1, c));
        all.insert(all.end(), {{'=', L"Plus"},
                               {'+', L"Plus"},
                               {'-', L"Minus"},
                               {'[', L"["},
                               {']', L"]"},
                               {K::KEY_UP, L"Up"},
                               {K::KEY_DOWN, L"Down"},
                               {K::KEY_ESCAPE, L"Esc"}});
        return all;
    }();
    std::vector<Shortcut> shortcuts;
    for (std::uint32_t modifiers = 0; modifiers < 8; ++modifiers)
        for (const auto& [code, name] : keys)
        {
            const K::Key key{.code = code,
                             .command = (modifiers & Controls::HOT_KEY_CTRL) != 0,
                             .option = (modifiers & Controls::HOT_KEY_ALT) != 0,
                             .shift = (modifiers & Controls::HOT_KEY_SHIFT) != 0};
            const K::Route route = K::key_pressed(key, true, false, {});
            if (route.action == A::None)
                continue;
            std::wstring text;
            text += key.command ? L"Ctrl+" : L"";
            text += key.option ? L"Alt+" : L"";
            text += key.shift ? L"Shift+" : L"";
            text += name;
            // The codes the menus' key table gives: letters in lower case, "=" for Plus.
            const char32_t hot = code >= 'A' && code <= 'Z' ? static_cast<char32_t>(code - 'A' + 'a')
                                 : code == '+'              ? U'='
                                                            : static_cast<char32_t>(code);
            Shortcut shortcut;
            shortcut.key = text;
            shortcut.hot_key = {modifiers, hot, false};
            if (route.action == A::AntiAliasing)
                shortcut.id = Ids::ANTIALIASING_OFF + static_cast<std::uint32_t>(route.argument);
            else if (const auto found = menu_command.find(route.action); found != menu_command.end())
                shortcut.id = found->second;
            else
            {
                shortcut.id = KEY_ONLY;
                shortcut.command = key_only.at(route.action);
            }
            // "=" and "+" are one key of the menus.
            bool known = false;
            for (const Shortcut& earlier : shortcuts)
                known = known || (earlier.id == shortcut.id && key_of(earlier.hot_key) == key_of(shortcut.hot_key));
            if (!known)
                shortcuts.push_back(shortcut);
        }
    return shortcuts;
}

// Every window with a menu bar, its menu keys first, then the keys it handles on its own.
inline std::vector<WindowShortcuts> every_window()
{
    WindowShortcuts browser{L"Main window", menu_shortcuts(PVN::FilterBrowserForm::commands())};
    std::vector<Shortcut> keys = browser_key_shortcuts();
    name_from_menu(PVN::FilterBrowserForm::commands(), keys);
    browser.shortcuts.insert(browser.shortcuts.end(), keys.begin(), keys.end());
    return {
        browser,
        {L"Filter editor", menu_shortcuts(PVN::FilterEditorForm::commands())},
        {L"Filter Library (downloads)", menu_shortcuts(PVN::DownloadFiltersForm::commands())},
    };
}

} // namespace ParvaneShortcuts
