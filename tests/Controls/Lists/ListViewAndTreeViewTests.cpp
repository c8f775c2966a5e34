#include "Controls/Lists/ListsTestSupport.h"

#include "Controls/CursorWrapper.h"
#include "Controls/DrawingTestSupport.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/SystemServices.h"

#include <algorithm>

using namespace Controls;
using namespace ListsTests;

namespace
{

struct DrawRecorder
{
    std::vector<int> indexes;
    std::vector<double> lefts;
    void on_draw(const DrawItemEventArgs& arguments)
    {
        indexes.push_back(arguments.index);
        lefts.push_back(arguments.item_rect.left);
    }
    Zelk::Events::BaseEventInvokeAdapter* adapter()
    {
        return Zelk::Events::make_invoke_adapter(this, &DrawRecorder::on_draw);
    }
};

class ListViewTest : public ShownFormFixture
{
protected:
    ListView& make(int count, double width = 100, double height = 100)
    {
        view = new ListView(form.get());
        view->set_bounds({10, 10, 10 + width, 10 + height});
        for (int i = 0; i < count; ++i)
            view->model().add_item(nullptr, std::to_wstring(i));
        return *view;
    }
    // A list whose items may be dragged within it, every drag allowed to start.
    ListView& make_draggable(int count, double width, double height)
    {
        form->set_declined_cursor(Utils::get_system_cursor(0));
        form->set_move_cursor(Utils::get_system_cursor(0));
        form->set_copy_cursor(Utils::get_system_cursor(0));
        ListView& list = make(count, width, height);
        list.set_allow_drag(true);
        list.set_self_drop_only(true);
        list.m_drag_start_query_event.set_handler(Zelk::Events::make_invoke_adapter(&starter, &Starter::on_start));
        return list;
    }
    struct Starter
    {
        void on_start(DragStartQueryEventArgs& arguments) { arguments.allowed = true; }
    } starter;
    ListView* view = nullptr;
};

class TreeViewTest : public ShownFormFixture
{
protected:
    TreeView& make(int style = TreeModel::STYLE_MEASURED)
    {
        tree = new TreeView(form.get(), style);
        tree->set_bounds({10, 10, 210, 160});
        tree->model().set_line_height(20);
        return *tree;
    }
    TreeView* tree = nullptr;
};

} // namespace

TEST_F(ListViewTest, CellsAreHandedToTheOwnerThenTheRestOfTheRegion)
{
    ListView& list = make(5, 90, 90);
    ASSERT_EQ(list.model().get_column_count(), 2);
    QImage plain = grab(list);
    EXPECT_EQ(rgb_at(plain, 5, 5), rgb_of(Utils::get_system_color(0)));

    DrawRecorder recorder;
    list.m_draw_item_event.set_handler(recorder.adapter());
    grab(list);
    EXPECT_EQ(recorder.indexes, (std::vector<int>{0, 1, 2, 3, 4, -1}));
}

TEST_F(ListViewTest, TheBackgroundIsHandedToTheOwnerUnlessTheCellsCoverTheRegion)
{
    ListView& list = make_draggable(5, 90, 90);
    send_mouse(list, Zelk::EC_EVENT_MOUSE_DOWN, 5, 5, LEFT);
    send_mouse(list, Zelk::EC_EVENT_MOUSE_DRAGGED, 5, 40, LEFT);
    // A drop before item 0: its marker reaches 2 units left of the first cell.
    list.model().update_drop(true, true, 1, 1);
    ASSERT_EQ(list.model().get_drop_index(), 0);
    ASSERT_EQ(list.model().get_drop_position(), 1);

    DrawRecorder recorder;
    list.m_draw_item_event.set_handler(recorder.adapter());
    ControlsTests::Canvas canvas(90, 90);
    // The strip left of the cells is covered by the marker only: the owner still gets the background call.
    list.on_render(canvas->get_context(), Region(-1, 0, 1, 10));
    ASSERT_FALSE(recorder.indexes.empty());
    EXPECT_EQ(recorder.indexes.back(), -1);
    // A region inside the first cell leaves nothing after the cells: no background call.
    recorder.indexes.clear();
    list.on_render(canvas->get_context(), Region(2, 2, 10, 10));
    ASSERT_FALSE(recorder.indexes.empty());
    EXPECT_NE(recorder.indexes.back(), -1);
    send_mouse(list, Zelk::EC_EVENT_MOUSE_UP, 5, 40, LEFT);
}

