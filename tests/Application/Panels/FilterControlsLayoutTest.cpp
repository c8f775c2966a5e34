// The filter controls panel's layout rules: the rows' order after the controls order list, and the tops of the
// rows and fixed controls.
#include "Application/Panels/FilterControlsLayout.h"

#include <gtest/gtest.h>

namespace
{

TEST(FilterControlsLayout, RowsFollowTheControlsOrderListThenKeepTheirOrder)
{
    const std::vector<std::wstring> names = {L"alpha", L"beta", L"gamma", L"delta"};
    struct Case
    {
        const char* name;
        std::vector<std::wstring> list;
        std::vector<std::size_t> order;
    };
    const std::vector<Case> cases = {
        {"empty list", {}, {0, 1, 2, 3}},
        {"some named", {L"gamma", L"alpha"}, {2, 0, 1, 3}},
        {"all named", {L"delta", L"gamma", L"beta", L"alpha"}, {3, 2, 1, 0}},
        {"unknown and case-different names do nothing", {L"Beta", L"omega", L"delta"}, {3, 0, 1, 2}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(PVN::arrange_order(PVN::order_indices(names, test.list)), test.order);
    }
    EXPECT_EQ(PVN::order_indices(names, {L"beta"}),
              (std::vector<std::uint32_t>{PVN::NOT_LISTED, 0, PVN::NOT_LISTED, PVN::NOT_LISTED}));
}

TEST(FilterControlsLayout, FixedControlsBelowTheRows)
{
    EXPECT_EQ(PVN::row_top(0), 4);
    EXPECT_EQ(PVN::row_top(2), 50);
    EXPECT_EQ(PVN::rows_height(0), 0);
    EXPECT_EQ(PVN::rows_height(3), 85);
    const PVN::FixedControlTops three = PVN::layout_fixed_controls(3);
    EXPECT_TRUE(three.upper_separator_shown);
    EXPECT_EQ(three.upper_separator, 99);
    EXPECT_EQ(three.size_lock, 105);
    EXPECT_EQ(three.size_control, 106);
    EXPECT_EQ(three.variation_lock, 128);
    EXPECT_EQ(three.seamless_label, 157);
    EXPECT_EQ(three.seamless_check_box, 155);
    EXPECT_EQ(three.lower_separator, 188);
    EXPECT_EQ(three.randomize_panel, 194);
    EXPECT_EQ(three.bottom_spacer, 217);
    // Without rows the separator above is hidden and the size lock sits at the top.
    const PVN::FixedControlTops none = PVN::layout_fixed_controls(0);
    EXPECT_FALSE(none.upper_separator_shown);
    EXPECT_EQ(none.size_lock, 0);
    EXPECT_EQ(none.randomize_panel, 89);
}

} // namespace
