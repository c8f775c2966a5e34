#include "Controls/Lists/ListBoxModel.h"

#include "Controls/Lists/ItemOrder.h"
#include "Controls/Lists/ListKeys.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace Controls {

using Zelk::Strings::format;

using namespace ListKeys;

namespace {

bool starts_with_letter(const std::wstring& text, std::int32_t key)
{
    if (text.empty())
        return false;
    const auto character = static_cast<std::wint_t>(key);
    return text[0] == static_cast<wchar_t>(std::towlower(character)) || text[0] == static_cast<wchar_t>(std::towupper(character));
}

}  // namespace

ListBoxModel::ListBoxModel(Host& host, int style, bool multiple_selection, double line_height)
    : ListUpdates(host), m_host(host), m_style(style), m_multiple(multiple_selection), m_line_height(line_height)
{
}

// ---------------------------------------------------------------------------------------------
// Geometry

double ListBoxModel::get_content_height() const
{
    if (m_style == STYLE_MEASURED) {
        double sum = 0.0;
        for (const Item& item : m_items)
            sum += item.height;
        return sum;
    }
    return std::trunc(m_line_height) * get_item_count();
}

void ListBoxModel::set_line_height(double height)
{
    m_line_height = height;
    if (m_style == STYLE_FIXED)
        update_scroll_bars();
}

void ListBoxModel::set_separator_height(bool above, double height)
{
    double& stored = above ? m_separator_above : m_separator_below;
    if (stored == height)
        return;
    stored = height;
    apply_update();
}

void ListBoxModel::font_changed(double size, bool measure_bound)
{
    switch (m_style) {
    case STYLE_PLAIN:
    case STYLE_VIRTUAL:
        m_line_height = size;
        update_scroll_bars();
        break;
    case STYLE_MEASURED:
        m_line_height = size;
        if (measure_bound)
            break;
        for (Item& item : m_items)
            item.height = m_line_height + (item.separator_below ? m_separator_below : 0.0)
                          + (item.separator_above ? m_separator_above : 0.0);
        update_scroll_bars();
        break;
    default: break;
    }
}

void ListBoxModel::scale_changed(double old_factor, double new_factor)
{
    m_line_height = std::floor(m_line_height * new_factor / old_factor);
    if (m_style == STYLE_FIXED)
        update_scroll_bars();
    for (Item& item : m_items)
        item.height = std::floor(item.height * new_factor / old_factor);
    update_scroll_bars();
}

// ---------------------------------------------------------------------------------------------
// Items

void ListBoxModel::check_item_index(int index) const
{
    if (!valid(index))
        throw Zelk::ArgumentError(format(L"Invalid item index %u for listbox %ls.", static_cast<unsigned>(index),
                                         m_host.describe().c_str()));
}

void ListBoxModel::check_stored(const wchar_t* message) const
{
    if (m_style == STYLE_VIRTUAL)
        throw Zelk::StateError(format(message, m_host.describe().c_str()));
}

ListBoxModel::Item ListBoxModel::new_item(const std::wstring& text, void* data, bool separator_below, bool separator_above)
{
    Item item;
    item.text = text;
    item.data = data;
    item.height = m_line_height;
    item.separator_below = separator_below;
    item.separator_above = separator_above;
    return item;
}

void ListBoxModel::add_item(const std::wstring& text, void* data, bool separator_below, bool separator_above)
{
    insert_item(get_item_count(), text, data, separator_below, separator_above);
}

void ListBoxModel::insert_item(int index, const std::wstring& text, void* data, bool separator_below, bool separator_above)
{
    check_stored(L"Cannot add items to virtual listbox %ls.");
    if (index < 0 || index > get_item_count())
        throw Zelk::ArgumentError(format(L"Invalid item index %u for listbox %ls.", static_cast<unsigned>(index),
                                         m_host.describe().c_str()));
    m_items.insert(m_items.begin() + index, new_item(text, data, separator_below, separator_above));
    // The owner measures the item's own line; the bands of its separators come on top, as for the other styles.
    double height = m_line_height;
    double measured = 0.0;
    if (m_style == STYLE_MEASURED && m_host.measure_item(index, measured))
        height = measured;
    if (separator_below)
        height += m_separator_below;
    if (separator_above)
        height += m_separator_above;
    m_items[static_cast<std::size_t>(index)].height = height;
    update_scroll_bars();
}

