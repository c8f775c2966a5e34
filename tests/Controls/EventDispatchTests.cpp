#include "Controls/ControlTestSupport.h"

#include "Controls/ControlMap.h"
#include "Controls/SystemServices.h"
#include "Controls/Widgets/Panel.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <future>

#include <QKeyEvent>
#include <QMouseEvent>

using namespace Controls;
using namespace ControlsTests;
using Zelk::NativeEvent;

namespace
{

bool press(Zelk::NSResponder_Wrapper& wrapper, std::uint32_t button, std::int64_t clicks)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_DOWN,
                       platform_event(Zelk::PET_LEFT_MOUSE_DOWN, clicks));
    record.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    return wrapper.send_event(record);
}

// A child that records its bounds events.
class BoundsChild : public RecordingChild
{
public:
    using RecordingChild::RecordingChild;
    void on_bounds_changed(ResizeMoveEvent& event) override
    {
        moved.push_back(event.moved);
        sized.push_back(event.sized);
        RecordingChild::on_bounds_changed(event);
    }
    std::vector<bool> moved, sized;
};

} // namespace

TEST_F(ControlFixture, EvenClickCountsBecomeDoubleClicksOnlyForTheSameButton)
{
    auto* child = new RecordingChild(form.get());
    Zelk::NSView_Wrapper& view = *view_of(*child);
    EXPECT_TRUE(press(view, 1, 1));
    EXPECT_TRUE(press(view, 1, 2));
    EXPECT_TRUE(press(view, 2, 2)); // right button after a left press
    EXPECT_TRUE(press(view, 2, 3));
    EXPECT_EQ(child->calls, (std::vector<std::string>{"down", "double", "down", "down"}));

    // A press without a button reaches no slot and is left to the platform.
    child->calls.clear();
    EXPECT_FALSE(press(view, 0, 1));
    EXPECT_TRUE(child->calls.empty());
}

TEST_F(ControlFixture, EscapeTravelsToTheParentsEvenWhenAHandlerStopsTheKey)
{
    form->show(SHOW_NORMAL);
    auto* panel = new RecordingChild(form.get(), {0, 0, 200, 150});
    auto* edit = new RecordingChild(panel, {10, 10, 100, 40});
    ASSERT_TRUE(edit->set_focus());
    ASSERT_EQ(form->get_focused_control(false), edit);
    edit->stop_propagation = true;
    Zelk::NSWindow_Wrapper& window = *window_of(*form);

    NativeEvent escape = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 27);
    window.send_event(escape);
    EXPECT_EQ(edit->keys, std::vector<std::int32_t>{27});
    EXPECT_EQ(panel->keys, std::vector<std::int32_t>{27});

    // A lower-case letter arrives in upper case, and with the character slot too.
    NativeEvent letter = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, u'q');
    window.send_event(letter);
    EXPECT_EQ(edit->keys.back(), 'Q');
    EXPECT_EQ(edit->calls.back(), "char");
    EXPECT_EQ(panel->keys.size(), 1u);

    // A handled key stops at the target.
    edit->stop_propagation = false;
    edit->handle_keys = true;
    NativeEvent handled = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, u'x');
    EXPECT_TRUE(window.send_event(handled));
    EXPECT_EQ(panel->keys.size(), 1u);
}

TEST_F(ControlFixture, ModifierKeysReportTheChangedKeysCode)
{
    form->show(SHOW_NORMAL);
    auto* edit = new RecordingChild(form.get());
    ASSERT_TRUE(edit->set_focus());
    Zelk::NSWindow_Wrapper& window = *window_of(*form);
    const auto flags = [&](std::uint64_t modifiers) {
        NativeEvent record = key_record(Zelk::EC_EVENT_KEYBOARD_FLAGS_CHANGED, 0, modifiers);
        window.send_event(record);
    };
    flags(0);
    edit->calls.clear();
    edit->keys.clear();
    flags(Zelk::PMF_SHIFT);
    flags(0);
    flags(Zelk::PMF_OPTION);
    flags(0);
    EXPECT_EQ(edit->calls, (std::vector<std::string>{"key_down", "key_up", "sys_key_down"}));
    EXPECT_EQ(edit->keys, (std::vector<std::int32_t>{KEY_CODE_SHIFT, KEY_CODE_SHIFT, KEY_CODE_OPTION}));
}

