#include "Controls/Lists/ListViewModel.h"
#include "FakeListHost.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

using namespace Controls;
using ListsTests::FakeHost;
using ParvaneTest::message_of;

namespace
{

constexpr std::int32_t UP = 0xF700, DOWN = 0xF701, LEFT = 0xF702, RIGHT = 0xF703, PAGE_UP = 0xF72C, PAGE_DOWN = 0xF72D;
constexpr std::uint32_t CONTROL = 2, SHIFT = 4;

class Host : public FakeHost<ListViewModel::Host>
{
public:
    double get_scroller_width() const override { return 15; }
    void take_focus() override { journal.push_back("focus"); }
    void update_drop_position() override {}
};

class ListViewModelTest : public ::testing::Test
{
protected:
    // A grid of the given columns (item width 39) and count, in a view of the given height.
    ListViewModel& make(int columns, int count, double view_height = 100)
    {
        host.client_width = host.view_width = 39.0 * columns + 10;
        host.client_height = host.view_height = view_height;
        model = std::make_unique<ListViewModel>(host);
        host.content_height = [this] { return model->get_content_height(); };
        for (int i = 0; i < count; ++i)
            model->add_item(nullptr, std::to_wstring(i));
        host.journal.clear();
        return *model;
    }
    std::vector<std::string> changes() const { return host.events(); }

    Host host;
    std::unique_ptr<ListViewModel> model;
};

} // namespace

TEST_F(ListViewModelTest, CellsFillTheClientWidthRowByRow)
{
    ListViewModel& grid = make(2, 6);
    host.client_width = 100;
    EXPECT_EQ(grid.get_column_count(), 2);
    EXPECT_EQ(grid.get_item_position(5).x, 39);
    EXPECT_EQ(grid.get_item_position(5).y, 60);
    EXPECT_EQ(grid.get_item_position(-1).y, 0);
    host.client_width = 20;
    EXPECT_EQ(grid.get_column_count(), 1);

    // Content height: 5 items in two columns of 30, then the columns shrink for the scroller.
    ListViewModel& five = make(2, 5, 200);
    host.view_width = 80;
    EXPECT_EQ(five.get_content_height(), 90);
    host.view_height = 80;
    EXPECT_EQ(five.get_content_height(), 150); // 80 - 15 leaves one column

    EXPECT_EQ(five.get_item_at_content(80, 5), -1); // beyond the columns, though a row is there
    // Less than a cell before the grid counts as its first column or row (whole parts toward zero); a cell or
    // more before it names nothing, never the last cell of the row above.
    EXPECT_EQ(five.get_item_at_content(-10, 5), 0);
    EXPECT_EQ(five.get_item_at_content(5, -10), 0);
    EXPECT_EQ(five.get_item_at_content(-40, 35), -1);
    EXPECT_EQ(five.get_item_at_content(5, -40), -1);
}

// Cells scaled below one unit (whole part 0) are counted as one unit wide and high: no division by zero.
TEST_F(ListViewModelTest, CellsBelowOneUnitStillLayOut)
{
    ListViewModel& grid = make(2, 6);
    grid.set_item_width(0.5);
    grid.set_item_height(0.5);
    EXPECT_EQ(grid.get_column_count(), static_cast<int>(host.client_width));
    EXPECT_EQ(grid.get_content_height(), 0);
    EXPECT_EQ(grid.get_item_at_content(3, 0), 3);
}

TEST_F(ListViewModelTest, ItemIndexesAreCheckedWithTheirMessages)
{
    ListViewModel& grid = make(3, 3);
    grid.insert_item(3, nullptr, L"appended");
    EXPECT_EQ(grid.get_item_count(), 4);
    EXPECT_EQ(message_of([&] { grid.insert_item(5, nullptr, L"x"); }), L"Invalid item index 5 for ListView <list>.");
    EXPECT_THROW(grid.remove_item(4), Zelk::ArgumentError);
    EXPECT_THROW(grid.set_item(4, nullptr, L"x"), Zelk::ArgumentError);
    EXPECT_THROW(grid.get_item_data(4), Zelk::ArgumentError);
    EXPECT_EQ(message_of([&] { grid.invalidate_item(4); }), L"Invalid item index 4 for listview <list>.");
    EXPECT_EQ(message_of([&] { grid.set_selected_index(-2); }), L"Invalid index -2 for control <list>.");
    EXPECT_EQ(message_of([&] { grid.end_update(); }), L"Update count underflow in list box control <list>.");

    grid.set_selected_index(1);
    host.journal.clear();
    grid.remove_item(1);
    EXPECT_EQ(grid.get_selected_index(), -1);
    EXPECT_EQ(changes(), std::vector<std::string>{"changed"});
}

