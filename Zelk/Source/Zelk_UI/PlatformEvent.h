// The toolkit-free record of one input event of the platform (mouse, wheel, gesture, key), as
// the toolkit layer translates it. Native event records keep it shared; handlers read locations,
// deltas and click counts from it.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Zelk
{

// Event types, numbered as the window layer's producers test them.
enum PlatformEventType : std::int32_t
{
    PET_LEFT_MOUSE_DOWN = 1,
    PET_LEFT_MOUSE_UP = 2,
    PET_RIGHT_MOUSE_DOWN = 3,
    PET_RIGHT_MOUSE_UP = 4,
    PET_MOUSE_MOVED = 5,
    PET_LEFT_MOUSE_DRAGGED = 6,
    PET_RIGHT_MOUSE_DRAGGED = 7,
    PET_MOUSE_ENTERED = 8,
    PET_MOUSE_EXITED = 9,
    PET_KEY_DOWN = 10,
    PET_KEY_UP = 11,
    PET_FLAGS_CHANGED = 12,
    PET_SCROLL_WHEEL = 22,
    PET_OTHER_MOUSE_DOWN = 25,
    PET_OTHER_MOUSE_UP = 26,
    PET_OTHER_MOUSE_DRAGGED = 27,
    PET_MAGNIFY = 30,
};

// Modifier flags. The low 16 bits are device-dependent; the toolkit layer maps the physical
// keys: Ctrl sets COMMAND, Alt sets OPTION, Super sets CONTROL.
enum PlatformModifierFlags : std::uint64_t
{
    PMF_CAPS_LOCK = 1u << 16,
    PMF_SHIFT = 1u << 17,
    PMF_CONTROL = 1u << 18,
    PMF_OPTION = 1u << 19,
    PMF_COMMAND = 1u << 20,
    PMF_NUMERIC_PAD = 1u << 21,
    PMF_HELP = 1u << 22,
    PMF_FUNCTION = 1u << 23,
    PMF_DEVICE_INDEPENDENT_MASK = 0xffff0000u,
};

struct PlatformEvent
{
    std::int32_t type = 0;
    // Scroll wheel: 0 for a plain mouse wheel, else a trackpad or tablet source.
    std::int16_t subtype = 0;
    std::uint64_t modifier_flags = 0;
    std::uint16_t key_code = 0;
    // UTF-16 characters of a key event.
    std::u16string characters;
    bool is_repeat = false;
    std::int64_t click_count = 0;
    double scrolling_delta_x = 0.0;
    double scrolling_delta_y = 0.0;
    double magnification = 0.0;
    // Location in the window's content coordinates.
    NativePoint location_in_window;
    // The window the event belongs to: its number (0 for none) and the screen position of its
    // content origin.
    std::int64_t window_number = 0;
    NativePoint window_origin_on_screen;
};

using PlatformEventRef = std::shared_ptr<const PlatformEvent>;

// Live state of the input devices, answered by the toolkit layer (zeros until one installs it).
class PlatformInputState
{
public:
    virtual ~PlatformInputState() = default;
    // Current mouse position in screen coordinates.
    virtual NativePoint mouse_location() const = 0;
    // Bit mask of the mouse buttons held down now (bit 0 left, 1 right, 2 and up the others).
    virtual std::uint64_t pressed_mouse_buttons() const = 0;
};

// Installs the input state (null restores the zero state); returns the one it replaces.
PlatformInputState* set_platform_input_state(PlatformInputState* state);
const PlatformInputState& get_platform_input_state();

} // namespace Zelk