TEST_F(ListViewTest, KeysMoveTheSelectionAndReturnStaysWithTheList)
{
    ListView& list = make(9, 130, 200);
    list.model().set_multiple_selection(false);
    ASSERT_TRUE(list.set_focus());
    NotificationCounter changes;
    list.m_selection_changed_event.set_handler(changes.adapter());
    send_key(*form, KEY_RIGHT);
    send_key(*form, KEY_DOWN);
    EXPECT_EQ(list.model().get_selected_index(), 3);
    EXPECT_EQ(changes.count, 2);
    EXPECT_TRUE(send_key(*form, u'\r'));
}

TEST_F(ListViewTest, AutomaticScrollingStopsWithTheReleaseTheFocusAndTheControl)
{
    ListView& list = make_draggable(200, 100, 100);
    list.set_scroll_position(SCROLL_VERTICAL, 300);
    send_mouse(list, Zelk::EC_EVENT_MOUSE_DOWN, 5, 50, LEFT);
    send_mouse(list, Zelk::EC_EVENT_MOUSE_DRAGGED, 5, -5, LEFT);
    ASSERT_TRUE(list.is_auto_scrolling());
    run_environment(environment, 0.2);
    EXPECT_LE(list.get_scroll_position(SCROLL_VERTICAL), 300 - 12 * 5);
    send_mouse(list, Zelk::EC_EVENT_MOUSE_UP, 5, -5, LEFT);
    EXPECT_FALSE(list.is_auto_scrolling());

    list.set_auto_scroll(true);
    Zelk::NativeEvent lost(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FOCUS_CHANGED);
    lost.set_long(Zelk::EC_PARAM_FOCUSED, 0);
    list.get_handle().get_view()->send_event(lost);
    EXPECT_FALSE(list.is_auto_scrolling());

    list.set_auto_scroll(true);
    list.release();
    EXPECT_FALSE(environment.has_task(ScrollTimerTask(&list)));
    delete view;
    view = nullptr;
    run_environment(environment, 0.05);
}

// Both ends of a list view's life empty its items and drop its handlers; neither tells of a selection change.
TEST_F(ListViewTest, ReleaseAndDisposeEmptyTheItemsWithoutASelectionEvent)
{
    for (const bool disposing : {false, true})
    {
        SCOPED_TRACE(disposing ? "dispose" : "release");
        ListView& list = make(5);
        list.model().set_selected_index(2);
        NotificationCounter changes;
        list.m_selection_changed_event.set_handler(changes.adapter());
        if (disposing)
            list.dispose();
        else
            list.release();
        EXPECT_EQ(list.model().get_item_count(), 0);
        EXPECT_EQ(list.m_selection_changed_event.get_handler(), nullptr);
        EXPECT_EQ(changes.count, 0);
        if (disposing)
            list.release();
        delete view;
        view = nullptr;
    }
}

TEST_F(TreeViewTest, RowsAreIndentedByDepthAndTheUnpaintedStyleFillsOnly)
{
    TreeView& view = make();
    auto& model = view.model();
    TreeModel::Item* root = model.add_item_with_data(L"root", nullptr, true, nullptr, false, false);
    TreeModel::Item* child = model.add_item_with_data(L"child", root, true, nullptr, false, false);
    model.add_item_with_data(L"grandchild", child, false, nullptr, false, false);
    DrawRecorder recorder;
    view.m_draw_item_event.set_handler(recorder.adapter());
    grab(view);
    EXPECT_EQ(recorder.indexes, (std::vector<int>{-2, -2, -2, -1}));
    EXPECT_EQ(recorder.lefts[2], 20);

    TreeView& unpainted = make(TreeModel::STYLE_UNPAINTED);
    unpainted.model().add_item_with_data(L"root", nullptr, false, nullptr, false, false);
    DrawRecorder none;
    unpainted.m_draw_item_event.set_handler(none.adapter());
    QImage image = grab(unpainted);
    EXPECT_TRUE(none.indexes.empty());
    EXPECT_EQ(rgb_at(image, 5, 5), rgb_of(Utils::get_system_color(0)));
}

// A scale change scales the line height, the wheel's step (two and a half lines, half to even) and every item's
// height; a factor of zero changes nothing.
TEST_F(TreeViewTest, AScaleChangeScalesTheLinesTheWheelStepAndEveryItem)
{
    TreeView& view = make(TreeModel::STYLE_FIXED);
    auto& model = view.model();
    TreeModel::Item* root = model.add_item_with_data(L"root", nullptr, true, nullptr, false, false);
    TreeModel::Item* child = model.add_item_with_data(L"child", root, false, nullptr, false, false);
    view.on_scale_changed(2, 3);
    EXPECT_EQ(model.get_line_height(), 30);
    EXPECT_EQ(view.get_scroll_step().height, 75);
    EXPECT_EQ(model.get_item_height(root), 30);
    EXPECT_EQ(model.get_item_height(child), 30);
    view.on_scale_changed(0, 2);
    EXPECT_EQ(model.get_line_height(), 30);
    EXPECT_EQ(model.get_item_height(child), 30);
}

