/*
 * Drives ListBoxModel without a window and checks selection, scrolling, measuring, keyboard, mouse
 * and reorder rules. A test builds a model over the fixture's host, adds items, then calls the
 * model directly and reads back its indexes, its marks and the journal in which the host records
 * the events raised. Filling comes after building, because the items go to whichever model the
 * fixture currently holds. The journal and scroll position belong to the host, so they carry over
 * when a test builds a second model, and tests clear the journal just before the step whose events
 * they compare.
 */
#include "Controls/Lists/ListBoxModel.h"
#include "FakeListHost.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

using namespace Controls;
using ListsTests::FakeHost;
using ParvaneTest::message_of;

namespace
{

// The arrow, Home and Page Down codes are the private-use characters AppKit assigns to function
// keys, so they cannot collide with the plain character codes other tests pass to key_down.
constexpr std::int32_t UP = 0xF700, DOWN = 0xF701, HOME = 0xF729, PAGE_DOWN = 0xF72D;
constexpr std::uint32_t CONTROL = 2, SHIFT = 4;

class Host : public FakeHost<ListBoxModel::Host>
{
public:
    // Without a measure function this reports false and leaves height untouched, so tests of the
    // other styles need not supply one.
    bool measure_item(int index, double& height) override
    {
        if (!measure)
            return false;
        height = measure(index);
        return true;
    }
    void update_drop_position() override {}
    std::function<double(int)> measure;
};

class ListBoxModelTest : public ::testing::Test
{
protected:
    // Replaces the current model, so a reference returned by an earlier call dangles and must not
    // be used again. The height callback reads the model member at each call instead of capturing
    // one model, which keeps the scroll range tied to the newest list. With the default line of
    // 20, item i covers y from 20 * i up to 20 * i + 20; the mouse and drop positions in the tests
    // rely on that.
    ListBoxModel& make(bool multiple, int style = ListBoxModel::STYLE_FIXED, double line = 20)
    {
        model = std::make_unique<ListBoxModel>(host, style, multiple, line);
        host.content_height = [this] { return model->get_content_height(); };
        return *model;
    }
    // Clearing the journal at the end drops whatever adding the items recorded, so a test starts
    // from an empty record.
    void fill(std::initializer_list<const wchar_t*> texts)
    {
        for (const wchar_t* text : texts)
            model->add_item(text, nullptr, false, false);
        host.journal.clear();
    }
    // Each text is the item's original index, so after a reorder the text tells where an item came
    // from.
    void fill_numbers(int count)
    {
        for (int i = 0; i < count; ++i)
            model->add_item(std::to_wstring(i), nullptr, false, false);
        host.journal.clear();
    }

    // Declared before the model because members are destroyed in reverse order: the model is built
    // on this host and has to go first.
    Host host;
    std::unique_ptr<ListBoxModel> model;
};

} // namespace

TEST_F(ListBoxModelTest, SeparatorsAddTheirHeightsAndIndexesAreChecked)
{
    ListBoxModel& list = make(false, ListBoxModel::STYLE_FIXED, 13);
    list.add_item(L"a", nullptr, true, false);
    // The line of 13 plus 5 for the one separator; clearing both separator flags brings it back to
    // 13.
    EXPECT_EQ(list.get_item_height(0), 18);
    list.set_separator(0, false, false);
    EXPECT_EQ(list.get_item_height(0), 13);

    // An index equal to the count is accepted and appends. With two items in the list, 2 would
    // still be valid for inserting, so 3 is the first index refused, while reading already fails
    // at 2.
    list.insert_item(1, L"appended", nullptr, false, false);
    EXPECT_EQ(list.get_item_text(1), L"appended");
    EXPECT_EQ(message_of([&] { list.insert_item(3, L"x", nullptr, false, false); }),
              L"Invalid item index 3 for listbox <list>.");
    EXPECT_EQ(message_of([&] { list.get_item_text(2); }), L"Invalid index 2 for control <list>.");
    EXPECT_THROW(list.set_item(2, L"x", false, false), Zelk::ArgumentError);
    EXPECT_THROW(list.swap_items(0, 2, false), Zelk::ArgumentError);
    EXPECT_THROW(list.delete_item(2), Zelk::ArgumentError);
    EXPECT_EQ(list.get_item_count(), 2);

    EXPECT_EQ(message_of([&] { list.end_update(); }), L"Update count underflow in list box control <list>.");
}

