// The list view model's keyboard, mouse and drop rules.
#include "Controls/Lists/ListViewModel.h"

#include "Controls/Lists/ItemOrder.h"
#include "Controls/Lists/ListArithmetic.h"
#include "Controls/Lists/ListKeys.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace Controls
{

using Zelk::Strings::format;

using namespace ListKeys;

using ListArithmetic::floor_divide;
using ListArithmetic::whole;

// ---------------------------------------------------------------------------------------------
// Keyboard

void ListViewModel::page(double delta)
{
    m_host.set_scroll_y(m_host.get_scroll_y() + delta);
}

void ListViewModel::align_to_row(int index)
{
    // The host is left alone when the row is already at the top.
    const double top = get_row_top(index);
    if (top != m_host.get_scroll_y())
        m_host.set_scroll_y(top);
}

// The search begins after the selected item and comes round to it last, so repeated presses step
// through the matches. With 5 items and item 2 selected the order is 3, 4, 0, 1, 2. With nothing
// selected the first loop covers the whole list and the second does not run.
bool ListViewModel::find_by_first_letter(std::int32_t key)
{
    const int count = get_item_count();
    if (count == 0)
        return false;
    const auto lower = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(key)));
    const auto upper = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(key)));
    const auto matches = [&](int i) {
        const std::wstring& text = m_items[static_cast<std::size_t>(i)].text;
        return !text.empty() && (text[0] == lower || text[0] == upper);
    };
    const int selected = get_selected_index();
    for (int i = selected + 1; i < count; ++i)
        if (matches(i))
        {
            center_item(i, true);
            return true;
        }
    // A selected index left past the end (an earlier item was removed) wraps over the items that exist.
    for (int i = 0; i <= std::min(selected, count - 1); ++i)
        if (matches(i))
        {
            center_item(i, true);
            return true;
        }
    return false;
}

ListViewModel::KeyResult ListViewModel::key_down(std::int32_t key, std::uint32_t modifiers)
{
    KeyResult result;
    const int count = get_item_count();
    // The move methods below rely on this exit: they use count - 1 as a valid index.
    if (count == 0)
    {
        result.handled = false;
        return result;
    }
    const bool shift = (modifiers & SHIFT_BIT) != 0;
    const bool control = (modifiers & CONTROL_BIT) != 0;

    bool moved = true;
    switch (key)
    {
    case KEY_RETURN:
        result.keep_key = true;
        break;
    case KEY_UP:
        move_up(shift);
        break;
    case KEY_DOWN:
        move_down(shift);
        break;
    case KEY_LEFT:
        move_left(shift);
        break;
    case KEY_RIGHT:
        move_right(shift);
        break;
    case KEY_HOME:
        go_home(shift, control);
        break;
    case KEY_END:
        go_end(shift, control);
        break;
    case KEY_PAGE_UP:
        moved = page_up(shift);
        break;
    case KEY_PAGE_DOWN:
        moved = page_down(shift);
        break;
    default:
        // Type-ahead needs a key without modifiers; one that finds no match is reported as
        // unhandled. This branch returns before raise_changed below.
        if ((modifiers & (OPTION_BIT | CONTROL_BIT | SHIFT_BIT)) == 0 && m_type_ahead && key >= 48 && key <= 90)
            result.handled = find_by_first_letter(key);
        else
            result.handled = false;
        m_host.repaint();
        return result;
    }
    // A page that found no row to land on ends the key at once.
    if (!moved)
        return KeyResult{true, false, true};
    // Return and arrows that stop at an edge come through here too, so raise_changed runs even
    // when no index moved.
    raise_changed();
    m_host.repaint();
    return result;
}

// This also stores the caret as the selection when there was none, so later Shift moves keep
// extending from the same item.
int ListViewModel::range_anchor()
{
    if (m_selected == -1)
        m_selected = m_caret;
    return m_selected;
}