// The owner draws every row, the focus included: the tree draws nothing of its own over them or its empty area,
// focused or not.
TEST_F(TreeViewTest, TheFocusAddsNothingOverTheOwnersRows)
{
    TreeView& view = make();
    view.model().add_item_with_data(L"root", nullptr, false, nullptr, false, false);
    DrawRecorder recorder;
    view.m_draw_item_event.set_handler(recorder.adapter());
    const QImage before = grab(view);
    ASSERT_EQ(view.model().get_selected_item(), nullptr);
    ASSERT_TRUE(view.set_focus());
    const QImage focused = grab(view);
    const int right = focused.width() - 1;
    const int bottom = focused.height() - 1;
    for (const auto& [x, y] : {std::pair{0, bottom / 2}, {right, bottom / 2}, {100, 0}, {100, bottom}, {100, 5}})
        EXPECT_EQ(rgb_at(focused, x, y), rgb_at(before, x, y)) << x << ", " << y;
}

TEST_F(TreeViewTest, ThePressOnTheDisclosureZoneTogglesAndElsewhereSelects)
{
    TreeView& view = make();
    TreeModel::Item* root = view.model().add_item_with_data(L"root", nullptr, false, nullptr, false, false);
    view.model().add_item_with_data(L"child", root, false, nullptr, false, false);
    NotificationCounter clicks;
    view.m_item_click_event.set_handler(clicks.adapter());

    Utils::set_cursor_position(view.client_to_screen({5, 5}));
    send_mouse(view, Zelk::EC_EVENT_MOUSE_MOVED, 5, 5, 0);
    ASSERT_EQ(view.model().get_hot_zone(), 1);
    click(view, 5, 5);
    EXPECT_TRUE(root->expanded);
    EXPECT_EQ(clicks.count, 0);

    Utils::set_cursor_position(view.client_to_screen({40, 25}));
    send_mouse(view, Zelk::EC_EVENT_MOUSE_MOVED, 40, 25, 0);
    click(view, 40, 25);
    EXPECT_EQ(view.model().get_selected_item(), root->children.front().get());
    EXPECT_EQ(clicks.count, 1);

    // The selected, hot item goes: the control keeps painting and tracking without it.
    view.model().remove_item(root);
    EXPECT_EQ(view.model().get_selected_item(), nullptr);
    EXPECT_EQ(view.model().get_hot_item(), nullptr);
    grab(view);
    send_mouse(view, Zelk::EC_EVENT_MOUSE_MOVED, 40, 25, 0);
}

// Rows that scrolled under a still pointer: the press acts on the row under it, not on the one the last move left
// hot.
TEST_F(TreeViewTest, APressActsOnTheRowUnderItAfterTheRowsMovedUnderAStillPointer)
{
    TreeView& view = make();
    std::vector<TreeModel::Item*> roots;
    for (int i = 0; i < 30; ++i)
    {
        roots.push_back(
            view.model().add_item_with_data(L"root " + std::to_wstring(i), nullptr, false, nullptr, false, false));
        view.model().add_item_with_data(L"child", roots.back(), false, nullptr, false, false);
    }
    Utils::set_cursor_position(view.client_to_screen({5, 5}));
    send_mouse(view, Zelk::EC_EVENT_MOUSE_MOVED, 5, 5, 0);
    ASSERT_EQ(view.model().get_hot_item(), roots[0]);
    view.set_scroll_position(SCROLL_VERTICAL, 200); // as Page Down scrolls: ten rows
    click(view, 5, 5);
    EXPECT_FALSE(roots[0]->expanded);
    EXPECT_TRUE(roots[10]->expanded);
    EXPECT_EQ(view.model().get_selected_item(), roots[10]);
}

// A layout notification lays the tree out again in one update, which it closes, and finds the row under the still
// pointer anew.
TEST_F(TreeViewTest, ALayoutNotificationFindsTheRowUnderTheStillPointerAndClosesItsUpdate)
{
    TreeView& view = make();
    std::vector<TreeModel::Item*> roots;
    for (int i = 0; i < 30; ++i)
        roots.push_back(
            view.model().add_item_with_data(L"root " + std::to_wstring(i), nullptr, false, nullptr, false, false));
    Utils::set_cursor_position(view.client_to_screen({40, 5}));
    send_mouse(view, Zelk::EC_EVENT_MOUSE_MOVED, 40, 5, 0);
    ASSERT_EQ(view.model().get_hot_item(), roots[0]);
    view.set_scroll_position(SCROLL_VERTICAL, 200);
    ASSERT_EQ(view.model().get_hot_item(), roots[0]);

    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, 0);
    MessageEvent message(record);
    view.on_layout_notification(message);
    EXPECT_TRUE(message.processed);
    EXPECT_EQ(view.model().get_hot_item(), roots[10]);
    EXPECT_THROW(view.end_update(), Zelk::StateError);
}