TEST_F(ControlFixture, EnteringAControlLeavesTheOtherWhileHoldingTheControlMap)
{
    auto* first = new RecordingChild(form.get(), {0, 0, 50, 50});
    auto* second = new RecordingChild(form.get(), {60, 0, 110, 50});
    bool map_held_elsewhere = true;
    bool lookup_on_same_thread = false;
    bool over_while_leaving = false;
    first->on_leave = [&] {
        // The flag is cleared after the leave handler.
        over_while_leaving = first->is_mouse_over();
        // The handler runs under the map's mutex, which is recursive: this thread may look controls up again.
        lookup_on_same_thread = Control::is_in_control_map(first->get_handle());
        // Another thread cannot take the mutex while the handler runs.
        auto attempt = std::async(std::launch::async, [] {
            Zelk::Threading::RecursiveMutex& mutex = ControlMap::instance().mutex;
            const bool taken = mutex.try_lock();
            if (taken)
                mutex.unlock();
            return taken;
        });
        map_held_elsewhere = attempt.get();
    };
    const auto move = [](Zelk::NSResponder_Wrapper& wrapper) {
        NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_MOVED,
                           platform_event(Zelk::PET_MOUSE_MOVED));
        wrapper.send_event(record);
    };
    move(*view_of(*first));
    EXPECT_TRUE(first->is_mouse_over());
    move(*view_of(*second));
    EXPECT_TRUE(lookup_on_same_thread);
    EXPECT_FALSE(map_held_elsewhere);
    EXPECT_TRUE(over_while_leaving);
    EXPECT_FALSE(first->is_mouse_over());
    EXPECT_TRUE(second->is_mouse_over());
    EXPECT_EQ(first->calls, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(ControlFixture, SizeQueriesCombineTheChildrensLimitsWithTheirAnchors)
{
    auto* child = new RecordingChild(form.get(), {10, 10, 80, 50});
    child->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT);
    const ControlRect client = form->get_client_rect();
    EXPECT_EQ(child->get_anchor_record().right, client.width() - 80);
    child->set_size_limits(100, 0, 0, 0);

    Zelk::NSWindow_Wrapper& window = *window_of(*form);
    NativeEvent min_query(Zelk::EC_EVENT_CLASS_WINDOW, Zelk::EC_EVENT_WINDOW_QUERY_MIN_SIZE);
    min_query.set_pointer(Zelk::EC_PARAM_SOURCE, &window);
    ASSERT_TRUE(window.send_event(min_query));
    EXPECT_EQ(min_query.get_size(Zelk::EC_PARAM_SIZE).width, 100 + 10 + (client.width() - 80));

    // Without limits of its own the window may grow to the screen's visible size less its margins.
    NativeEvent max_query(Zelk::EC_EVENT_CLASS_WINDOW, Zelk::EC_EVENT_WINDOW_QUERY_MAX_SIZE);
    max_query.set_pointer(Zelk::EC_PARAM_SOURCE, &window);
    ASSERT_TRUE(window.send_event(max_query));
    const Zelk::NativeRect screen = Zelk::NSWindow_Wrapper::get_main_screen_visible_frame();
    const ControlRect bounds = form->get_bounds();
    EXPECT_EQ(max_query.get_size(Zelk::EC_PARAM_SIZE).width,
              std::floor(screen.width - (bounds.width() - client.width())));
}

// A child control has no maximum of its own (0, none): the minimum its children need is answered as it is, not
// lowered to that 0, so a window holding a panel still keeps room for what the panel holds.
TEST_F(ControlFixture, AChildControlWithoutAMaximumAnswersTheMinimumItsChildrenNeed)
{
    auto* panel = new BoundsChild(form.get(), {0, 0, 200, 100});
    auto* inner = new RecordingChild(panel, {10, 10, 80, 50});
    inner->set_anchors(ANCHOR_LEFT | ANCHOR_TOP);
    inner->set_size_limits(100, 40, 0, 0);
    Zelk::NSView_Wrapper& view = *view_of(*panel);
    NativeEvent query(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_QUERY_SIZE_LIMITS);
    query.set_pointer(Zelk::EC_PARAM_SOURCE, &view);
    query.set_size(Zelk::EC_PARAM_MIN_SIZE, {0, 0});
    query.set_size(Zelk::EC_PARAM_MAX_SIZE, {0, 0});
    ASSERT_TRUE(view.send_event(query));
    EXPECT_EQ(query.get_size(Zelk::EC_PARAM_MIN_SIZE).width, 100 + 10);
    EXPECT_EQ(query.get_size(Zelk::EC_PARAM_MIN_SIZE).height, 40 + 10);
    EXPECT_EQ(query.get_size(Zelk::EC_PARAM_MAX_SIZE).width, 0);
    EXPECT_EQ(query.get_size(Zelk::EC_PARAM_MAX_SIZE).height, 0);
}

