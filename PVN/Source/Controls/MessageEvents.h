// The records through which native events reach the controls: the message event that wraps one
// native event record, and the typed events built from it for the controls' event slots. A
// receiver answers through two flags: `processed` says that a slot took the record (every base
// slot sets it; a record destroyed without it is reported), `handled` is the answer given back to
// the window layer (false lets the platform's own handling run).
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_UI/NativeEvent.h"

#include <cstdint>

namespace Zelk
{
class NativeFont;
}

namespace Controls
{

class Control;

// The platform's status for an event nobody handled.
constexpr std::int32_t EVENT_NOT_HANDLED_RESULT = -9874;

// The root of the records.
class BaseMessageEvent : public Zelk::Mixins::TypeNameIdentifiable
{
};

class MessageEvent : public BaseMessageEvent
{
public:
    explicit MessageEvent(Zelk::NativeEvent& native_event);
    MessageEvent(const MessageEvent&) = delete;
    MessageEvent& operator=(const MessageEvent&) = delete;
    // Reports a record that no slot marked processed (never while an exception unwinds or after one was
    // reported).
    ~MessageEvent() override;

    // Copies handled and result back into another record (typed event into its message).
    void copy_answer_to(MessageEvent& target) const;
    // handled with result 0.
    void set_handled();

    bool processed = false;
    Zelk::NativeEvent* native_event;
    std::int32_t event_class;
    std::int32_t event_id;
    std::int32_t result = EVENT_NOT_HANDLED_RESULT;
    bool handled = false;

protected:
    // A typed record: the fields of the message it is built from.
    explicit MessageEvent(const MessageEvent& message, int);
};

// Modifier bits of the input records.
enum ModifierBits : std::uint32_t
{
    MODIFIER_OPTION = 1,
    MODIFIER_COMMAND = 2,
    MODIFIER_SHIFT = 4,
    MODIFIER_CONTROL = 8,
};

// Bit 8 of a modifier mask: Command in mouse records (with 2), Control in keyboard records.
inline bool is_command_down(std::uint32_t modifiers)
{
    return (modifiers & MODIFIER_CONTROL) != 0;
}

inline bool is_alt_down(std::uint32_t modifiers)
{
    return (modifiers & MODIFIER_OPTION) != 0;
}

// Bit 2: the Command key in mouse and keyboard records.
inline bool is_control_down(std::uint32_t modifiers)
{
    return (modifiers & MODIFIER_COMMAND) != 0;
}

inline bool is_shift_down(std::uint32_t modifiers)
{
    return (modifiers & MODIFIER_SHIFT) != 0;
}

// None of Alt, Control (bit 2) and Shift; bit 8 is not looked at.
inline bool has_no_modifiers(std::uint32_t modifiers)
{
    return (modifiers & (MODIFIER_OPTION | MODIFIER_COMMAND | MODIFIER_SHIFT)) == 0;
}

class InputEvent : public MessageEvent
{
public:
    // The fields of the message and the modifier mask (MODIFIER_* bits).
    InputEvent(const MessageEvent& message, std::uint32_t modifier_mask)
        : MessageEvent(message, 0), modifiers(modifier_mask)
    {
    }
    std::uint32_t modifiers;
    bool is_command_down() const { return Controls::is_command_down(modifiers); }
    bool is_alt_down() const { return Controls::is_alt_down(modifiers); }
    bool is_control_down() const { return Controls::is_control_down(modifiers); }
    bool is_shift_down() const { return Controls::is_shift_down(modifiers); }
    bool has_no_modifiers() const { return Controls::has_no_modifiers(modifiers); }
};

// Mouse buttons, also the bits of the pressed-buttons mask.
enum MouseButton : std::uint32_t
{
    MOUSE_BUTTON_NONE = 0, // an event without a button
    MOUSE_BUTTON_LEFT = 1,
    MOUSE_BUTTON_OTHER = 2,
    MOUSE_BUTTON_RIGHT = 4,
};

class MouseEvent : public InputEvent
{
public:
    // The position in the target's coordinates; in screen coordinates without a target.
    MouseEvent(const MessageEvent& message, const Control* target);
    Zelk::NativePoint point;
    // MouseButton bits.
    std::uint32_t pressed_buttons = 0;
    // A MouseButton.
    std::uint32_t button = MOUSE_BUTTON_NONE;
    bool is_left_button_down() const { return (pressed_buttons & MOUSE_BUTTON_LEFT) != 0; }
    bool is_middle_button_down() const { return (pressed_buttons & MOUSE_BUTTON_OTHER) != 0; }
    bool is_right_button_down() const { return (pressed_buttons & MOUSE_BUTTON_RIGHT) != 0; }
    bool has_no_buttons_down() const
    {
        return (pressed_buttons & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_OTHER | MOUSE_BUTTON_RIGHT)) == 0;
    }
};

