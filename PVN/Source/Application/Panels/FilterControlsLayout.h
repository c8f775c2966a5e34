// The rules of the filter controls panel's layout that need no window: the order of the rows after the
// filter's controls order list, and the tops of the rows and of the fixed controls below them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PVN
{

inline constexpr std::uint32_t NOT_LISTED = 4294967295u;

// The position of each name in the order list (exact comparison), or NOT_LISTED.
std::vector<std::uint32_t> order_indices(const std::vector<std::wstring>& names,
                                         const std::vector<std::wstring>& order_list);
// The rows' new order: listed rows first in list order, the others after in their previous order.
std::vector<std::size_t> arrange_order(const std::vector<std::uint32_t>& indices);

// 0 without rows, else 16 + 23 per row.
double rows_height(std::size_t rows);
// The top of the row at a display position.
double row_top(std::size_t position);

struct FixedControlTops
{
    bool upper_separator_shown = false;
    double upper_separator = 0;
    double size_lock = 0;
    double size_control = 0;
    double variation_lock = 0;
    double variation_control = 0;
    double seamless_label = 0;
    double seamless_check_box = 0;
    double lower_separator = 0;
    double randomize_panel = 0;
    double bottom_spacer = 0;
};

FixedControlTops layout_fixed_controls(std::size_t rows);

} // namespace PVN