// A move happens only if the target lies in another row. With 5 columns, 7 goes to 2, but 2 would
// be held at 0, which is in the same row, so it stays. Without that test, Up in the first row
// would slide to item 0.
void ListViewModel::move_up(bool shift)
{
    const int count = get_item_count();
    const int columns = get_column_count();
    // These are references, so assigning to them changes the members at once.
    int& S = m_selected;
    int& F = m_caret;
    if (!m_multiple)
    {
        if (S < count && get_row(S) != get_row(std::max(S - columns, 0)))
        {
            S = guarded(std::max(S - columns, 0));
            ensure_visible(S, false);
        }
    }
    else if (S < count && F != 0 && get_row(F) != get_row(std::max(F - columns, 0)))
    {
        unmark_all();
        if (shift)
        {
            // The anchor is read before the caret moves, because range_anchor may take it from the
            // caret. Read afterwards, the range would start at the new place and lose the old one.
            const int from = range_anchor();
            F = std::max(F - columns, 0);
            mark(from);
            ensure_visible(F, false);
            mark_range(from, F);
        }
        else
        {
            S = F = guarded(std::max(F - columns, 0));
            mark(S);
            ensure_visible(S, false);
        }
    }
}

// The target is held at the last item, so a short last row can still be reached: with 12 items in
// 5 columns, 8 goes to 11 instead of 13. From 10 the target is also 11, but in the same row, so
// nothing moves. Nothing happens either without a selection.
void ListViewModel::move_down(bool shift)
{
    const int count = get_item_count();
    const int columns = get_column_count();
    int& S = m_selected;
    int& F = m_caret;
    if (!m_multiple)
    {
        if (S >= 0 && get_row(S) != get_row(std::min(S + columns, count - 1)))
        {
            S = guarded(std::min(S + columns, count - 1));
            ensure_visible(S, true);
        }
    }
    else if (S >= 0 && F != count - 1 && get_row(F) != get_row(std::min(F + columns, count - 1)))
    {
        unmark_all();
        if (shift)
        {
            // With Shift only the caret moves; the selection stays as the anchor, and the range is
            // marked anew between the two.
            F = std::min(F + columns, count - 1);
            mark(S);
            ensure_visible(F, true);
            mark_range(S, F);
        }
        else
        {
            S = F = guarded(std::min(F + columns, count - 1));
            mark(S);
            ensure_visible(S, true);
        }
    }
}

// Steps go by index, not by column, so the first cell of a row leads to the last cell of the row
// above: with 5 columns, 5 goes to 4.
void ListViewModel::move_left(bool shift)
{
    int& S = m_selected;
    int& F = m_caret;
    if (!m_multiple)
    {
        if (S >= 0 && S != 0)
        {
            S = guarded(S - 1);
            ensure_visible(S, true);
        }
    }
    else if (S >= 0 && F != 0)
    {
        unmark_all();
        if (shift)
        {
            F = F - 1;
            ensure_visible(F, true);
            // The caret can lie on either side of the anchor, so mark_range gets its ends in
            // either order.
            mark_range(S, F);
        }
        else
        {
            S = F = guarded(F - 1);
            mark(S);
            ensure_visible(S, true);
        }
    }
}

// With no selection and no caret, adding one to -1 lands on item 0, so Right can start a selection
// in an untouched list.
void ListViewModel::move_right(bool shift)
{
    const int count = get_item_count();
    int& S = m_selected;
    int& F = m_caret;
    if (!m_multiple)
    {
        if (S != count - 1)
        {
            S = guarded(S + 1);
            ensure_visible(S, true);
        }
    }
    else if (F != count - 1)
    {
        unmark_all();
        if (shift)
        {
            // Taken before the caret advances: with no selection and the caret on 3, the anchor
            // becomes 3 and items 3 to 4 are marked.
            const int from = range_anchor();
            F = F + 1;
            ensure_visible(F, true);
            mark_range(from, F);
        }
        else
        {
            S = F = guarded(F + 1);
            mark(S);
            ensure_visible(S, true);
        }
    }
}

void ListViewModel::go_home(bool shift, bool control)
{
    const int count = get_item_count();
    unmark_all();
    if (shift)
    {
        // With nothing selected the range is anchored at the last item, so Shift and Home mark the
        // whole list.
        if (m_selected == -1)
            m_selected = count - 1;
        mark_range(0, m_selected);
    }
    else if (!control)
    {
        m_selected = m_caret = 0;
        mark(0);
    }
    m_caret = 0;
    m_host.set_scroll_y(0);
}

