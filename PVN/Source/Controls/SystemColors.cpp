#include "Controls/SystemColors.h"

#include "Controls/BitmapWrapper.h"
#include "Zelk_Core/CallErrors.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/GraphicsContext.h"
#include "Zelk_UI/NativeColor.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <map>
#include <optional>

namespace Controls::Utils
{

namespace
{

// paramErr: the status of a theme call with an unknown brush.
constexpr std::int32_t parameter_error = -50;

struct ThemeEntry
{
    Zelk::SystemColor color;
    std::int16_t brush;
};

// Theme indexes 0-7: the look's named colour and the theme brush of the same role.
constexpr ThemeEntry theme_table[] = {
    {Zelk::SystemColor::control, 15},
    {Zelk::SystemColor::window_background, 3},
    {Zelk::SystemColor::control_light_highlight, 35},
    {Zelk::SystemColor::control_shadow, 32},
    {Zelk::SystemColor::selected_content_background, -5},
    {Zelk::SystemColor::shadow, 45},
    {Zelk::SystemColor::control_dark_shadow, -1},
    {Zelk::SystemColor::control_highlight, 46},
};

// The plain colour a theme brush paints; brush 1 is the dialog background.
std::optional<Zelk::SystemColor> brush_color(std::int16_t brush)
{
    if (brush == 1)
        return Zelk::SystemColor::window_background;
    for (const ThemeEntry& entry : theme_table)
        if (entry.brush == brush)
            return entry.color;
    return std::nullopt;
}

std::map<int, RGBColor>& brush_cache()
{
    static std::map<int, RGBColor> cache;
    return cache;
}

[[noreturn]] void raise_invalid_index(std::uint32_t index)
{
    throw Zelk::ArgumentError(
        Zelk::Strings::format(L"Unexpected color index (%i) in get_system_color()", static_cast<int>(index)));
}

std::uint8_t to_byte(int value)
{
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Text colours 1000-1999.
Zelk::NativeColor text_color(std::uint32_t index)
{
    switch (index)
    {
    case COLOR_TEXT:
        return Zelk::get_system_color(Zelk::SystemColor::window_frame_text);
    case COLOR_SELECTED_TEXT:
        return Zelk::get_system_color(Zelk::SystemColor::selected_menu_item_text);
    case COLOR_DISABLED_TEXT:
        return Zelk::get_system_color(Zelk::SystemColor::disabled_control_text);
    case COLOR_LINK:
        return Zelk::get_system_color(Zelk::SystemColor::link);
    default:
        return Zelk::get_system_color(Zelk::SystemColor::black);
    }
}

} // namespace

int get_system_color_type(std::uint32_t index)
{
    if (index < 1000)
        return SYSTEM_COLOR_THEME;
    if (index < 2000)
        return SYSTEM_COLOR_TEXT;
    if (index < 3000)
        return SYSTEM_COLOR_DERIVED;
    raise_invalid_index(index);
}

Zelk::NativeColor get_native_color(std::uint32_t index)
{
    if (index >= std::size(theme_table))
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Unexpected system color %i.", static_cast<int>(index)));
    return Zelk::get_system_color(theme_table[index].color);
}

std::int16_t get_theme_brush(std::uint32_t index)
{
    return index < std::size(theme_table) ? theme_table[index].brush : std::int16_t{0};
}

RGBColor get_theme_color(std::uint32_t index)
{
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
    get_native_color(index).get_rgba(&red, &green, &blue, &alpha);
    return {to_byte(Zelk::Math::round_to_int(red * alpha * 255.0)),
            to_byte(Zelk::Math::round_to_int(green * alpha * 255.0)),
            to_byte(Zelk::Math::round_to_int(blue * alpha * 255.0))};
}

RGBColor get_system_color(std::uint32_t index)
{
    switch (get_system_color_type(index))
    {
    case SYSTEM_COLOR_THEME:
        return get_theme_color(index);
    case SYSTEM_COLOR_TEXT:
    {
        std::uint16_t red = 0, green = 0, blue = 0;
        text_color(index).get_rgb16(&red, &green, &blue);
        return {static_cast<std::uint8_t>(red / 257), static_cast<std::uint8_t>(green / 257),
                static_cast<std::uint8_t>(blue / 257)};
    }
    default:
        if (index == 2000)
            return blend_colors(get_brush_average_color(1), RGBColor{}, 50);
        // 2001 is the control face; the other derived indexes have no colour of their own and
        // take it too.
        return get_theme_color(0);
    }
}

bool is_brush_average_cached(std::int16_t brush)
{
    return brush_cache().count(brush) != 0;
}

RGBColor get_brush_average_color(std::int16_t brush)
{
    auto& cache = brush_cache();
    if (const auto found = cache.find(brush); found != cache.end())
        return found->second;
    BitmapWrapper wrapper({16, 16}, 1);
    Zelk::ReleaseGuard guard(wrapper);
    Zelk::GraphicsContext& context = wrapper.get_context();
    context.save_state();
    const std::optional<Zelk::SystemColor> fill = brush_color(brush);
    if (!fill)
    {
        context.restore_state();
        throw Zelk::CarbonCallError(L"::HIThemeSetFill", parameter_error);
    }
    const Zelk::NativeColor color = Zelk::get_system_color(*fill);
    context.set_fill_color(color.red(), color.green(), color.blue(), color.alpha());
    context.fill_rects({{0, 0, 16, 16}});
    context.restore_state();

    const auto& bitmap = wrapper.get_bitmap();
    const int n = bitmap.get_display_scale() * 16;
    double sums[3] = {0.0, 0.0, 0.0};
    for (int y = 0; y < n; ++y)
    {
        const std::uint8_t* pixel = bitmap.get_row_data(y);
        for (int x = 0; x < n; ++x, pixel += 4)
            for (int channel = 0; channel < 3; ++channel)
                sums[channel] += pixel[channel] / 255.0;
    }
    guard.release();
    const double count = static_cast<double>(n) * n;
    const RGBColor average{to_byte(Zelk::Math::round_to_int(sums[0] / count * 255.0)),
                           to_byte(Zelk::Math::round_to_int(sums[1] / count * 255.0)),
                           to_byte(Zelk::Math::round_to_int(sums[2] / count * 255.0))};
    if (!cache.emplace(brush, average).second)
        throw Zelk::StateError(Zelk::Strings::format(
            L"System brush average color for brush %i already present in the cache.", static_cast<int>(brush)));
    return average;
}

void set_theme_fill(Zelk::GraphicsContext& context, std::uint32_t index)
{
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
    get_native_color(index).get_rgba(&red, &green, &blue, &alpha);
    context.set_fill_color(red * alpha, green * alpha, blue * alpha, 1.0);
}

RGBColor blend_colors(RGBColor a, RGBColor b, double percent)
{
    const double t = percent / 100.0;
    auto channel = [t](std::uint8_t from, std::uint8_t to) {
        return to_byte(Zelk::Math::round_to_int((static_cast<double>(to) - from) * t + from));
    };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue)};
}

RGBColor blend_system_colors(std::uint32_t a, std::uint32_t b, double percent)
{
    const RGBColor first = get_system_color(a);
    const RGBColor second = get_system_color(b);
    return blend_colors(first, second, percent);
}

} // namespace Controls::Utils