TEST_F(ListViewModelTest, SelectionOperationsRaiseOnlyForChanges)
{
    ListViewModel& grid = make(3, 4);
    grid.set_selected_index(2);
    host.journal.clear();
    grid.set_selected_index(-1);
    EXPECT_TRUE(grid.get_selected_indices().empty());
    EXPECT_EQ(changes(), std::vector<std::string>{"changed"});

    grid.select_all();
    host.journal.clear();
    grid.select_all();
    EXPECT_TRUE(changes().empty());
    grid.invert_selection();
    grid.invert_selection();
    EXPECT_EQ(changes(), (std::vector<std::string>{"changed", "changed"}));

    // Indexes outside the list mark nothing.
    grid.unmark_all();
    grid.set_selected_indices({1, 9, -4});
    EXPECT_EQ(grid.get_selected_indices(), std::vector<int>{1});
}

TEST_F(ListViewModelTest, CentringUsesTheControlHeight)
{
    ListViewModel& grid = make(3, 20, 100);
    grid.center_item(7, false);
    EXPECT_EQ(host.scroll_y, 25);
    EXPECT_EQ(message_of([&] { grid.center_item(20, false); }), L"Cannot center item (index 20) for control <list>.");
}

TEST_F(ListViewModelTest, SingleSelectionKeyTable)
{
    struct Step
    {
        std::int32_t key;
        int selected;
    };
    ListViewModel& grid = make(3, 9);
    grid.set_multiple_selection(false);
    grid.set_selected_index(4);
    for (const Step step : {Step{UP, 1}, Step{UP, 1}, Step{RIGHT, 2}, Step{DOWN, 5}, Step{LEFT, 4}})
    {
        host.journal.clear();
        EXPECT_TRUE(grid.key_down(step.key, 0).handled);
        EXPECT_EQ(grid.get_selected_index(), step.selected) << step.key;
        EXPECT_EQ(changes(), std::vector<std::string>{"changed"});
    }

    // No selection: Up and Right select item 0; Down and Left change nothing.
    for (const Step step : {Step{UP, 0}, Step{RIGHT, 0}, Step{DOWN, -1}, Step{LEFT, -1}})
    {
        grid.set_selected_index(-1);
        grid.key_down(step.key, 0);
        EXPECT_EQ(grid.get_selected_index(), step.selected) << step.key;
    }

    // A selected index left past the end by the removal of an earlier item (it reads as none): Up needs an
    // index inside the list and changes nothing, where no selection would select item 0; type-ahead wraps
    // over the items that exist and no further.
    ListViewModel& shrunk = make(3, 9);
    shrunk.set_multiple_selection(false);
    shrunk.set_selected_index(8);
    shrunk.remove_item(0);
    ASSERT_EQ(shrunk.get_selected_index(), -1);
    shrunk.key_down(UP, 0);
    EXPECT_EQ(shrunk.get_selected_index(), -1);
    EXPECT_TRUE(shrunk.key_down(L'2', 0).handled);
    EXPECT_EQ(shrunk.get_selected_index(), 1);

    // Page keys without a selection only scroll.
    ListViewModel& tall = make(3, 60, 100);
    tall.set_multiple_selection(false);
    host.page = 90;
    tall.key_down(PAGE_DOWN, 0);
    EXPECT_EQ(host.scroll_y, 90);
    tall.key_down(PAGE_UP, 0);
    EXPECT_EQ(host.scroll_y, 0);
    EXPECT_EQ(tall.get_selected_index(), -1);
}

TEST_F(ListViewModelTest, MultipleSelectionShiftRangesFollowTheCaret)
{
    ListViewModel& grid = make(3, 12);
    grid.set_selected_index(4);
    grid.key_down(DOWN, SHIFT);
    EXPECT_EQ(grid.get_caret_index(), 7);
    EXPECT_EQ(grid.get_selected_indices(), (std::vector<int>{4, 5, 6, 7}));
    grid.key_down(UP, SHIFT);
    EXPECT_EQ(grid.get_caret_index(), 4);
    EXPECT_EQ(grid.get_selected_indices(), std::vector<int>{4});

    // Without an anchor the range runs from the caret and marks nothing at -1.
    ListViewModel& fresh = make(3, 12);
    fresh.key_down(RIGHT, SHIFT);
    EXPECT_EQ(fresh.get_selected_indices(), std::vector<int>{0});
}

TEST_F(ListViewModelTest, TypeAheadCentresAndSelectsTheNextMatch)
{
    ListViewModel& grid = make(3, 0);
    for (const wchar_t* text : {L"alpha", L"beta", L"gamma", L"Bravo"})
        grid.add_item(nullptr, text);
    grid.set_selected_index(1);
    EXPECT_TRUE(grid.key_down(66, 0).handled);
    EXPECT_EQ(grid.get_selected_index(), 3);
    grid.key_down(66, 0);
    EXPECT_EQ(grid.get_selected_index(), 1);
    EXPECT_FALSE(grid.key_down(66, SHIFT).handled);
    EXPECT_TRUE(grid.key_down(13, 0).keep_key);
}

TEST_F(ListViewModelTest, AnEmptyListLeavesEveryKeyUnhandled)
{
    ListViewModel& grid = make(3, 0);
    EXPECT_FALSE(grid.key_down(DOWN, 0).handled);
    EXPECT_TRUE(changes().empty());
}