// A window's own limits are its client area's: the frame's margins (the window manager's borders, the menu bar in
// the window) do not come off them, so a window at its least size still holds the layout its limits were made for.
TEST_F(ControlFixture, AWindowsOwnSizeLimitsAreAnsweredAsItsClientAreas)
{
    form->set_size_limits(300, 200, 600, 500);
    Zelk::NSWindow_Wrapper& window = *window_of(*form);
    const auto answer = [&](std::int32_t id) {
        NativeEvent query(Zelk::EC_EVENT_CLASS_WINDOW, id);
        query.set_pointer(Zelk::EC_PARAM_SOURCE, &window);
        EXPECT_TRUE(window.send_event(query));
        return query.get_size(Zelk::EC_PARAM_SIZE);
    };
    const Zelk::NativeSize minimum = answer(Zelk::EC_EVENT_WINDOW_QUERY_MIN_SIZE);
    EXPECT_EQ(minimum.width, 300);
    EXPECT_EQ(minimum.height, 200);
    const Zelk::NativeSize maximum = answer(Zelk::EC_EVENT_WINDOW_QUERY_MAX_SIZE);
    EXPECT_EQ(maximum.width, 600);
    EXPECT_EQ(maximum.height, 500);

    // A menu bar in the window does not come off them either: the native window gets the client's least size with
    // the bar's height added, shown or not yet shown.
    form->get_main_menu().add_item(L"File", 1)->add_item(L"Open", 2);
    QCoreApplication::processEvents();
    form->set_size_limits(300, 200, 600, 500);
    const Controls::ControlRect bounds = form->get_bounds();
    const Controls::ControlRect client = form->get_client_bounds();
    const int bar = static_cast<int>(bounds.height() - client.height());
    ASSERT_GT(bar, 0);
    EXPECT_EQ(answer(Zelk::EC_EVENT_WINDOW_QUERY_MIN_SIZE).height, 200);
    QWidget* native = window.get_native_window();
    for (const bool shown : {false, true})
    {
        if (shown)
        {
            form->show(SHOW_NORMAL);
            QCoreApplication::processEvents();
            form->set_size_limits(300, 200, 600, 500);
        }
        SCOPED_TRACE(shown ? "shown" : "not shown");
        EXPECT_EQ(native->minimumWidth(), 300);
        EXPECT_EQ(native->minimumHeight(), 200 + bar);
        EXPECT_EQ(native->maximumHeight(), 500 + bar);
    }
}

// The platform is not asked for ordinary keys: a held Space answers not pressed, also after a window received it.
TEST_F(ControlFixture, OrdinaryKeysAnswerNotPressedEvenWhileAWindowHasThemDown)
{
    form->show(SHOW_NORMAL);
    auto* child = new RecordingChild(form.get(), {0, 0, 50, 50});
    ASSERT_TRUE(child->set_focus());
    NativeEvent space = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, u' ');
    window_of(*form)->send_event(space);
    ASSERT_EQ(child->keys, std::vector<std::int32_t>{' '});
    EXPECT_FALSE(Utils::is_key_down(32));
}

TEST_F(ControlFixture, AViewThatOnlyMovedRaisesBoundsChangedWithoutSizeAndStillLaysOutItsChildren)
{
    auto* panel = new BoundsChild(form.get(), {0, 0, 200, 100});
    auto* inner = new RecordingChild(panel, {10, 10, 190, 30});
    inner->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT);
    Zelk::NSView_Wrapper& view = *view_of(*panel);

    NativeEvent moved(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FRAME_CHANGED);
    moved.set_pointer(Zelk::EC_PARAM_SOURCE, &view);
    moved.set_long(Zelk::EC_PARAM_CHANGE_FLAGS, 1);
    moved.set_rect(Zelk::EC_PARAM_FRAME, {0, 0, 300, 100});
    view.send_event(moved);
    ASSERT_EQ(panel->moved, std::vector<bool>{true});
    EXPECT_EQ(panel->sized, std::vector<bool>{false});
    // The inner control keeps its right margin of 10 in the 300 wide client area.
    EXPECT_EQ(inner->get_bounds(), (ControlRect{10, 10, 290, 30}));
}

// Qt disables a view with its parent's view: the child control is told of the change (a colour control
// would otherwise keep drawing its enabled swatch).
TEST_F(ControlFixture, AChildIsToldWhenItsParentsViewDisablesAndEnablesIt)
{
    class EnableRecorder : public RecordingChild
    {
    public:
        using RecordingChild::RecordingChild;
        void on_enabled_changed(bool enabled) override { changes.push_back(enabled); }
        std::vector<bool> changes;
    };
    auto* panel = new RecordingChild(form.get(), {0, 0, 200, 100});
    auto* inner = new EnableRecorder(panel, {10, 10, 190, 30});
    panel->set_enabled(false);
    EXPECT_FALSE(inner->is_enabled());
    panel->set_enabled(true);
    EXPECT_TRUE(inner->is_enabled());
    EXPECT_EQ(inner->changes, (std::vector<bool>{false, true}));
}

