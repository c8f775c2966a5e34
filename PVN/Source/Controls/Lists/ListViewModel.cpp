/*
 * Works out where each item's cell lies and keeps the item list itself. The column count comes
 * from the host's client width and the item width, and rows, cell positions and repaint rectangles
 * are all derived from it on demand, so a resize leaves no stored layout to refresh. Edits to the
 * list go through m_items and then ask for new scroll bars, as adding or removing an item can
 * change the content height. Methods that take the index of an existing item check it before they
 * touch the vector.
 */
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

// The host is kept by reference here and also handed to the base, so it must outlive the model.
ListViewModel::ListViewModel(Host& host) : ListUpdates(host), m_host(host)
{
}

// ---------------------------------------------------------------------------------------------
// Geometry

void ListViewModel::set_item_width(double width)
{
    if (width == m_item_width)
        return;
    m_item_width = width;
    update_scroll_bars();
    m_host.repaint();
}

void ListViewModel::set_item_height(double height)
{
    if (height == m_item_height)
        return;
    m_item_height = height;
    update_scroll_bars();
    m_host.repaint();
}

// Sizes are rounded down after scaling: going from factor 1 to 1.5 turns a width of 39 into 58
// (from 58.5). old_factor must not be zero.
void ListViewModel::scale_changed(double old_factor, double new_factor)
{
    set_item_width(std::floor(m_item_width * new_factor / old_factor));
    set_item_height(std::floor(m_item_height * new_factor / old_factor));
}

int ListViewModel::get_column_count() const
{
    // The lower bound of 1 keeps the division valid for a zero or tiny item width, and the one
    // below leaves a column even when a cell is wider than the client area. A client width of 200
    // with cells of 39 gives 5 columns.
    const int width = std::max(whole(m_item_width), 1);
    return std::max(1, whole(m_host.get_client_width()) / width);
}

int ListViewModel::get_row(int index) const
{
    return floor_divide(index, get_column_count());
}

double ListViewModel::get_row_top(int index) const
{
    return static_cast<double>(whole(m_item_height)) * get_row(index);
}

Zelk::NativePoint ListViewModel::get_item_position(int index) const
{
    if (index == -1)
        return {};
    // With 5 columns of 39 by 30, index 7 falls in row 1, column 2, so its cell starts at (78,
    // 30).
    const int columns = get_column_count();
    const int column = index - floor_divide(index, columns) * columns;
    return {static_cast<double>(whole(m_item_width)) * column, get_row_top(index)};
}

double ListViewModel::get_content_height() const
{
    const int count = get_item_count();
    const int width = std::max(whole(m_item_width), 1);
    const int height = whole(m_item_height);
    int columns = std::max(1, whole(m_host.get_view_width()) / width);
    const auto rows_for = [&](int c) { return count / c + (count % c != 0 ? 1 : 0); };
    int rows = rows_for(columns);
    // The rows are counted a second time because a scroller narrows the view. With 13 items of 39
    // by 30 in a view of 200 by 60, 5 columns need 3 rows, or 90, which is too high; a scroller of
    // 17 leaves 183, hence 4 columns, 4 rows and a height of 120. A single column cannot get
    // fewer, so it skips this.
    if (columns >= 2 && static_cast<double>(height) * rows > m_host.get_view_height())
    {
        // The vertical scroller will take its width from the cells.
        columns = std::max(1, whole(m_host.get_view_width() - m_host.get_scroller_width()) / width);
        rows = rows_for(columns);
    }
    return static_cast<double>(height) * rows;
}

// ---------------------------------------------------------------------------------------------
// Items

void ListViewModel::check_item_index(int index, const wchar_t* message) const
{
    if (!valid(index))
        throw Zelk::ArgumentError(format(message, static_cast<unsigned>(index), m_host.describe().c_str()));
}

void ListViewModel::add_item(void* data, const std::wstring& text)
{
    m_items.push_back({data, text, false});
    update_scroll_bars();
}

void ListViewModel::insert_item(int index, void* data, const std::wstring& text)
{
    // An index equal to the item count is accepted and appends.
    if (index < 0 || index > get_item_count())
        throw Zelk::ArgumentError(format(L"Invalid item index %u for ListView %ls.", static_cast<unsigned>(index),
                                         m_host.describe().c_str()));
    m_items.insert(m_items.begin() + index, Item{data, text, false});
    update_scroll_bars();
}

void ListViewModel::set_item(int index, void* data, const std::wstring& text)
{
    check_item_index(index, L"Invalid item index %u for ListView %ls.");
    // Only the data and the text are replaced; the item keeps its mark.
    Item& item = m_items[static_cast<std::size_t>(index)];
    item.data = data;
    item.text = text;
    m_host.repaint();
}

void ListViewModel::remove_item(int index)
{
    check_item_index(index, L"Invalid item index %u for ListView %ls.");
    m_items.erase(m_items.begin() + index);
    if (index == m_selected)
    {
        m_selected = m_caret = -1;
        raise_changed();
    }
    update_scroll_bars();
}

void* ListViewModel::get_item_data(int index) const
{
    check_item_index(index, L"Invalid item index %u for ListView %ls.");
    return m_items[static_cast<std::size_t>(index)].data;
}

int ListViewModel::find_item_by_data(const void* data) const
{
    // Pointers are compared, not what they point to, and the first of several equal ones wins.
    for (int i = 0; i < get_item_count(); ++i)
        if (m_items[static_cast<std::size_t>(i)].data == data)
            return i;
    return -1;
}

void ListViewModel::clear()
{
    m_items.clear();
    m_selected = m_caret = -1;
    update_scroll_bars();
    m_host.repaint();
}

void ListViewModel::invalidate_item(int index)
{
    check_item_index(index, L"Invalid item index %u for listview %ls.");
    const Zelk::NativePoint position = get_item_position(index);
    // Cell positions are in content units, so the scroll offset is taken off: a cell at 90 with
    // the list scrolled by 60 is repainted at 30.
    const double top = position.y - m_host.get_scroll_y();
    m_host.repaint_rect({position.x, top, position.x + m_item_width, top + m_item_height});
}

} // namespace Controls