// A measured item is as high where it is painted as where the rows are laid out: its measured line and the
// bands of its separators, counted once.
TEST_F(ListBoxModelTest, MeasuredItemsAddTheirSeparatorsOnce)
{
    host.measure = [](int) { return 16.0; };
    ListBoxModel& list = make(false, ListBoxModel::STYLE_MEASURED, 13);
    // Bands as high as the measured line make a double count obvious: one separator gives 16 + 16
    // = 32, and counting it twice would give 48. The three items then add up to 32 + 32 + 16 = 80.
    list.set_separator_height(true, 16);
    list.set_separator_height(false, 16);
    list.add_item(L"header", nullptr, false, true);
    list.add_item(L"last", nullptr, true, false);
    list.add_item(L"plain", nullptr, false, false);
    EXPECT_EQ(list.get_item_height(0), 32);
    EXPECT_EQ(list.get_item_top(1), 32);
    EXPECT_EQ(list.get_item_height(1), 32);
    EXPECT_EQ(list.get_item_top(2), 64);
    EXPECT_EQ(list.get_item_height(2), 16);
    EXPECT_EQ(list.get_content_height(), 80);
}

TEST_F(ListBoxModelTest, TheVirtualStyleHoldsOnlyACount)
{
    ListBoxModel& list = make(false, ListBoxModel::STYLE_VIRTUAL, 10);
    EXPECT_EQ(message_of([&] { list.add_item(L"a", nullptr, false, false); }),
              L"Cannot add items to virtual listbox <list>.");
    list.set_item_count(5);
    // Positions come from the count and the line height alone: 5 * 10 for the content and 3 * 10
    // for the top of item 3.
    EXPECT_EQ(list.get_content_height(), 50);
    EXPECT_EQ(list.get_item_top(3), 30);
    ListBoxModel& plain = make(false, ListBoxModel::STYLE_PLAIN, 10);
    EXPECT_EQ(message_of([&] { plain.set_item_count(5); }), L"Cannot set item count for non-virtual listbox <list>.");
}

TEST_F(ListBoxModelTest, DeletingTheCurrentItemMovesTheSelectionWithItsEvents)
{
    ListBoxModel& list = make(false);
    fill({L"a", L"b", L"c"});
    list.set_selected_index(2);
    host.journal.clear();
    // The deleted item was the last, so no item takes over its index and the selection falls back
    // to the new last one, 1.
    list.delete_item(2);
    EXPECT_EQ(list.get_selected_index(), 1);
    EXPECT_TRUE(list.is_marked(1));
    EXPECT_EQ(host.events(), (std::vector<std::string>{"changing", "changed"}));

    // The item now at the index takes the selection.
    list.add_item(L"d", nullptr, false, false);
    list.set_selected_index(0);
    list.delete_item(0);
    EXPECT_EQ(list.get_selected_index(), 0);
    EXPECT_EQ(list.get_item_text(0), L"b");
    EXPECT_TRUE(list.is_marked(0));

    // The list now holds b and d. Removing d, which is not current, leaves a single item, so the
    // next deletion empties the list.
    list.delete_item(1);
    host.journal.clear();
    list.delete_item(0);
    EXPECT_EQ(list.get_selected_index(), -1);
    // The emptied list tells its owner that nothing is selected any more.
    EXPECT_EQ(host.events(), (std::vector<std::string>{"changing", "changed"}));
}

TEST_F(ListBoxModelTest, InsertingBeforeTheCurrentItemKeepsItsNumber)
{
    ListBoxModel& list = make(false);
    fill({L"a", L"b", L"c"});
    list.set_selected_index(1);
    list.insert_item(0, L"new", nullptr, false, false);
    // The current index stays 1 although the item there changes from b to a: the selection is kept
    // by position and does not follow the item.
    EXPECT_EQ(list.get_selected_index(), 1);
    EXPECT_EQ(list.get_item_text(1), L"a");
}

TEST_F(ListBoxModelTest, AnIndexTheListNoLongerReachesCountsAsNone)
{
    ListBoxModel& list = make(true);
    fill_numbers(5);
    list.set_selected_index(4);
    // Removing another item does not shift the current index: 4 now lies past the end.
    list.delete_item(0);
    EXPECT_EQ(list.get_item_count(), 4);
    EXPECT_EQ(list.get_selected_index(), -1);
    EXPECT_EQ(list.get_anchor_index(), -1);

    // The mark moved with its record; keys treat the lost index as no selection and never reach
    // a record past the end.
    EXPECT_EQ(list.get_marked_indices(), std::vector<int>{3});
    list.key_down(DOWN, SHIFT);
    EXPECT_EQ(list.get_marked_indices(), std::vector<int>{3});
    list.key_down(UP, 0);
    EXPECT_EQ(list.get_marked_indices(), std::vector<int>{3});
    // A Shift range with neither anchor nor current item marks only the item reached.
    list.key_down(DOWN, SHIFT);
    EXPECT_EQ(list.get_marked_indices(), std::vector<int>{0});
    // A y of 5 falls in item 0.
    EXPECT_TRUE(list.mouse_down(5, 1, SHIFT));
    EXPECT_EQ(list.get_selected_index(), 0);
    list.mouse_up(1);
}

