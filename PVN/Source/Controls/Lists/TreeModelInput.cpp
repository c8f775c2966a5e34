// The tree model's hot item and input: the pointer's hover, clicks on the disclosure zone and rows, and the keys.
#include "Controls/Lists/TreeModel.h"

#include "Controls/Lists/ListKeys.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace Controls
{

using namespace ListKeys;

namespace
{

// The disclosure zone's width right of an item's indentation.
constexpr double DISCLOSURE_WIDTH = 16.0;

} // namespace

// ---------------------------------------------------------------------------------------------
// Hot item and input

bool TreeModel::update_hot(bool inside, double x, double y, bool dragging)
{
    // The old pair is saved because both fields are reset before the new hit test. Item and zone
    // are compared together, so a move within one row onto its disclosure zone also counts as a
    // change.
    const Item* old_item = m_hot_item;
    const int old_zone = m_hot_zone;
    m_hot_zone = 0;
    m_hot_item = nullptr;
    if (inside)
    {
        m_hot_item = get_item_at(y);
        // During a drag the row is still tracked as hot, but its zone stays 0, so the pointer
        // cannot arm the toggle in mouse_down.
        if (m_hot_item != nullptr && !dragging)
        {
            const double left = INDENT * get_depth(m_hot_item);
            // Both bounds are exclusive: at depth 2 the left edge is 20, so x = 21 and x = 35 are
            // in the zone while 20 and 36 are not.
            if (x > left && x < left + DISCLOSURE_WIDTH)
                m_hot_zone = 1;
        }
    }
    return old_item != m_hot_item || old_zone != m_hot_zone;
}

void TreeModel::toggle(Item* item)
{
    if (item->expanded)
        collapse(item);
    else
        expand(item);
}

bool TreeModel::mouse_down(double y, std::uint32_t button)
{
    // The zone comes from the last update_hot call and not from y, so the caller must refresh the
    // hot item first. Any button toggles here, and false keeps the item click from being raised.
    if (m_hot_item != nullptr && m_hot_zone == 1)
    {
        toggle(m_hot_item);
        return false;
    }
    if (button != MOUSE_BUTTON_LEFT && button != MOUSE_BUTTON_RIGHT)
        return false;
    Item* item = get_item_at(y);
    // A press that hits no row leaves the selection alone, yet the method still returns true and
    // the click is raised.
    if (item != nullptr)
    {
        ensure_visible(item);
        if (item != m_selected)
            set_selection(item, true);
    }
    return true;
}

void TreeModel::double_click(double y)
{
    if (Item* item = get_item_at(y))
        toggle(item);
}

// Searches from the row after the selection to the end, then wraps from the first row up to the
// selection, which is itself not tested. With rows Apple, Beta, Avocado and Apple selected, the
// key A picks Avocado and, pressed again, wraps round to Apple.
TreeModel::Item* TreeModel::find_by_first_letter(std::int32_t key, bool& handled)
{
    if (m_roots.empty())
    {
        handled = false;
        return nullptr;
    }
    const auto lower = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(key)));
    const auto upper = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(key)));
    const auto matches = [&](const Item* item) {
        return !item->text.empty() && (item->text[0] == lower || item->text[0] == upper);
    };
    Item* start = m_selected != nullptr ? get_next_item(m_selected, true) : get_first_item();
    for (Item* item = start; item != nullptr; item = get_next_item(item, true))
        if (matches(item))
        {
            center_item(item, true);
            handled = true;
            return item;
        }
    if (m_selected != nullptr)
        for (Item* item = get_first_item(); item != nullptr && item != m_selected; item = get_next_item(item, true))
            if (matches(item))
            {
                center_item(item, true);
                handled = true;
                return item;
            }
    // Without a match the current selection is returned, which key_down takes as no move.
    handled = false;
    return m_selected;
}

