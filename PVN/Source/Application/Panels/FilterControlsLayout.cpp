#include "Application/Panels/FilterControlsLayout.h"

#include <algorithm>
#include <numeric>

namespace PVN
{

namespace
{

constexpr double FIRST_ROW_TOP = 4;
constexpr double ROW_PITCH = 23;
constexpr double ROWS_MARGIN = 16;
constexpr double SEPARATOR_GAP = 14;
constexpr double SEPARATOR_BLOCK = 20;

} // namespace

std::vector<std::uint32_t> order_indices(const std::vector<std::wstring>& names,
                                         const std::vector<std::wstring>& order_list)
{
    std::vector<std::uint32_t> indices;
    indices.reserve(names.size());
    for (const std::wstring& name : names)
    {
        const auto found = std::find(order_list.begin(), order_list.end(), name);
        indices.push_back(found == order_list.end() ? NOT_LISTED
                                                    : static_cast<std::uint32_t>(found - order_list.begin()));
    }
    return indices;
}

std::vector<std::size_t> arrange_order(const std::vector<std::uint32_t>& indices)
{
    std::vector<std::size_t> order(indices.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return indices[a] < indices[b]; });
    return order;
}

double rows_height(std::size_t rows)
{
    return rows == 0 ? 0 : ROWS_MARGIN + ROW_PITCH * double(rows);
}

double row_top(std::size_t position)
{
    return FIRST_ROW_TOP + ROW_PITCH * double(position);
}

FixedControlTops layout_fixed_controls(std::size_t rows)
{
    FixedControlTops tops;
    double y = rows_height(rows);
    tops.upper_separator = y + SEPARATOR_GAP;
    tops.upper_separator_shown = y != 0;
    if (y != 0)
        y += SEPARATOR_BLOCK;
    tops.size_lock = y;
    tops.size_control = y + 1;
    y += ROW_PITCH;
    tops.variation_lock = y;
    tops.variation_control = y + 1;
    y += ROW_PITCH;
    tops.seamless_label = y + 6;
    tops.seamless_check_box = y + 4;
    y += ROW_PITCH;
    tops.lower_separator = y + SEPARATOR_GAP;
    y += SEPARATOR_BLOCK;
    tops.randomize_panel = y;
    y += ROW_PITCH;
    tops.bottom_spacer = y;
    return tops;
}

} // namespace PVN