void ListViewModel::go_end(bool shift, bool control)
{
    const int count = get_item_count();
    unmark_all();
    if (shift)
    {
        // The mirror of go_home: the anchor falls back to the first item. With 10 items and item 3
        // selected, items 3 to 9 are marked.
        if (m_selected == -1)
            m_selected = 0;
        mark_range(m_selected, count - 1);
    }
    else if (!control)
    {
        m_selected = m_caret = count - 1;
        mark(m_selected);
    }
    m_caret = count - 1;
    m_host.set_scroll_y(m_host.get_scroll_range_y());
}

void ListViewModel::land_after_page(int index, bool shift)
{
    // The callers have cleared the old marks in multiple selection, so what is marked here is the
    // whole new selection.
    if (m_multiple && shift)
    {
        m_caret = index;
        mark_range(range_anchor(), m_caret);
    }
    else
    {
        m_selected = guarded(index);
        if (m_multiple)
        {
            m_caret = m_selected;
            mark(index);
        }
    }
}

// The column is kept while the row changes. The first press goes to the top fully visible row; if
// the item is there already, the view turns a page and the row is looked up again. With 5 columns,
// item 27 is in column 2, so a top row starting at 20 gives 22.
bool ListViewModel::page_up(bool shift)
{
    const int count = get_item_count();
    const int columns = get_column_count();
    const auto clamp = [&](int value) { return std::min(value, count - 1); };
    const double step = m_host.get_page_step_y();
    // With nothing selected there is no column to keep, so the view just scrolls.
    if (m_selected < 0)
    {
        page(-step);
        return true;
    }
    // A caret of -1 is raised to 0 because -1 % columns would give a negative column.
    const int k = (m_multiple ? std::max(m_caret, 0) : m_selected) % columns;
    const int moving = m_multiple && shift ? m_caret : m_selected;
    // Scrolling the selected row to the top first means that, when the view can scroll that far,
    // the test below finds the item already there and a full page is turned at once.
    if (!m_multiple)
        m_host.set_scroll_y(get_row_top(m_selected));
    else
    {
        unmark_all();
        if (moving != -1)
            ensure_visible(moving, false);
    }
    const int top = get_top_row_start(true);
    if (top == -1)
        return false;
    // The clamp matters in a short last row: column 4 of the row starting at 10 would be 14, which
    // becomes 11 in a list of 12.
    int d = clamp(k + top);
    if (d == moving)
    {
        page(-step);
        // After the scroll the top row may be cut off, so a partly visible one is accepted here
        // and then aligned with the top edge.
        d = clamp(k + get_top_row_start(false));
        align_to_row(d);
    }
    land_after_page(d, shift);
    return true;
}