TreeModel::KeyResult TreeModel::key_down(std::int32_t key, std::uint32_t modifiers)
{
    KeyResult result;
    Item* selected = m_selected;
    Item* target = nullptr;
    const bool no_modifiers = (modifiers & (OPTION_BIT | CONTROL_BIT | SHIFT_BIT)) == 0;
    const bool option_only = (modifiers & (OPTION_BIT | CONTROL_BIT | SHIFT_BIT)) == OPTION_BIT;
    const bool has_roots = !m_roots.empty();
    switch (key)
    {
    case KEY_RETURN:
        result.keep_key = true;
        break;
    case KEY_PLUS:
        if (no_modifiers)
            expand(selected);
        break;
    case KEY_MINUS:
        if (no_modifiers)
            collapse(selected);
        break;
    case KEY_UP:
        if (has_roots && selected != m_roots.front().get())
            target = get_previous_item(selected);
        break;
    case KEY_DOWN:
        if (has_roots && selected != get_last_descendant(m_roots.back().get()))
            target = get_next_item(selected, true);
        break;
    case KEY_LEFT:
        if (option_only)
        {
            if (can_go_back())
                go_back();
        }
        else if (selected != nullptr && has_roots)
        {
            if (!selected->expanded)
            {
                // A closed root becomes its own target, which the test after the switch turns into
                // no move. A closed child goes to its parent, so one Left closes an open item and
                // the next one climbs.
                target = selected->parent != nullptr ? selected->parent : selected;
            }
            else
            {
                collapse(selected);
                apply_update();
            }
        }
        break;
    case KEY_RIGHT:
        if (option_only)
        {
            if (can_go_forward())
                go_forward();
        }
        else if (selected != nullptr && has_roots)
        {
            if (!selected->expanded)
            {
                expand(selected);
                apply_update();
            }
            else
            {
                // An open item steps to the next row, which is its first child if it has one; on
                // the last row it falls back to itself and nothing moves.
                target = get_next_item(selected, true);
                if (target == nullptr)
                    target = selected;
            }
        }
        break;
    case KEY_HOME:
        target = get_first_item();
        m_host.set_scroll_y(0);
        break;
    case KEY_END:
        target = has_roots ? m_roots.back().get() : nullptr;
        m_host.set_scroll_y(m_host.get_scroll_range_y());
        break;
    case KEY_PAGE_UP:
    {
        m_host.set_scroll_y(get_item_top(selected));
        Item* page = get_first_visible_item();
        if (page == nullptr)
            break;
        // The scroll above aims to put the selected row at the top. If it is the first visible
        // row, the view goes back one page and is then aligned with the row found there.
        if (page == selected)
        {
            m_host.set_scroll_y(m_host.get_scroll_y() - m_host.get_page_step_y());
            page = get_first_visible_item();
            if (page != nullptr && get_item_top(page) != m_host.get_scroll_y())
                m_host.set_scroll_y(get_item_top(page));
        }
        target = page;
        break;
    }
    case KEY_PAGE_DOWN:
    {
        m_host.set_scroll_y(get_item_top(selected));
        Item* page = get_last_visible_item();
        if (page == nullptr)
            break;
        // The last visible row is the target at once. Only when the selection already is that row
        // does the view move on by a page, so that repeated presses can advance.
        if (page == selected)
        {
            m_host.set_scroll_y(m_host.get_scroll_y() + m_host.get_page_step_y());
            page = get_last_visible_item();
        }
        target = page;
        break;
    }
    default:
        if (key >= 48 && key <= 90 && m_type_ahead && no_modifiers)
            target = find_by_first_letter(key, result.handled);
        else
            result.handled = false;
        break;
    }
    if (target != nullptr && target != selected)
        set_selection(target, true);
    return result;
}

bool TreeModel::modifier_key_down(std::int32_t key)
{
    if (key == KEY_LEFT)
    {
        if (can_go_back())
            go_back();
        // True even when there is no history left to walk, so the caller marks the arrow as
        // handled either way.
        return true;
    }
    if (key == KEY_RIGHT)
    {
        if (can_go_forward())
            go_forward();
        return true;
    }
    return false;
}

} // namespace Controls
