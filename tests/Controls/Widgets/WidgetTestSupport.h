// Drivers of the widget tests: native mouse, key, paint, focus and command records sent to a
// control's view as the window layer sends them, a host control over any native view, and
// recorders of control events.
#pragma once

#include "Controls/ControlTestSupport.h"
#include "Controls/DrawingTestSupport.h"

#include "Controls/ChildControl.h"
#include "Controls/TextDrawing.h"
#include "Zelk_UI/NativeEvent.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPoint>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace WidgetTests
{

using ControlsTests::Canvas;
using ControlsTests::Rgb;

inline Rgb rgb(Controls::RGBColor color)
{
    return {color.red, color.green, color.blue};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance = 1)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

inline Zelk::NSView_Wrapper& native_view(Controls::Control& control)
{
    return *control.get_handle().get_view();
}

// The window layer's numbers of the library's buttons (1 left, 2 middle, 4 right): the native
// records number the right button 2 and the middle one 4.
inline std::uint32_t native_buttons(std::uint32_t buttons)
{
    return (buttons & 1) | ((buttons & 4) ? 2 : 0) | ((buttons & 2) ? 4 : 0);
}

// A mouse record at a point of the control (its own coordinates), as the window layer builds it:
// the button and the buttons held (library numbers) and the platform's modifier flags.
inline void send_mouse(Controls::Control& control, std::int32_t id, std::uint32_t button, Zelk::NativePoint point,
                       std::uint32_t pressed = 0, std::uint64_t modifiers = 0, std::int64_t clicks = 1)
{
    auto platform = std::make_shared<Zelk::PlatformEvent>();
    platform->type = Zelk::PET_LEFT_MOUSE_DOWN;
    platform->click_count = clicks;
    platform->modifier_flags = modifiers;
    // Screen coordinates: a window at the screen's origin whose content holds the screen point.
    platform->window_number = 1;
    platform->location_in_window = control.client_to_screen(point);
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, id, platform);
    if (button != 0)
        record.set_unsigned(Zelk::EC_PARAM_BUTTON, native_buttons(button));
    record.set_unsigned_long(Zelk::EC_PARAM_PRESSED_BUTTONS, native_buttons(pressed));
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, modifiers);
    native_view(control).send_event(record);
}

inline void press(Controls::Control& control, Zelk::NativePoint point, std::uint32_t button = 1,
                  std::uint64_t modifiers = 0)
{
    send_mouse(control, Zelk::EC_EVENT_MOUSE_DOWN, button, point, button, modifiers);
}

inline void release(Controls::Control& control, Zelk::NativePoint point, std::uint32_t button = 1,
                    std::uint64_t modifiers = 0)
{
    send_mouse(control, Zelk::EC_EVENT_MOUSE_UP, button, point, 0, modifiers);
}

inline void drag(Controls::Control& control, Zelk::NativePoint point, std::uint32_t pressed = 1,
                 std::uint64_t modifiers = 0)
{
    send_mouse(control, Zelk::EC_EVENT_MOUSE_DRAGGED, 0, point, pressed, modifiers);
}

inline void hover(Controls::Control& control, Zelk::NativePoint point)
{
    send_mouse(control, Zelk::EC_EVENT_MOUSE_MOVED, 0, point, 0);
}

inline void click(Controls::Control& control, Zelk::NativePoint point, std::uint32_t button = 1)
{
    press(control, point, button);
    release(control, point, button);
}

// Escape pressed and released on a widget, as a user dismisses a modal dialog.
inline void send_escape(QWidget& widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

// Paints the control into the canvas (its whole client area).
inline void paint(Controls::Control& control, Canvas& canvas)
{
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_DRAW);
    record.set_pointer(Zelk::EC_PARAM_SOURCE, &native_view(control));
    record.set_pointer(Zelk::EC_PARAM_CONTEXT, &canvas->get_context());
    native_view(control).send_event(record);
}

