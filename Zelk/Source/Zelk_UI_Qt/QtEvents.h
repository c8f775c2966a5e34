// Translation of Qt's input events into the window layer's platform event records.
//
// Keys: physical Ctrl sets the Command flag, Alt sets Option, Super (Qt's Meta) sets Control, so
// that shortcuts written for Command behave as users of this platform expect. Key codes are the
// virtual key codes of the window layer's key table; special keys carry the function-key
// characters (arrows 0xF700.., F1 0xF704.., Home 0xF729 ...), Return '\r', Backspace 0x7F.
#pragma once

#include "Zelk_UI/ClickCounter.h"
#include "Zelk_UI/PlatformEvent.h"

#include <Qt>

#include <cstdint>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QNativeGestureEvent;
class QPointF;
class QWidget;

namespace Zelk::QtPlatform
{

// Virtual key codes of the key table.
enum VirtualKey : std::uint16_t
{
    VK_A = 0x00,
    VK_S = 0x01,
    VK_D = 0x02,
    VK_F = 0x03,
    VK_H = 0x04,
    VK_G = 0x05,
    VK_Z = 0x06,
    VK_X = 0x07,
    VK_C = 0x08,
    VK_V = 0x09,
    VK_B = 0x0B,
    VK_Q = 0x0C,
    VK_W = 0x0D,
    VK_E = 0x0E,
    VK_R = 0x0F,
    VK_Y = 0x10,
    VK_T = 0x11,
    VK_1 = 0x12,
    VK_2 = 0x13,
    VK_3 = 0x14,
    VK_4 = 0x15,
    VK_6 = 0x16,
    VK_5 = 0x17,
    VK_EQUAL = 0x18,
    VK_9 = 0x19,
    VK_7 = 0x1A,
    VK_MINUS = 0x1B,
    VK_8 = 0x1C,
    VK_0 = 0x1D,
    VK_RIGHT_BRACKET = 0x1E,
    VK_O = 0x1F,
    VK_U = 0x20,
    VK_LEFT_BRACKET = 0x21,
    VK_I = 0x22,
    VK_P = 0x23,
    VK_RETURN = 0x24,
    VK_L = 0x25,
    VK_J = 0x26,
    VK_QUOTE = 0x27,
    VK_K = 0x28,
    VK_SEMICOLON = 0x29,
    VK_BACKSLASH = 0x2A,
    VK_COMMA = 0x2B,
    VK_SLASH = 0x2C,
    VK_N = 0x2D,
    VK_M = 0x2E,
    VK_PERIOD = 0x2F,
    VK_TAB = 0x30,
    VK_SPACE = 0x31,
    VK_GRAVE = 0x32,
    VK_DELETE = 0x33,
    VK_ESCAPE = 0x35,
    VK_COMMAND = 0x37,
    VK_SHIFT = 0x38,
    VK_CAPS_LOCK = 0x39,
    VK_OPTION = 0x3A,
    VK_CONTROL = 0x3B,
    VK_FUNCTION = 0x3F,
    VK_KEYPAD_ENTER = 0x4C,
    VK_F5 = 0x60,
    VK_F6 = 0x61,
    VK_F7 = 0x62,
    VK_F3 = 0x63,
    VK_F8 = 0x64,
    VK_F9 = 0x65,
    VK_F11 = 0x67,
    VK_F10 = 0x6D,
    VK_F12 = 0x6F,
    VK_HELP = 0x72,
    VK_HOME = 0x73,
    VK_PAGE_UP = 0x74,
    VK_FORWARD_DELETE = 0x75,
    VK_F4 = 0x76,
    VK_END = 0x77,
    VK_F2 = 0x78,
    VK_PAGE_DOWN = 0x79,
    VK_F1 = 0x7A,
    VK_LEFT_ARROW = 0x7B,
    VK_RIGHT_ARROW = 0x7C,
    VK_DOWN_ARROW = 0x7D,
    VK_UP_ARROW = 0x7E,
    // Keys the table does not know.
    VK_UNKNOWN = 0xFFFF,
};

// Function-key characters of special keys.
enum FunctionKeyCharacter : char16_t
{
    FK_UP_ARROW = 0xF700,
    FK_DOWN_ARROW = 0xF701,
    FK_LEFT_ARROW = 0xF702,
    FK_RIGHT_ARROW = 0xF703,
    FK_F1 = 0xF704,
    FK_INSERT = 0xF727,
    FK_DELETE = 0xF728,
    FK_HOME = 0xF729,
    FK_END = 0xF72B,
    FK_PAGE_UP = 0xF72C,
    FK_PAGE_DOWN = 0xF72D,
    FK_HELP = 0xF746,
};

std::uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers modifiers);
std::uint16_t virtual_key_from_qt(int key);
// The character a key event carries: the function-key character of a special key, else the
// first character the key types (a letter typed with Ctrl gives the letter, not a control code);
// 0 when the key types nothing.
char16_t key_character_from_qt(int key, Qt::KeyboardModifiers modifiers, const QString& text);
std::uint32_t button_from_qt(Qt::MouseButton button);
std::uint64_t pressed_buttons_from_qt(Qt::MouseButtons buttons);

// Window number and screen origin of a widget's top-level window, for the event records.
struct WindowPlacement
{
    std::int64_t window_number = 0;
    NativePoint origin_on_screen;
};
WindowPlacement placement_of(const QWidget* widget);
// Fills the record's window and its location in the window from a position in the widget.
void place_in_window(PlatformEvent& record, const QWidget* widget, const QPointF& position);

// The widget, when given, names the window the key belongs to.
PlatformEvent platform_key_event(const QKeyEvent& event, const QWidget* widget = nullptr);
// Mouse presses, releases, moves and drags (a move with a button down is a drag). Presses are
// counted by the counter; releases and drags report its current count.
PlatformEvent platform_mouse_event(const QMouseEvent& event, const QWidget* widget, ClickCounter& counter);
// A notched mouse wheel: no scroll phase, no pixel delta and whole notches (multiples of 120
// eighths of a degree). Its record has subtype 0 and a delta in notches, positive upward; every
// other wheel event (trackpads, smooth wheels) has subtype 1 and a delta in pixels (in notches
// when the device reports no pixels).
bool is_notched_wheel(const QWheelEvent& event);
PlatformEvent platform_wheel_event(const QWheelEvent& event, const QWidget* widget);

} // namespace Zelk::QtPlatform