TEST_F(ListBoxModelTest, SettingNoSelectionOutsideAnUpdateClearsItWithEvents)
{
    ListBoxModel& list = make(false);
    fill({L"a", L"b"});
    list.set_selected_index(1);
    list.begin_update();
    // Inside an update the request for no selection leaves the index at 1. The journal is cleared
    // after end_update so that the events compared below belong to the second request alone.
    list.set_selected_index(-1);
    EXPECT_EQ(list.get_selected_index(), 1);
    list.end_update();
    host.journal.clear();
    list.set_selected_index(-1);
    EXPECT_EQ(list.get_selected_index(), -1);
    EXPECT_EQ(host.events(), (std::vector<std::string>{"changing", "changed"}));
    EXPECT_EQ(message_of([&] { list.set_selected_index(2); }), L"Invalid index 2 for control <list>.");
}

TEST_F(ListBoxModelTest, CentringAndVisibilityUseTheViewHeight)
{
    ListBoxModel& list = make(false);
    fill_numbers(20);
    // A height that does not centre evenly shows the rounding: (105 - 20) / 2 is 42.5, and the
    // item ends up 42 below the top of the view. Item 10 starts at 200, so the scroll position is
    // 158.
    host.view_height = host.client_height = 105;
    list.center_item(10, false);
    EXPECT_EQ(list.get_item_top(10) - host.scroll_y, 42);
    EXPECT_TRUE(list.is_item_visible(10));
    EXPECT_FALSE(list.is_item_visible(0));
    EXPECT_EQ(list.get_item_at(0), 7); // 158 content: the item whose bottom reaches it

    // Bringing an item into view scrolls only as far as needed; no item asks for nothing, and an index outside
    // the list is refused rather than ignored.
    list.ensure_visible(19);
    // The bottom of item 19 is aligned with the bottom of the view, which is also the end of the
    // scroll range. Going back to item 2 aligns its top instead, at 2 * 20 = 40.
    EXPECT_EQ(host.scroll_y, 400 - 105);
    list.ensure_visible(-1);
    EXPECT_EQ(host.scroll_y, 400 - 105);
    list.ensure_visible(2);
    EXPECT_EQ(host.scroll_y, 40);
    EXPECT_EQ(message_of([&] { list.ensure_visible(20); }), L"Cannot make visible item (index 20) for control <list>.");
    EXPECT_EQ(message_of([&] { list.ensure_visible(-2); }), L"Cannot make visible item (index -2) for control <list>.");
}

TEST_F(ListBoxModelTest, FontChangesFollowTheStyle)
{
    ListBoxModel& fixed = make(false, ListBoxModel::STYLE_FIXED, 20);
    // The fixed style keeps the line height it was built with; the plain style below takes the new
    // height of 14.
    fixed.font_changed(14, false);
    EXPECT_EQ(fixed.get_line_height(), 20);
    ListBoxModel& plain = make(false, ListBoxModel::STYLE_PLAIN, 20);
    plain.font_changed(14, false);
    EXPECT_EQ(plain.get_line_height(), 14);
}

TEST_F(ListBoxModelTest, SingleSelectionArrowsReportMovesAsNotHandled)
{
    ListBoxModel& list = make(false);
    fill_numbers(3);
    list.set_selected_index(2);
    // At the last item the key is consumed and the index stays. An arrow that does move the
    // selection returns handled as false, so a caller cannot read that flag as "nothing happened".
    EXPECT_TRUE(list.key_down(DOWN, 0).handled);
    EXPECT_EQ(list.get_selected_index(), 2);
    const auto up = list.key_down(UP, 0);
    EXPECT_FALSE(up.handled);
    EXPECT_EQ(list.get_selected_index(), 1);
    EXPECT_TRUE(list.key_down(13, 0).keep_key);
}

