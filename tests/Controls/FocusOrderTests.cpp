#include "Controls/ControlTestSupport.h"

using namespace Controls;
using namespace ControlsTests;

TEST_F(ControlFixture, KeyboardNavigationFollowsTheFocusOrderAndSkipsControlsThatCannotTakeIt)
{
    form->show(SHOW_NORMAL);
    auto* first = new RecordingChild(form.get(), {0, 0, 20, 20});
    auto* hidden = new RecordingChild(form.get(), {30, 0, 50, 20});
    auto* last = new RecordingChild(form.get(), {60, 0, 80, 20});
    last->set_focus_order(30);
    first->set_focus_order(10);
    hidden->set_focus_order(20);
    hidden->set_visible(false);

    form->focus_next(nullptr, true);
    EXPECT_EQ(form->get_focused_control(true), first);
    form->focus_next(first, true);
    EXPECT_EQ(form->get_focused_control(true), last);
    form->focus_next(last, true); // wraps around
    EXPECT_EQ(form->get_focused_control(true), first);
    form->focus_next(first, false);
    EXPECT_EQ(form->get_focused_control(true), last);

    // The window's key-view request takes the same road.
    Zelk::NativeEvent request(Zelk::EC_EVENT_CLASS_WINDOW, Zelk::EC_EVENT_WINDOW_SELECT_KEY_VIEW);
    request.set_pointer(Zelk::EC_PARAM_VIEW, view_of(*last));
    request.set_long(Zelk::EC_PARAM_FORWARD, 1);
    EXPECT_TRUE(window_of(*form)->send_event(request));
    EXPECT_EQ(form->get_focused_control(true), first);

    // A number in use is refused and the previous one stays registered.
    EXPECT_THROW(last->set_focus_order(10), Zelk::ArgumentError);
    EXPECT_EQ(last->get_focus_order(), 30u);
    form->focus_next(first, true);
    EXPECT_EQ(form->get_focused_control(true), last);

    // Leaving the order moves the focus of the focused control to the form.
    last->set_focus_order(0);
    EXPECT_EQ(form->get_focused_control(false), nullptr);

    // Nothing focusable: navigation ends without moving the focus.
    first->set_visible(false);
    form->focus_next(nullptr, true);
    EXPECT_EQ(form->get_focused_control(false), nullptr);
}
