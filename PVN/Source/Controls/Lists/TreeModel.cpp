#include "Controls/Lists/TreeModel.h"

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

bool in_subtree(const TreeModel::Item* item, const TreeModel::Item* root)
{
    for (; item != nullptr; item = item->parent)
        if (item == root)
            return true;
    return false;
}

} // namespace

TreeModel::Item::Item(const Item& other)
    : text(other.text), data(other.data), height(other.height), separator_below(other.separator_below),
      separator_above(other.separator_above), expanded(other.expanded)
{
    for (const auto& child : other.children)
    {
        children.push_back(std::make_unique<Item>(*child));
        children.back()->parent = this;
    }
}

TreeModel::TreeModel(Host& host, int style, double line_height)
    : ListUpdates(host), m_host(host), m_style(style), m_line_height(line_height)
{
}

TreeModel::~TreeModel() = default;

// ---------------------------------------------------------------------------------------------
// Geometry

double TreeModel::get_content_height() const
{
    double height = 0.0;
    for (const Item* item = get_first_item(); item != nullptr; item = get_next_item(item, true))
        height += item->height;
    return height;
}

void TreeModel::set_line_height(double height)
{
    m_line_height = height;
    if (m_style == STYLE_FIXED)
        update_scroll_bars();
}

double TreeModel::get_separator_height(bool above) const
{
    return std::trunc(above ? m_separator_above : m_separator_below);
}

void TreeModel::set_separator_height(bool above, double height)
{
    double& stored = above ? m_separator_above : m_separator_below;
    if (stored == height)
        return;
    stored = height;
    apply_update();
}

void TreeModel::font_changed()
{
    if (m_style == STYLE_UNPAINTED)
        update_scroll_bars();
}

void TreeModel::scale_changed(double old_factor, double new_factor)
{
    scale_line_height(old_factor, new_factor);
    scale_item_heights(old_factor, new_factor);
}

void TreeModel::scale_line_height(double old_factor, double new_factor)
{
    m_line_height = std::floor(m_line_height * new_factor / old_factor);
    if (m_style == STYLE_FIXED)
        update_scroll_bars();
}

void TreeModel::scale_item_heights(double old_factor, double new_factor)
{
    struct Scaler
    {
        double old_factor, new_factor;
        void operator()(std::vector<std::unique_ptr<Item>>& items) const
        {
            for (auto& item : items)
            {
                item->height = std::floor(item->height * new_factor / old_factor);
                (*this)(item->children);
            }
        }
    };
    Scaler{old_factor, new_factor}(m_roots);
}

// ---------------------------------------------------------------------------------------------
// Items

std::vector<std::unique_ptr<TreeModel::Item>>& TreeModel::siblings_of(Item* parent)
{
    return parent != nullptr ? parent->children : m_roots;
}

const std::vector<std::unique_ptr<TreeModel::Item>>& TreeModel::siblings_of(const Item* parent) const
{
    return parent != nullptr ? parent->children : m_roots;
}

bool TreeModel::is_same_item(const Item* a, const Item* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return a->text == b->text && a->data == b->data && a->parent == b->parent;
}

TreeModel::Item* TreeModel::create_item(const std::wstring& text, Item* parent, bool expanded, void* data,
                                        bool separator_below, bool separator_above)
{
    auto item = std::make_unique<Item>();
    item->text = text;
    item->data = data;
    item->height = m_line_height;
    item->separator_below = separator_below;
    item->separator_above = separator_above;
    item->expanded = expanded;
    item->parent = parent;
    Item* raw = item.get();
    siblings_of(parent).push_back(std::move(item));
    return raw;
}

TreeModel::Item* TreeModel::add_item_with_data(const std::wstring& text, Item* parent, bool expanded, void* data,
                                               bool separator_below, bool separator_above)
{
    Item* item = create_item(text, parent, expanded, data, separator_below, separator_above);
    if (m_style == STYLE_MEASURED)
        item->height = get_item_height(item);
    if (separator_below)
        item->height += std::trunc(m_separator_below);
    if (separator_above)
        item->height += std::trunc(m_separator_above);
    update_scroll_bars();
    return item;
}

