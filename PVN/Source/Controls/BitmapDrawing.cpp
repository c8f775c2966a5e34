/*
 * Draws lines, frames and fills straight into bitmaps of four bytes a pixel, with red, green and
 * blue first in memory except in the one BGRA function. Lines run through trace_line, which clips
 * them and hands the pixels to callbacks, so the opaque and the translucent line differ just in
 * what they do with a pixel. Drawing functions that take Point or Rect scale them with the
 * bitmap's display scale; those that take IntPoint or IntRect work in pixels already. Lines are
 * cut off at the bitmap's edge without an error, while the two outline blenders throw for a
 * rectangle that does not fit.
 */
#include "Controls/BitmapDrawing.h"

#include "Controls/MaskedBitmap.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Controls::Utils
{

using Zelk::Graphics::IntPoint;
using Zelk::Graphics::IntRect;
using Zelk::Graphics::Point;
using Zelk::Graphics::Rect;

namespace
{

std::uint8_t to_byte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// round((c − v) × w + v), halves to even.
std::uint8_t blend_byte(std::uint8_t value, std::uint8_t target, double weight)
{
    return to_byte(Zelk::Math::round_to_int((static_cast<double>(target) - value) * weight + value));
}

double unit(double value)
{
    // std::clamp would pass NaN through, and a NaN must not reach the conversion to an integer, so
    // it becomes 0 first.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

std::uint8_t unit_byte(double value)
{
    return to_byte(Zelk::Math::round_to_int(unit(value) * 255.0));
}

std::uint8_t* pixel_at(WrapperBitmap& bitmap, int x, int y)
{
    // No range check here, so callers test or clip x and y first. The widening to ptrdiff_t keeps
    // x * 4 from overflowing an int.
    return bitmap.get_row_data(y) + static_cast<std::ptrdiff_t>(x) * 4;
}

bool inside(const WrapperBitmap& bitmap, int x, int y)
{
    return x >= 0 && y >= 0 && x < bitmap.get_width() && y < bitmap.get_height();
}

void set_pixel(WrapperBitmap& bitmap, int x, int y, std::uint32_t color)
{
    // Coordinates off the bitmap are dropped. All four bytes are written, the fourth too, unlike
    // in blend_pixel.
    if (inside(bitmap, x, y))
        std::memcpy(pixel_at(bitmap, x, y), &color, 4);
}

// Blends red, green and blue toward the colour's first three bytes; the fourth byte stays.
void blend_pixel(WrapperBitmap& bitmap, int x, int y, std::uint32_t color, double weight)
{
    if (!inside(bitmap, x, y))
        return;
    std::uint8_t target[4];
    std::memcpy(target, &color, 4);
    std::uint8_t* pixel = pixel_at(bitmap, x, y);
    for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = blend_byte(pixel[channel], target[channel], weight);
}

IntPoint to_pixels(const WrapperBitmap& bitmap, const Point& point)
{
    const double scale = bitmap.get_display_scale();
    return {Zelk::Math::to_int32_saturated(point.x.get_value() * scale),
            Zelk::Math::to_int32_saturated(point.y.get_value() * scale)};
}

// The line of draw_line with its two kinds of pixels: set (whole pixels, weight = the line's
// alpha) and blended pairs across the line.
template <class Whole, class Partial>
void trace_line(const WrapperBitmap& bitmap, IntPoint p0, IntPoint p1, Whole&& whole, Partial&& partial)
{
    // The ends are copies, so neither the clipping nor the swap below reaches the caller. After
    // the swap y never falls along the line, and only x needs a signed step.
    if (!clip_line({0, 0, bitmap.get_width(), bitmap.get_height()}, p0, p1))
        return;
    if (p0.y > p1.y)
        std::swap(p0, p1);
    const int dx = p1.x - p0.x;
    const int adx = std::abs(dx);
    const int step_x = dx < 0 ? -1 : 1;
    const int dy = p1.y - p0.y;
    if (dy == 0)
    {
        // A line of a single point comes here with adx 0 and gives one pixel, which also keeps a
        // zero divisor from the steps below.
        for (int i = 0; i <= adx; ++i)
            whole(p0.x + i * step_x, p0.y);
        return;
    }
    if (adx == 0)
    {
        for (int i = 0; i <= dy; ++i)
            whole(p0.x, p0.y + i);
        return;
    }
    // The exact diagonal is handled apart, so that below one side is strictly shorter and step
    // stays under 65536.
    if (adx == dy)
    {
        for (int i = 0; i <= adx; ++i)
            whole(p0.x + i * step_x, p0.y + i);
        return;
    }
    whole(p0.x, p0.y);
    std::uint32_t accumulator = 0;
    int x = p0.x;
    int y = p0.y;
    if (adx < dy)
    {
        // Steep line: y moves by one each time and the accumulator holds the part of x between two
        // columns, in 1/65536. From (0, 0) to (2, 4) step is (2 << 16) / 4 = 32768. Row 1 has w =
        // 128 / 255, about 0.5, shared by columns 0 and 1. In row 2 the sum reaches 65536, x
        // becomes 1 and the accumulator 1, so w is 0 and column 1 takes full weight. The 64-bit
        // shift is needed from adx = 65536 on.
        const std::uint32_t step = static_cast<std::uint32_t>((static_cast<std::uint64_t>(adx) << 16) / dy);
        for (int i = 1; i < dy; ++i)
        {
            const std::uint32_t m = accumulator + step;
            if (m >= 65536u)
            {
                x += step_x;
                accumulator = m - 65535u;
            }
            else
            {
                accumulator = m;
            }
            ++y;
            const double w = (accumulator >> 8) / 255.0;
            partial(x, y, 1.0 - w);
            partial(x + step_x, y, w);
        }
    }
    else
    {
        const std::uint32_t step = static_cast<std::uint32_t>((static_cast<std::uint64_t>(dy) << 16) / adx);
        for (int i = 1; i < adx; ++i)
        {
            const std::uint32_t m = accumulator + step;
            if (m >= 65536u)
            {
                ++y;
                accumulator = m - 65535u;
            }
            else
            {
                accumulator = m;
            }
            x += step_x;
            const double w = (accumulator >> 8) / 255.0;
            partial(x, y, 1.0 - w);
            partial(x, y + 1, w);
        }
    }
    whole(p1.x, p1.y);
}

// The companion of a thick line: one pixel right of a steep line, one pixel below the others.
void thick_companion(IntPoint& p0, IntPoint& p1)
{
    // Taken in 64 bits, since two int coordinates can lie further apart than an int holds. A
    // coordinate at INT32_MAX stays there instead of overflowing.
    const std::int64_t adx = std::llabs(static_cast<std::int64_t>(p1.x) - p0.x);
    const std::int64_t ady = std::llabs(static_cast<std::int64_t>(p1.y) - p0.y);
    if (adx < ady)
    {
        p0.x = p0.x < INT32_MAX ? p0.x + 1 : p0.x;
        p1.x = p1.x < INT32_MAX ? p1.x + 1 : p1.x;
    }
    else
    {
        p0.y = p0.y < INT32_MAX ? p0.y + 1 : p0.y;
        p1.y = p1.y < INT32_MAX ? p1.y + 1 : p1.y;
    }
}

std::uint8_t fourth_byte(std::uint32_t color)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &color, 4);
    return bytes[3];
}

std::uint32_t with_fourth_byte(std::uint32_t color, std::uint8_t fourth)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &color, 4);
    bytes[3] = fourth;
    std::memcpy(&color, bytes, 4);
    return color;
}

