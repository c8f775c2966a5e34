#include "Controls/ControlTestSupport.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <QCursor>

using namespace Controls;
using namespace ControlsTests;

namespace
{

struct DropRecorder
{
    std::int32_t answer = 0;
    int queries = 0;
    int drops = 0;
    std::vector<std::vector<std::wstring>> system_drops;

    void on_query(DragOverQueryEventArgs& arguments)
    {
        ++queries;
        arguments.effect = answer;
    }
    void on_drop(const DropEventArgs&) { ++drops; }
    void on_system_drop(const SystemDropEventArgs& arguments) { system_drops.push_back(arguments.paths); }
};

} // namespace

TEST_F(ControlFixture, DropsHappenOnlyWhenTheTargetsQueryAccepts)
{
    auto* source = new RecordingChild(form.get(), {0, 0, 40, 40});
    auto* target = new RecordingChild(form.get(), {50, 0, 90, 40});
    const std::uint32_t modifiers = 0;
    // Without a handler the target refuses.
    EXPECT_EQ(Control::query_drag_over(target, source, {5, 5}, &modifiers), 0);

    DropRecorder recorder;
    target->m_drag_over_query_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &DropRecorder::on_query));
    target->m_drop_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &DropRecorder::on_drop));
    try
    {
        Control::perform_drop(target, source, {5, 5}, {1, 1}, &modifiers);
        ADD_FAILURE() << "a refused drop was performed";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Cannot perform drop operation because of drop source " +
                                           Zelk::describe_object(source) + L" could not be accepted.");
    }
    EXPECT_EQ(recorder.drops, 0);

    recorder.answer = 2;
    Control::perform_drop(target, source, {5, 5}, {1, 1}, &modifiers);
    EXPECT_EQ(recorder.drops, 1);

    // The hit test finds the control under a point given in the form's client coordinates.
    EXPECT_EQ(Control::control_at_point(form.get(), {60, 10}), target);
}

TEST_F(ControlFixture, FileDropsNeedOneRegistrationOnANativeObjectAndRaiseEvenWhenEmpty)
{
    Control bare(nullptr);
    try
    {
        bare.register_for_file_drop({L".png"});
        ADD_FAILURE() << "registered without a handle";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Cannot register for drag and drop operations not assigned handle");
    }
    EXPECT_FALSE(bare.is_drop_registered());
    bare.release();

    auto* child = new RecordingChild(form.get());
    child->register_for_file_drop({L".png"});
    EXPECT_TRUE(child->is_drop_registered());
    EXPECT_THROW(child->register_for_file_drop({L".jpg"}), Zelk::StateError);

    DropRecorder recorder;
    child->m_system_drop_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &DropRecorder::on_system_drop));
    Zelk::NSView_Wrapper& view = *view_of(*child);
    for (const Zelk::NativeStringArray& files :
         {Zelk::NativeStringArray{}, Zelk::NativeStringArray{u"/a.png", u"/b.png"}})
    {
        Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_DROP_FILES);
        record.set_array(Zelk::EC_PARAM_FILES, std::make_shared<const Zelk::NativeStringArray>(files));
        EXPECT_TRUE(view.send_event(record));
    }
    ASSERT_EQ(recorder.system_drops.size(), 2u);
    EXPECT_TRUE(recorder.system_drops[0].empty());
    EXPECT_EQ(recorder.system_drops[1], (std::vector<std::wstring>{L"/a.png", L"/b.png"}));
}

namespace
{

// A mouse record at a position in the control's view, as the window layer builds it.
bool send_mouse(Control& control, std::int32_t id, const QPointF& position, std::uint32_t button, std::uint64_t pressed)
{
    Zelk::NSView_Wrapper& view = *control.get_handle().get_view();
    auto event = std::make_shared<Zelk::PlatformEvent>();
    event->type = Zelk::PET_LEFT_MOUSE_DOWN;
    event->click_count = 1;
    Zelk::QtPlatform::place_in_window(*event, view.get_native_view(), position);
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, id, event);
    record.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    record.set_unsigned_long(Zelk::EC_PARAM_PRESSED_BUTTONS, pressed);
    return view.send_event(record);
}

struct DragSourceHandlers
{
    int data_requests = 0;
    int context_menus = 0;
    void on_start(DragStartQueryEventArgs& arguments) { arguments.allowed = true; }
    void on_data(DragGetDataArgs& arguments)
    {
        ++data_requests;
        arguments.data = this;
    }
    void on_context_menu(ContextMenuEventArgs&) { ++context_menus; }
};

} // namespace