TEST_F(ListBoxModelTest, ShiftRangesRunFromTheAnchor)
{
    ListBoxModel& list = make(true);
    fill_numbers(6);
    list.set_selected_index(2);
    list.key_down(DOWN, SHIFT);
    EXPECT_EQ(list.get_marked_indices(), (std::vector<int>{2, 3}));
    EXPECT_EQ(list.get_selected_index(), 3);
    EXPECT_EQ(list.get_anchor_index(), 2);

    // Without an anchor the range runs from the current item.
    list.set_marked_indices({4});
    ASSERT_EQ(list.get_anchor_index(), 2);
    // A new model is needed to get a list without an anchor, since the first one still holds 2.
    // The range then starts at the current item 3, which becomes the anchor.
    ListBoxModel& fresh = make(true);
    fill_numbers(6);
    fresh.set_marked_indices({3});
    ASSERT_EQ(fresh.get_anchor_index(), -1);
    fresh.key_down(DOWN, SHIFT);
    EXPECT_EQ(fresh.get_marked_indices(), (std::vector<int>{3, 4}));
    EXPECT_EQ(fresh.get_anchor_index(), 3);
}

TEST_F(ListBoxModelTest, HomeOnAnEmptyListChangesNothing)
{
    ListBoxModel& list = make(true);
    list.key_down(HOME, 0);
    EXPECT_EQ(list.get_selected_index(), -1);
    EXPECT_TRUE(host.events().empty());
}

TEST_F(ListBoxModelTest, PageDownMovesToTheLastVisibleItemThenByAPage)
{
    ListBoxModel& list = make(false);
    fill_numbers(30);
    // The page is set to the view height. With item 4 at the top the view covers 80 to 180, and
    // 180 is where item 8 ends and item 9 begins, so the second press stops at 8.
    host.page = 100;
    list.set_selected_index(0);
    list.key_down(PAGE_DOWN, 0);
    EXPECT_EQ(list.get_selected_index(), 4); // the view holds five rows of 20
    // From the top of item 4 the view reaches item 8.
    list.key_down(PAGE_DOWN, 0);
    EXPECT_EQ(list.get_selected_index(), 8);
}