// The right and bottom edges lie at rect.right and rect.bottom themselves, and are left out when
// that is the bitmap's width or height. With {2, 1, 5, 4} on a 10 by 10 bitmap, rows 1 and 4 are
// blended over columns 2 to 5, then columns 2 and 5 on rows 2 and 3: 12 pixels, each once. The
// callback gets only coordinates inside the bitmap, so it may write without a check.
template <class Pixel>
void blend_outline(int width, int height, const IntRect& rect, double factor, Pixel&& blend)
{
    if (rect.left < 0 || rect.left > width || rect.right < 0 || rect.right > width || rect.top < 0 ||
        rect.top > height || rect.bottom < 0 || rect.bottom > height)
        throw Zelk::ArgumentError(L"Rectangle does not fit into the bitmap rectangle.");
    // The half-open rectangle must overlap the bitmap.
    if (std::min(rect.right, width) <= std::max(rect.left, 0) || std::min(rect.bottom, height) <= std::max(rect.top, 0))
        return;
    const double weight = unit(factor);
    const int first_row = std::max(rect.top, 0);
    const int last_row = std::min(rect.bottom, height - 1);
    const int first_column = std::max(rect.left, 0);
    const int last_column = std::min(rect.right, width - 1);
    for (int y = first_row; y <= last_row; ++y)
    {
        if (y == rect.top || y == rect.bottom)
        {
            for (int x = first_column; x <= last_column; ++x)
                blend(x, y, weight);
            continue;
        }
        if (rect.left <= width - 1)
            blend(rect.left, y, weight);
        if (rect.right <= width - 1)
            blend(rect.right, y, weight);
    }
}

} // namespace