TreeModel::Item* TreeModel::insert_item(const Item& record, Item* parent, const Item* anchor)
{
    auto copy = std::make_unique<Item>(record);
    copy->parent = parent;
    Item* raw = copy.get();
    auto& siblings = siblings_of(parent);
    auto position = siblings.begin();
    if (anchor != nullptr)
    {
        position = std::find_if(siblings.begin(), siblings.end(),
                                [&](const auto& sibling) { return is_same_item(sibling.get(), anchor); });
        if (position != siblings.end())
            ++position;
    }
    siblings.insert(position, std::move(copy));
    apply_update();
    return raw;
}

void TreeModel::forget_subtree(const Item* item)
{
    // The selection, the hot item and the history must never point into a removed subtree.
    if (in_subtree(m_selected, item))
    {
        raise_changing();
        m_selected = nullptr;
        raise_changed();
    }
    if (in_subtree(m_hot_item, item))
    {
        m_hot_item = nullptr;
        m_hot_zone = 0;
    }
    const bool was_end = m_history_position >= m_history.size();
    const bool current_removed = !was_end && in_subtree(m_history[m_history_position], item);
    std::size_t kept_before = 0;
    std::vector<Item*> kept;
    for (std::size_t i = 0; i < m_history.size(); ++i)
    {
        if (in_subtree(m_history[i], item))
            continue;
        if (i < m_history_position)
            ++kept_before;
        kept.push_back(m_history[i]);
    }
    m_history.swap(kept);
    if (was_end)
        m_history_position = m_history.size();
    else if (!current_removed)
        m_history_position = kept_before;
    else if (kept_before > 0)
        m_history_position = kept_before - 1; // the nearest older entry
    else
        m_history_position = 0; // the nearest newer one, or the end of an emptied history
}

void TreeModel::remove_item(Item* item)
{
    if (item == nullptr)
        throw Zelk::ArgumentError(format(L"Invalid item for treeview %ls.", m_host.describe().c_str()));
    auto& siblings = siblings_of(item->parent);
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [&](const auto& sibling) { return is_same_item(sibling.get(), item); });
    if (found == siblings.end())
        return;
    forget_subtree(found->get());
    siblings.erase(found);
    m_host.update_hot_item();
    update_scroll_bars();
}

void TreeModel::clear()
{
    set_selection(nullptr, true);
    m_hot_item = nullptr;
    m_hot_zone = 0;
    m_roots.clear();
    m_host.update_hot_item();
    update_scroll_bars();
}

std::wstring TreeModel::get_item_text(const Item* item) const
{
    if (item == nullptr)
        throw Zelk::ArgumentError(format(L"Invalid item for treeview %ls.", m_host.describe().c_str()));
    return item->text;
}

TreeModel::Item* TreeModel::find_item_by_data(const void* data) const
{
    struct Finder
    {
        const void* data;
        Item* operator()(const std::vector<std::unique_ptr<Item>>& items) const
        {
            for (const auto& item : items)
            {
                if (item->data == data)
                    return item.get();
                if (Item* found = (*this)(item->children))
                    return found;
            }
            return nullptr;
        }
    };
    return Finder{data}(m_roots);
}

int TreeModel::get_depth(const Item* item) const
{
    int depth = 0;
    for (const Item* parent = item != nullptr ? item->parent : nullptr; parent != nullptr; parent = parent->parent)
        ++depth;
    return depth;
}

double TreeModel::get_item_height(Item* item)
{
    if (item == nullptr)
        return 0.0;
    if (m_style == STYLE_MEASURED)
    {
        double height = 0.0;
        if (m_host.measure_item(item, height))
            return height;
    }
    return item->height;
}

double TreeModel::get_item_top(const Item* item) const
{
    if (item == nullptr)
        return 0.0;
    double top = 0.0;
    for (const Item* row = get_first_item(); row != nullptr; row = get_next_item(row, true))
    {
        if (row == item)
            return top;
        top += row->height;
    }
    return top;
}

// ---------------------------------------------------------------------------------------------
// Traversal

TreeModel::Item* TreeModel::get_next_item(const Item* item, bool descend) const
{
    if (item == nullptr)
        return nullptr;
    if (descend && item->expanded && !item->children.empty())
        return item->children.front().get();
    for (const Item* current = item; current != nullptr; current = current->parent)
    {
        const auto& siblings = siblings_of(current->parent);
        const auto position = std::find_if(siblings.begin(), siblings.end(),
                                           [&](const auto& sibling) { return sibling.get() == current; });
        if (position != siblings.end() && position + 1 != siblings.end())
            return (position + 1)->get();
    }
    return nullptr;
}