class MouseWheelEvent : public MouseEvent
{
public:
    explicit MouseWheelEvent(const MessageEvent& message);
    double delta_x = 0.0;
    double delta_y = 0.0;
};

class MagnifyEvent : public MouseEvent
{
public:
    explicit MagnifyEvent(const MessageEvent& message);
    double magnification = 0.0;
    bool first_gesture = false;
};

class KeyboardEvent : public InputEvent
{
public:
    explicit KeyboardEvent(const MessageEvent& message);
    // The key's character, letters in upper case (modifier changes: the changed key's code).
    std::int32_t key = 0;
    // Cleared by a handler to keep the key from the parent controls.
    bool propagate = true;
    // Modifier changes only: whether the changed key is down, and whether it is Option.
    bool pressed = false;
    bool system = false;
};

class ResizeMoveEvent : public MessageEvent
{
public:
    ResizeMoveEvent(const MessageEvent& message, bool moved_flag, bool sized_flag, double left, double top,
                    double right, double bottom)
        : MessageEvent(message, 0), moved(moved_flag), sized(sized_flag), left(left), top(top), right(right),
          bottom(bottom)
    {
    }
    bool moved;
    bool sized;
    double left, top, right, bottom;
};

class ShowHideEvent : public MessageEvent
{
public:
    ShowHideEvent(const MessageEvent& message, bool shown_flag) : MessageEvent(message, 0), shown(shown_flag) {}
    bool shown;
};

class CommandEvent : public MessageEvent
{
public:
    explicit CommandEvent(const MessageEvent& message) : MessageEvent(message, 0) {}
};

class FocusEvent : public MessageEvent
{
public:
    FocusEvent(const MessageEvent& message, bool focused_flag) : MessageEvent(message, 0), focused(focused_flag) {}
    bool focused;
};

// Records of events this platform never sends; kept for the controls that name them.
class MeasureItemEvent : public MessageEvent
{
public:
    explicit MeasureItemEvent(const MessageEvent& message) : MessageEvent(message, 0) {}
    bool flag = false;
};

class DrawItemEvent : public MessageEvent
{
public:
    explicit DrawItemEvent(const MessageEvent& message) : MessageEvent(message, 0) {}
};

class NotifyEvent : public MessageEvent
{
public:
    explicit NotifyEvent(const MessageEvent& message) : MessageEvent(message, 0) {}
};

class ScrollEvent : public MessageEvent
{
public:
    explicit ScrollEvent(const MessageEvent& message) : MessageEvent(message, 0) {}
};

// Cannot be built on this platform: the constructor fails with RuntimeError.
class ColorControlEvent : public MessageEvent
{
public:
    explicit ColorControlEvent(const MessageEvent& message);
};

// A font change told to a control; not a native event.
class SetFontEvent : public BaseMessageEvent
{
public:
    SetFontEvent(Zelk::NativeFont* font_value, bool notify_flag) : font(font_value), notify(notify_flag) {}
    SetFontEvent(const SetFontEvent&) = delete;
    SetFontEvent& operator=(const SetFontEvent&) = delete;
    ~SetFontEvent() override;

    Zelk::NativeFont* font;
    bool notify;
    bool processed = false;
};

// Key codes that a modifier change reports.
constexpr std::int32_t KEY_CODE_SHIFT = static_cast<std::int32_t>(0xffff0002u);
constexpr std::int32_t KEY_CODE_OPTION = 0xf735;
constexpr std::int32_t KEY_CODE_CONTROL = static_cast<std::int32_t>(0xffff0013u);
constexpr std::int32_t KEY_CODE_COMMAND = static_cast<std::int32_t>(0xffff0003u);

} // namespace Controls