std::uint32_t make_pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t fourth)
{
    const std::uint8_t bytes[4] = {red, green, blue, fourth};
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

// Cohen-Sutherland clipping in place, to a rectangle whose last column is right - 1. On true both
// ends are inside but may have changed places; on false they may already be moved. With {0, 0, 10,
// 10}, the line (-4, 2) to (4, 6) has 4 of its 8 columns outside, so y grows by 4 / 8 * 4 = 2 and
// p0 becomes (0, 4).
bool clip_line(const IntRect& rect, IntPoint& p0, IntPoint& p1)
{
    auto outcode = [&rect](const IntPoint& p) {
        int code = 0;
        if (p.x < rect.left)
            code |= 1;
        else if (p.x >= rect.right)
            code |= 4;
        if (p.y < rect.top)
            code |= 2;
        else if (p.y >= rect.bottom)
            code |= 8;
        return code;
    };
    int code0 = outcode(p0);
    int code1 = outcode(p1);
    while (code0 != 0 || code1 != 0)
    {
        // Both ends beyond the same side means that no part is inside. This also guards the
        // divisions below: past it the other end is not beyond the side being cut at, so the
        // divisor is not 0.
        if (code0 & code1)
            return false;
        if (code0 == 0)
        {
            std::swap(p0, p1);
            std::swap(code0, code1);
        }
        const double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
        auto shift = [](double value) { return Zelk::Math::to_int32_saturated(Zelk::Math::round(value)); };
        if (code0 & 1)
        {
            p0.y = Zelk::Math::to_int32_saturated(y0 + shift((rect.left - x0) / (x1 - x0) * (y1 - y0)));
            p0.x = rect.left;
        }
        else if (code0 & 2)
        {
            p0.x = Zelk::Math::to_int32_saturated(x0 + shift((rect.top - y0) / (y1 - y0) * (x1 - x0)));
            p0.y = rect.top;
        }
        else if (code0 & 4)
        {
            p0.y = Zelk::Math::to_int32_saturated(y0 + shift((rect.right - 1 - x0) / (x1 - x0) * (y1 - y0)));
            p0.x = rect.right - 1;
        }
        else
        {
            p0.x = Zelk::Math::to_int32_saturated(x0 + shift((rect.bottom - 1 - y0) / (y1 - y0) * (x1 - x0)));
            p0.y = rect.bottom - 1;
        }
        code0 = outcode(p0);
    }
    return true;
}

void draw_line(WrapperBitmap& bitmap, IntPoint p0, IntPoint p1, std::uint32_t color, bool thick)
{
    trace_line(
        bitmap, p0, p1, [&](int x, int y) { set_pixel(bitmap, x, y, color); },
        [&](int x, int y, double weight) { blend_pixel(bitmap, x, y, color, weight); });
    // p0 and p1 are still the unclipped ends, as trace_line got copies, so the companion is
    // clipped on its own and keeps the slope. Passing false ends the recursion after one
    // companion.
    if (thick)
    {
        thick_companion(p0, p1);
        draw_line(bitmap, p0, p1, color, false);
    }
}

void draw_line_alpha(WrapperBitmap& bitmap, IntPoint p0, IntPoint p1, std::uint32_t color, bool thick)
{
    // The colour's fourth byte is its alpha here. At 255 the line goes to draw_line with that byte
    // cleared, so whole pixels get 0 there; between the limits the bitmap's own fourth byte stays.
    const std::uint8_t alpha = fourth_byte(color);
    if (alpha == 0)
        return;
    if (alpha == 255)
    {
        draw_line(bitmap, p0, p1, with_fourth_byte(color, 0), thick);
        return;
    }
    const double opacity = alpha / 255.0;
    trace_line(
        bitmap, p0, p1, [&](int x, int y) { blend_pixel(bitmap, x, y, color, opacity); },
        [&](int x, int y, double weight) { blend_pixel(bitmap, x, y, color, weight * opacity); });
    if (thick)
    {
        thick_companion(p0, p1);
        draw_line_alpha(bitmap, p0, p1, color, false);
    }
}

void draw_scaled_opaque_line(WrapperBitmap& bitmap, const Point& a, const Point& b, std::uint32_t color, bool thick)
{
    draw_line(bitmap, to_pixels(bitmap, a), to_pixels(bitmap, b), color, thick);
}

void draw_scaled_line(WrapperBitmap& bitmap, const Point& a, const Point& b, std::uint32_t color, bool thick)
{
    draw_line_alpha(bitmap, to_pixels(bitmap, a), to_pixels(bitmap, b), color, thick);
}

void draw_rect_outline(WrapperBitmap& bitmap, const Rect& rect, std::uint32_t color)
{
    const Point top_left{rect.left, rect.top};
    const Point top_right{rect.right, rect.top};
    const Point bottom_right{rect.right, rect.bottom};
    const Point bottom_left{rect.left, rect.bottom};
    // The right and bottom lines lie on rect.right and rect.bottom, just past the half-open
    // rectangle. Corners are written by two lines, which makes no difference with an opaque
    // colour.
    draw_scaled_opaque_line(bitmap, top_left, top_right, color, false);
    draw_scaled_opaque_line(bitmap, top_right, bottom_right, color, false);
    draw_scaled_opaque_line(bitmap, bottom_right, bottom_left, color, false);
    draw_scaled_opaque_line(bitmap, bottom_left, top_left, color, false);
}

void draw_filled_frame(WrapperBitmap& bitmap, const Rect& rect, std::uint32_t color, std::uint32_t fill)
{
    draw_rect_outline(bitmap, rect, color);
    const IntRect pixels = Zelk::Graphics::scale_rect_to_pixels(rect, static_cast<float>(bitmap.get_display_scale()));
    // One pixel in from the left and top lines, up to but not including the right and bottom ones:
    // for pixels {2, 2, 6, 6} the outline takes columns 2 and 6, the fill columns 3 to 5.
    const IntRect inside_frame{
        std::clamp(pixels.left, 0, bitmap.get_width()) + 1, std::clamp(pixels.top, 0, bitmap.get_height()) + 1,
        std::min(pixels.right, bitmap.get_width()), std::min(pixels.bottom, bitmap.get_height())};
    fill_bitmap_rect(bitmap, inside_frame, fill);
}

void draw_bitmap_frame(WrapperBitmap& bitmap, const Rect& rect, const RealColor& color, bool inner_ring)
{
    if (color.alpha == 0.0)
        return;
    const std::uint32_t target = make_pixel(to_byte(Zelk::Math::round_to_int(color.red * 255.0)),
                                            to_byte(Zelk::Math::round_to_int(color.green * 255.0)),
                                            to_byte(Zelk::Math::round_to_int(color.blue * 255.0)), 0);
    if (color.alpha == 1.0)
        draw_rect_outline(bitmap, rect, target);
    const IntRect pixels = Zelk::Graphics::scale_rect_to_pixels(rect, static_cast<float>(bitmap.get_display_scale()));
    const int left = std::max(pixels.left, 0);
    const int top = std::max(pixels.top, 0);
    const int right = std::min(pixels.right, bitmap.get_width());
    const int bottom = std::min(pixels.bottom, bitmap.get_height());
    if (left < right && top < bottom)
    {
        const double weight = color.alpha;
        // A side is drawn only where clipping left it in place: with pixels.left at -3, left is 0
        // and no left side appears at the bitmap's edge. The right and bottom sides use the last
        // pixel inside the rectangle, unlike draw_rect_outline, and the side columns leave the
        // corners to the rows.
        if (top == pixels.top)
            for (int x = left; x < right; ++x)
                blend_pixel(bitmap, x, pixels.top, target, weight);
        if (bottom == pixels.bottom)
            for (int x = left; x < right; ++x)
                blend_pixel(bitmap, x, pixels.bottom - 1, target, weight);
        if (left == pixels.left)
            for (int y = top + 1; y <= bottom - 2; ++y)
                blend_pixel(bitmap, pixels.left, y, target, weight);
        if (right == pixels.right)
            for (int y = top + 1; y <= bottom - 2; ++y)
                blend_pixel(bitmap, pixels.right - 1, y, target, weight);
    }
    else
    {
        return;
    }
    if (inner_ring)
    {
        // One pixel in the units of rect, 0.5 at a display scale of 2. The false below keeps the
        // ring from drawing a ring of its own.
        const double one = 1.0 / bitmap.get_display_scale();
        draw_bitmap_frame(bitmap, deflate_rect(rect, one, one), color, false);
    }
}

void blend_rect_outline(WrapperBitmap& bitmap, const IntRect& rect, const RealColor& color, double factor)
{
    const double target[3] = {color.red, color.green, color.blue};
    blend_outline(bitmap.get_width(), bitmap.get_height(), rect, factor, [&](int x, int y, double weight) {
        std::uint8_t* pixel = pixel_at(bitmap, x, y);
        for (int channel = 0; channel < 3; ++channel)
        {
            // Mixed in the range 0 to 1: a byte of 51 is 0.2, and with target 1.0 and weight 0.5
            // it becomes 0.6, stored as 153. The weight comes from factor; color.alpha has no part
            // in it.
            const double v = pixel[channel] / 255.0;
            pixel[channel] = to_byte(Zelk::Math::round_to_int(((target[channel] - v) * weight + v) * 255.0));
        }
        // Clears the fourth byte, which the BGRA function leaves as it is.
        pixel[3] = 0;
    });
}

void blend_rect_outline_bgra(Zelk::Graphics::BitmapBGRA_U8& bitmap, const IntRect& rect, const RealColor& color,
                             double factor)
{
    const double target[3] = {color.blue, color.green, color.red};
    blend_outline(bitmap.get_width(), bitmap.get_height(), rect, factor, [&](int x, int y, double weight) {
        std::uint8_t* pixel = bitmap.get_row_data(y) + static_cast<std::ptrdiff_t>(x) * 4;
        for (int channel = 0; channel < 3; ++channel)
        {
            const double v = pixel[channel] / 255.0;
            pixel[channel] = to_byte(Zelk::Math::round_to_int(((target[channel] - v) * weight + v) * 255.0));
        }
    });
}

void fill_bitmap_rect(WrapperBitmap& bitmap, const IntRect& rect, std::uint32_t value)
{
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, bitmap.get_width());
    const int bottom = std::min(rect.bottom, bitmap.get_height());
    if (left >= right || top >= bottom)
        return;
    // One row is written, then copied to the others.
    std::uint8_t* first = pixel_at(bitmap, left, top);
    for (int x = left; x < right; ++x)
        std::memcpy(pixel_at(bitmap, x, top), &value, 4);
    const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
    for (int y = top + 1; y < bottom; ++y)
        std::memcpy(pixel_at(bitmap, left, y), first, bytes);
}