// Works like page_up but aims at the last fully visible row. With 5 columns and item 7 selected, a
// last full row starting at 15 gives 17. Pressed again, the target equals the current item, so the
// view scrolls first and the row is looked up again.
bool ListViewModel::page_down(bool shift)
{
    const int count = get_item_count();
    const int columns = get_column_count();
    const auto clamp = [&](int value) { return std::min(value, count - 1); };
    const double step = m_host.get_page_step_y();
    // Unlike page_up, this also treats a selection past the end as none.
    if (m_selected == -1 || m_selected >= count)
    {
        page(step);
        return true;
    }
    // Leaving before unmark_all keeps the marks when the caret is already on the last item.
    if (m_multiple && m_caret == count - 1)
        return true;
    const int k = (m_multiple ? std::max(m_caret, 0) : m_selected) % columns;
    const int moving = m_multiple && shift ? m_caret : m_selected;
    if (m_multiple)
        unmark_all();
    if (moving != -1)
        ensure_visible(moving, false);
    const int last = get_last_full_row_start();
    if (last == -1)
        return false;
    int d = clamp(k + last);
    if (d == moving)
    {
        page(step);
        d = clamp(k + get_last_full_row_start());
    }
    land_after_page(d, shift);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool ListViewModel::mouse_down(double content_x, double content_y, std::uint32_t button, std::uint32_t modifiers)
{
    // One gesture at a time: a second button pressed before the first is released changes nothing
    // here.
    if (m_pressed_button != MOUSE_BUTTON_NONE)
        return false;
    // A press begins a gesture of its own: a collapse the last one kept for its drag does not wait for
    // this one's release.
    m_deferred_collapse = false;
    m_drag_started = false;
    m_pressed_button = button;
    const int item = get_item_at_content(content_x, content_y);
    const bool shift = (modifiers & SHIFT_BIT) != 0;
    const bool control = (modifiers & CONTROL_BIT) != 0;
    if (button == MOUSE_BUTTON_LEFT)
    {
        // The selection is captured before and after, so the event is raised only when the set of
        // selected items really differs, not on each press.
        const std::vector<int> before = get_selected_indices();
        if (item == -1)
        {
            if (m_multiple)
                unmark_all();
        }
        else if (!m_multiple)
        {
            m_selected = m_caret = item;
        }
        else if (shift)
        {
            // With Control held as well, the old marks stay and the range is added to them. The
            // range runs from m_selected, which does not move, so further Shift presses turn about
            // the same item: from 3, a press on 8 marks 3 to 8 and then one on 1 marks 1 to 3.
            if (!control)
                unmark_all();
            if (get_selected_index() == -1)
                m_selected = m_caret = item;
            else
                mark_range(m_selected, item);
        }
        else if (control)
        {
            m_items[static_cast<std::size_t>(item)].marked = !m_items[static_cast<std::size_t>(item)].marked;
            m_selected = m_caret = item;
        }
        else if (m_items[static_cast<std::size_t>(item)].marked)
        {
            // A plain press on a marked item may start a drag of the selection: it collapses at
            // the release unless the drag happened.
            m_deferred_collapse = true;
            m_selected = m_caret = item;
            // No mark has changed, so focus, repaint and event are passed over. The pressed button
            // is already stored, which lets mouse_up finish the gesture.
            return false;
        }
        else
        {
            unmark_all();
            m_selected = m_caret = item;
            mark(item);
        }
        m_host.take_focus();
        m_host.repaint();
        const std::vector<int> after = get_selected_indices();
        if (after != before)
        {
            // When the press cleared the last mark, the index goes to 0 and not to -1, though
            // nothing is marked. Keyboard moves that need a selection, such as move_down, thus
            // still have a start.
            if (after.empty())
                m_selected = m_items.empty() ? -1 : 0;
            raise_changed();
        }
    }
    else if (button == MOUSE_BUTTON_RIGHT)
    {
        if (item == -1)
        {
            if (get_selected_index() != -1)
            {
                unmark_all();
                m_selected = m_caret = -1;
                m_host.take_focus();
                raise_changed();
                m_host.repaint();
            }
        }
        else if (!m_items[static_cast<std::size_t>(item)].marked)
        {
            unmark_all();
            m_selected = m_caret = item;
            mark(item);
            m_host.take_focus();
            raise_changed();
            m_host.repaint();
        }
    }
    return true;
}

bool ListViewModel::mouse_up(std::uint32_t button)
{
    // Releasing another button leaves the gesture open.
    if (button != m_pressed_button)
        return false;
    // The collapse is dropped only when a drag was both started and moved; either one alone still
    // counts as a click.
    if (m_deferred_collapse && !(m_drag_started && m_moved_while_dragging))
    {
        const int index = get_selected_index();
        // m_selected already holds the pressed item from mouse_down. Resetting it makes the call
        // below a change from none to that item, not from the item to itself.
        m_selected = -1;
        set_selected_index(index);
        m_caret = m_selected;
        m_deferred_collapse = false;
        apply_update();
        m_moved_while_dragging = false;
        m_drag_started = false;
    }
    m_pressed_button = MOUSE_BUTTON_NONE;
    return true;
}

// Abandons the gesture without collapsing the selection. A release that arrives later no longer
// matches the pressed button, so mouse_up returns false for it.
void ListViewModel::focus_lost()
{
    m_pressed_button = MOUSE_BUTTON_NONE;
    m_deferred_collapse = false;
    m_moved_while_dragging = false;
    m_drag_started = false;
}

// ---------------------------------------------------------------------------------------------
// Drops

bool ListViewModel::update_drop(bool dragging, bool inside, double content_x, double content_y)
{
    const int old_index = m_drop_index;
    const int old_position = m_drop_position;
    // Each call starts from no drop place, so a drag that ends or leaves the client area clears
    // the old one, and the comparison at the end reports that as a change.
    m_drop_index = -1;
    m_drop_position = 0;
    const int count = get_item_count();
    if (dragging && inside && count > 0)
    {
        const int columns = get_column_count();
        const int width = std::max(whole(m_item_width), 1);
        const int height = whole(m_item_height);
        // Points in the strip right of the last column are pulled back into it: 5 columns of 39
        // give a limit of 194.
        const double max_x = static_cast<double>(width) * columns - 1;
        const int rows = count / columns + (count % columns != 0 ? 1 : 0);
        const double max_y = static_cast<double>(height) * rows - 1;
        const int last_visible = get_last_visible_index();
        // This is the right edge of the last visible item: item 11 in 5 columns is in column 1, so
        // the edge is 2 * 39 = 78.
        const double last_x =
            static_cast<double>(width) * (last_visible - floor_divide(last_visible, columns) * columns + 1);
        const double x = std::min(content_x, max_x);
        const double y = content_y;
        // Below the rows, or beside the last item in the bottom row, the drop goes after the last
        // item. With 12 items in 3 rows of 30, max_y is 89, so the point (100, 70) passes as 70 >
        // 59 and 100 > 78, giving index 11, position 2.
        if (y > max_y || (y > max_y - m_item_height && x > last_x))
        {
            m_drop_index = count - 1;
            m_drop_position = 2;
        }
        else
        {
            m_drop_index = get_item_at_content(x, y);
            // The halves split at a whole number: for a width of 39, offsets below 19 mean before
            // the item, and the rest after it.
            if (m_drop_index != -1)
                m_drop_position = x - get_item_position(m_drop_index).x < width / 2 ? 1 : 2;
        }
    }
    return old_index != m_drop_index || old_position != m_drop_position;
}

void ListViewModel::set_drop_highlight(bool highlight)
{
    if (highlight == m_drop_highlight)
        return;
    m_drop_highlight = highlight;
    apply_update();
}

ControlRect ListViewModel::get_drop_marker() const
{
    if (!valid(m_drop_index) || (m_drop_position != 1 && m_drop_position != 2))
        return {};
    const Zelk::NativePoint cell = get_item_position(m_drop_index);
    // The bar is centred on the cell's edge. For a cell at (78, 30) of 39 by 30 it spans 76 to 80
    // before the item and 115 to 119 after it, from 29 to 61 in height. After one item and before
    // its right neighbour it is the same bar.
    const double left = m_drop_position == 1 ? cell.x - 2 : cell.x + m_item_width - 2;
    return {left, cell.y - 1, left + 4, cell.y + m_item_height + 1};
}

void ListViewModel::get_drop_order(std::vector<int>& order) const
{
    order = ItemOrder::drop_order(
        get_item_count(), m_drop_index, m_drop_position, [this](int index) { return is_selected(index); },
        get_selected_indices());
}

bool ListViewModel::drop_changes_order() const
{
    std::vector<int> order;
    get_drop_order(order);
    return ItemOrder::changes_order(order);
}

void ListViewModel::reorder_items(const std::vector<int>& order)
{
    // An empty order is what a drop without a valid index yields, so it is no error.
    if (order.empty())
        return;
    // Checked before the items are touched, so a bad order leaves the list as it was. For 3 items,
    // 2, 0, 1 is accepted, while 0, 0, 1 names an item twice and throws.
    if (!ItemOrder::is_permutation(order, m_items.size()))
        throw Zelk::ArgumentError(format(L"Invalid item order for ListView %ls.", m_host.describe().c_str()));
    begin_update();
    ItemOrder::apply(m_items, order);
    end_update();
}

} // namespace Controls
