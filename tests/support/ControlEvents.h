// Mouse records at points of a control's view as the window layer builds them, pixels of grabbed
// views, and runs of an environment for a while, for the tests and programs of the controls.
#pragma once

#include "Controls/Control.h"
#include "Controls/Form.h"
#include "Controls/MessageEvents.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace ParvaneTest
{

// Buttons of the native records: 1 left, 2 right, 4 middle.
enum NativeButton : std::uint32_t
{
    LEFT = 1,
    RIGHT = 2,
    MIDDLE = 4
};

// A mouse record at a point of the control's view. The modifier flags are the platform's (PMF_*).
inline bool send_mouse(Controls::Control& control, std::int32_t id, double x, double y, std::uint32_t button,
                       std::uint64_t modifiers = 0, std::int64_t clicks = 1)
{
    Zelk::NSView_Wrapper& view = *control.get_handle().get_view();
    auto event = std::make_shared<Zelk::PlatformEvent>();
    event->type = id == Zelk::EC_EVENT_MOUSE_MOVED ? Zelk::PET_MOUSE_MOVED : Zelk::PET_LEFT_MOUSE_DOWN;
    event->click_count = clicks;
    event->modifier_flags = modifiers;
    Zelk::QtPlatform::place_in_window(*event, view.get_native_view(), QPointF(x, y));
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, id, event);
    record.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    record.set_unsigned_long(Zelk::EC_PARAM_PRESSED_BUTTONS,
                             id == Zelk::EC_EVENT_MOUSE_UP || id == Zelk::EC_EVENT_MOUSE_MOVED ? 0 : button);
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, modifiers);
    return view.send_event(record);
}

// A wheel record of a vertical delta at a point of the control's view: a notched wheel, or with
// continuous a touchpad's scroll.
inline bool send_wheel(Controls::Control& control, double delta, double x, double y, bool continuous = false)
{
    Zelk::NSView_Wrapper& view = *control.get_handle().get_view();
    auto event = std::make_shared<Zelk::PlatformEvent>();
    event->type = Zelk::PET_SCROLL_WHEEL;
    event->scrolling_delta_y = delta;
    Zelk::QtPlatform::place_in_window(*event, view.get_native_view(), QPointF(x, y));
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_WHEEL, event);
    record.set_long(Zelk::EC_PARAM_WHEEL_KIND, continuous ? 2 : 1);
    return view.send_event(record);
}

// A step of the zoom gesture at a point of the control's view; first starts the gesture.
inline bool send_magnify(Controls::Control& control, double magnification, bool first, double x, double y)
{
    Zelk::NSView_Wrapper& view = *control.get_handle().get_view();
    auto event = std::make_shared<Zelk::PlatformEvent>();
    event->type = Zelk::PET_MAGNIFY;
    event->magnification = magnification;
    Zelk::QtPlatform::place_in_window(*event, view.get_native_view(), QPointF(x, y));
    return Zelk::send_magnify_event(view, event, first);
}

// A key down through the form's window, which hands it to the focused control.
inline bool send_key(Controls::Form& form, char16_t character, std::uint64_t modifiers = 0)
{
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_KEYBOARD, Zelk::EC_EVENT_KEYBOARD_KEY_DOWN,
                             std::make_shared<Zelk::PlatformEvent>());
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, modifiers);
    record.set_char(Zelk::EC_PARAM_CHARACTER, character);
    record.set_unsigned(Zelk::EC_PARAM_KEY_CODE, 0);
    return form.get_handle().get_window()->send_event(record);
}

// A key down of one character without modifiers, raised on a key-down event as its sender's window hands it on
// (the record reaches the event's handlers only): whether a handler marked it handled, and whether it goes on.
template <class KeyDownEvent>
inline std::pair<bool, bool> raise_key_down(KeyDownEvent& event, Controls::Control* sender, char16_t character)
{
    auto platform = std::make_shared<Zelk::PlatformEvent>();
    platform->type = Zelk::PET_KEY_DOWN;
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_KEYBOARD, Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, platform);
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, 0);
    record.set_char(Zelk::EC_PARAM_CHARACTER, character);
    record.set_unsigned(Zelk::EC_PARAM_KEY_CODE, 0);
    Controls::MessageEvent message(record);
    Controls::KeyboardEvent key(message);
    Controls::KeyboardEventArgs arguments(sender, key);
    event.raise(arguments);
    key.processed = true;
    message.processed = true;
    return {key.handled, key.propagate};
}

// A modifier change record to the form: the modifiers (PMF_*) held after the change.
inline bool send_modifiers(Controls::Form& form, std::uint64_t modifiers)
{
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_KEYBOARD, Zelk::EC_EVENT_KEYBOARD_FLAGS_CHANGED,
                             std::make_shared<Zelk::PlatformEvent>());
    record.set_unsigned_long(Zelk::EC_PARAM_MODIFIERS, modifiers);
    record.set_unsigned(Zelk::EC_PARAM_KEY_CODE, 0);
    return form.get_handle().get_window()->send_event(record);
}

// Red, green and blue of a pixel of a grabbed view (device pixels).
inline std::array<int, 3> rgb_at(const QImage& image, int x, int y)
{
    const QRgb pixel = image.pixel(x, y);
    return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

// The form whose modal run is the innermost one of the environment, or null.
inline const Controls::Form* running_form(Zelk::OS::Environment& environment)
{
    try
    {
        return Controls::Form::get_running_form(environment);
    }
    catch (const Zelk::OS::TaskNotFound&)
    {
        return nullptr;
    }
}

// Runs the environment's passes (its tasks step once per pass) for about the given seconds; with
// pump_qt, Qt's window events are handled on each pass as the application's main loop does.
//
// Once the time is up the task asks for the stop on every pass until the run it was added for has returned:
// the environment keeps one stop flag for all its nested runs, so a single request can be taken by a modal
// run that ends in the same pass (its own end stops it as well) and the outer run would go on for ever. A
// modal run that began inside this one is left to end by itself; the task stops again once it has.
class StopAfter : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    explicit StopAfter(double seconds, bool pump_qt = false, const Controls::Form* running_form = nullptr)
        : m_end(Zelk::OS::get_time() + seconds), m_pump_qt(pump_qt), m_running_form(running_form),
          m_serial(next_serial())
    {
    }
    StopAfter(const StopAfter& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_end(other.m_end), m_pump_qt(other.m_pump_qt),
          m_running_form(other.m_running_form), m_serial(other.m_serial)
    {
    }
    bool equals(const Zelk::OS::Task& other) const override
    {
        const auto* same = dynamic_cast<const StopAfter*>(&other);
        return same != nullptr && same->m_serial == m_serial;
    }
    bool process(Zelk::OS::Environment& environment) override
    {
        if (m_pump_qt)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (Zelk::OS::get_time() >= m_end && running_form(environment) == m_running_form)
            environment.stop();
        return true;
    }
    bool is_notification_required() const override { return true; }
    StopAfter* clone() const override { return new StopAfter(*this); }

private:
    static std::uint64_t next_serial()
    {
        static std::uint64_t serial = 0;
        return ++serial;
    }

    double m_end;
    bool m_pump_qt;
    const Controls::Form* m_running_form;
    std::uint64_t m_serial;
};

inline void run_environment(Zelk::OS::Environment& environment, double seconds, bool pump_qt = false)
{
    const StopAfter task(seconds, pump_qt, running_form(environment));
    environment.add_task(task);
    try
    {
        environment.run();
    }
    catch (...)
    {
        if (environment.has_task(task))
            environment.remove_task(task);
        throw;
    }
    environment.remove_task(task);
}

} // namespace ParvaneTest
