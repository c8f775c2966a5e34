#include "Controls/Lists/ListsTestSupport.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/CursorWrapper.h"
#include "Controls/SystemServices.h"

#include <QCursor>

using namespace Controls;
using namespace ListsTests;

namespace
{

struct PressCounter
{
    int count = 0;
    void on_press(const MouseEventArgs&) { ++count; }
};

struct DrawRecorder
{
    std::vector<int> indexes;
    void on_draw(const DrawItemEventArgs& arguments) { indexes.push_back(arguments.index); }
};

class ListBoxTest : public ShownFormFixture
{
protected:
    ListBox& make(int style, bool multiple, int count)
    {
        list = new ListBox(form.get(), style, multiple);
        list->set_bounds({10, 10, 160, 110});
        list->model().set_line_height(20);
        for (int i = 0; i < count; ++i)
            list->add_item(L"item " + std::to_wstring(i));
        return *list;
    }
    ListBox* list = nullptr;
};

} // namespace

TEST_F(ListBoxTest, ItemsArePaintedWithTheSelectionColoursOfTheFocus)
{
    ListBox& box = make(ListBox::Style::STYLE_FIXED, false, 3);
    box.set_selected_index(1);
    ASSERT_TRUE(box.set_focus());
    QImage focused = grab(box);
    EXPECT_EQ(rgb_at(focused, 1, 25), rgb_of(Utils::get_system_color(4)));
    EXPECT_EQ(rgb_at(focused, 1, 5), rgb_of(Utils::get_system_color(0)));
    // The focus shows in those colours only: no frame of the list's own on its edge.
    EXPECT_EQ(rgb_at(focused, 0, 5), rgb_of(Utils::get_system_color(0)));
    EXPECT_EQ(rgb_at(focused, 1, focused.height() - 1), rgb_of(Utils::get_system_color(0)));
    form->take_focus();
    QImage unfocused = grab(box);
    EXPECT_EQ(rgb_at(unfocused, 1, 25), rgb_of(Utils::blend_system_colors(0, 4, 20)));
    // Below the items: the background.
    EXPECT_EQ(rgb_at(unfocused, 1, 90), rgb_of(Utils::get_system_color(0)));
}

TEST_F(ListBoxTest, OwnersPaintItemsAndTheRestExceptInThePlainStyle)
{
    DrawRecorder recorder;
    ListBox& fixed = make(ListBox::Style::STYLE_FIXED, false, 2);
    fixed.m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &DrawRecorder::on_draw));
    grab(fixed);
    EXPECT_EQ(recorder.indexes, (std::vector<int>{0, 1, -1}));

    DrawRecorder plain_recorder;
    ListBox& plain = make(ListBox::Style::STYLE_PLAIN, false, 2);
    plain.m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(&plain_recorder, &DrawRecorder::on_draw));
    grab(plain);
    EXPECT_TRUE(plain_recorder.indexes.empty());

    DrawRecorder empty_recorder;
    ListBox& empty = make(ListBox::Style::STYLE_FIXED, false, 0);
    empty.m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(&empty_recorder, &DrawRecorder::on_draw));
    grab(empty);
    EXPECT_EQ(empty_recorder.indexes, std::vector<int>{-1});

    // An owner that mutes its painting leaves the items to the list, not unpainted.
    DrawRecorder muted_recorder;
    ListBox& muted = make(ListBox::Style::STYLE_FIXED, false, 2);
    muted.m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(&muted_recorder, &DrawRecorder::on_draw));
    muted.m_draw_item_event.set_suppressed(true);
    muted.set_selected_index(1);
    const QImage image = grab(muted);
    EXPECT_TRUE(muted_recorder.indexes.empty());
    EXPECT_EQ(rgb_at(image, 1, 25), rgb_of(Utils::blend_system_colors(0, 4, 20)));
}

