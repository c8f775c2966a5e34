// The list box model's keyboard, mouse and drop rules.
#include "Controls/Lists/ListBoxModel.h"

#include "Controls/Lists/ItemOrder.h"
#include "Controls/Lists/ListKeys.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace Controls
{

using Zelk::Strings::format;

using namespace ListKeys;

namespace
{

// Compares the first character with both cases of the key, so key 65 matches "apple" and "Apple"
// alike. An empty text never matches.
bool starts_with_letter(const std::wstring& text, std::int32_t key)
{
    if (text.empty())
        return false;
    const auto character = static_cast<std::wint_t>(key);
    return text[0] == static_cast<wchar_t>(std::towlower(character)) ||
           text[0] == static_cast<wchar_t>(std::towupper(character));
}

} // namespace


// ---------------------------------------------------------------------------------------------
// Keyboard

void ListBoxModel::select_item(int index)
{
    // Here -1 is valid and means that no item is to be marked. The method changes marks only;
    // m_current stays as it was until raise_changes stores the new index, so callers must pass
    // that index on in their KeyMove.
    if (index < -1 || index >= get_item_count())
        throw Zelk::ArgumentError(format(L"Invalid index %i for control %ls.", index, m_host.describe().c_str()));
    if (index == m_current)
        return;
    if (m_multiple)
        unmark_all();
    else if (valid(m_current))
        m_items[static_cast<std::size_t>(m_current)].marked = false;
    if (valid(index))
        m_items[static_cast<std::size_t>(index)].marked = true;
    ensure_visible(index);
}

// Takes the ends in either order and writes every item's mark, so marks outside the range are
// cleared: 5 and 2 leave just 2 to 5 marked.
void ListBoxModel::select_range(int a, int b)
{
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    for (int i = 0; i < get_item_count(); ++i)
        m_items[static_cast<std::size_t>(i)].marked = i >= low && i <= high && i >= 0;
}

void ListBoxModel::select_all()
{
    // With nothing left to mark, no events are raised.
    if (get_last_unmarked_index() == -1)
        return;
    m_host.raise_selection_changing();
    for (Item& item : m_items)
        item.marked = true;
    // Set before the changed event, so that its handlers already find a current item.
    if (m_current == -1 && get_item_count() > 0)
        m_current = 0;
    apply_update();
    m_host.raise_selection_changed();
}

// Searches from the item after the current one to the end, then from the top up to and including
// the current one, so repeating a key steps through the matches. With Apple, Bear, Avocado and
// item 0 current, A goes to 2 and the next A back to 0.
bool ListBoxModel::type_ahead(std::int32_t key, int& new_current)
{
    const int count = get_item_count();
    if (count == 0)
        return false;
    const int current = get_selected_index();
    for (int i = current + 1; i < count; ++i)
    {
        if (!starts_with_letter(m_items[static_cast<std::size_t>(i)].text, key))
            continue;
        // Past the current item the match is centred without being selected and marked by the
        // lines below; the wrapped search lets center_item select it.
        center_item(i, false);
        if (i != m_current)
        {
            unmark_all();
            m_items[static_cast<std::size_t>(i)].marked = true;
            ensure_visible(i);
        }
        new_current = i;
        return true;
    }
    for (int i = 0; i <= current; ++i)
    {
        if (!starts_with_letter(m_items[static_cast<std::size_t>(i)].text, key))
            continue;
        center_item(i, true);
        new_current = i;
        return true;
    }
    return false;
}

ListBoxModel::KeyResult ListBoxModel::key_down(std::int32_t key, std::uint32_t modifiers)
{
    // Taken before any step touches a mark: raise_changes compares against it to decide whether
    // the key changed the selection.
    const std::vector<int> before = get_marked_indices();
    const int count = get_item_count();
    KeyMove move;
    move.current = get_selected_index();
    move.new_current = move.current;
    move.new_anchor = get_anchor_index();
    move.control = (modifiers & CONTROL_BIT) != 0;
    move.shift = (modifiers & SHIFT_BIT) != 0;
    // A move that finds no visible item ends the key at once, changing nothing.
    const KeyResult stopped{true, false, true};

    switch (key)
    {
    case KEY_RETURN:
        move.result.keep_key = true;
        break;
    case KEY_UP:
        // Without a current item Up has nowhere to go, whereas Down takes target 0 and so selects
        // the first item.
        if (move.current == 0 || move.current == -1)
            break;
        if (!move_by_one(move, move.current - 1))
            return stopped;
        break;
    case KEY_DOWN:
        // Also covers the empty list, where -1 is compared with -1.
        if (m_current >= count - 1)
            break;
        if (!move_by_one(move, move.current + 1))
            return stopped;
        break;
    case KEY_HOME:
        go_home(move);
        break;
    case KEY_END:
        go_end(move);
        break;
    case KEY_PAGE_UP:
        if (!page_up(move))
            return stopped;
        break;
    case KEY_PAGE_DOWN:
        if (!page_down(move))
            return stopped;
        break;
    case KEY_A:
        // Demands Control alone. Control with Shift falls through to the default case, where the
        // modifier test keeps it from type-ahead and the key counts as not handled.
        if (m_multiple && modifiers == CONTROL_BIT)
        {
            select_all();
            // The current item select all chose (the first, in a list that had none) stays current; the marks
            // differ from those before the key, so the key's own events follow.
            move.new_current = get_selected_index();
            break;
        }
        [[fallthrough]];
    default:
        // In ASCII these codes run from the digit 0 to the letter Z. Option, Control or Shift
        // turns type-ahead off.
        if (key >= 48 && key <= 90 && m_type_ahead && (modifiers & (1 | CONTROL_BIT | SHIFT_BIT)) == 0)
            move.result.handled = type_ahead(key, move.new_current);
        else
            move.result.handled = false;
        break;
    }
    // The move steps only mark items and fill in the KeyMove; the current item and the anchor they
    // chose take effect here.
    raise_changes(before, move.new_current, move.new_anchor);
    return move.result;
}

int ListBoxModel::KeyMove::range_anchor()
{
    // The anchor found is kept in the move, so later Shift keys extend from the same place: from
    // item 3, Shift and Down marks 3 to 4, then 3 to 5.
    if (new_anchor == -1)
        new_anchor = current;
    return new_anchor;
}

bool ListBoxModel::move_by_one(KeyMove& move, int target)
{
    if (m_multiple)
    {
        // Only a test whether any item is visible; the target itself does not depend on it.
        if (get_first_visible_index() == -1)
            return false;
        move.new_current = target;
        // Shift with Control adds the target to the existing marks and moves the anchor there;
        // Shift alone replaces the marks with the range from the anchor.
        if (move.shift && move.control)
        {
            m_items[static_cast<std::size_t>(target)].marked = true;
            move.new_anchor = target;
        }
        else if (move.shift)
        {
            select_range(target, move.range_anchor());
        }
        else
        {
            select_item(target);
            move.new_anchor = target;
        }
        return true;
    }
    move.result.handled = false;
    // In a single selection Control with an arrow moves nothing, and the key is not stopped
    // either.
    if (move.control)
        return true;
    if (get_first_visible_index() == -1)
        return false;
    move.new_current = target;
    select_item(target);
    move.new_anchor = target;
    return true;
}

void ListBoxModel::go_home(KeyMove& move)
{
    const int count = get_item_count();
    if (m_multiple)
    {
        unmark_all();
        if (move.shift)
        {
            // Shift marks from the top down to the current item, which stays current: from item 4,
            // items 0 to 4. Without a current item the last one stands in, so the whole list is
            // marked.
            move.new_current = move.current == -1 ? count - 1 : move.current;
            mark_range(0, move.new_current, true);
        }
        else if (!move.control)
        {
            move.new_current = count == 0 ? -1 : 0;
            if (move.new_current == 0)
                m_items[0].marked = true;
        }
        move.new_anchor = 0;
        m_host.set_scroll_y(0);
    }
    else if (move.control)
    {
        move.result.handled = false;
    }
    else
    {
        unmark_all();
        move.new_current = count == 0 ? -1 : 0;
        if (move.new_current == 0)
            m_items[0].marked = true;
        move.new_anchor = 0;
        m_host.set_scroll_y(0);
    }
}

void ListBoxModel::go_end(KeyMove& move)
{
    const int count = get_item_count();
    if (m_multiple)
    {
        unmark_all();
        if (move.shift)
        {
            // The mirror of go_home: the marks run from the current item to the end, or from the
            // top when there is none.
            move.new_current = move.current == -1 ? 0 : move.current;
            mark_range(move.new_current, count - 1, true);
        }
        else if (!move.control)
        {
            // In an empty list this gives -1, which is the value for no item, and the test below
            // then skips the mark.
            move.new_current = count - 1;
            if (move.new_current >= 0)
                m_items[static_cast<std::size_t>(move.new_current)].marked = true;
        }
        m_host.set_scroll_y(m_host.get_scroll_range_y());
        move.new_anchor = count - 1;
    }
    else if (move.control)
    {
        move.result.handled = false;
    }
    else
    {
        unmark_all();
        move.new_current = count - 1;
        if (move.new_current >= 0)
            m_items[static_cast<std::size_t>(move.new_current)].marked = true;
        m_host.set_scroll_y(m_host.get_scroll_range_y());
    }
}

// Shift with Control adds the range to the existing marks, Shift alone replaces them. A single
// selection ignores both modifiers and just selects the target.
void ListBoxModel::land_after_page(KeyMove& move, int target)
{
    move.new_current = target;
    if (m_multiple && move.shift && move.control)
    {
        mark_range(target, move.range_anchor(), true);
    }
    else if (m_multiple && move.shift)
    {
        select_range(move.range_anchor(), target);
    }
    else
    {
        select_item(target);
        move.new_anchor = target;
    }
}

// Scrolls the current item to the top and takes the first visible item. If that is the current
// item again, the view goes up a page and the first item there is taken. Without a current item
// get_item_top gives 0, so the scrolling starts at the top.
bool ListBoxModel::page_up(KeyMove& move)
{
    m_host.set_scroll_y(get_item_top(move.current));
    int first = get_first_visible_index();
    if (first == -1)
        return false;
    if (first == move.current)
    {
        m_host.set_scroll_y(m_host.get_scroll_y() - m_host.get_page_step_y());
        first = get_first_visible_index();
        // Aligns the view with the upper edge of the item landed on, so that it is not cut off at
        // the top.
        if (first != -1 && get_item_top(first) != m_host.get_scroll_y())
            m_host.set_scroll_y(get_item_top(first));
    }
    // Nothing visible after the second scroll leaves the selection alone, but the key does not
    // count as stopped.
    if (first != -1)
        land_after_page(move, first);
    return true;
}

// Puts the current item at the top and lands on the last one then visible: with ten equal items in
// view and 3 current, that is 12. Only when the current item is itself the last visible one does
// the view move on by a page.
bool ListBoxModel::page_down(KeyMove& move)
{
    m_host.set_scroll_y(get_item_top(move.current));
    int last = get_last_visible_index();
    if (last == -1)
        return false;
    if (last == move.current)
    {
        m_host.set_scroll_y(m_host.get_scroll_y() + m_host.get_page_step_y());
        last = get_last_visible_index();
    }
    if (last != -1)
        land_after_page(move, last);
    return true;
}

void ListBoxModel::raise_changes(const std::vector<int>& before, int new_current, int new_anchor)
{
    const std::vector<int> after = get_marked_indices();
    // Only a difference in the marks raises events; a new current item or anchor alone is stored
    // silently.
    if (after == before)
    {
        m_current = new_current;
        m_anchor = new_anchor;
        return;
    }
    // The marks are already the new ones at this point, while the current index is still the old
    // one: a handler of the changing event sees both.
    m_host.raise_selection_changing();
    // When no mark is left, new_current is overridden by item 0, or by -1 in an empty list.
    m_current = after.empty() ? (get_item_count() > 0 ? 0 : -1) : new_current;
    m_anchor = new_anchor;
    m_host.raise_selection_changed();
    apply_update();
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool ListBoxModel::mouse_down(double content_y, std::uint32_t button, std::uint32_t modifiers)
{
    // A press begins a gesture of its own: what the last one left (a collapse it kept for a drag, its
    // move, its drop) does not decide this one's release.
    m_deferred_collapse = false;
    m_moved_while_pressed = false;
    m_drag_done = false;
    // Remembered for any button, since mouse_up accepts only the release of this one.
    m_pressed_button = button;
    const int item = get_item_at_content(content_y);
    const std::vector<int> before = get_marked_indices();
    const bool control = (modifiers & CONTROL_BIT) != 0;
    const bool shift = (modifiers & SHIFT_BIT) != 0;
    int new_current = get_selected_index();
    int new_anchor = get_anchor_index();
    if (button == MOUSE_BUTTON_LEFT)
    {
        if (item == -1)
        {
            // A left press beside the items clears a multiple selection; a single selection keeps
            // its item.
            if (m_multiple)
                unmark_all();
        }
        else if (m_multiple && shift)
        {
            // Without Control the old marks go first. The range runs from the current item, which
            // stays current, so a second Shift press turns about the same item: with 2 current,
            // pressing 5 marks 2 to 5 and then pressing 3 marks 2 to 3.
            if (!control)
                unmark_all();
            if (new_current == -1)
                new_current = new_anchor = item;
            else
                mark_range(new_current, item, true);
        }
        else if (m_multiple && control)
        {
            m_items[static_cast<std::size_t>(item)].marked = !m_items[static_cast<std::size_t>(item)].marked;
            new_current = new_anchor = item;
        }
        else if (m_multiple)
        {
            if (m_items[static_cast<std::size_t>(item)].marked)
            {
                // A press on a marked item may start a drag of the whole selection: the selection
                // collapses at the release unless a drag was done.
                m_deferred_collapse = true;
                // Stored directly because this way out bypasses raise_changes; the marks are
                // untouched, so there is no event to raise.
                m_current = m_anchor = item;
                return false;
            }
            unmark_all();
            m_items[static_cast<std::size_t>(item)].marked = true;
            new_current = new_anchor = item;
        }
        else
        {
            // Items may have been removed since, leaving m_current past the end, so it is tested
            // before use.
            if (valid(m_current))
                m_items[static_cast<std::size_t>(m_current)].marked = false;
            m_items[static_cast<std::size_t>(item)].marked = true;
            ensure_visible(item);
            new_current = new_anchor = item;
        }
    }
    else if (button == MOUSE_BUTTON_RIGHT)
    {
        if (item == -1)
        {
            if (new_current != -1)
            {
                unmark_all();
                apply_update();
                new_current = new_anchor = -1;
            }
        }
        else if (!m_items[static_cast<std::size_t>(item)].marked)
        {
            unmark_all();
            m_items[static_cast<std::size_t>(item)].marked = true;
            apply_update();
            new_current = new_anchor = item;
        }
    }
    else
    {
        // Other buttons change no marks, and the control raises no click for them, yet they stay
        // recorded as pressed.
        return false;
    }
    raise_changes(before, new_current, new_anchor);
    return true;
}

bool ListBoxModel::mouse_up(std::uint32_t button)
{
    // The release of a different button leaves the gesture under way untouched.
    if (button != m_pressed_button)
        return false;
    // Only a drag that was both done and moved spares the selection. Otherwise, with 2, 3 and 4
    // marked and the press on 3, only 3 remains.
    if (m_deferred_collapse && !(m_drag_done && m_moved_while_pressed))
    {
        const int current = get_selected_index();
        // The press made this item current already; dropping it first lets set_selection treat it
        // as a change.
        m_current = -1;
        set_selection(current);
        m_anchor = m_current;
        m_deferred_collapse = false;
        apply_update();
        m_moved_while_pressed = false;
        m_drag_done = false;
    }
    // After a drag the gesture flags remain set; the next press or a loss of focus clears them.
    m_pressed_button = MOUSE_BUTTON_NONE;
    return true;
}

// Abandons the press without the deferred collapse. A release that arrives later matches no
// pressed button, so mouse_up answers false and the control gives back no capture level.
void ListBoxModel::focus_lost()
{
    m_deferred_collapse = false;
    m_moved_while_pressed = false;
    m_drag_done = false;
    m_pressed_button = MOUSE_BUTTON_NONE;
}

// ---------------------------------------------------------------------------------------------
// Drops

bool ListBoxModel::update_drop(bool inside, double content_y, bool own_drag)
{
    const int old_index = m_drop_index;
    const int old_position = m_drop_position;
    // Cleared first, so a pointer outside the client area, or over no item, ends with no drop
    // place.
    m_drop_index = -1;
    m_drop_position = 0;
    if (inside)
    {
        const double limit = std::trunc(m_line_height) * get_item_count() - 1;
        if (content_y > limit)
        {
            // Below the last item only a drag of the list's own items finds a place, namely under
            // that last item; for other drags there is none.
            if (own_drag && get_item_count() > 0)
            {
                m_drop_index = get_item_count() - 1;
                m_drop_position = 2;
            }
        }
        else
        {
            m_drop_index = get_item_at_content(content_y);
            if (m_drop_index != -1)
            {
                // Both steps drop the fraction: a line height of 17.6 gives 17 and then 8, so 7
                // units into the item means above it and 8 means below.
                const double half = std::trunc(std::trunc(m_line_height) / 2);
                m_drop_position = content_y - get_item_top(m_drop_index) < half ? 1 : 2;
            }
        }
    }
    return old_index != m_drop_index || old_position != m_drop_position;
}

void ListBoxModel::set_drop_highlight(bool highlight)
{
    if (highlight == m_drop_highlight)
        return;
    m_drop_highlight = highlight;
    apply_update();
}

void ListBoxModel::get_drop_order(std::vector<int>& order) const
{
    const auto marked = [this](int index) { return m_items[static_cast<std::size_t>(index)].marked; };
    // Gathered from the top down, so the indexes of the items to be moved are in rising order.
    std::vector<int> moved;
    for (int i = 0; i < get_item_count(); ++i)
        if (marked(i))
            moved.push_back(i);
    order = ItemOrder::drop_order(get_item_count(), m_drop_index, m_drop_position, marked, moved);
}

bool ListBoxModel::is_reorder_drop() const
{
    // Works the order out without touching the items, so it can be asked repeatedly while a drag
    // is still moving.
    std::vector<int> order;
    get_drop_order(order);
    return ItemOrder::changes_order(order);
}

void ListBoxModel::apply_order(const std::vector<int>& order)
{
    // An empty order is what get_drop_order gives without a valid drop place, and it changes
    // nothing.
    if (order.empty())
        return;
    // An order such as 0, 0, 1 would double one item and lose another. The check comes before
    // begin_update, so a refused order leaves both the items and the update counter as they were.
    if (!ItemOrder::is_permutation(order, m_items.size()))
        throw Zelk::ArgumentError(format(L"Invalid item order for listbox %ls.", m_host.describe().c_str()));
    begin_update();
    try
    {
        ItemOrder::apply(m_items, order);
        // The marks are part of the items and move with them, so their indexes are read again
        // after the reordering; the first marked item becomes current.
        const auto marked = get_marked_indices();
        set_selected_index(marked.empty() ? -1 : marked.front());
    }
    catch (...)
    {
        end_update();
        throw;
    }
    end_update();
}

} // namespace Controls
