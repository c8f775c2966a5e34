// How the main window paints its category tree and its filter list (the count of new filters after a name, the
// gap above an entry that opens a group, the tree's measured entries, the row under the pointer), and a filter's
// row selected by the filter.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Services/FilterStorageVisual.h"

#include "Application/Browser/BrowserWindowFixture.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/UserStorages.h"

#include "support/ControlEvents.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace
{

using ParvaneApplicationTest::BrowserWindowTest;

std::array<int, 3> rgb(Controls::RGBColor colour)
{
    return {colour.red, colour.green, colour.blue};
}

int luminance(const std::array<int, 3>& pixel)
{
    return pixel[0] + pixel[1] + pixel[2];
}

QImage grab(Controls::Control& control)
{
    return control.get_handle().get_view()->get_native_view()->grab().toImage();
}

// A category below the library root with new filters shows " (n)" after its bold name, in the regular font and
// dimmed: the darkest pixel of the count is far lighter than the darkest of the name.
TEST_F(BrowserWindowTest, ANewFiltersCountFollowsTheNameDimmed)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(gradients, nullptr);
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    // Shown (its parents open), then left; the filter turns new afterwards, since viewing a folder sees its filters.
    ASSERT_TRUE(window->select_category(gradients));
    ASSERT_TRUE(window->select_category(
        static_cast<PVNLib::FilterCategoryUserRoot*>(storage().get_user_root())->get_default_category()));
    ASSERT_TRUE(storage().set_new_filter(gradients->get_filters().at(0), true));
    ASSERT_EQ(storage().count_new_filters(gradients), 1u);
    window->get_category_tree().invalidate();
    Controls::TreeView& tree = window->get_category_tree();
    const QImage image = grab(tree);
    const double scale = image.devicePixelRatio();
    Controls::TreeModel& model = tree.model();
    const Controls::TreeView::Item* entry = model.find_item_by_data(gradients);
    ASSERT_NE(entry, nullptr);
    PVN::FilterStorageVisual& visual = window->get_visual();
    const int depth = model.get_depth(entry);
    // The tree indents the entry and its drawing indents expander, picture and name again.
    const double name_left = 2 * Controls::TreeModel::INDENT * depth + 18 + 21;
    const double name_width =
        Controls::Utils::get_text_width(entry->text, nullptr, visual.get_tree_bold_font(1)).get_value();
    const double count_width = Controls::Utils::get_text_width(L" (1)", nullptr, visual.get_tree_font(1)).get_value();
    const double top = model.get_item_top(entry) - tree.get_scroll_position(Controls::SCROLL_VERTICAL);
    // A long name gives way to the count at the row's end.
    const double right = tree.get_client_rect().width() - 2;
    const double count_left = std::min(name_left + name_width, right - count_width);
    ASSERT_GT(count_left, name_left + 10);
    const auto darkest = [&](double left, double right) {
        int least = 3 * 255;
        for (int y = int(top * scale); y < int((top + model.get_line_height()) * scale); ++y)
            for (int x = int(left * scale); x < int(right * scale); ++x)
                least = std::min(least, luminance(ParvaneTest::rgb_at(image, x, y)));
        return least;
    };
    const int name = darkest(name_left, count_left - 1);
    const int count = darkest(count_left + 1, right);
    const int dimmed = luminance(rgb(Controls::Utils::blend_colors(Controls::Utils::get_system_color(1000),
                                                                   Controls::Utils::get_system_color(0), 50)));
    EXPECT_LT(count, 3 * 255) << "no count drawn";
    EXPECT_GE(count, dimmed - 24);
    EXPECT_LT(name, dimmed - 100);
    window->get_form().show(Controls::SHOW_HIDE);
}

// A selected root that opens a group keeps the gap above it in the control's colour; the row below the gap is the
// selection's.
TEST_F(BrowserWindowTest, TheGapAboveASelectedRootStaysUnpainted)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    PVNLib::FilterCategory* custom = storage().get_user_root();
    ASSERT_TRUE(window->select_category(custom));
    Controls::TreeView& tree = window->get_category_tree();
    Controls::TreeModel& model = tree.model();
    const Controls::TreeView::Item* entry = model.find_item_by_data(custom);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->separator_above);
    const double gap = std::floor(model.get_separator_height(true));
    ASSERT_GE(gap, 3);
    const QImage image = grab(tree);
    const double scale = image.devicePixelRatio();
    const double top = model.get_item_top(entry) - tree.get_scroll_position(Controls::SCROLL_VERTICAL);
    const int x = int((tree.get_client_rect().width() - 4) * scale);
    const std::array<int, 3> control = rgb(Controls::Utils::get_system_color(0));
    EXPECT_EQ(ParvaneTest::rgb_at(image, x, int((top + 1) * scale)), control);
    EXPECT_EQ(ParvaneTest::rgb_at(image, x, int((top + gap - 1) * scale)), control);
    EXPECT_NE(ParvaneTest::rgb_at(image, x, int((top + gap + 2) * scale)), control);
    window->get_form().show(Controls::SHOW_HIDE);
}