TEST_F(ListBoxTest, ControlASelectsAllAndClicksFollowTheModifiers)
{
    ListBox& box = make(ListBox::Style::STYLE_FIXED, true, 6);
    ASSERT_TRUE(box.set_focus());
    NotificationCounter clicks;
    box.m_item_click_event.set_handler(clicks.adapter());
    PressCounter presses;
    box.m_mouse_press_event.set_handler(Zelk::Events::make_invoke_adapter(&presses, &PressCounter::on_press));
    send_key(*form, u'a', Zelk::PMF_COMMAND); // physical Ctrl
    EXPECT_EQ(box.model().get_marked_indices().size(), 6u);

    // A plain click on a marked item collapses the selection at the release, without a click or a press event.
    click(box, 5, 5);
    EXPECT_EQ(box.model().get_marked_indices(), std::vector<int>{0});
    EXPECT_EQ(presses.count, 0);
    click(box, 5, 65, LEFT, Zelk::PMF_SHIFT);
    EXPECT_EQ(box.model().get_marked_indices(), (std::vector<int>{0, 1, 2, 3}));
    click(box, 5, 25, LEFT, Zelk::PMF_COMMAND);
    EXPECT_EQ(box.model().get_marked_indices(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(clicks.count, 2);
    EXPECT_EQ(presses.count, 2);
    EXPECT_EQ(Form::get_capture_view(), nullptr);
}

TEST_F(ListBoxTest, AnInternalDragScrollsWhileThePointerIsBelowAndStopsAtTheRelease)
{
    form->set_declined_cursor(Utils::get_system_cursor(0));
    form->set_move_cursor(Utils::get_system_cursor(0));
    form->set_copy_cursor(Utils::get_system_cursor(0));
    ListBox& box = make(ListBox::Style::STYLE_FIXED, true, 40);
    box.set_allow_drag(true);
    box.set_self_drop_only(true);
    struct Starter
    {
        void on_start(DragStartQueryEventArgs& arguments) { arguments.allowed = true; }
    } starter;
    box.m_drag_start_query_event.set_handler(Zelk::Events::make_invoke_adapter(&starter, &Starter::on_start));
    send_mouse(box, Zelk::EC_EVENT_MOUSE_DOWN, 5, 5, LEFT);
    // Past the drag threshold and 30 units below the list.
    send_mouse(box, Zelk::EC_EVENT_MOUSE_DRAGGED, 5, 130, LEFT);
    ASSERT_TRUE(box.is_auto_scrolling());
    run_environment(environment, 0.2);
    const double scrolled = box.get_scroll_position(SCROLL_VERTICAL);
    EXPECT_GE(scrolled, 12 * 5);
    EXPECT_EQ(std::fmod(scrolled, 12.0), 0.0);

    // Back inside: it stops.
    send_mouse(box, Zelk::EC_EVENT_MOUSE_DRAGGED, 5, 50, LEFT);
    EXPECT_FALSE(box.is_auto_scrolling());
    send_mouse(box, Zelk::EC_EVENT_MOUSE_DRAGGED, 5, 130, LEFT);
    EXPECT_TRUE(box.is_auto_scrolling());
    send_mouse(box, Zelk::EC_EVENT_MOUSE_UP, 5, 130, LEFT);
    EXPECT_FALSE(box.is_auto_scrolling());
}

TEST_F(ListBoxTest, ReleasingTheListStopsItsAutomaticScrolling)
{
    ListBox& box = make(ListBox::Style::STYLE_FIXED, true, 40);
    box.set_auto_scroll(true);
    ASSERT_TRUE(box.is_auto_scrolling());
    box.release();
    EXPECT_FALSE(environment.has_task(ScrollListTimerTask(&box)));
    delete list;
    list = nullptr;
    // Stepping the environment reaches no freed list.
    run_environment(environment, 0.05);
}

// A layout notification lays the list out again in one update, which it closes.
TEST_F(ListBoxTest, ALayoutNotificationLaysTheListOutAgainAndClosesItsUpdate)
{
    ListBox& box = make(ListBox::Style::STYLE_FIXED, false, 10);
    const double range = box.get_scroll_range().height;
    ASSERT_GT(range, 0);

    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, 0);
    MessageEvent message(record);
    box.on_layout_notification(message);
    EXPECT_TRUE(message.processed);
    EXPECT_EQ(box.get_scroll_range().height, range);
    EXPECT_THROW(box.end_update(), Zelk::StateError);
}

// The filter list of the main window: the keys come from the window system to the widget that has
// the keyboard focus after a click, and move the selection (the scroll view over the list keeps no
// focus of its own to scroll with).
// A key the owner takes in on_key_press (the browser's filter list takes Ctrl+Up and Ctrl+Down) does not move
// the list's selection as well.
TEST_F(ListBoxTest, AKeyTheOwnerTakesIsNotTheListsAsWell)
{
    ListBox& box = make(ListBoxModel::STYLE_FIXED, false, 5);
    struct Owner
    {
        int keys = 0;
        void on_key(const KeyboardEventArgs& arguments)
        {
            ++keys;
            arguments.event.handled = true;
        }
    } owner;
    qt_click(box, 20, 30);
    ASSERT_EQ(box.get_selected_index(), 1);
    box.m_key_press_event.set_handler(Zelk::Events::make_invoke_adapter(&owner, &Owner::on_key));
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End})
    {
        qt_key(key);
        EXPECT_EQ(box.get_selected_index(), 1) << key;
    }
    EXPECT_EQ(owner.keys, 3);
}

TEST_F(ListBoxTest, KeysFromTheWindowSystemMoveTheSelection)
{
    ListBox& box = make(ListBoxModel::STYLE_FIXED, false, 30); // rows of 20 in a height of 100
    NotificationCounter changes;
    box.m_selection_changed_event.set_handler(changes.adapter());
    qt_click(box, 20, 30);
    ASSERT_EQ(box.get_selected_index(), 1);
    struct Case
    {
        Qt::Key key;
        int selected;
        double scroll;
    };
    for (const Case& c : {Case{Qt::Key_Down, 2, 0}, Case{Qt::Key_Up, 0, 0}, Case{Qt::Key_PageDown, 5, 20},
                          Case{Qt::Key_PageUp, 0, 0}, Case{Qt::Key_Home, 0, 0}, Case{Qt::Key_End, 29, 500}})
    {
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << static_cast<int>(c.key));
        box.set_selected_index(1);
        box.set_scroll_position(SCROLL_VERTICAL, 0);
        changes.count = 0;
        qt_key(c.key);
        EXPECT_EQ(box.get_selected_index(), c.selected);
        EXPECT_EQ(box.get_scroll_position(SCROLL_VERTICAL), c.scroll);
        EXPECT_EQ(changes.count, 1);
    }
}