TEST_F(ControlFixture, ADraggedControlShowsTheTargetsAnswerAndDropsOnlyWhereItIsAccepted)
{
    form->show(SHOW_NORMAL);
    const Zelk::NSCursor_Wrapper move_cursor(Zelk::CURSOR_DRAG_MOVE), copy_cursor(Zelk::CURSOR_DRAG_COPY),
        declined(Zelk::CURSOR_FORBIDDEN);
    form->set_move_cursor(&move_cursor);
    form->set_copy_cursor(&copy_cursor);
    form->set_declined_cursor(&declined);
    auto* source = new RecordingChild(form.get(), {0, 0, 40, 40});
    auto* target = new RecordingChild(form.get(), {50, 0, 90, 40});
    source->set_allow_drag(true);
    source->pass_mouse = true;
    DragSourceHandlers handlers;
    source->m_drag_start_query_event.set_handler(
        Zelk::Events::make_invoke_adapter(&handlers, &DragSourceHandlers::on_start));
    source->m_drag_data_event.set_handler(Zelk::Events::make_invoke_adapter(&handlers, &DragSourceHandlers::on_data));

    const auto drag = [&] {
        send_mouse(*source, Zelk::EC_EVENT_MOUSE_DOWN, {10, 10}, 1, 1);
        EXPECT_TRUE(source->is_drag_armed());
        send_mouse(*source, Zelk::EC_EVENT_MOUSE_DRAGGED, {15, 15}, 0, 1); // 5 in each axis: not yet
        EXPECT_FALSE(source->is_dragging());
        send_mouse(*source, Zelk::EC_EVENT_MOUSE_DRAGGED, {70, 10}, 0, 1);
        EXPECT_TRUE(source->is_dragging());
    };

    // Without a drag-over handler the target refuses: the declined cursor, and no drop.
    drag();
    EXPECT_EQ(source->get_cursor(), &declined);
    send_mouse(*source, Zelk::EC_EVENT_MOUSE_UP, {70, 10}, 1, 0);
    EXPECT_FALSE(source->is_drag_armed());
    EXPECT_EQ(source->get_cursor(), nullptr); // the saved cursor is back
    EXPECT_EQ(form->get_drag_source(), nullptr);

    DropRecorder recorder;
    recorder.answer = 2;
    void* dropped_data = nullptr;
    struct DataReader
    {
        ChildControl* source;
        void** data;
        DropRecorder* recorder;
        void on_drop(const DropEventArgs& arguments)
        {
            recorder->on_drop(arguments);
            *data = source->get_drag_data();
        }
    } reader{source, &dropped_data, &recorder};
    target->m_drag_over_query_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &DropRecorder::on_query));
    target->m_drop_event.set_handler(Zelk::Events::make_invoke_adapter(&reader, &DataReader::on_drop));
    drag();
    EXPECT_EQ(source->get_cursor(), &copy_cursor);
    send_mouse(*source, Zelk::EC_EVENT_MOUSE_UP, {70, 10}, 1, 0);
    EXPECT_EQ(recorder.drops, 1);
    EXPECT_EQ(dropped_data, &handlers);
    EXPECT_EQ(form->get_focused_control(false), target);
    EXPECT_THROW(source->get_drag_data(), Zelk::StateError);
}

// A drag ended by Escape (the form calls end_drag) tells the control under it that the drag left, so the next
// drag never calls back a control that may be gone.
TEST_F(ControlFixture, ADragEndedWithoutADropLeavesTheControlUnderIt)
{
    struct LeaveCounter : RecordingChild
    {
        using RecordingChild::RecordingChild;
        int leaves = 0;
        void drag_leave(Control*) override { ++leaves; }
    };
    form->show(SHOW_NORMAL);
    const Zelk::NSCursor_Wrapper declined(Zelk::CURSOR_FORBIDDEN);
    form->set_declined_cursor(&declined);
    auto* source = new RecordingChild(form.get(), {0, 0, 40, 40});
    auto* target = new LeaveCounter(form.get(), {50, 0, 90, 40});
    source->set_allow_drag(true);
    source->pass_mouse = true;
    DragSourceHandlers handlers;
    source->m_drag_start_query_event.set_handler(
        Zelk::Events::make_invoke_adapter(&handlers, &DragSourceHandlers::on_start));
    send_mouse(*source, Zelk::EC_EVENT_MOUSE_DOWN, {10, 10}, 1, 1);
    send_mouse(*source, Zelk::EC_EVENT_MOUSE_DRAGGED, {70, 10}, 0, 1);
    ASSERT_TRUE(source->is_dragging());
    EXPECT_EQ(target->leaves, 0);
    EXPECT_EQ(form->get_drag_source(), source);
    source->end_drag();
    EXPECT_EQ(target->leaves, 1);
    EXPECT_FALSE(source->is_drag_armed());
    // The form no longer names the source: its Escape handling would end a drag of a control that may be gone.
    EXPECT_EQ(form->get_drag_source(), nullptr);
    // A second end (a release after Escape) tells it nothing more.
    source->end_drag();
    EXPECT_EQ(target->leaves, 1);
}

TEST_F(ControlFixture, ARightClickThatStaysPutAsksForTheContextMenu)
{
    auto* child = new RecordingChild(form.get(), {0, 0, 60, 60});
    child->pass_mouse = true;
    DragSourceHandlers handlers;
    child->m_context_menu_event.set_handler(
        Zelk::Events::make_invoke_adapter(&handlers, &DragSourceHandlers::on_context_menu));
    send_mouse(*child, Zelk::EC_EVENT_MOUSE_DOWN, {10, 10}, 2, 2);
    send_mouse(*child, Zelk::EC_EVENT_MOUSE_UP, {12, 10}, 2, 0);
    EXPECT_EQ(handlers.context_menus, 1);
    send_mouse(*child, Zelk::EC_EVENT_MOUSE_DOWN, {10, 10}, 2, 2);
    send_mouse(*child, Zelk::EC_EVENT_MOUSE_UP, {13, 10}, 2, 0);
    EXPECT_EQ(handlers.context_menus, 1);
    // Not while the left button is held.
    send_mouse(*child, Zelk::EC_EVENT_MOUSE_DOWN, {10, 10}, 2, 3);
    send_mouse(*child, Zelk::EC_EVENT_MOUSE_UP, {10, 10}, 2, 1);
    EXPECT_EQ(handlers.context_menus, 1);
}