// The tree measures its entries: the measure handler answers 20 points for each, whatever the tree's line height,
// and the gap above a group's first entry comes on top. Collapsed entries are measured too.
TEST_F(BrowserWindowTest, TheCategoryTreeMeasuresEachEntryAtTwentyPoints)
{
    Controls::TreeView& tree = window->get_category_tree();
    Controls::TreeModel& model = tree.model();
    EXPECT_EQ(model.get_style(), Controls::TreeModel::STYLE_MEASURED);
    ASSERT_GE(model.get_root_count(), 2u);
    Controls::MeasureItemEventArgs measure(&tree, -1, model.get_root(1));
    tree.m_measure_item_event.raise(measure);
    EXPECT_EQ(measure.height, 20);

    model.set_line_height(5);
    window->rebuild_category_tree();
    const double gap = model.get_separator_height(true);
    ASSERT_GE(gap, 3);
    std::size_t entries = 0;
    const std::function<void(const Controls::TreeView::Item&)> check = [&](const Controls::TreeView::Item& item) {
        ++entries;
        EXPECT_EQ(item.height, 20 + (item.separator_above ? gap : 0)) << Zelk::Strings::to_utf8(item.text);
        for (const auto& child : item.children)
            check(*child);
    };
    for (std::size_t index = 0; index < model.get_root_count(); ++index)
        check(*model.get_root(index));
    EXPECT_GT(entries, model.get_root_count());
    EXPECT_TRUE(model.get_root(1)->separator_above);
}

// The filter row under the pointer is tinted; the others keep the control's colour.
TEST_F(BrowserWindowTest, TheFilterRowUnderThePointerIsTinted)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    ASSERT_TRUE(window->select_category(library_category(L"Gradients")));
    Controls::ListBox& list = window->get_filter_list();
    ASSERT_GE(list.get_item_count(), 2);
    list.set_selected_index(-1);
    const double first_top = list.model().get_item_top(0);
    const double second_top = list.model().get_item_top(1);
    // The pointer over the second row.
    list.model().update_drop(true, second_top + 10, false);
    ASSERT_EQ(list.get_hot_index(), 1);
    const QImage image = grab(list);
    const double scale = image.devicePixelRatio();
    const double scroll = list.get_scroll_position(Controls::SCROLL_VERTICAL);
    const int x = int((list.get_client_rect().width() - 2) * scale);
    const std::array<int, 3> hot = rgb(
        Controls::Utils::blend_colors(Controls::Utils::get_system_color(0), Controls::Utils::get_system_color(4), 10));
    EXPECT_EQ(ParvaneTest::rgb_at(image, x, int((second_top - scroll + 3) * scale)), hot);
    EXPECT_EQ(ParvaneTest::rgb_at(image, x, int((first_top - scroll + 3) * scale)),
              rgb(Controls::Utils::get_system_color(0)));
    window->get_form().show(Controls::SHOW_HIDE);
}

// Selecting a filter in the list selects its row and makes it the folder's remembered row; a filter the current
// folder does not hold changes neither.
TEST_F(BrowserWindowTest, SelectingAFilterInTheListRemembersItsRow)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    ASSERT_GE(gradients->get_filters().size(), 2u);
    PVNLib::FilterInfo* second = gradients->get_filters().at(1);
    const int row = static_cast<int>(gradients->get_subcategories().size()) + 1;
    window->select_filter_in_list(second);
    Controls::ListBox& list = window->get_filter_list();
    EXPECT_EQ(list.get_selected_index(), row);
    EXPECT_EQ(storage().get_position(gradients), second);

    PVNLib::FilterCategory* noises = library_category(L"Noises");
    window->select_filter_in_list(noises->get_filters().at(0));
    EXPECT_EQ(list.get_selected_index(), row);
    EXPECT_EQ(storage().get_position(gradients), second);
    window->get_form().show(Controls::SHOW_HIDE);
}

} // namespace
