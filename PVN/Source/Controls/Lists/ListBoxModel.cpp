/*
 * Keeps the list's items in one vector and derives the geometry from it. The operations that
 * change items check style and index as they need, alter the vector, and end in apply_update, or
 * in update_scroll_bars where heights or the item count may have changed. Each item's stored
 * height already contains its separator bands, so whatever flips a band flag must correct the
 * height with it; get_item_top adds these heights up. The current and anchor indexes are plain
 * positions that do not follow an item when others are removed, which is why the removing methods
 * treat them explicitly.
 */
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

ListBoxModel::ListBoxModel(Host& host, int style, bool multiple_selection, double line_height)
    : ListUpdates(host), m_host(host), m_style(style), m_multiple(multiple_selection), m_line_height(line_height)
{
}

// ---------------------------------------------------------------------------------------------
// Geometry

double ListBoxModel::get_content_height() const
{
    // Only the measured style adds up stored heights. The others multiply the line height without
    // its fraction: 10 items at 17.6 give 170, not 176.
    if (m_style == STYLE_MEASURED)
    {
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

// The font size becomes the line height in every style but the fixed one, whose height belongs to
// the owner and falls through to the default case.
void ListBoxModel::font_changed(double size, bool measure_bound)
{
    switch (m_style)
    {
    case STYLE_PLAIN:
    case STYLE_VIRTUAL:
        m_line_height = size;
        update_scroll_bars();
        break;
    case STYLE_MEASURED:
        m_line_height = size;
        // With an owner that measures, the stored heights are the owner's answers and must not be
        // overwritten by the font's size.
        if (measure_bound)
            break;
        // Nobody measures, so each height is built afresh: size 16 with both bands at 5 gives 26.
        for (Item& item : m_items)
            item.height = m_line_height + (item.separator_below ? m_separator_below : 0.0) +
                          (item.separator_above ? m_separator_above : 0.0);
        update_scroll_bars();
        break;
    default:
        break;
    }
}

void ListBoxModel::scale_changed(double old_factor, double new_factor)
{
    // Rounds down to whole units: 17 going from factor 1 to 1.5 gives 25.5, stored as 25. The old
    // factor must not be zero.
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
        throw Zelk::ArgumentError(
            format(L"Invalid item index %u for listbox %ls.", static_cast<unsigned>(index), m_host.describe().c_str()));
}

// The message is a format string that must hold exactly one %ls, filled with the host's
// description.
void ListBoxModel::check_stored(const wchar_t* message) const
{
    if (m_style == STYLE_VIRTUAL)
        throw Zelk::StateError(format(message, m_host.describe().c_str()));
}

ListBoxModel::Item ListBoxModel::new_item(const std::wstring& text, void* data, bool separator_below,
                                          bool separator_above)
{
    Item item;
    item.text = text;
    item.data = data;
    // Provisional, without the bands; insert_item replaces it once the item is in the list.
    item.height = m_line_height;
    item.separator_below = separator_below;
    item.separator_above = separator_above;
    return item;
}

void ListBoxModel::add_item(const std::wstring& text, void* data, bool separator_below, bool separator_above)
{
    insert_item(get_item_count(), text, data, separator_below, separator_above);
}

void ListBoxModel::insert_item(int index, const std::wstring& text, void* data, bool separator_below,
                               bool separator_above)
{
    check_stored(L"Cannot add items to virtual listbox %ls.");
    // Unlike check_item_index this accepts an index equal to the count, which appends; add_item
    // relies on it.
    if (index < 0 || index > get_item_count())
        throw Zelk::ArgumentError(
            format(L"Invalid item index %u for listbox %ls.", static_cast<unsigned>(index), m_host.describe().c_str()));
    // The item goes in before its height is known, so that an owner asked to measure this index
    // finds the item already there.
    m_items.insert(m_items.begin() + index, new_item(text, data, separator_below, separator_above));
    // The owner measures the item's own line; the bands of its separators come on top, as for the other styles.
    double height = m_line_height;
    double measured = 0.0;
    // When the host answers false the line height stands. A measured 30 with both bands at 5 is
    // stored as 40.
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
    // Needed here although set_item_with_data checks again: the argument below reads the item's
    // data with an unchecked index before that call starts.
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
    if (item.separator_below != separator_below)
    {
        item.separator_below = separator_below;
        // Only the difference is applied, so the rest of the height survives: clearing a band of 5
        // on an item 25 high leaves 20.
        item.height += separator_below ? m_separator_below : -m_separator_below;
        changed = true;
    }
    if (item.separator_above != separator_above)
    {
        item.separator_above = separator_above;
        item.height += separator_above ? m_separator_above : -m_separator_above;
        changed = true;
    }
    if (changed)
        update_scroll_bars();
    else
        apply_update();
}

// A virtual list does not throw here, unlike in get_item_data: its blank items simply give an
// empty text.
std::wstring ListBoxModel::get_item_text(int index) const
{
    if (!valid(index))
        throw Zelk::ArgumentError(
            format(L"Invalid index %u for control %ls.", static_cast<unsigned>(index), m_host.describe().c_str()));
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

// Compares the pointers, not what they point to. The first match from the top wins, so null finds
// the first item without data.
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
    // Setting a flag to the value it has must end here, or the band would be added to or taken
    // from the height twice.
    if (flag == value)
        return;
    flag = value;
    const double height = above ? m_separator_above : m_separator_below;
    item.height += value ? height : -height;
    update_scroll_bars();
}

// An index out of range has height 0 instead of raising an error. In the measured style the owner
// is asked again at each call and the answer is not stored.
double ListBoxModel::get_item_height(int index)
{
    if (index < 0 || index >= get_item_count())
        return 0.0;
    if (m_style == STYLE_VIRTUAL)
        return m_line_height;
    if (m_style == STYLE_MEASURED)
    {
        double height = 0.0;
        if (m_host.measure_item(index, height))
        {
            const Item& item = m_items[static_cast<std::size_t>(index)];
            return height + (item.separator_below ? m_separator_below : 0.0) +
                   (item.separator_above ? m_separator_above : 0.0);
        }
    }
    // The stored height includes the bands already, so none are added here.
    return m_items[static_cast<std::size_t>(index)].height;
}

// Sums the stored heights above the item: with heights 20, 25 and 20, item 2 starts at 45. Outside
// the virtual style an index past the end gives the bottom of the last item.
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
    // With keep_layout the heights and separator bands stay at their positions and only text, data
    // and mark change places; otherwise the whole item moves. The current and anchor indexes stay
    // put in both cases.
    if (keep_layout)
    {
        std::swap(a.text, b.text);
        std::swap(a.data, b.data);
        std::swap(a.marked, b.marked);
    }
    else
    {
        std::swap(a, b);
    }
    apply_update();
}

// Swaps neighbours step by step, so the items in between shift by one and keep their order: moving
// 0 to 2 in A, B, C, D gives B, C, A, D.
void ListBoxModel::move_item(int from, int to)
{
    if (from == to)
        return;
    begin_update();
    try
    {
        const int step = to > from ? 1 : -1;
        for (int i = from; i != to; i += step)
            swap_items(i, i + step, true);
    }
    catch (...)
    {
        // swap_items throws on a bad index; the update begun above must be closed on that way out
        // too.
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
    if (was_current)
    {
        // The removed item no longer holds the selection; the one now in its place (or the new
        // last one, or none in an emptied list) takes it, with the selection events.
        m_current = REMOVED_CURRENT;
        const int count = get_item_count();
        // Deleting the last of three items selects index 1; deleting the first selects the new
        // item 0.
        set_selection(count == 0 ? -1 : std::min(index, count - 1));
    }
    // The drop index was found among the old items, so it is computed anew before the layout is
    // refreshed.
    m_host.update_drop_position();
    update_scroll_bars();
}

void ListBoxModel::delete_marked_items()
{
    const auto marked = get_marked_indices();
    if (marked.empty())
        return;
    m_host.raise_selection_changing();
    // Runs from the back so that the indexes still to come stay valid: with 1 and 3 marked, 3 goes
    // first and 1 still names the same item.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
    {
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
    // The selection is given up while the items still exist, so set_selection never works on an
    // emptied list.
    set_selection(-1);
    m_items.clear();
    m_host.update_drop_position();
    update_scroll_bars();
}

void ListBoxModel::set_item_count(int count)
{
    if (m_style != STYLE_VIRTUAL)
        throw Zelk::StateError(
            format(L"Cannot set item count for non-virtual listbox %ls.", m_host.describe().c_str()));
    // A negative count empties the list. The blank items replace all former ones, so their marks
    // are lost as well; they exist so that counting and marking work as in the other styles.
    m_items.assign(static_cast<std::size_t>(std::max(count, 0)), Item{});
    for (Item& item : m_items)
        item.height = m_line_height;
    update_scroll_bars();
}

} // namespace Controls