void ListBoxModel::set_item(int index, const std::wstring& text, bool separator_below, bool separator_above)
{
    check_stored(L"Cannot add items to virtual listbox %ls.");
    check_item_index(index);
    set_item_with_data(index, text, m_items[static_cast<std::size_t>(index)].data, separator_below, separator_above);
}

void ListBoxModel::set_item_with_data(int index, const std::wstring& text, void* data, bool separator_below,
                                      bool separator_above)
{
    check_stored(L"Cannot add items to virtual listbox %ls.");
    check_item_index(index);
    Item& item = m_items[static_cast<std::size_t>(index)];
    item.text = text;
    item.data = data;
    bool changed = false;
    if (item.separator_below != separator_below) {
        item.separator_below = separator_below;
        item.height += separator_below ? m_separator_below : -m_separator_below;
        changed = true;
    }
    if (item.separator_above != separator_above) {
        item.separator_above = separator_above;
        item.height += separator_above ? m_separator_above : -m_separator_above;
        changed = true;
    }
    if (changed)
        update_scroll_bars();
    else
        apply_update();
}

std::wstring ListBoxModel::get_item_text(int index) const
{
    if (!valid(index))
        throw Zelk::ArgumentError(format(L"Invalid index %u for control %ls.", static_cast<unsigned>(index),
                                         m_host.describe().c_str()));
    return m_items[static_cast<std::size_t>(index)].text;
}

void* ListBoxModel::get_item_data(int index) const
{
    check_stored(L"Cannot add items to virtual listbox %ls.");
    check_item_index(index);
    return m_items[static_cast<std::size_t>(index)].data;
}

void ListBoxModel::set_item_data(int index, void* data)
{
    check_stored(L"Cannot add items to virtual listbox %ls.");
    check_item_index(index);
    m_items[static_cast<std::size_t>(index)].data = data;
}

int ListBoxModel::find_item_by_data(const void* data) const
{
    for (int i = 0; i < get_item_count(); ++i)
        if (m_items[static_cast<std::size_t>(i)].data == data)
            return i;
    return -1;
}

int ListBoxModel::find_item_by_text(const std::wstring& text) const
{
    for (int i = 0; i < get_item_count(); ++i)
        if (m_items[static_cast<std::size_t>(i)].text == text)
            return i;
    return -1;
}

bool ListBoxModel::get_separator(int index, bool above) const
{
    check_stored(L"Cannot get separator state for virtual listbox %ls.");
    check_item_index(index);
    const Item& item = m_items[static_cast<std::size_t>(index)];
    return above ? item.separator_above : item.separator_below;
}

void ListBoxModel::set_separator(int index, bool value, bool above)
{
    check_stored(L"Cannot set separator to virtual listbox %ls.");
    check_item_index(index);
    Item& item = m_items[static_cast<std::size_t>(index)];
    bool& flag = above ? item.separator_above : item.separator_below;
    if (flag == value)
        return;
    flag = value;
    const double height = above ? m_separator_above : m_separator_below;
    item.height += value ? height : -height;
    update_scroll_bars();
}

double ListBoxModel::get_item_height(int index)
{
    if (index < 0 || index >= get_item_count())
        return 0.0;
    if (m_style == STYLE_VIRTUAL)
        return m_line_height;
    if (m_style == STYLE_MEASURED) {
        double height = 0.0;
        if (m_host.measure_item(index, height)) {
            const Item& item = m_items[static_cast<std::size_t>(index)];
            return height + (item.separator_below ? m_separator_below : 0.0) +
                   (item.separator_above ? m_separator_above : 0.0);
        }
    }
    return m_items[static_cast<std::size_t>(index)].height;
}

