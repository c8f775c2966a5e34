// Event records at positions, a pointer the tests place, and a shown form, for the tests of the
// scrolling controls.
#pragma once

#include "Controls/ControlTestSupport.h"
#include "support/ControlEvents.h"

#include "Controls/SystemColors.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

namespace ListsTests
{

// The pointer position (screen coordinates) and buttons the platform reports while it is installed.
class PlacedPointer : public Zelk::PlatformInputState
{
public:
    PlacedPointer() { m_previous = Zelk::set_platform_input_state(this); }
    ~PlacedPointer() override { Zelk::set_platform_input_state(m_previous); }
    PlacedPointer(const PlacedPointer&) = delete;
    PlacedPointer& operator=(const PlacedPointer&) = delete;

    Zelk::NativePoint mouse_location() const override { return location; }
    std::uint64_t pressed_mouse_buttons() const override { return buttons; }

    // Places the pointer at a point of the control.
    void place(const Controls::Control& control, double x, double y) { location = control.client_to_screen({x, y}); }

    Zelk::NativePoint location;
    std::uint64_t buttons = 0;

private:
    Zelk::PlatformInputState* m_previous = nullptr;
};

using ParvaneTest::LEFT;
using ParvaneTest::MIDDLE;
using ParvaneTest::rgb_at;
using ParvaneTest::RIGHT;
using ParvaneTest::run_environment;
using ParvaneTest::send_mouse;
using ParvaneTest::StopAfter;

inline void click(Controls::Control& control, double x, double y, std::uint32_t button = LEFT,
                  std::uint64_t modifiers = 0)
{
    send_mouse(control, Zelk::EC_EVENT_MOUSE_DOWN, x, y, button, modifiers);
    send_mouse(control, Zelk::EC_EVENT_MOUSE_UP, x, y, button, modifiers);
}

// A wheel record over the control: a notched mouse wheel (subtype 0) unless pixels is set.
inline bool send_wheel(Controls::Control& control, double delta_y, std::uint64_t modifiers = 0, double x = 5,
                       double y = 5, bool pixels = false)
{
    Zelk::NSView_Wrapper& view = *control.get_handle().get_view();
    auto event = std::make_shared<Zelk::PlatformEvent>();
    event->type = Zelk::PET_SCROLL_WHEEL;
    event->subtype = pixels ? 1 : 0;
    event->scrolling_delta_y = delta_y;
    event->modifier_flags = modifiers;
    Zelk::QtPlatform::place_in_window(*event, view.get_native_view(), QPointF(x, y));
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_WHEEL, event);
    record.set_long(Zelk::EC_PARAM_WHEEL_KIND, pixels ? 2 : 1);
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, modifiers);
    return view.send_event(record);
}

// A left click as the window system delivers it: to the widget under the point (over a scrolling
// control, the document of its scroll view), which passes it up, with the window system's own rules
// for the keyboard focus. The control's window becomes the active one first.
inline void qt_click(Controls::Control& control, double x, double y)
{
    QWidget* view = control.get_handle().get_view()->get_native_view();
    QApplication::setActiveWindow(view->window());
    const QPoint point(static_cast<int>(x), static_cast<int>(y));
    QWidget* under = view->childAt(point);
    QWidget* target = under != nullptr ? under : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view, point));
}

// A key as the window system delivers it: to the widget that has the keyboard focus.
inline void qt_key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

// A key pressed in the form (it reaches the focused control). Modifiers are the platform's.
inline bool send_key(Controls::Form& form, char16_t character, std::uint64_t modifiers = 0)
{
    Zelk::NativeEvent record = ControlsTests::key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, character, modifiers);
    return form.get_handle().get_window()->send_event(record);
}

constexpr char16_t KEY_UP = 0xF700;
constexpr char16_t KEY_DOWN = 0xF701;
constexpr char16_t KEY_LEFT = 0xF702;
constexpr char16_t KEY_RIGHT = 0xF703;
constexpr char16_t KEY_HOME = 0xF729;
constexpr char16_t KEY_END = 0xF72B;
constexpr char16_t KEY_PAGE_UP = 0xF72C;
constexpr char16_t KEY_PAGE_DOWN = 0xF72D;

// A fixture whose form is on screen (the scroll views lay out only while shown).
class ShownFormFixture : public ControlsTests::ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->set_bounds({20, 20, 420, 320});
        form->show(Controls::SHOW_NORMAL);
    }
};

// The control's view as the screen shows it (its children included).
inline QImage grab(Controls::Control& control)
{
    return control.get_handle().get_view()->get_native_view()->grab().toImage();
}

inline std::array<int, 3> rgb_of(Controls::RGBColor color)
{
    return {color.red, color.green, color.blue};
}

// Counts the raises of a notification event.
struct NotificationCounter
{
    int count = 0;
    void on_event(const Controls::ControlNotificationEventArgs&) { ++count; }
    Zelk::Events::BaseEventInvokeAdapter* adapter()
    {
        return Zelk::Events::make_invoke_adapter(this, &NotificationCounter::on_event);
    }
};

} // namespace ListsTests
