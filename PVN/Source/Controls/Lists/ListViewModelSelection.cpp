// The list view model's selection, marks and visible range.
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

using ListArithmetic::whole;

// ---------------------------------------------------------------------------------------------
// Selection

void ListViewModel::raise_changed()
{
    m_host.raise_selection_changed();
}

void ListViewModel::mark(int index)
{
    if (valid(index))
        m_items[static_cast<std::size_t>(index)].marked = true;
}

void ListViewModel::mark_range(int from, int to)
{
    const int first = std::max(std::min(from, to), 0);
    const int last = std::min(std::max(from, to), get_item_count() - 1);
    for (int i = first; i <= last; ++i)
        m_items[static_cast<std::size_t>(i)].marked = true;
}

void ListViewModel::set_selected_index(int index)
{
    if (index < -1 || index >= get_item_count())
        throw Zelk::ArgumentError(format(L"Invalid index %i for control %ls.", index, m_host.describe().c_str()));
    m_selected = index;
    if (m_multiple)
    {
        unmark_all();
        m_caret = index;
        mark(index);
    }
    if (index != -1)
        ensure_visible(index, false);
    m_host.repaint();
    raise_changed();
}

bool ListViewModel::is_selected(int index) const
{
    if (!valid(index))
        return false;
    return m_multiple ? m_items[static_cast<std::size_t>(index)].marked : index == m_selected;
}

void ListViewModel::get_selected_indices(std::vector<int>& indices) const
{
    indices.clear();
    for (int i = 0; i < get_item_count(); ++i)
        if (is_selected(i))
            indices.push_back(i);
}

std::vector<int> ListViewModel::get_selected_indices() const
{
    std::vector<int> indices;
    get_selected_indices(indices);
    return indices;
}

void ListViewModel::set_selected_indices(const std::vector<int>& indices)
{
    if (indices == get_selected_indices())
        return;
    if (indices.empty())
    {
        unmark_all();
    }
    else if (m_multiple)
    {
        for (int index : indices)
            mark(index);
    }
    else
    {
        mark(indices.front());
    }
    raise_changed();
}

void ListViewModel::select_all()
{
    if (m_items.empty())
        return;
    bool changed = false;
    for (Item& item : m_items)
    {
        changed = changed || !item.marked;
        item.marked = true;
    }
    if (m_selected == -1)
        m_selected = 0;
    if (changed)
    {
        raise_changed();
        m_host.repaint();
    }
}

void ListViewModel::clear_selection()
{
    if (m_items.empty())
        return;
    bool changed = false;
    for (Item& item : m_items)
    {
        changed = changed || item.marked;
        item.marked = false;
    }
    m_selected = -1;
    if (changed)
    {
        raise_changed();
        m_host.repaint();
    }
}

void ListViewModel::invert_selection()
{
    if (m_items.empty())
        return;
    m_selected = -1;
    for (Item& item : m_items)
        item.marked = !item.marked;
    raise_changed();
    m_host.repaint();
}

void ListViewModel::unmark_all()
{
    for (Item& item : m_items)
        item.marked = false;
}

int ListViewModel::get_last_unmarked_index() const
{
    for (int i = get_item_count() - 1; i >= 0; --i)
        if (!m_items[static_cast<std::size_t>(i)].marked)
            return i;
    return -1;
}

void ListViewModel::remove_marked_items()
{
    std::erase_if(m_items, [](const Item& item) { return item.marked; });
    update_scroll_bars();
}

void ListViewModel::delete_marked_items()
{
    if (m_selected == -1)
        return;
    for (int i = get_item_count() - 1; i >= 0; --i)
    {
        if (!m_items[static_cast<std::size_t>(i)].marked)
            continue;
        m_items.erase(m_items.begin() + i);
        if (i == m_selected)
            m_selected = -1;
        if (i == m_caret)
            m_caret = -1;
    }
    raise_changed();
    m_host.update_drop_position();
}

// ---------------------------------------------------------------------------------------------
// Visibility