// The view's focus change as the window layer reports it.
inline void send_focus(Controls::Control& control, bool focused)
{
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FOCUS_CHANGED);
    record.set_pointer(Zelk::EC_PARAM_SOURCE, &native_view(control));
    record.set_long(Zelk::EC_PARAM_FOCUSED, focused ? 1 : 0);
    native_view(control).send_event(record);
}

// The native action of a native control (a click, a choice).
inline void send_action(Controls::Control& control)
{
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_HIT);
    record.set_pointer(Zelk::EC_PARAM_SOURCE, &native_view(control));
    native_view(control).send_event(record);
}

// A key as the window of the control's form receives it (down and up).
inline void send_key_to_form(Controls::Form& form, char16_t character, std::uint64_t modifiers = 0)
{
    Zelk::NativeEvent down = ControlsTests::key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, character, modifiers);
    form.get_handle().get_window()->send_event(down);
    Zelk::NativeEvent up = ControlsTests::key_record(Zelk::EC_EVENT_KEYBOARD_KEY_UP, character, modifiers);
    form.get_handle().get_window()->send_event(up);
}

// A key press (shortcut check, then the press) sent to a widget, as Qt delivers typed keys.
inline void press_key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {})
{
    QKeyEvent override_event(QEvent::ShortcutOverride, key, modifiers, text);
    QApplication::sendEvent(widget, &override_event);
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &up);
}

// Types the characters into the widget, one key each.
inline void type_text(QWidget* widget, const QString& text)
{
    for (QChar c : text)
    {
        int key = c.toUpper().unicode();
        if (c == u'-')
            key = Qt::Key_Minus;
        press_key(widget, key, Qt::NoModifier, QString(c));
    }
}

// A host control over a native view built by the test.
class NativeHost : public Controls::ChildControl
{
public:
    NativeHost(Controls::Control* parent, Zelk::NSView_Wrapper* view, const Controls::ControlRect& bounds)
        : Controls::ChildControl(parent)
    {
        construct_or_release([&] {
            attach_handle(Controls::NativeHandle::of_view(view));
            set_bounds(bounds);
            set_visible(true);
        });
    }
    ~NativeHost() override { prepare_destruction(); }
};

// Records the events bound to it by name.
struct Recorder
{
    std::vector<std::string> calls;
    void on_notify(const Controls::ControlNotificationEventArgs&) { calls.push_back("notify"); }
    void on_change(const Controls::ControlNotificationEventArgs&) { calls.push_back("change"); }
    void on_click(const Controls::ControlNotificationEventArgs&) { calls.push_back("click"); }
    void on_mouse(const Controls::MouseEventArgs& arguments)
    {
        calls.push_back("mouse " + std::to_string(arguments.event.button));
    }
    void on_focus(const Controls::FocusEventArgs& arguments)
    {
        calls.push_back(arguments.event.focused ? "focus in" : "focus out");
    }
    std::size_t count(const std::string& name) const
    {
        std::size_t n = 0;
        for (const std::string& call : calls)
            n += call == name ? 1 : 0;
        return n;
    }
};

template <class Args, class Target>
Zelk::Events::BaseEventInvokeAdapter* bind(Target* target, void (Target::*method)(Args&))
{
    return Zelk::Events::make_invoke_adapter(target, method);
}

// A menu opened by a test: its items' enabled flags (separators included) and where it was shown.
struct MenuRun
{
    std::vector<bool> enabled;
    QPoint position;
};

// Opens a menu by calling `open`, notes it and chooses the item at the index (none when negative).
inline MenuRun run_menu(const std::function<void()>& open, int index)
{
    MenuRun run;
    QTimer::singleShot(0, [&run, index] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction* action : menu->actions())
            run.enabled.push_back(action->isEnabled());
        run.position = menu->pos();
        if (index >= 0)
            menu->actions().at(index)->trigger();
        menu->close();
    });
    open();
    return run;
}

} // namespace WidgetTests