void fill_rect_grey(WrapperBitmap& bitmap, const RealColor& color, const IntRect& rect)
{
    if (!bitmap.check_fetch_target(rect))
        return;
    // The mean is scaled by alpha, as if over black: 0.6, 0.3 and 0.0 at alpha 0.5 give 0.15,
    // stored as 38.
    const double mean = std::isnan(color.alpha) ? 0.0 : (color.red + color.green + color.blue) * color.alpha / 3.0;
    const std::uint8_t grey = unit_byte(mean);
    fill_bitmap_rect(bitmap, rect, make_pixel(grey, grey, grey, 0));
}

void fill_checker_rect(WrapperBitmap& bitmap, const RealColor& color, const IntRect& rect, IntPoint origin,
                       IntPoint cell_size)
{
    const double components[3] = {unit(color.red), unit(color.green), unit(color.blue)};
    if (color.alpha >= 1.0)
    {
        if (bitmap.check_fetch_target(rect))
            fill_bitmap_rect(
                bitmap, rect,
                make_pixel(unit_byte(components[0]), unit_byte(components[1]), unit_byte(components[2]), 0));
        return;
    }
    // A NaN alpha fails both comparisons and counts as 0, which shows the bare pattern of 255 and
    // 204.
    const double alpha = color.alpha > 0.0 ? color.alpha : 0.0;
    std::uint8_t light[3];
    std::uint8_t dark[3];
    for (int channel = 0; channel < 3; ++channel)
    {
        // The colour is mixed over white for light cells and over 0.8 for dark ones: a component
        // of 0.5 at alpha 0.5 gives 0.75, stored as 191, and 0.65, stored as 166.
        light[channel] = to_byte(Zelk::Math::round_to_int((components[channel] * alpha + (1.0 - alpha)) * 255.0));
        dark[channel] = to_byte(Zelk::Math::round_to_int((components[channel] * alpha + (1.0 - alpha) * 0.8) * 255.0));
    }
    const std::uint32_t light_pixel = make_pixel(light[0], light[1], light[2], 0);
    const std::uint32_t dark_pixel = make_pixel(dark[0], dark[1], dark[2], 0);
    // Only the part inside the bitmap is painted; the pattern keeps its place.
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, bitmap.get_width());
    const int bottom = std::min(rect.bottom, bitmap.get_height());
    for (int y = top; y < bottom; ++y)
    {
        const double i = static_cast<double>(origin.y) + (static_cast<double>(y) - rect.top);
        const std::int32_t row_cell = Zelk::Math::to_int(i / cell_size.y);
        for (int x = left; x < right; ++x)
        {
            const double j = static_cast<double>(origin.x) + (static_cast<double>(x) - rect.left);
            const std::int32_t column_cell = Zelk::Math::to_int(j / cell_size.x);
            // A cell is dark when its column and row numbers differ in parity: with cells of 8 and
            // both rect and origin at (0, 0), pixel (8, 0) has cells 1 and 0 and is dark, while
            // (8, 8) has 1 and 1 and is light.
            const bool odd =
                ((static_cast<std::uint32_t>(column_cell) ^ static_cast<std::uint32_t>(row_cell)) & 1u) != 0;
            std::memcpy(pixel_at(bitmap, x, y), odd ? &dark_pixel : &light_pixel, 4);
        }
    }
}