TreeModel::Item* TreeModel::get_previous_item(const Item* item) const
{
    if (item == nullptr)
        return nullptr;
    const auto& siblings = siblings_of(item->parent);
    const auto position =
        std::find_if(siblings.begin(), siblings.end(), [&](const auto& sibling) { return sibling.get() == item; });
    if (position == siblings.end() || position == siblings.begin())
        return item->parent;
    return get_last_descendant((position - 1)->get());
}

TreeModel::Item* TreeModel::get_last_descendant(Item* item) const
{
    while (item != nullptr && item->expanded && !item->children.empty())
        item = item->children.back().get();
    return item;
}

// ---------------------------------------------------------------------------------------------
// Selection, history and expansion

void TreeModel::raise_changing()
{
    if (!is_updating())
        m_host.raise_selection_changing();
}

void TreeModel::raise_changed()
{
    if (!is_updating())
        m_host.raise_selection_changed();
}

void TreeModel::select_item(Item* item)
{
    if (item != m_selected)
        set_selection(item, true);
}

void TreeModel::set_selected_item(Item* item)
{
    if (item == nullptr)
        throw Zelk::ArgumentError(format(L"Invalid item for treeview %ls.", m_host.describe().c_str()));
    if (item == m_selected)
        return;
    set_selection(item, false);
    m_host.update_hot_item();
    update_scroll_bars();
}

void TreeModel::select_first_item()
{
    if (!m_roots.empty())
        set_selection(m_roots.front().get(), true);
}

void TreeModel::set_selection(Item* item, bool record)
{
    if (item == m_selected)
        return;
    raise_changing();
    if (item != nullptr)
    {
        // Expanding a collapsed ancestor selects and records it first.
        for (Item* ancestor = item->parent; ancestor != nullptr && !ancestor->expanded; ancestor = ancestor->parent)
            expand(ancestor);
        m_selected = item;
        if (record)
        {
            if (m_history.size() >= HISTORY_LIMIT)
            {
                m_history.erase(m_history.begin());
                // The position moves with its entry; when the oldest entry was the current one
                // the next, now oldest, entry takes its place.
                if (m_history_position > 0)
                    --m_history_position;
            }
            if (m_history_position < m_history.size())
                m_history.erase(m_history.begin() + static_cast<std::ptrdiff_t>(m_history_position) + 1,
                                m_history.end());
            m_history.push_back(item);
            m_history_position = m_history.size() - 1;
        }
    }
    else
    {
        m_selected = nullptr;
        m_history.clear();
        m_history_position = 0;
    }
    raise_changed();
    ensure_visible(item);
    apply_update();
}

void TreeModel::expand(Item* item)
{
    if (item == nullptr || item->expanded)
        return;
    item->expanded = true;
    update_scroll_bars();
    if (item == m_selected)
    {
        ensure_visible(item);
        apply_update();
    }
    else
    {
        set_selection(item, true);
    }
    m_host.raise_expand_state_change(item, true);
}

void TreeModel::collapse(Item* item)
{
    if (item == nullptr || !item->expanded)
        return;
    item->expanded = false;
    update_scroll_bars();
    if (item == m_selected)
    {
        ensure_visible(item);
        apply_update();
    }
    else
    {
        set_selection(item, true);
    }
    m_host.raise_expand_state_change(item, false);
}

bool TreeModel::can_go_back() const
{
    return m_history_position < m_history.size() && m_history_position > 0;
}

bool TreeModel::can_go_forward() const
{
    return m_history_position + 1 < m_history.size();
}

void TreeModel::go_back()
{
    if (m_history.empty() || !can_go_back())
        return;
    --m_history_position;
    set_selection(m_history[m_history_position], false);
}

void TreeModel::go_forward()
{
    if (m_history.empty())
        return;
    if (m_history_position + 1 >= m_history.size())
    {
        m_history_position = m_history.size() - 1;
        return;
    }
    ++m_history_position;
    set_selection(m_history[m_history_position], false);
}