TEST_F(ListBoxModelTest, APressOnAMarkedItemCollapsesOnlyWithoutADrag)
{
    ListBoxModel& list = make(true);
    fill_numbers(5);
    list.set_marked_indices({1, 2, 3});
    host.journal.clear();
    // The press returns false and changes nothing, because the marked items may be about to be
    // dragged together. The decision falls on release, which marks item 2 alone and raises the
    // events.
    EXPECT_FALSE(list.mouse_down(45, 1, 0)); // item 2
    EXPECT_EQ(list.get_marked_indices(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(host.events().empty());
    EXPECT_TRUE(list.mouse_up(1));
    EXPECT_EQ(list.get_marked_indices(), std::vector<int>{2});
    EXPECT_EQ(list.get_selected_index(), 2);
    EXPECT_EQ(host.events(), (std::vector<std::string>{"changing", "changed"}));

    list.set_marked_indices({1, 2, 3});
    list.mouse_down(45, 1, 0);
    // A move followed by a completed drag tells the release not to collapse the selection, so all
    // three marks survive.
    list.note_moved_while_pressed();
    list.set_drag_done();
    list.mouse_up(1);
    EXPECT_EQ(list.get_marked_indices(), (std::vector<int>{1, 2, 3}));
}

TEST_F(ListBoxModelTest, AGestureAfterADragThatKeptTheSelectionIsDecidedByItsOwnPressAndRelease)
{
    ListBoxModel& list = make(true);
    fill_numbers(6);
    const auto drag_kept = [&] {
        list.set_marked_indices({1, 2, 3});
        list.mouse_down(45, 1, 0); // item 2, marked: the selection is dragged and the drop taken
        list.note_moved_while_pressed();
        list.set_drag_done();
        list.mouse_up(1);
        // A fatal assertion inside a lambda leaves only the lambda, so the test goes on after a
        // failure here.
        ASSERT_EQ(list.get_marked_indices(), (std::vector<int>{1, 2, 3}));
    };
    // Ctrl+click adds an item to the selection.
    drag_kept();
    list.mouse_down(105, 1, CONTROL); // item 5
    list.mouse_up(1);
    EXPECT_EQ(list.get_marked_indices(), (std::vector<int>{1, 2, 3, 5}));
    // A plain click on a marked item, without moving, leaves it alone.
    drag_kept();
    // The release reduces the marks to item 1. If the finished drag still counted, all three would
    // stay marked.
    list.mouse_down(25, 1, 0); // item 1
    list.mouse_up(1);
    EXPECT_EQ(list.get_marked_indices(), std::vector<int>{1});
}

TEST_F(ListBoxModelTest, RightPressesKeepOrClearTheSelection)
{
    ListBoxModel& list = make(true);
    fill_numbers(5);
    list.set_marked_indices({1, 2});
    list.mouse_down(25, 4, 0); // item 1, marked
    list.mouse_up(4);
    EXPECT_EQ(list.get_marked_indices(), (std::vector<int>{1, 2}));
    // Five rows end at 100, so 500 lies below the last item.
    list.mouse_down(500, 4, 0); // empty space
    list.mouse_up(4);
    EXPECT_TRUE(list.get_marked_indices().empty());
    EXPECT_EQ(list.get_selected_index(), 0); // nothing marked: the first item is current
}

TEST_F(ListBoxModelTest, TypeAheadFindsTheNextMatchAndWraps)
{
    ListBoxModel& list = make(false);
    fill({L"apple", L"Banana", L"berry", L"cherry"});
    list.set_selected_index(1);
    // 66 is the letter B. The search starts after the current Banana and ignores case, so it finds
    // berry; the next press passes cherry and apple and wraps round to Banana.
    EXPECT_TRUE(list.key_down(66, 0).handled);
    EXPECT_EQ(list.get_selected_index(), 2);
    list.key_down(66, 0);
    EXPECT_EQ(list.get_selected_index(), 1);

    list.set_type_ahead(false);
    EXPECT_FALSE(list.key_down(67, 0).handled);
    EXPECT_FALSE(list.key_down(65, 0).handled);
    EXPECT_EQ(list.get_selected_index(), 1);
}

// Select all raises its pair of events, then the key its own; the first item, which select all made current in a
// list without a current item, stays current.
TEST_F(ListBoxModelTest, ControlASelectsEverythingAndTheKeyReportsTheChangeAfterSelectAll)
{
    ListBoxModel& list = make(true);
    fill_numbers(4);
    EXPECT_TRUE(list.key_down(65, CONTROL).handled);
    EXPECT_EQ(list.get_marked_indices(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.get_selected_index(), 0);
    EXPECT_EQ(host.events(), (std::vector<std::string>{"changing", "changed", "changing", "changed"}));
    // Everything marked already: nothing changes and nothing is raised.
    host.journal.clear();
    list.key_down(65, CONTROL);
    EXPECT_TRUE(host.events().empty());
}

TEST_F(ListBoxModelTest, DropOrdersMoveTheMarkedItemsToTheDropPosition)
{
    ListBoxModel& list = make(true);
    fill_numbers(7);
    list.set_marked_indices({1, 2});
    struct Case
    {
        double y;
        std::vector<int> order;
    };
    // Both 95 and 81 fall in item 4, which covers 80 to 100: near its bottom the items land after
    // it, near its top before it. A position below the last item moves them to the end. Items 1
    // and 2 keep their own order in each case.
    for (const Case& c :
         {Case{95, {0, 3, 4, 1, 2, 5, 6}}, Case{81, {0, 3, 1, 2, 4, 5, 6}}, Case{500, {0, 3, 4, 5, 6, 1, 2}}})
    {
        list.update_drop(true, c.y, true);
        std::vector<int> order;
        list.get_drop_order(order);
        EXPECT_EQ(order, c.order) << c.y;
    }
    EXPECT_TRUE(list.is_reorder_drop());

    // Without a drop index nothing is reordered.
    list.update_drop(false, 0, true);
    std::vector<int> order;
    list.get_drop_order(order);
    EXPECT_TRUE(order.empty());
    EXPECT_FALSE(list.is_reorder_drop());
    // An empty order is accepted and leaves the list as it is.
    list.apply_order(order);
    EXPECT_EQ(list.get_item_text(0), L"0");

    list.update_drop(true, 95, true);
    list.get_drop_order(order);
    list.apply_order(order);
    // Entry k of an order is the old index of the item that moves to k: in {0, 3, 4, 1, 2, 5, 6},
    // entry 2 is 4 and entry 3 is 1.
    EXPECT_EQ(list.get_item_text(2), L"4");
    EXPECT_EQ(list.get_item_text(3), L"1");
    // The length is right but 0 appears twice and 6 is missing; an order has to name each item
    // exactly once, or one item would be duplicated and another lost.
    EXPECT_THROW(list.apply_order({0, 0, 1, 2, 3, 4, 5}), Zelk::ArgumentError);
}