TEST_F(ListViewModelTest, PressesSelectAndCollapseAtTheRelease)
{
    ListViewModel& grid = make(3, 9);
    grid.set_selected_indices({0, 1, 2});
    grid.set_selected_index(1);
    grid.set_selected_indices({0, 1, 2});
    host.journal.clear();
    EXPECT_FALSE(grid.mouse_down(45, 5, 1, 0)); // item 1, marked
    EXPECT_EQ(grid.get_selected_indices(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(changes().empty());
    grid.mouse_up(1);
    EXPECT_EQ(grid.get_selected_indices(), std::vector<int>{1});

    // Command toggles the mark and moves the anchor.
    grid.mouse_down(45, 5, 1, CONTROL);
    grid.mouse_up(1);
    EXPECT_TRUE(grid.get_selected_indices().empty());
    EXPECT_EQ(grid.get_selected_index(), 0); // no mark left: the first item is the anchor

    // A right press on an unmarked item selects it alone; on empty space it clears.
    grid.mouse_down(5, 35, 4, 0); // item 3
    grid.mouse_up(4);
    EXPECT_EQ(grid.get_selected_indices(), std::vector<int>{3});
    grid.mouse_down(5, 500, 4, 0);
    grid.mouse_up(4);
    EXPECT_TRUE(grid.get_selected_indices().empty());
}

TEST_F(ListViewModelTest, ACommandPressAfterADragThatKeptTheSelectionAddsToIt)
{
    ListViewModel& grid = make(3, 9);
    grid.set_selected_indices({0, 1, 2});
    grid.clear_moved();
    grid.mouse_down(45, 5, 1, 0); // item 1, marked: the selection is dragged
    grid.note_drag_started();
    grid.note_moved_while_dragging();
    grid.mouse_up(1);
    ASSERT_EQ(grid.get_selected_indices(), (std::vector<int>{0, 1, 2}));
    grid.clear_moved();
    grid.mouse_down(5, 35, 1, CONTROL); // item 3
    grid.mouse_up(1);
    EXPECT_EQ(grid.get_selected_indices(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ListViewModelTest, DropOrdersAndTheMarker)
{
    ListViewModel& grid = make(2, 5, 200);
    host.client_width = 78;
    grid.set_selected_indices({1, 3});
    struct Case
    {
        double x, y;
        std::vector<int> order;
    };
    for (const Case& c : {Case{5, 5, {1, 3, 0, 2, 4}}, Case{70, 199, {0, 2, 4, 1, 3}}, Case{5, 35, {0, 1, 3, 2, 4}}})
    {
        grid.update_drop(true, true, c.x, c.y);
        std::vector<int> order;
        grid.get_drop_order(order);
        EXPECT_EQ(order, c.order) << c.x << "," << c.y;
    }
    grid.set_selected_indices({});
    grid.set_selected_indices({1, 2});
    grid.update_drop(true, true, 45, 5); // after item 1
    EXPECT_FALSE(grid.drop_changes_order());

    // The marker sits on the left edge of the cell for a drop before it.
    ListViewModel& wide = make(3, 6, 200);
    wide.update_drop(true, true, 80, 35); // item 5, left half
    EXPECT_EQ(wide.get_drop_index(), 5);
    const ControlRect marker = wide.get_drop_marker();
    EXPECT_EQ(marker, (ControlRect{76, 29, 80, 61}));

    // Single selection lists the selected item once.
    ListViewModel& single = make(3, 4, 200);
    single.set_multiple_selection(false);
    single.set_selected_index(2);
    single.update_drop(true, true, 5, 5);
    std::vector<int> order;
    single.get_drop_order(order);
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1, 3}));

    // No drag, no drop: nothing to reorder.
    single.update_drop(false, true, 5, 5);
    single.get_drop_order(order);
    EXPECT_TRUE(order.empty());
    single.reorder_items(order);
    EXPECT_EQ(single.get_item(0).text, L"0");
}

// An order that is not a permutation of the items would drop one item and copy another: it is refused and
// the items stay as they were.
TEST_F(ListViewModelTest, ReorderingTakesAPermutationOfTheItemsOnly)
{
    ListViewModel& grid = make(2, 3);
    grid.reorder_items({2, 0, 1});
    EXPECT_EQ(grid.get_item(0).text, L"2");
    EXPECT_EQ(grid.get_item(2).text, L"1");
    for (const std::vector<int>& order : {std::vector<int>{0, 0, 1}, std::vector<int>{0, 1}, std::vector<int>{0, 1, 3}})
    {
        EXPECT_THROW(grid.reorder_items(order), Zelk::ArgumentError);
        EXPECT_EQ(grid.get_item(0).text, L"2");
        EXPECT_EQ(grid.get_item(1).text, L"0");
        EXPECT_EQ(grid.get_item(2).text, L"1");
    }
}