// The keys as the window system delivers them after a click, to the widget with the keyboard focus:
// they move the selection (the scroll view over the control keeps no focus to scroll by itself).
struct KeyCase
{
    Qt::Key key;
    int selected;
    double scroll;
};

TEST_F(TreeViewTest, KeysFromTheWindowSystemMoveTheSelection)
{
    TreeView& view = make(TreeModel::STYLE_FIXED); // rows of 20 in a height of 150
    std::vector<TreeModel::Item*> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(view.model().add_item_with_data(std::to_wstring(i), nullptr, false, nullptr, false, false));
    NotificationCounter changes;
    view.m_selection_changed_event.set_handler(changes.adapter());
    qt_click(view, 40, 30);
    const auto selected_row = [&] {
        const auto found = std::find(rows.begin(), rows.end(), view.model().get_selected_item());
        return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
    };
    for (const KeyCase& c : {KeyCase{Qt::Key_Down, 2, 0}, KeyCase{Qt::Key_Up, 0, 0}, KeyCase{Qt::Key_PageDown, 7, 20},
                             KeyCase{Qt::Key_PageUp, 0, 0}, KeyCase{Qt::Key_Home, 0, 0}, KeyCase{Qt::Key_End, 29, 450}})
    {
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << static_cast<int>(c.key));
        view.model().set_selection(rows[1], false);
        view.set_scroll_position(SCROLL_VERTICAL, 0);
        changes.count = 0;
        qt_key(c.key);
        EXPECT_EQ(selected_row(), c.selected);
        EXPECT_EQ(view.get_scroll_position(SCROLL_VERTICAL), c.scroll);
        EXPECT_EQ(changes.count, 1);
    }
}

// A key the owner takes in on_key_press (as the browser takes Ctrl+Up and Ctrl+Down) does not move the selection too.
TEST_F(TreeViewTest, AKeyTheOwnerTakesIsNotTheTreesAsWell)
{
    TreeView& view = make(TreeModel::STYLE_FIXED);
    std::vector<TreeModel::Item*> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(view.model().add_item_with_data(std::to_wstring(i), nullptr, false, nullptr, false, false));
    struct Owner
    {
        int keys = 0;
        void on_key(const KeyboardEventArgs& arguments)
        {
            ++keys;
            arguments.event.handled = true;
        }
    } owner;
    qt_click(view, 40, 30);
    view.m_key_press_event.set_handler(Zelk::Events::make_invoke_adapter(&owner, &Owner::on_key));
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End})
    {
        qt_key(key);
        EXPECT_EQ(view.model().get_selected_item(), rows[1]) << key;
    }
    EXPECT_EQ(owner.keys, 3);
}

TEST_F(TreeViewTest, EachReleasedKeyReachesTheKeyUpHandlerOnce)
{
    TreeView& view = make(TreeModel::STYLE_FIXED);
    view.model().add_item_with_data(L"0", nullptr, false, nullptr, false, false);
    struct Owner
    {
        std::vector<char16_t> released;
        void on_key_up(const KeyboardEventArgs& arguments) { released.push_back(arguments.event.key); }
    } owner;
    view.m_key_up_event.set_handler(Zelk::Events::make_invoke_adapter(&owner, &Owner::on_key_up));
    qt_click(view, 40, 30);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_A})
        qt_key(key);
    EXPECT_EQ(owner.released.size(), 2u);
}

TEST_F(ListViewTest, KeysFromTheWindowSystemMoveTheSelection)
{
    ListView& list = make(60, 130, 100); // two cells of 39 x 30 a row beside the scroller
    list.model().set_multiple_selection(false);
    NotificationCounter changes;
    list.m_selection_changed_event.set_handler(changes.adapter());
    qt_click(list, 5, 5);
    for (const KeyCase& c :
         {KeyCase{Qt::Key_Down, 3, 0}, KeyCase{Qt::Key_Left, 0, 0}, KeyCase{Qt::Key_Right, 2, 0},
          KeyCase{Qt::Key_PageDown, 5, 0}, KeyCase{Qt::Key_Home, 0, 0}, KeyCase{Qt::Key_End, 59, 800}})
    {
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << static_cast<int>(c.key));
        list.model().set_selected_index(1);
        list.set_scroll_position(SCROLL_VERTICAL, 0);
        changes.count = 0;
        qt_key(c.key);
        EXPECT_EQ(list.model().get_selected_index(), c.selected);
        EXPECT_EQ(list.get_scroll_position(SCROLL_VERTICAL), c.scroll);
        EXPECT_EQ(changes.count, 1);
    }
}