int ListViewModel::get_top_row_start(bool fully) const
{
    const int columns = get_column_count();
    const int count = get_item_count();
    const double scroll = m_host.get_scroll_y();
    const int height = std::max(whole(m_item_height), 1);
    int start = scroll >= 0 ? columns * (whole(scroll) / height) : 0;
    if (start >= count)
        return -1;
    if (fully && get_row_top(start) < scroll)
        start += columns;
    return start < count ? start : -1;
}

int ListViewModel::get_last_full_row_start() const
{
    const int top = get_top_row_start(true);
    if (top == -1)
        return -1;
    const int columns = get_column_count();
    const int count = get_item_count();
    const int height = std::max(whole(m_item_height), 1);
    const double visible = m_host.get_client_height() - get_row_top(top) + m_host.get_scroll_y();
    const int rows = whole(visible) / height;
    if (rows < 1)
        return -1;
    const int result = top + (rows - 1) * columns;
    if (result < count)
        return result;
    return count % columns == 0 ? count - columns : count - count % columns;
}

int ListViewModel::get_first_visible_index() const
{
    const int top = get_top_row_start(true);
    if (top == -1)
        return -1;
    return get_row_top(top) > m_host.get_scroll_y() ? top - get_column_count() : top;
}

int ListViewModel::get_last_visible_index() const
{
    const int last = get_last_full_row_start();
    if (last == -1)
        return -1;
    const int columns = get_column_count();
    const double bottom = get_row_top(last) + m_item_height;
    const int index =
        bottom < m_host.get_scroll_y() + m_host.get_client_height() ? last + 2 * columns - 1 : last + columns - 1;
    return std::min(index, get_item_count() - 1);
}

void ListViewModel::scroll_item_to_top(int index)
{
    m_host.set_scroll_y(get_item_position(index).y);
}

void ListViewModel::scroll_item_to_bottom(int index)
{
    m_host.set_scroll_y(static_cast<double>(whole(m_item_height)) * (get_row(index) + 1) - m_host.get_client_height());
}

void ListViewModel::center_item(int index, bool select)
{
    if (!valid(index))
        throw Zelk::ArgumentError(
            format(L"Cannot center item (index %i) for control %ls.", index, m_host.describe().c_str()));
    const double free = std::trunc(m_host.get_view_height() - m_item_height);
    m_host.set_scroll_y(get_row_top(index) - std::trunc(free / 2));
    if (select)
        set_selected_index(index);
}

bool ListViewModel::is_item_visible(int index) const
{
    check_item_index(index, L"Invalid item index %u for ListView %ls.");
    const Zelk::NativePoint position = get_item_position(index);
    const double scroll = m_host.get_scroll_y();
    return position.x < m_host.get_client_width() && position.x + m_item_width > 0 &&
           position.y < scroll + m_host.get_client_height() && position.y + m_item_height > scroll;
}

int ListViewModel::get_item_at(double x, double y) const
{
    return get_item_at_content(x, y + m_host.get_scroll_y());
}

int ListViewModel::get_item_at_content(double x, double y) const
{
    const int columns = get_column_count();
    const int width = std::max(whole(m_item_width), 1);
    const int height = std::max(whole(m_item_height), 1);
    if (x >= static_cast<double>(width) * columns)
        return -1;
    // Whole parts toward zero: a point less than a cell left of or above the grid is in the first column or row.
    const int column = whole(x) / width;
    const int row = whole(y) / height;
    // Further out the column or row would be negative and name a cell of another row, or an index below -1.
    if (column < 0 || row < 0)
        return -1;
    const int index = columns * row + column;
    return index < get_item_count() ? index : -1;
}

void ListViewModel::ensure_visible(int index, bool partial_top)
{
    const int row = get_row(index);
    const int last = get_last_full_row_start();
    if (last != -1 && row > get_row(last))
    {
        scroll_item_to_bottom(index);
        return;
    }
    const int top = get_top_row_start(!partial_top);
    if (top != -1 && row < get_row(top))
        m_host.set_scroll_y(get_row_top(index));
}

} // namespace Controls
