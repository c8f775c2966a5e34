/*
 * Works on its arguments alone and keeps no state of its own; what carries over between calls is
 * the random state, which the caller passes in and gets back advanced. The two place functions
 * work out a rectangle that keeps the dialog's size, and clamp_into_display can then push such a
 * rectangle back into the display, again without resizing it.
 */
#include "Application/Panels/LightingPanelRules.h"

#include <cmath>

namespace PVN
{

void random_light_direction(std::uint32_t& state, double direction[3])
{
    std::uint32_t s[6];
    for (std::uint32_t& value : s)
    {
        // Unsigned arithmetic wraps modulo 2^32. The caller's state is advanced, so the next call
        // goes on from here instead of repeating the direction.
        state = state * 1103515245u + 12345u;
        value = state;
    }
    const auto r = [](std::uint32_t a, std::uint32_t b) {
        // Builds a 31-bit number from the high halves of two steps, because the low bits of such a
        // generator repeat quickly. The largest value, 0x7FFFFFFF, gives exactly 1.0.
        return double(((a >> 1) & 0x7FFF8000u) | (b >> 16)) / 2147483647.0;
    };
    double x = 2 * (r(s[0], s[1]) - 0.5);
    double y = 2 * (r(s[2], s[3]) - 0.5);
    double z = r(s[4], s[5]);
    const double length = std::sqrt(x * x + y * y + z * z);
    // Keeps the divisions below from dividing by zero.
    if (length == 0)
    {
        direction[0] = 0;
        direction[1] = 1;
        direction[2] = 0;
        return;
    }
    direction[0] = x / length;
    direction[1] = y / length;
    direction[2] = z / length;
}

std::int32_t shadowing_mode(bool ambient, bool reflective, std::int32_t filter_type)
{
    if (!ambient)
        return 0;
    return reflective && filter_type == 0 ? 2 : 1;
}

void copy_environment_part(const PVNLib::LightingSettings& from, PVNLib::LightingSettings& to)
{
    to.m_environment = from.m_environment;
    to.m_height_scale = from.m_height_scale;
    to.m_ambient_light = from.m_ambient_light;
    to.m_ambient_occlusion = from.m_ambient_occlusion;
    to.m_reflective_occlusion = from.m_reflective_occlusion;
    to.m_current_occlusion = from.m_current_occlusion;
    to.m_custom_occlusion = from.m_custom_occlusion;
    to.m_adjustments = from.m_adjustments;
}

bool is_in_wheel_column(double x)
{
    // Both ends are excluded: 146 and 309 lie outside, 147 inside.
    return x > 146 && x < 309;
}

Controls::ControlRect first_dialog_place(const Controls::ControlRect& dialog, double control_right,
                                         double parent_bottom, double gap, double above)
{
    const double left = control_right + gap;
    const double top = parent_bottom - above;
    return {left, top, left + dialog.width(), top + dialog.height()};
}

Controls::ControlRect later_dialog_place(const Controls::ControlRect& dialog, const Controls::ControlRect& window,
                                         double offset_x, double offset_y)
{
    const double left = window.left + offset_x;
    // Hangs the dialog from its bottom edge, so one that has changed its height grows or shrinks
    // upwards. Window bottom 900, offset -100 and height 300 give top 500 and bottom 800.
    const double bottom = window.bottom + offset_y;
    return {left, bottom - dialog.height(), left + dialog.width(), bottom};
}

Controls::ControlRect clamp_into_display(const Controls::ControlRect& dialog, const Controls::ControlRect& display)
{
    Controls::ControlRect r = dialog;
    // Moves opposite edges together and updates r at once, so the later tests see the moved
    // rectangle. On a display from 0 to 1000, a dialog at 100..1300 goes to -200..1000 and then to
    // 0..1200.
    const auto shift = [&](double dx, double dy) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    };
    // The right and bottom edges first, then the left and top ones: a dialog larger than the display keeps its
    // title bar and its left edge on it.
    if (r.right > display.right)
        shift(display.right - r.right, 0);
    if (r.bottom > display.bottom)
        shift(0, display.bottom - r.bottom);
    if (r.left < display.left)
        shift(display.left - r.left, 0);
    if (r.top < display.top)
        shift(0, display.top - r.top);
    return r;
}

} // namespace PVN