double ListBoxModel::get_item_top(int index) const
{
    if (index <= 0)
        return 0.0;
    if (m_style == STYLE_VIRTUAL)
        return std::trunc(m_line_height) * index;
    double top = 0.0;
    const int end = std::min(index, get_item_count());
    for (int i = 0; i < end; ++i)
        top += m_items[static_cast<std::size_t>(i)].height;
    return top;
}

void ListBoxModel::swap_items(int i, int j, bool keep_layout)
{
    check_item_index(i);
    check_item_index(j);
    Item& a = m_items[static_cast<std::size_t>(i)];
    Item& b = m_items[static_cast<std::size_t>(j)];
    if (keep_layout) {
        std::swap(a.text, b.text);
        std::swap(a.data, b.data);
        std::swap(a.marked, b.marked);
    } else {
        std::swap(a, b);
    }
    apply_update();
}

void ListBoxModel::move_item(int from, int to)
{
    if (from == to)
        return;
    begin_update();
    try {
        const int step = to > from ? 1 : -1;
        for (int i = from; i != to; i += step)
            swap_items(i, i + step, true);
    } catch (...) {
        end_update();
        throw;
    }
    end_update();
}

void ListBoxModel::delete_item(int index)
{
    check_stored(L"Cannot delete items from virtual listbox %ls.");
    check_item_index(index);
    const bool was_current = index == m_current;
    m_items.erase(m_items.begin() + index);
    if (was_current) {
        // The removed item no longer holds the selection; the one now in its place (or the new
        // last one) takes it, with the selection events.
        m_current = -1;
        const int count = get_item_count();
        set_selection(count == 0 ? -1 : std::min(index, count - 1));
    }
    m_host.update_drop_position();
    update_scroll_bars();
}

void ListBoxModel::delete_marked_items()
{
    const auto marked = get_marked_indices();
    if (marked.empty())
        return;
    m_host.raise_selection_changing();
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        m_items.erase(m_items.begin() + *it);
        if (*it == m_current)
            m_current = -1;
        if (*it == m_anchor)
            m_anchor = -1;
    }
    m_host.raise_selection_changed();
    m_host.update_drop_position();
    update_scroll_bars();
}

void ListBoxModel::clear()
{
    set_selection(-1);
    m_items.clear();
    m_host.update_drop_position();
    update_scroll_bars();
}

void ListBoxModel::set_item_count(int count)
{
    if (m_style != STYLE_VIRTUAL)
        throw Zelk::StateError(format(L"Cannot set item count for non-virtual listbox %ls.", m_host.describe().c_str()));
    m_items.assign(static_cast<std::size_t>(std::max(count, 0)), Item{});
    for (Item& item : m_items)
        item.height = m_line_height;
    update_scroll_bars();
}

// ---------------------------------------------------------------------------------------------
// Selection