void TreeModel::set_show_selection(bool show)
{
    if (show == m_show_selection)
        return;
    m_show_selection = show;
    apply_update();
}

// ---------------------------------------------------------------------------------------------
// Visibility

std::pair<TreeModel::Item*, double> TreeModel::get_item_at_y(double y) const
{
    double top = 0.0;
    for (Item* item = get_first_item(); item != nullptr; item = get_next_item(item, true))
    {
        if (top + item->height >= y)
            return {item, top};
        top += item->height;
    }
    return {nullptr, top};
}

TreeModel::Item* TreeModel::get_item_at(double y) const
{
    return get_item_at_y(y + m_host.get_scroll_y()).first;
}

TreeModel::Item* TreeModel::get_top_item() const
{
    return get_item_at_y(m_host.get_scroll_y()).first;
}

TreeModel::Item* TreeModel::get_first_visible_item() const
{
    const double scroll = m_host.get_scroll_y();
    const auto [item, top] = get_item_at_y(scroll);
    // A partly hidden item gives way to the next one; the last row has none and stays (else a view lower than
    // one row would report nothing visible).
    if (item != nullptr && top < scroll)
    {
        if (Item* next = get_next_item(item, true))
            return next;
    }
    return item;
}

TreeModel::Item* TreeModel::get_last_visible_item() const
{
    const double limit = m_host.get_scroll_y() + m_host.get_view_height();
    Item* last = nullptr;
    double bottom = 0.0;
    for (Item* item = get_first_item(); item != nullptr; item = get_next_item(item, true))
    {
        bottom += item->height;
        if (bottom > limit)
            return last;
        last = item;
    }
    return last;
}

TreeModel::Item* TreeModel::get_bottom_item() const
{
    const double limit = m_host.get_scroll_y() + m_host.get_view_height();
    Item* last = nullptr;
    double bottom = 0.0;
    for (Item* item = get_first_item(); item != nullptr; item = get_next_item(item, true))
    {
        bottom += item->height;
        if (bottom > limit)
            return item;
        last = item;
    }
    return last;
}

void TreeModel::ensure_visible(const Item* item)
{
    if (item == nullptr)
        return;
    const double top = get_item_top(item);
    const Item* first = get_first_visible_item();
    if (first != nullptr && get_item_top(first) > top)
    {
        m_host.set_scroll_y(top);
        return;
    }
    const Item* last = get_last_visible_item();
    if (last != nullptr && get_item_top(last) < top)
        scroll_item_to_bottom(const_cast<Item*>(item));
}

void TreeModel::scroll_item_to_top(const Item* item)
{
    if (item == nullptr)
        throw Zelk::ArgumentError(format(L"Cannot make visible item for control %ls.", m_host.describe().c_str()));
    m_host.set_scroll_y(get_item_top(item));
}

void TreeModel::scroll_item_to_bottom(Item* item)
{
    if (item == nullptr)
        throw Zelk::ArgumentError(format(L"Cannot make visible item for control %ls.", m_host.describe().c_str()));
    m_host.set_scroll_y(get_item_top(item) - m_host.get_view_height() + get_item_height(item));
}

void TreeModel::center_item(Item* item, bool select)
{
    if (item == nullptr)
        throw Zelk::ArgumentError(format(L"Cannot center item for control %ls.", m_host.describe().c_str()));
    const double free = std::trunc(m_host.get_view_height() - get_item_height(item));
    m_host.set_scroll_y(get_item_top(item) - std::trunc(free / 2));
    if (select && item != m_selected)
        set_selection(item, true);
}

bool TreeModel::is_item_visible(Item* item)
{
    if (item == nullptr)
        throw Zelk::ArgumentError(format(L"Invalid item for treeview %ls.", m_host.describe().c_str()));
    const double y = get_item_top(item) - m_host.get_scroll_y();
    if (y + get_item_height(item) < 0)
        return false;
    return y <= m_host.get_view_height();
}

void TreeModel::invalidate_item(const Item* item)
{
    if (item == nullptr)
        throw Zelk::ArgumentError(format(L"Invalid item for treeview %ls.", m_host.describe().c_str()));
    const double y = get_item_top(item) - m_host.get_scroll_y();
    m_host.repaint_rect({0, y, m_host.get_client_width(), y + item->height});
}

} // namespace Controls
