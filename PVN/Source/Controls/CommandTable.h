// A window's commands as one table, one row per command: where it sits in the menu bar, its caption, accelerator
// and radio group, the function that runs it, the rule that enables it and whether the program offers it yet. The
// window's menu bar (with its key equivalents), the dispatch of a chosen item and the enabling are built from the
// rows; no window switches over menu identifiers. A command that later work builds is a row already, marked with
// that work's tag, and stays disabled. The rows are plain data with captureless functions over the window, so that a
// table is one static object per window class and can be checked without a window.
#pragma once

#include "Controls/Menu.h"

#include "Zelk_Core/Exception.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Controls
{

enum CommandFlags : std::uint32_t
{
    // A submenu: it runs nothing and holds the rows that name it as their menu.
    COMMAND_SUBMENU = 1,
    COMMAND_SEPARATOR_BEFORE = 2,
    COMMAND_STARTS_DISABLED = 4,
    COMMAND_STARTS_CHECKED = 8,
    // Entries the window adds while it runs (identifiers id to last_id): dispatched by the table, not built by it.
    COMMAND_DYNAMIC = 16,
    // A command in place of one of the desktop's application menu (which this platform has not): its key chooses
    // it, where the key of any other item reaches the window as a key.
    COMMAND_APPLICATION_MENU = 32,
};

template <class Window>
struct Command
{
    using Handler = void (*)(Window& window, MenuItem& item);
    using Rule = bool (*)(const Window& window);
    using Fill = void (*)(Window& window, MenuItem& submenu);

    std::uint32_t id = 0;
    // The submenu row the command sits in; 0 for the menu bar.
    std::uint32_t menu = 0;
    const wchar_t* caption = L"";
    const wchar_t* accelerator = L"";
    // 0 for a plain item; items of one submenu with the same group are one radio group.
    std::uint32_t radio_group = 0;
    std::uint32_t flags = 0;
    Handler handler = nullptr;
    // Re-evaluated by update_enabling; without a rule the item keeps its first state.
    Rule enabled = nullptr;
    // Null when the program offers the command; otherwise the tag of the later work that builds it.
    const wchar_t* later = nullptr;
    // The command is in the menu only when this holds (none: always).
    Rule shown = nullptr;
    // The first checked state from the window (none: COMMAND_STARTS_CHECKED).
    Rule checked = nullptr;
    // A submenu's entries that come from the window's data, added before its rows.
    Fill fill = nullptr;
    // The last identifier of a dynamic row.
    std::uint32_t last_id = 0;

    bool offered() const { return later == nullptr; }
    bool has_flag(std::uint32_t flag) const { return (flags & flag) != 0; }
    std::uint32_t last() const { return has_flag(COMMAND_DYNAMIC) && last_id > id ? last_id : id; }
    bool covers(std::uint32_t value) const { return value >= id && value <= last(); }
};

template <class Window>
class CommandTable
{
public:
    using Row = Command<Window>;

    explicit CommandTable(std::vector<Row> rows) : m_rows(std::move(rows)) {}

    const std::vector<Row>& rows() const { return m_rows; }

    // The row whose identifier (or dynamic range) covers the identifier, or null.
    const Row* find(std::uint32_t id) const
    {
        for (const Row& row : m_rows)
            if (row.covers(id))
                return &row;
        return nullptr;
    }

    // The identifiers of the built rows that are not offered yet.
    std::vector<std::uint32_t> not_offered() const
    {
        std::vector<std::uint32_t> ids;
        for (const Row& row : m_rows)
            if (!row.offered() && !row.has_flag(COMMAND_DYNAMIC))
                ids.push_back(row.id);
        return ids;
    }

    // Builds the rows into the menu in their order; bind gets every command item (not submenus, not separators).
    // A row whose menu was left out is left out too.
    void build(Window& window, CommonMenu& root, const std::function<void(MenuItem& item)>& bind) const
    {
        for (const Row& row : m_rows)
        {
            if (row.has_flag(COMMAND_DYNAMIC) || (row.shown != nullptr && !row.shown(window)))
                continue;
            Menu* parent = row.menu == 0 ? static_cast<Menu*>(&root) : find_item(root, row.menu);
            if (parent == nullptr)
                continue;
            if (row.has_flag(COMMAND_SEPARATOR_BEFORE))
                parent->add_separator();
            if (row.has_flag(COMMAND_SUBMENU))
            {
                MenuItem* submenu = parent->add_item(row.caption, row.id);
                if (row.fill != nullptr)
                    row.fill(window, *submenu);
                continue;
            }
            MenuItem* item =
                parent->add_item(row.caption, row.accelerator, row.id, row.radio_group != 0, row.radio_group);
            item->set_enabled(row.offered() && !row.has_flag(COMMAND_STARTS_DISABLED));
            if (row.has_flag(COMMAND_APPLICATION_MENU))
                item->set_key_chooses_item();
            bind(*item);
            if (row.checked != nullptr ? row.checked(window) : row.has_flag(COMMAND_STARTS_CHECKED))
                item->set_checked(true);
        }
        // The submenus' states last: a submenu's first entry makes its native menu anew.
        for (const Row& row : m_rows)
            if (row.has_flag(COMMAND_SUBMENU))
                if (MenuItem* submenu = find_item(root, row.id))
                    submenu->set_enabled(row.offered() && !row.has_flag(COMMAND_STARTS_DISABLED));
    }

    // Runs the command of the chosen item; an item of no row, of a row not offered yet, or of a row whose rule
    // refuses it now does nothing. The rule is asked again here because a menu's enabling follows the window only
    // when the menu opens, and a key can choose an item whose enabling is older than the window's state.
    void dispatch(Window& window, MenuItem& item) const
    {
        const Row* row = find(item.get_identifier());
        if (row != nullptr && row->offered() && row->handler != nullptr &&
            (row->enabled == nullptr || row->has_flag(COMMAND_DYNAMIC) || row->enabled(window)))
            row->handler(window, item);
    }

    // Sets the enabling of every offered row with a rule from its rule; the rows not offered stay disabled.
    void update_enabling(const Window& window, CommonMenu& root) const
    {
        for (const Row& row : m_rows)
            if (row.offered() && row.enabled != nullptr && !row.has_flag(COMMAND_DYNAMIC))
                if (MenuItem* item = find_item(root, row.id))
                    item->set_enabled(row.enabled(window));
    }

    // The item of the identifier, or null when the menu has none (a window's mode may leave some out).
    static MenuItem* find_item(CommonMenu& root, std::uint32_t id)
    {
        // The menu answers a missing identifier with a StateError.
        try
        {
            return root.get_item(id);
        }
        catch (const Zelk::StateError&)
        {
            return nullptr;
        }
    }

    // The item of a click notification: its sender.
    static MenuItem& clicked_item(const ControlNotificationEventArgs& arguments)
    {
        auto* item = dynamic_cast<MenuItem*>(arguments.sender);
        if (item == nullptr)
            throw Zelk::TypeCastError(L"Unexpected sender of a menu command.");
        return *item;
    }

private:
    std::vector<Row> m_rows;
};

} // namespace Controls
