/*
 * Turns a native event record into the typed events that the controls' slots take, and reports
 * records that go away without being marked processed. A MessageEvent points at the native record;
 * the typed constructors copy that message's fields and then decode their own parameters from the
 * same record. Each typed event has its own flags and result, so an answer reaches the message
 * only through copy_answer_to. The native record must outlive the events built on it, since their
 * destructor may still ask it for a description.
 */
#include "Controls/MessageEvents.h"

#include "Controls/Control.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/PlatformEvent.h"

#include <exception>

namespace Controls
{

namespace
{

// The window layer's numbers of the mouse buttons, in its button parameter and its pressed-buttons mask.
constexpr std::uint64_t NATIVE_BUTTON_LEFT = 1;
constexpr std::uint64_t NATIVE_BUTTON_RIGHT = 2;
constexpr std::uint64_t NATIVE_BUTTON_OTHER = 4;

// The format must hold one conversion for a narrow string, such as %hs, because the description is
// passed as a const char pointer.
void report_unprocessed(const wchar_t* format, const std::string& description)
{
    try
    {
        Zelk::Kernel::report_exception(Zelk::RuntimeError(Zelk::Strings::format(format, description.c_str())));
    }
    catch (...)
    {
        // A report that fails itself must not leave a destructor.
    }
}

std::uint64_t modifier_flags(const Zelk::NativeEvent& event)
{
    // A record without the parameter counts as no modifier held.
    return event.has_parameter(Zelk::EC_PARAM_MODIFIERS) ? event.get_unsigned_long(Zelk::EC_PARAM_MODIFIERS) : 0;
}

// In mouse records the Command key sets both bit 2 and bit 8; the Control key sets nothing.
std::uint32_t mouse_modifiers(const Zelk::NativeEvent& event)
{
    const std::uint64_t flags = modifier_flags(event);
    std::uint32_t modifiers = 0;
    if (flags & Zelk::PMF_SHIFT)
        modifiers |= MODIFIER_SHIFT;
    if (flags & Zelk::PMF_OPTION)
        modifiers |= MODIFIER_OPTION;
    // Shift with Command gives 4 | 2 | 8 = 14, for which is_command_down and is_control_down both
    // answer true.
    if (flags & Zelk::PMF_COMMAND)
        modifiers |= MODIFIER_COMMAND | MODIFIER_CONTROL;
    return modifiers;
}

// In keyboard records each key sets its own bit: Command 2, Control 8.
std::uint32_t keyboard_modifiers(const Zelk::NativeEvent& event)
{
    const std::uint64_t flags = modifier_flags(event);
    std::uint32_t modifiers = 0;
    if (flags & Zelk::PMF_OPTION)
        modifiers |= MODIFIER_OPTION;
    // Here bit 8 comes from the Control key alone, so is_command_down is true for Control and
    // false for Command.
    if (flags & Zelk::PMF_CONTROL)
        modifiers |= MODIFIER_CONTROL;
    if (flags & Zelk::PMF_SHIFT)
        modifiers |= MODIFIER_SHIFT;
    if (flags & Zelk::PMF_COMMAND)
        modifiers |= MODIFIER_COMMAND;
    return modifiers;
}

} // namespace

MessageEvent::MessageEvent(Zelk::NativeEvent& event)
    : native_event(&event), event_class(event.get_event_class()), event_id(event.get_event_id())
{
}

// The unnamed int only keeps this signature apart from the deleted copy constructor. processed is
// taken over too, so a typed event built from a message already marked is not reported.
MessageEvent::MessageEvent(const MessageEvent& message, int)
    : BaseMessageEvent(), processed(message.processed), native_event(message.native_event),
      event_class(message.event_class), event_id(message.event_id), result(message.result), handled(message.handled)
{
}

MessageEvent::~MessageEvent()
{
    if (!processed && !Zelk::Kernel::is_exception_in_flight())
        report_unprocessed(L"Message event %hs was not handled properly.", native_event->describe());
}

// processed is not copied: the message needs its own mark, whatever became of the typed event.
void MessageEvent::copy_answer_to(MessageEvent& target) const
{
    target.handled = handled;
    target.result = result;
}

void MessageEvent::set_handled()
{
    handled = true;
    result = 0;
}

MouseEvent::MouseEvent(const MessageEvent& message, const Control* target)
    : InputEvent(message, mouse_modifiers(*message.native_event))
{
    const Zelk::NativeEvent& event = *message.native_event;
    // Other events keep MOUSE_BUTTON_NONE, as does a button number the switch does not know.
    if (event_id == Zelk::EC_EVENT_MOUSE_DOWN || event_id == Zelk::EC_EVENT_MOUSE_UP)
    {
        switch (event.get_unsigned(Zelk::EC_PARAM_BUTTON))
        {
        case NATIVE_BUTTON_LEFT:
            button = MOUSE_BUTTON_LEFT;
            break;
        case NATIVE_BUTTON_RIGHT:
            button = MOUSE_BUTTON_RIGHT;
            break;
        case NATIVE_BUTTON_OTHER:
            button = MOUSE_BUTTON_OTHER;
            break;
        default:
            break;
        }
    }
    if (event.has_parameter(Zelk::EC_PARAM_PRESSED_BUTTONS))
    {
        // The numbers cross over: left and right held arrive as 1 | 2 = 3 and are stored as 1 | 4
        // = 5.
        const std::uint64_t pressed = event.get_unsigned_long(Zelk::EC_PARAM_PRESSED_BUTTONS);
        if (pressed & NATIVE_BUTTON_LEFT)
            pressed_buttons |= MOUSE_BUTTON_LEFT;
        if (pressed & NATIVE_BUTTON_RIGHT)
            pressed_buttons |= MOUSE_BUTTON_RIGHT;
        if (pressed & NATIVE_BUTTON_OTHER)
            pressed_buttons |= MOUSE_BUTTON_OTHER;
    }
    point = event.get_screen_location();
    if (target != nullptr)
        point = target->screen_to_client(point);
}

// With no target passed on, point stays in screen coordinates.
MouseWheelEvent::MouseWheelEvent(const MessageEvent& message) : MouseEvent(message, nullptr)
{
    delta_x = native_event->get_scrolling_delta_x();
    delta_y = native_event->get_scrolling_delta_y();
}

MagnifyEvent::MagnifyEvent(const MessageEvent& message) : MouseEvent(message, nullptr)
{
    magnification = native_event->get_magnification();
    first_gesture = native_event->has_parameter(Zelk::EC_PARAM_FIRST_GESTURE) &&
                    native_event->get_long(Zelk::EC_PARAM_FIRST_GESTURE) != 0;
}

KeyboardEvent::KeyboardEvent(const MessageEvent& message)
    : InputEvent(message, keyboard_modifiers(*message.native_event))
{
    const Zelk::NativeEvent& event = *message.native_event;
    const std::uint64_t flags = modifier_flags(event);
    // For a modifier change no character is read, and key stays 0 here.
    if (event_id != Zelk::EC_EVENT_KEYBOARD_FLAGS_CHANGED)
    {
        std::int32_t character = event.get_char(Zelk::EC_PARAM_CHARACTER);
        const std::uint32_t key_code = event.get_unsigned(Zelk::EC_PARAM_KEY_CODE);
        if (flags & Zelk::PMF_OPTION)
        {
            if (key_code == 1)
                character = 0x73;
            else if (key_code == 29 || key_code == 82)
                character = 0x30;
        }
        // Only true control characters are mapped back to their letters; the window layer already
        // reports most Control combinations with the plain letter.
        if ((flags & Zelk::PMF_CONTROL) && character >= 1 && character <= 26)
            character += 0x60;
        // Runs after the Control step so that its letters are raised too: 1 becomes 0x61, then
        // 0x41, the letter A.
        if (character >= 0x61 && character <= 0x7a)
            character -= 0x20;
        key = character;
    }
}

ColorControlEvent::ColorControlEvent(const MessageEvent& message) : MessageEvent(message, 0)
{
    // Marked so that the record unwinding from here is not reported.
    processed = true;
    throw Zelk::RuntimeError(L"The event is not supported on this platform.");
}

// Derives from BaseMessageEvent, not MessageEvent, so it makes the check itself; nothing may be
// thrown out of a destructor, hence the empty catch.
SetFontEvent::~SetFontEvent()
{
    if (!processed && !Zelk::Kernel::is_exception_in_flight())
    {
        try
        {
            Zelk::Kernel::report_exception(Zelk::RuntimeError(L"SetFontEvent was not handled properly."));
        }
        catch (...)
        {
        }
    }
}

} // namespace Controls