void ListBoxModel::set_selected_index(int index)
{
    if (index == -1 && is_updating())
        return;
    if (index < -1 || index >= get_item_count())
        throw Zelk::ArgumentError(format(L"Invalid index %i for control %ls.", index, m_host.describe().c_str()));
    if (index != m_current) {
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
    for (int index : indices) {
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
    for (int i = 0; i < get_item_count(); ++i) {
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
    for (int i = 0; i < get_item_count(); ++i) {
        bottom += m_style == STYLE_VIRTUAL ? std::trunc(m_line_height) : m_items[static_cast<std::size_t>(i)].height;
        if (bottom > limit)
            return last;
        last = i;
    }
    return last;
}

void ListBoxModel::ensure_visible(int index)
{
    if (!valid(index))
        return;
    if (index < get_first_visible_index())
        scroll_item_to_top(index);
    else if (index > get_last_visible_index())
        scroll_item_to_bottom(index);
}

void ListBoxModel::scroll_item_to_top(int index)
{
    if (!valid(index))
        throw Zelk::ArgumentError(format(L"Cannot make visible item (index %i) for control %ls.", index,
                                         m_host.describe().c_str()));
    m_host.set_scroll_y(get_item_top(index));
}

void ListBoxModel::scroll_item_to_bottom(int index)
{
    if (!valid(index))
        throw Zelk::ArgumentError(format(L"Cannot make visible item (index %i) for control %ls.", index,
                                         m_host.describe().c_str()));
    m_host.set_scroll_y(get_item_top(index) - m_host.get_view_height() + get_item_height(index));
}

void ListBoxModel::center_item(int index, bool select)
{
    if (!valid(index))
        throw Zelk::ArgumentError(format(L"Cannot center item (index %i) for control %ls.", index, m_host.describe().c_str()));
    const double height = get_item_height(index);
    const double free = std::trunc(m_host.get_view_height() - height);
    m_host.set_scroll_y(get_item_top(index) - std::trunc(free / 2));
    if (select)
        set_selected_index(index);
}

bool ListBoxModel::is_item_visible(int index)
{
    if (!valid(index))
        throw Zelk::ArgumentError(format(L"Invalid index %u for listbox %ls.", static_cast<unsigned>(index),
                                         m_host.describe().c_str()));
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

// ---------------------------------------------------------------------------------------------
// Keyboard

void ListBoxModel::select_item(int index)
{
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

void ListBoxModel::select_range(int a, int b)
{
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    for (int i = 0; i < get_item_count(); ++i)
        m_items[static_cast<std::size_t>(i)].marked = i >= low && i <= high && i >= 0;
}

void ListBoxModel::select_all()
{
    if (get_last_unmarked_index() == -1)
        return;
    m_host.raise_selection_changing();
    for (Item& item : m_items)
        item.marked = true;
    if (m_current == -1 && get_item_count() > 0)
        m_current = 0;
    apply_update();
    m_host.raise_selection_changed();
}

bool ListBoxModel::type_ahead(std::int32_t key, int& new_current)
{
    const int count = get_item_count();
    if (count == 0)
        return false;
    const int current = get_selected_index();
    for (int i = current + 1; i < count; ++i) {
        if (!starts_with_letter(m_items[static_cast<std::size_t>(i)].text, key))
            continue;
        center_item(i, false);
        if (i != m_current) {
            unmark_all();
            m_items[static_cast<std::size_t>(i)].marked = true;
            ensure_visible(i);
        }
        new_current = i;
        return true;
    }
    for (int i = 0; i <= current; ++i) {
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
    KeyResult result;
    std::vector<int> before = get_marked_indices();
    const int count = get_item_count();
    const int current = get_selected_index();
    int new_current = current;
    int new_anchor = get_anchor_index();
    const bool control = (modifiers & CONTROL_BIT) != 0;
    const bool shift = (modifiers & SHIFT_BIT) != 0;
    // A Shift range without an anchor runs from the current item.
    const auto range_anchor = [&] {
        if (new_anchor == -1)
            new_anchor = current;
        return new_anchor;
    };
    const auto move_by_one = [&](int target) -> bool {
        if (m_multiple) {
            if (get_first_visible_index() == -1)
                return false;
            new_current = target;
            if (shift && control) {
                m_items[static_cast<std::size_t>(target)].marked = true;
                new_anchor = target;
            } else if (shift) {
                select_range(target, range_anchor());
            } else {
                select_item(target);
                new_anchor = target;
            }
            return true;
        }
        result.handled = false;
        if (control)
            return true;
        if (get_first_visible_index() == -1)
            return false;
        new_current = target;
        select_item(target);
        new_anchor = target;
        return true;
    };
    const auto page_target = [&](int target) {
        new_current = target;
        if (m_multiple && shift && control) {
            mark_range(target, range_anchor(), true);
        } else if (m_multiple && shift) {
            select_range(range_anchor(), target);
        } else {
            select_item(target);
            new_anchor = target;
        }
    };

    switch (key) {
    case KEY_RETURN: result.keep_key = true; break;
    case KEY_UP:
        if (current == 0 || current == -1)
            break;
        if (!move_by_one(current - 1))
            return {true, false, true};
        break;
    case KEY_DOWN:
        if (m_current >= count - 1)
            break;
        if (!move_by_one(current + 1))
            return {true, false, true};
        break;
    case KEY_HOME:
        if (m_multiple) {
            unmark_all();
            if (shift) {
                new_current = current == -1 ? count - 1 : current;
                mark_range(0, new_current, true);
            } else if (!control) {
                new_current = count == 0 ? -1 : 0;
                if (new_current == 0)
                    m_items[0].marked = true;
            }
            new_anchor = 0;
            m_host.set_scroll_y(0);
        } else if (control) {
            result.handled = false;
        } else {
            unmark_all();
            new_current = count == 0 ? -1 : 0;
            if (new_current == 0)
                m_items[0].marked = true;
            new_anchor = 0;
            m_host.set_scroll_y(0);
        }
        break;
    case KEY_END:
        if (m_multiple) {
            unmark_all();
            if (shift) {
                new_current = current == -1 ? 0 : current;
                mark_range(new_current, count - 1, true);
            } else if (!control) {
                new_current = count - 1;
                if (new_current >= 0)
                    m_items[static_cast<std::size_t>(new_current)].marked = true;
            }
            m_host.set_scroll_y(m_host.get_scroll_range_y());
            new_anchor = count - 1;
        } else if (control) {
            result.handled = false;
        } else {
            unmark_all();
            new_current = count - 1;
            if (new_current >= 0)
                m_items[static_cast<std::size_t>(new_current)].marked = true;
            m_host.set_scroll_y(m_host.get_scroll_range_y());
        }
        break;
    case KEY_PAGE_UP: {
        m_host.set_scroll_y(get_item_top(current));
        int first = get_first_visible_index();
        if (first == -1)
            return {true, false, true};
        if (first == current) {
            m_host.set_scroll_y(m_host.get_scroll_y() - m_host.get_page_step_y());
            first = get_first_visible_index();
            if (first != -1 && get_item_top(first) != m_host.get_scroll_y())
                m_host.set_scroll_y(get_item_top(first));
        }
        if (first != -1)
            page_target(first);
        break;
    }
    case KEY_PAGE_DOWN: {
        m_host.set_scroll_y(get_item_top(current));
        int last = get_last_visible_index();
        if (last == -1)
            return {true, false, true};
        if (last == current) {
            m_host.set_scroll_y(m_host.get_scroll_y() + m_host.get_page_step_y());
            last = get_last_visible_index();
        }
        if (last != -1)
            page_target(last);
        break;
    }
    case KEY_A:
        if (m_multiple && modifiers == CONTROL_BIT) {
            select_all();
            // Select all raised its own events and chose the current item.
            before = get_marked_indices();
            new_current = get_selected_index();
            break;
        }
        [[fallthrough]];
    default:
        if (key >= 48 && key <= 90 && m_type_ahead && (modifiers & (1 | CONTROL_BIT | SHIFT_BIT)) == 0)
            result.handled = type_ahead(key, new_current);
        else
            result.handled = false;
        break;
    }
    raise_changes(before, new_current, new_anchor);
    return result;
}

void ListBoxModel::raise_changes(const std::vector<int>& before, int new_current, int new_anchor)
{
    const std::vector<int> after = get_marked_indices();
    if (after == before) {
        m_current = new_current;
        m_anchor = new_anchor;
        return;
    }
    m_host.raise_selection_changing();
    m_current = after.empty() ? (get_item_count() > 0 ? 0 : -1) : new_current;
    m_anchor = new_anchor;
    m_host.raise_selection_changed();
    apply_update();
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool ListBoxModel::mouse_down(double content_y, std::uint32_t button, std::uint32_t modifiers)
{
    m_pressed_button = button;
    const int item = get_item_at_content(content_y);
    const std::vector<int> before = get_marked_indices();
    const bool control = (modifiers & CONTROL_BIT) != 0;
    const bool shift = (modifiers & SHIFT_BIT) != 0;
    int new_current = get_selected_index();
    int new_anchor = get_anchor_index();
    if (button == 1) {
        if (item == -1) {
            if (m_multiple)
                unmark_all();
        } else if (m_multiple && shift) {
            if (!control)
                unmark_all();
            if (new_current == -1)
                new_current = new_anchor = item;
            else
                mark_range(new_current, item, true);
        } else if (m_multiple && control) {
            m_items[static_cast<std::size_t>(item)].marked = !m_items[static_cast<std::size_t>(item)].marked;
            new_current = new_anchor = item;
        } else if (m_multiple) {
            if (m_items[static_cast<std::size_t>(item)].marked) {
                // A press on a marked item may start a drag of the whole selection: the selection
                // collapses at the release unless a drag was done.
                m_deferred_collapse = true;
                m_current = m_anchor = item;
                return false;
            }
            unmark_all();
            m_items[static_cast<std::size_t>(item)].marked = true;
            new_current = new_anchor = item;
        } else {
            if (valid(m_current))
                m_items[static_cast<std::size_t>(m_current)].marked = false;
            m_items[static_cast<std::size_t>(item)].marked = true;
            ensure_visible(item);
            new_current = new_anchor = item;
        }
    } else if (button == 4) {
        if (item == -1) {
            if (new_current != -1) {
                unmark_all();
                apply_update();
                new_current = new_anchor = -1;
            }
        } else if (!m_items[static_cast<std::size_t>(item)].marked) {
            unmark_all();
            m_items[static_cast<std::size_t>(item)].marked = true;
            apply_update();
            new_current = new_anchor = item;
        }
    } else {
        return false;
    }
    raise_changes(before, new_current, new_anchor);
    return true;
}

bool ListBoxModel::mouse_up(std::uint32_t button)
{
    if (button != m_pressed_button)
        return false;
    if (m_deferred_collapse && !(m_drag_done && m_moved_while_pressed)) {
        const int current = get_selected_index();
        m_current = -1;
        set_selection(current);
        m_anchor = m_current;
        m_deferred_collapse = false;
        apply_update();
        m_moved_while_pressed = false;
        m_drag_done = false;
    }
    m_pressed_button = 0;
    return true;
}

void ListBoxModel::focus_lost()
{
    m_deferred_collapse = false;
    m_moved_while_pressed = false;
    m_drag_done = false;
    m_pressed_button = 0;
}

// ---------------------------------------------------------------------------------------------
// Drops

bool ListBoxModel::update_drop(bool inside, double content_y, bool own_drag)
{
    const int old_index = m_drop_index;
    const int old_position = m_drop_position;
    m_drop_index = -1;
    m_drop_position = 0;
    if (inside) {
        const double limit = std::trunc(m_line_height) * get_item_count() - 1;
        if (content_y > limit) {
            if (own_drag && get_item_count() > 0) {
                m_drop_index = get_item_count() - 1;
                m_drop_position = 2;
            }
        } else {
            m_drop_index = get_item_at_content(content_y);
            if (m_drop_index != -1) {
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
    std::vector<int> moved;
    for (int i = 0; i < get_item_count(); ++i)
        if (marked(i))
            moved.push_back(i);
    order = ItemOrder::drop_order(get_item_count(), m_drop_index, m_drop_position, marked, moved);
}

bool ListBoxModel::is_reorder_drop() const
{
    std::vector<int> order;
    get_drop_order(order);
    return ItemOrder::changes_order(order);
}

void ListBoxModel::apply_order(const std::vector<int>& order)
{
    if (order.empty())
        return;
    if (!ItemOrder::is_permutation(order, m_items.size()))
        throw Zelk::ArgumentError(format(L"Invalid item order for listbox %ls.", m_host.describe().c_str()));
    begin_update();
    try {
        ItemOrder::apply(m_items, order);
        const auto marked = get_marked_indices();
        set_selected_index(marked.empty() ? -1 : marked.front());
    } catch (...) {
        end_update();
        throw;
    }
    end_update();
}

}  // namespace Controls
