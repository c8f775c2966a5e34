// Colours of the window layer and the named system colours. The application's look is pinned
// (a fixed light palette, whatever the desktop), so the system colours are this table; the Qt
// layer builds its palette from the same colours. A colour holds its device-RGB components: the
// platform colour (Qt's QColor) is converted to them when a record is made from one, and made from
// them again by get_native. Both of those are defined by the Qt layer, which alone includes Qt.
#pragma once

#include <cstdint>
#include <memory>

class QColor;

namespace Zelk
{

class NativeColor
{
public:
    NativeColor() = default;
    // Components 0..1 (values outside are clamped; NaN reads as 0).
    NativeColor(double red, double green, double blue, double alpha = 1.0);
    // 16-bit components 0..65535; alpha 1.
    static NativeColor from_rgb16(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    // 8-bit components as 0xRRGGBB; alpha 1.
    static NativeColor from_rgb24(std::uint32_t rgb);
    // The platform colour, in whatever colour model it was given, converted to device RGB.
    explicit NativeColor(const QColor& color);

    // The platform colour of this colour.
    QColor get_native() const;
    // The colour in the device RGB space: the components this record holds.
    NativeColor get_device_color() const { return *this; }

    void get_rgba(double* red, double* green, double* blue, double* alpha) const;
    // Each component times 65535, truncated; null pointers are skipped.
    void get_rgb16(std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue) const;
    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }
    double alpha() const { return m_alpha; }

    friend bool operator==(const NativeColor&, const NativeColor&) = default;

private:
    double m_red = 0.0;
    double m_green = 0.0;
    double m_blue = 0.0;
    double m_alpha = 1.0;
};

enum class SystemColor
{
    black,
    white,
    control_shadow,
    control_dark_shadow,
    control,
    control_highlight,
    control_light_highlight,
    control_text,
    control_background,
    selected_control,
    secondary_selected_control,
    selected_control_text,
    disabled_control_text,
    selected_content_background,
    link,
    text,
    text_background,
    selected_text,
    selected_text_background,
    grid,
    keyboard_focus_indicator,
    window_background,
    scroll_bar,
    knob,
    selected_knob,
    window_frame,
    window_frame_text,
    selected_menu_item,
    selected_menu_item_text,
    highlight,
    shadow,
    header,
    header_text,
    alternate_selected_control,
    alternate_selected_control_text,
};

NativeColor get_system_color(SystemColor which);
// The named colour as a record: the shared ones (white, control background, the text and selection colours,
// grid, focus indicator, scroll bar, knobs, window frame, selected menu item, header and the alternate
// selection colours) are one process-wide record each, made on first use and kept to process exit; every other
// name gives a new record on each call.
std::shared_ptr<const NativeColor> get_system_color_record(SystemColor which);
// Whether the platform offers the selected-content background colour; the pinned palette always does.
bool has_selected_content_background_color();

} // namespace Zelk