// A framed panel's client area lies inside its lines: an anchored child filling it keeps the lines clear when
// the panel grows (it took the whole new frame, covering the right and bottom lines).
TEST_F(ControlFixture, AnAnchoredChildOfAFramedPanelStaysInsideTheFrame)
{
    auto* panel = new Panel(form.get(), PANEL_SOFT_FRAME);
    panel->set_bounds({0, 0, 200, 100});
    const ControlRect inside = panel->get_client_rect();
    ASSERT_EQ(inside, (ControlRect{1, 1, 199, 99}));
    auto* inner = new RecordingChild(panel, inside);
    inner->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    panel->set_bounds({0, 0, 300, 120});
    Zelk::NSView_Wrapper& view = *view_of(*panel);
    NativeEvent sized(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FRAME_CHANGED);
    sized.set_pointer(Zelk::EC_PARAM_SOURCE, &view);
    sized.set_long(Zelk::EC_PARAM_CHANGE_FLAGS, 2);
    sized.set_rect(Zelk::EC_PARAM_FRAME, {0, 0, 300, 120});
    view.send_event(sized);
    EXPECT_EQ(inner->get_bounds(), (ControlRect{1, 1, 299, 119}));
}

// A window made smaller than its layout, as a window manager may, and given its size back: a child anchored on
// both sides keeps its edges where they were measured instead of turning inside out at the narrowest size.
TEST_F(ControlFixture, AChildAnchoredOnBothSidesComesBackWhereItWasAfterItsParentWasSqueezed)
{
    auto* panel = new BoundsChild(form.get(), {0, 0, 200, 100});
    auto* inner = new RecordingChild(panel, {10, 20, 190, 80});
    inner->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    Zelk::NSView_Wrapper& view = *view_of(*panel);
    const auto resize = [&](double width, double height) {
        NativeEvent sized(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FRAME_CHANGED);
        sized.set_pointer(Zelk::EC_PARAM_SOURCE, &view);
        sized.set_long(Zelk::EC_PARAM_CHANGE_FLAGS, 2);
        sized.set_rect(Zelk::EC_PARAM_FRAME, {0, 0, width, height});
        view.send_event(sized);
    };
    for (const auto& [width, height] :
         {std::pair{1.0, 1.0}, std::pair{0.0, 0.0}, std::pair{50.0, 30.0}, std::pair{15.0, 200.0}})
    {
        resize(width, height);
        const ControlRect squeezed = inner->get_bounds();
        EXPECT_GE(squeezed.width(), 0) << width << " x " << height;
        EXPECT_GE(squeezed.height(), 0) << width << " x " << height;
        resize(200, 100);
        EXPECT_EQ(inner->get_bounds(), (ControlRect{10, 20, 190, 80})) << width << " x " << height;
    }
}

TEST_F(ControlFixture, TheControlHandlerLogsAFailingEventAndPassesTheErrorOn)
{
    struct FailingChild : RecordingChild
    {
        using RecordingChild::RecordingChild;
        void on_mouse_down(MouseEvent&) override { throw Zelk::StateError(L"refused"); }
    };
    auto* child = new FailingChild(form.get());
    Zelk::NSView_Wrapper& view = *view_of(*child);
    testing::internal::CaptureStderr();
    EXPECT_THROW(press(view, 1, 1), Zelk::StateError);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string expected =
        "[Controls::Zelk::ControlHandler] Exception occured while processing event (EC_EVENT_CLASS_MOUSE, 40), control ref ";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_NE(log.find("FailingChild"), std::string::npos) << log;
}

TEST_F(ControlFixture, QtMousePressesAndKeysReachTheControlUnderTheMouseAndTheFocusedControl)
{
    form->show(SHOW_NORMAL);
    auto* left = new RecordingChild(form.get(), {10, 10, 60, 60});
    auto* right = new RecordingChild(form.get(), {70, 10, 120, 60});
    QWidget* widget = view_of(*right)->get_native_view();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    EXPECT_TRUE(left->calls.empty());
    EXPECT_EQ(right->calls, std::vector<std::string>{"down"});

    ASSERT_TRUE(left->set_focus());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QCoreApplication::sendEvent(window_of(*form)->get_native_window(), &key);
    EXPECT_EQ(left->keys, std::vector<std::int32_t>{'B'});
}
