/*
 * Holds colours as four components within 0..1, converts them to and from integer forms, and
 * answers system colours from a fixed table. Input passes through one clamping step in the
 * constructor, so the getters can convert without checking. System colours are also handed out as
 * shared records: some names give the same record on each call, the others a new one.
 */
#include "Zelk_UI/NativeColor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Zelk
{

namespace
{

// NaN needs its own test: it compares false with both limits, so clamp would return it unchanged
// and the later conversion to an integer would be undefined.
double unit(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

// The conversion truncates and does not round: 0.5 gives 32767.5 and so 32767.
std::uint16_t to_16(double value)
{
    // The component is within 0..1, so the product is within 0..65535.
    return static_cast<std::uint16_t>(unit(value) * 65535.0);
}

} // namespace

// Out-of-range components are pulled to the nearest limit, so 1.5 is stored as 1 and -0.2 as 0.
NativeColor::NativeColor(double red, double green, double blue, double alpha)
    : m_red(unit(red)), m_green(unit(green)), m_blue(unit(blue)), m_alpha(unit(alpha))
{
}

// Dividing by 65535.0 maps the full range onto 0..1, with 65535 giving exactly 1.0. Alpha is left
// to the constructor's default argument.
NativeColor NativeColor::from_rgb16(std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    return NativeColor(red / 65535.0, green / 65535.0, blue / 65535.0);
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; higher bits are masked away.
// 0x307FD6 gives 48/255, 127/255 and 214/255, about 0.188, 0.498 and 0.839.
NativeColor NativeColor::from_rgb24(std::uint32_t rgb)
{
    return NativeColor(((rgb >> 16) & 0xFFu) / 255.0, ((rgb >> 8) & 0xFFu) / 255.0, (rgb & 0xFFu) / 255.0);
}

// A null pointer means the caller does not want that component.
void NativeColor::get_rgba(double* red, double* green, double* blue, double* alpha) const
{
    if (red)
        *red = m_red;
    if (green)
        *green = m_green;
    if (blue)
        *blue = m_blue;
    if (alpha)
        *alpha = m_alpha;
}

// Alpha is not reported, so a translucent colour looks the same here as an opaque one.
void NativeColor::get_rgb16(std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue) const
{
    if (red)
        *red = to_16(m_red);
    if (green)
        *green = to_16(m_green);
    if (blue)
        *blue = to_16(m_blue);
}

// The values are constants and do not follow the user's system settings. The switch has no default
// label, which lets a compiler warn when an enumerator has no case.
NativeColor get_system_color(SystemColor which)
{
    switch (which)
    {
    case SystemColor::black:
        return NativeColor::from_rgb24(0x000000);
    case SystemColor::white:
        return NativeColor::from_rgb24(0xFFFFFF);
    case SystemColor::control_shadow:
        return NativeColor::from_rgb24(0x9F9F9F);
    case SystemColor::control_dark_shadow:
        return NativeColor::from_rgb24(0x767676);
    case SystemColor::control:
        return NativeColor::from_rgb24(0xF4F4F4);
    case SystemColor::control_highlight:
        return NativeColor::from_rgb24(0xE3E3E3);
    case SystemColor::control_light_highlight:
        return NativeColor::from_rgb24(0xFFFFFF);
    case SystemColor::control_text:
        return NativeColor::from_rgb24(0x1E1E1E);
    case SystemColor::control_background:
        return NativeColor::from_rgb24(0xFFFFFF);
    // The same value as selected_text_background; the two are separate entries and must be changed
    // together to stay alike.
    case SystemColor::selected_control:
        return NativeColor::from_rgb24(0xB3D7FF);
    case SystemColor::secondary_selected_control:
        return NativeColor::from_rgb24(0xDCDCDC);
    case SystemColor::selected_control_text:
        return NativeColor::from_rgb24(0x1E1E1E);
    case SystemColor::disabled_control_text:
        return NativeColor::from_rgb24(0x9A9A9A);
    // This blue is repeated for link, keyboard_focus_indicator, selected_menu_item and
    // alternate_selected_control, so a new accent has to be entered in each of them.
    case SystemColor::selected_content_background:
        return NativeColor::from_rgb24(0x307FD6);
    case SystemColor::link:
        return NativeColor::from_rgb24(0x307FD6);
    case SystemColor::text:
        return NativeColor::from_rgb24(0x1E1E1E);
    case SystemColor::text_background:
        return NativeColor::from_rgb24(0xFFFFFF);
    case SystemColor::selected_text:
        return NativeColor::from_rgb24(0x1E1E1E);
    case SystemColor::selected_text_background:
        return NativeColor::from_rgb24(0xB3D7FF);
    case SystemColor::grid:
        return NativeColor::from_rgb24(0xE6E6E6);
    case SystemColor::keyboard_focus_indicator:
        return NativeColor::from_rgb24(0x307FD6);
    case SystemColor::window_background:
        return NativeColor::from_rgb24(0xECECEC);
    case SystemColor::scroll_bar:
        return NativeColor::from_rgb24(0xF0F0F0);
    case SystemColor::knob:
        return NativeColor::from_rgb24(0xB8B8B8);
    case SystemColor::selected_knob:
        return NativeColor::from_rgb24(0x9F9F9F);
    case SystemColor::window_frame:
        return NativeColor::from_rgb24(0xB8B8B8);
    case SystemColor::window_frame_text:
        return NativeColor::from_rgb24(0x1E1E1E);
    case SystemColor::selected_menu_item:
        return NativeColor::from_rgb24(0x307FD6);
    case SystemColor::selected_menu_item_text:
        return NativeColor::from_rgb24(0xFFFFFF);
    case SystemColor::highlight:
        return NativeColor::from_rgb24(0xFFFFFF);
    case SystemColor::shadow:
        return NativeColor::from_rgb24(0x000000);
    case SystemColor::header:
        return NativeColor::from_rgb24(0xFFFFFF);
    case SystemColor::header_text:
        return NativeColor::from_rgb24(0x1E1E1E);
    case SystemColor::alternate_selected_control:
        return NativeColor::from_rgb24(0x307FD6);
    case SystemColor::alternate_selected_control_text:
        return NativeColor::from_rgb24(0xFFFFFF);
    }
    // Reached only by a value that matches no enumerator above, such as one cast from an integer.
    return NativeColor();
}

namespace
{

// Tells which names have one lasting record. For these, two requests give equal pointers; for
// others, such as black or link, the pointers differ and only the colour values can be compared.
bool is_shared(SystemColor which)
{
    switch (which)
    {
    case SystemColor::white:
    case SystemColor::control_background:
    case SystemColor::secondary_selected_control:
    case SystemColor::text:
    case SystemColor::text_background:
    case SystemColor::selected_text:
    case SystemColor::selected_text_background:
    case SystemColor::grid:
    case SystemColor::keyboard_focus_indicator:
    case SystemColor::scroll_bar:
    case SystemColor::knob:
    case SystemColor::selected_knob:
    case SystemColor::window_frame:
    case SystemColor::selected_menu_item:
    case SystemColor::header:
    case SystemColor::header_text:
    case SystemColor::alternate_selected_control:
    case SystemColor::alternate_selected_control_text:
        return true;
    // A new enumerator lands here, and so gets a fresh record on each call until it is listed
    // above.
    default:
        return false;
    }
}

// Needs alternate_selected_control_text to stay the last enumerator, with values counting up from
// 0. A shared name placed after it would index past the end of the array.
constexpr std::size_t SYSTEM_COLOR_COUNT = static_cast<std::size_t>(SystemColor::alternate_selected_control_text) + 1;

} // namespace

std::shared_ptr<const NativeColor> get_system_color_record(SystemColor which)
{
    // Must come before the table lookup, because the table holds null for these names. The new
    // record belongs to the caller alone.
    if (!is_shared(which))
        return std::make_shared<const NativeColor>(get_system_color(which));
    // Made once, on the first call from any thread.
    static const std::array<std::shared_ptr<const NativeColor>, SYSTEM_COLOR_COUNT> shared = [] {
        std::array<std::shared_ptr<const NativeColor>, SYSTEM_COLOR_COUNT> records;
        // Slots of names that are not shared stay null; the early return above keeps them from
        // being handed out.
        for (std::size_t index = 0; index < SYSTEM_COLOR_COUNT; ++index)
            if (is_shared(static_cast<SystemColor>(index)))
                records[index] = std::make_shared<const NativeColor>(get_system_color(static_cast<SystemColor>(index)));
        return records;
    }();
    // The caller gets another owner of the same record. The table keeps its own reference, so the
    // record outlives the callers' pointers until program exit.
    return shared[static_cast<std::size_t>(which)];
}

// A constant answer, in step with the table's own entry for selected_content_background.
bool has_selected_content_background_color()
{
    return true;
}

} // namespace Zelk
