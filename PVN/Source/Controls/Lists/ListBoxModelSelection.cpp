// The list box model's selection, marks and visible range.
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

// ---------------------------------------------------------------------------------------------
// Selection

void ListBoxModel::set_selected_index(int index)
{
    if (index == -1 && is_updating())
        return;
    if (index < -1 || index >= get_item_count())
        throw Zelk::ArgumentError(format(L"Invalid index %i for control %ls.", index, m_host.describe().c_str()));
    if (index != m_current)
    {
        set_selection(index);
        ensure_visible(index);
        apply_update();
    }
    m_anchor = m_current;
}

void ListBoxModel::set_selection(int index)
{
    if (index == m_current)
        return;
    if (m_multiple)
        unmark_all();
    else if (valid(m_current))
        m_items[static_cast<std::size_t>(m_current)].marked = false;
    if (!is_updating())
        m_host.raise_selection_changing();
    m_current = index;
    if (valid(index))
        m_items[static_cast<std::size_t>(index)].marked = true;
    if (!is_updating())
        m_host.raise_selection_changed();
}

void ListBoxModel::get_marked_indices(std::vector<int>& indices) const
{
    indices.clear();
    for (int i = 0; i < get_item_count(); ++i)
        if (m_items[static_cast<std::size_t>(i)].marked)
            indices.push_back(i);
}

std::vector<int> ListBoxModel::get_marked_indices() const
{
    std::vector<int> indices;
    get_marked_indices(indices);
    return indices;
}

void ListBoxModel::set_marked_indices(const std::vector<int>& indices)
{
    if (indices == get_marked_indices())
        return;
    m_host.raise_selection_changing();
    unmark_all();
    int first = -1;
    for (int index : indices)
    {
        if (!valid(index))
            continue;
        m_items[static_cast<std::size_t>(index)].marked = true;
        if (first == -1)
            first = index;
    }
    m_current = first;
    m_host.raise_selection_changed();
}

void ListBoxModel::clear_selection()
{
    if (get_marked_indices().empty())
        return;
    m_host.raise_selection_changing();
    unmark_all();
    m_current = -1;
    apply_update();
    m_host.raise_selection_changed();
}

int ListBoxModel::get_last_unmarked_index() const
{
    for (int i = get_item_count() - 1; i >= 0; --i)
        if (!m_items[static_cast<std::size_t>(i)].marked)
            return i;
    return -1;
}

void ListBoxModel::set_show_selection(bool show)
{
    if (show == m_show_selection)
        return;
    m_show_selection = show;
    apply_update();
}

void ListBoxModel::unmark_all()
{
    for (Item& item : m_items)
        item.marked = false;
}

void ListBoxModel::mark_range(int from, int to, bool value)
{
    const int first = std::max(std::min(from, to), 0);
    const int last = std::min(std::max(from, to), get_item_count() - 1);
    for (int i = first; i <= last; ++i)
        m_items[static_cast<std::size_t>(i)].marked = value;
}

// ---------------------------------------------------------------------------------------------
// Visibility

int ListBoxModel::get_item_at_content(double y) const
{
    double bottom = 0.0;
    for (int i = 0; i < get_item_count(); ++i)
    {
        bottom += m_style == STYLE_VIRTUAL ? std::trunc(m_line_height) : m_items[static_cast<std::size_t>(i)].height;
        if (bottom >= y)
            return i;
    }
    return -1;
}

int ListBoxModel::get_item_at(double y) const
{
    return get_item_at_content(y + m_host.get_scroll_y());
}

int ListBoxModel::get_top_index() const
{
    return get_item_at_content(m_host.get_scroll_y());
}

int ListBoxModel::get_first_visible_index() const
{
    const int top = get_top_index();
    if (top != -1 && get_item_top(top) < m_host.get_scroll_y() && top + 1 < get_item_count())
        return top + 1;
    return top;
}

int ListBoxModel::get_last_visible_index() const
{
    const double limit = m_host.get_scroll_y() + m_host.get_view_height();
    int last = -1;
    double bottom = 0.0;
    for (int i = 0; i < get_item_count(); ++i)
    {
        bottom += m_style == STYLE_VIRTUAL ? std::trunc(m_line_height) : m_items[static_cast<std::size_t>(i)].height;
        if (bottom > limit)
            return last;
        last = i;
    }
    return last;
}

void ListBoxModel::ensure_visible(int index)
{
    // No item asks for nothing; an index outside the list fails in the scroll it would need.
    if (index == -1)
        return;
    if (index < get_first_visible_index())
        scroll_item_to_top(index);
    else if (index > get_last_visible_index())
        scroll_item_to_bottom(index);
}

void ListBoxModel::scroll_item_to_top(int index)
{
    if (!valid(index))
        throw Zelk::ArgumentError(
            format(L"Cannot make visible item (index %i) for control %ls.", index, m_host.describe().c_str()));
    m_host.set_scroll_y(get_item_top(index));
}

void ListBoxModel::scroll_item_to_bottom(int index)
{
    if (!valid(index))
        throw Zelk::ArgumentError(
            format(L"Cannot make visible item (index %i) for control %ls.", index, m_host.describe().c_str()));
    m_host.set_scroll_y(get_item_top(index) - m_host.get_view_height() + get_item_height(index));
}

void ListBoxModel::center_item(int index, bool select)
{
    if (!valid(index))
        throw Zelk::ArgumentError(
            format(L"Cannot center item (index %i) for control %ls.", index, m_host.describe().c_str()));
    const double height = get_item_height(index);
    const double free = std::trunc(m_host.get_view_height() - height);
    m_host.set_scroll_y(get_item_top(index) - std::trunc(free / 2));
    if (select)
        set_selected_index(index);
}

bool ListBoxModel::is_item_visible(int index)
{
    if (!valid(index))
        throw Zelk::ArgumentError(
            format(L"Invalid index %u for listbox %ls.", static_cast<unsigned>(index), m_host.describe().c_str()));
    const double y = get_item_top(index) - m_host.get_scroll_y();
    if (y + get_item_height(index) < 0)
        return false;
    return y <= m_host.get_view_height();
}

void ListBoxModel::invalidate_item(int index)
{
    check_item_index(index);
    const double top = get_item_top(index) - m_host.get_scroll_y();
    m_host.repaint_rect({0, top, m_host.get_client_width(), top + get_item_height(index)});
}

} // namespace Controls
