// Colours of the application's look by small integer indexes: theme colours 0-999 (control face,
// window background, shadows, highlights, selection), text colours 1000-1999 and derived
// colours 2000-2999; mixing of colours by a percentage.
#pragma once

#include <cstdint>

namespace Zelk
{
class GraphicsContext;
class NativeColor;
} // namespace Zelk

namespace Controls
{

// Three bytes red, green, blue. Packed into 32 bits: red in bits 0-7, green 8-15, blue 16-23.
struct RGBColor
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    std::uint32_t pack() const
    {
        return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(green) << 8) |
               (static_cast<std::uint32_t>(blue) << 16);
    }
    static RGBColor unpack(std::uint32_t value)
    {
        return {static_cast<std::uint8_t>(value & 0xFFu), static_cast<std::uint8_t>((value >> 8) & 0xFFu),
                static_cast<std::uint8_t>((value >> 16) & 0xFFu)};
    }
    friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

namespace Utils
{

// Kinds of colour index.
enum SystemColorType : int
{
    SYSTEM_COLOR_THEME = 1,   // 0-999
    SYSTEM_COLOR_TEXT = 2,    // 1000-1999, the native text colours
    SYSTEM_COLOR_DERIVED = 3, // 2000-2999
};

// Text colour indexes.
enum TextColorIndex : std::uint32_t
{
    COLOR_TEXT = 1000,
    COLOR_SELECTED_TEXT = 1001,
    COLOR_BALLOON_TEXT = 1002, // black
    COLOR_DISABLED_TEXT = 1003,
    COLOR_LINK = 1004,
};

// Zelk::ArgumentError "Unexpected color index (%i) in get_system_color()" from 3000 on (the
// comparison is unsigned, so negative values count as large).
RGBColor get_system_color(std::uint32_t index);
// The index's SystemColorType; the same error for an invalid index.
int get_system_color_type(std::uint32_t index);
// Zelk::RuntimeError "Unexpected system color %i." for a theme index without a colour.
RGBColor get_theme_color(std::uint32_t index);
// The theme brush number of a theme index; 0 for an index without one.
std::int16_t get_theme_brush(std::uint32_t index);
// The named colour of a theme index (the same error as get_theme_color).
Zelk::NativeColor get_native_color(std::uint32_t index);
// The average colour of a theme brush painted into a 16 × 16 bitmap; kept in a process-wide cache.
// Zelk::CarbonCallError "::HIThemeSetFill" for a brush number the look does not know.
RGBColor get_brush_average_color(std::int16_t brush);
// Whether the brush's average is in the cache.
bool is_brush_average_cached(std::int16_t brush);
// Fill colour of the context: the theme colour, premultiplied by its alpha, opaque.
void set_theme_fill(Zelk::GraphicsContext& context, std::uint32_t index);
// The colour percent / 100 of the way from a to b, each channel rounded half to even.
RGBColor blend_colors(RGBColor a, RGBColor b, double percent);
RGBColor blend_system_colors(std::uint32_t a, std::uint32_t b, double percent);

} // namespace Utils

} // namespace Controls