void fill_gradient_columns(WrapperBitmap& bitmap, const IntRect& rect, const RealColor& a, const RealColor& b)
{
    // The last row of the rectangle (its bottom is outside).
    const int last_row = rect.bottom > INT32_MIN ? rect.bottom - 1 : rect.bottom;
    if (static_cast<std::int64_t>(rect.right) - rect.left >= 2)
    {
        // One less than the width, so that the first column gets a and the last one b: with 5
        // columns span is 4 and the third has t = 0.5. A rectangle narrower than 2 has no span to
        // divide by and takes a alone.
        const double span = static_cast<double>(rect.right) - rect.left - 1.0;
        for (std::int64_t column = rect.left; column < rect.right; ++column)
        {
            const int i = static_cast<int>(column);
            const double t = (static_cast<double>(i) - rect.left) / span;
            const std::uint32_t color =
                make_pixel(unit_byte(a.red + (b.red - a.red) * t), unit_byte(a.green + (b.green - a.green) * t),
                           unit_byte(a.blue + (b.blue - a.blue) * t), 0);
            draw_line(bitmap, {i, rect.top}, {i, last_row}, color, false);
        }
        return;
    }
    auto low_byte = [](double component) {
        return static_cast<std::uint8_t>(Zelk::Math::truncate_to_low_word(Zelk::Math::round(component * 255.0)) &
                                         0xFFu);
    };
    draw_line(bitmap, {rect.left, rect.top}, {rect.left, last_row},
              make_pixel(low_byte(a.red), low_byte(a.green), low_byte(a.blue), 0), false);
}

void fade_bitmap_border(WrapperBitmap& bitmap, RGBColor color, int width, double factor)
{
    if (width <= 0)
        return;
    const int columns = bitmap.get_width();
    const int rows = bitmap.get_height();
    const std::uint32_t target = make_pixel(color.red, color.green, color.blue, 0);
    auto blend_row = [&](int y) {
        if (y >= 0 && y < rows)
            for (int x = 0; x < columns; ++x)
                blend_pixel(bitmap, x, y, target, factor);
    };
    // Rows and columns beyond the bitmap are skipped.
    for (int i = 0; i < std::min(width, rows); ++i)
    {
        blend_row(i);
        blend_row(rows - 1 - i);
    }
    // The full-width rows above already covered the corners, so the sides run only between them:
    // with 10 rows and width 2, rows 0, 1, 8 and 9 come first, then the sides of rows 2 to 7.
    for (int y = width; y <= rows - width - 1; ++y)
        for (int i = 0; i < std::min(width, columns); ++i)
        {
            blend_pixel(bitmap, i, y, target, factor);
            blend_pixel(bitmap, columns - 1 - i, y, target, factor);
        }
}

void draw_masked_bitmap(BitmapWrapper& wrapper, const Point& point, const MaskedBitmap& masked, unsigned level)
{
    WrapperBitmap& bitmap = wrapper.get_bitmap();
    masked.draw_at(bitmap, to_pixels(bitmap, point), level);
}

Rect deflate_rect(const Rect& rect, Zelk::Graphics::UserInt dx, Zelk::Graphics::UserInt dy)
{
    Rect result = rect;
    // Each axis shrinks only when both sides fit, so the rectangle never turns inside out: a width
    // of 10 with dx 4 becomes 2, with dx 6 it stays 10.
    if (rect.get_width() >= dx + dx)
    {
        result.left += dx.get_value();
        result.right -= dx.get_value();
    }
    if (rect.get_height() >= dy + dy)
    {
        result.top += dy.get_value();
        result.bottom -= dy.get_value();
    }
    return result;
}

double spline_falloff(double d)
{
    // A smooth step from 1 down to 0, in three cubic pieces that meet in value and slope: 5/6 at
    // -0.5, 1/2 at 0 and 1/6 at 0.5. The results for d and -d add up to 1. NaN fails each
    // comparison and gives 0.
    if (d < -1.5)
        return 1.0;
    if (d <= -0.5)
        return 0.4375 - 1.125 * d - 0.75 * d * d - d * d * d / 6.0;
    if (d <= 0.5)
        return 0.5 - 0.75 * d + d * d * d / 3.0;
    if (d <= 1.5)
        return 0.5625 - 1.125 * d + 0.75 * d * d - d * d * d / 6.0;
    return 0.0;
}

} // namespace Controls::Utils
