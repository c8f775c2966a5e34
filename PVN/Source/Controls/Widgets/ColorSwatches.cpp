/*
 * Paints swatches directly into the pixel rows of a wrapper's bitmap. Both drawing functions first
 * turn the rectangle into checked pixel edges and replace components that are not numbers, and the
 * unchecked row writes that follow rely on both steps. They then paint a rim one pixel wide and
 * the area inside it, and blend the border outline over the result last. The plain swatch builds
 * two row patterns and copies them down, while the out-of-range swatch paints gradients, mixes the
 * checkerboard into them and puts markers on top. An empty rectangle skips all painting except the
 * outline call.
 */
#include "Controls/Widgets/ColorSwatches.h"

#include "Controls/MaskedBitmap.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Controls::Utils
{

namespace
{

using Zelk::Graphics::IntRect;

// Red, green and blue in the order of the base arrays; int rather than a byte type, so that
// differences from a base can be negative.
struct Bytes
{
    int c[3];
};

// NaN has to go before byte_of, because std::clamp lets it through and converting it to an integer
// is undefined.
double number_or_zero(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

RealColor sanitized(const RealColor& color)
{
    return {number_or_zero(color.red), number_or_zero(color.green), number_or_zero(color.blue),
            number_or_zero(color.alpha)};
}

// The inner clamp keeps the rounding within the range of int for huge values, the outer one
// saturates: 2.0 * 255 = 510 becomes 255, and a negative value becomes 0.
std::uint8_t byte_of(double value)
{
    return static_cast<std::uint8_t>(std::clamp(Zelk::Math::round_to_int(std::clamp(value, -1.0e6, 1.0e6)), 0, 255));
}

std::uint32_t pixel_of(const Bytes& bytes)
{
    return make_pixel(static_cast<std::uint8_t>(std::clamp(bytes.c[0], 0, 255)),
                      static_cast<std::uint8_t>(std::clamp(bytes.c[1], 0, 255)),
                      static_cast<std::uint8_t>(std::clamp(bytes.c[2], 0, 255)), 0);
}

// Each colour byte c laid over the base byte by alpha: round((c - base) * alpha + base).
Bytes over(const Bytes& color, const int base[3], double alpha)
{
    // With colour 0, base 204 and alpha 0.25 the result is (0 - 204) * 0.25 + 204 = 153. An alpha
    // outside 0..1 overshoots, and byte_of then limits it.
    Bytes out;
    for (int i = 0; i < 3; ++i)
        out.c[i] = byte_of((color.c[i] - base[i]) * alpha + base[i]);
    return out;
}

Bytes bytes_of(double red, double green, double blue)
{
    return {{byte_of(red * 255.0), byte_of(green * 255.0), byte_of(blue * 255.0)}};
}

// The rim colour: the colour itself when opaque, else laid over the background.
std::uint32_t rim_of(const Bytes& color, RGBColor background, double alpha)
{
    if (alpha == 1.0)
        return pixel_of(color);
    const int base[3] = {background.red, background.green, background.blue};
    return pixel_of(over(color, base, alpha));
}

// Scales the rectangle by the bitmap's display scale and throws unless it lies inside. Right and
// bottom are exclusive, so they may equal the bitmap's width and height. An empty rectangle passes
// and a reversed one is refused, so width and height are not negative for the callers.
IntRect checked_pixels(const BitmapWrapper& wrapper, const Zelk::Graphics::Rect& rect)
{
    const auto& bitmap = wrapper.get_bitmap();
    const IntRect p = Zelk::Graphics::scale_rect_to_pixels(rect, static_cast<float>(bitmap.get_display_scale()));
    if (p.left < 0 || p.top < 0 || p.right > bitmap.get_width() || p.bottom > bitmap.get_height() || p.right < p.left ||
        p.bottom < p.top)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Rectangle (%i;%i %i;%i) does not fit bitmap with size (%i;%i).", p.left, p.top,
                                  p.right, p.bottom, bitmap.get_width(), bitmap.get_height()));
    return p;
}

// The checkerboard cell in pixels: at least one, so that the cell arithmetic never divides by 0.
int cell_pixels(const BitmapWrapper& wrapper, Zelk::Graphics::UserInt cell_size)
{
    // A cell of 4 points at scale 2 gives 8 pixels. The upper limit keeps the conversion to int in
    // range, and a size that is not finite falls back to 1.
    const double pixels = wrapper.get_bitmap().get_display_scale() * cell_size.get_value();
    return std::isfinite(pixels) && pixels >= 1.0 ? static_cast<int>(std::min(pixels, 65536.0)) : 1;
}

// The row address counts in bytes and a pixel takes four of them, so x is multiplied before the
// cast to a 32-bit pointer.
std::uint32_t* row_at(BitmapWrapper::PixelBitmap& bitmap, int y, int x)
{
    return reinterpret_cast<std::uint32_t*>(bitmap.get_row_data(y) + std::ptrdiff_t(x) * 4);
}

void outline(BitmapWrapper& wrapper, const IntRect& p, RGBColor border, double level)
{
    // The rectangle's right and bottom are exclusive, whereas the outline is given the last column
    // and row that belong to it.
    blend_rect_outline(wrapper.get_bitmap(), {p.left, p.top, p.right - 1, p.bottom - 1},
                       {border.red / 255.0, border.green / 255.0, border.blue / 255.0, 1.0}, level);
}

void draw_marker(BitmapWrapper& wrapper, const MaskedBitmap* marker, int x, int y)
{
    if (marker != nullptr)
        marker->draw_at(wrapper.get_bitmap(), {x, y}, 0);
}

} // namespace

// The rectangle is checked before anything is written, so a refused call leaves the bitmap as it
// was.
void draw_color_swatch(BitmapWrapper& wrapper, const RealColor& raw_color, const Zelk::Graphics::Rect& rect,
                       RGBColor background, RGBColor border, double level, Zelk::Graphics::UserInt cell_size)
{
    const IntRect p = checked_pixels(wrapper, rect);
    const RealColor color = sanitized(raw_color);
    auto& bitmap = wrapper.get_bitmap();
    const int width = p.right - p.left;
    const int height = p.bottom - p.top;
    const Bytes bytes = bytes_of(color.red, color.green, color.blue);
    const std::uint32_t rim = rim_of(bytes, background, color.alpha);
    if (width > 0 && height > 0)
    {
        if (color.alpha == 1.0)
        {
            fill_bitmap_rect(bitmap, p, rim);
        }
        else
        {
            // The two cell colours are computed once for the whole swatch, since the colour is
            // uniform; the loops below only choose between them.
            const int white[3] = {255, 255, 255};
            const int grey[3] = {204, 204, 204};
            const std::uint32_t light = pixel_of(over(bytes, white, color.alpha));
            const std::uint32_t dark = pixel_of(over(bytes, grey, color.alpha));
            const int z = cell_pixels(wrapper, cell_size);
            // Pattern a starts light, b dark; both switch at every cell edge.
            std::vector<std::uint32_t> a(std::size_t(width), rim), b(std::size_t(width), rim);
            std::uint32_t color_a = light, color_b = dark;
            // Columns 0 and width - 1 keep the rim colour the rows were filled with. Cells are
            // counted from column 1: with z = 4, columns 1 to 4 are light in pattern a, 5 to 8
            // dark, and 9 starts light again.
            for (int j = 1; j < width - 1; ++j)
            {
                if (j % z == 1)
                {
                    const bool even = (j / z) % 2 == 0;
                    color_a = even ? light : dark;
                    color_b = even ? dark : light;
                }
                a[std::size_t(j)] = color_a;
                b[std::size_t(j)] = color_b;
            }
            const std::vector<std::uint32_t> rim_row(std::size_t(width), rim);
            // The pattern stays in force from row to row until the next cell edge. With z = 4,
            // rows 1 to 4 copy a and rows 5 to 8 copy b, which offsets the cells into a
            // checkerboard. The first and last row are all rim.
            const std::vector<std::uint32_t>* pattern = &a;
            for (int k = 0; k < height; ++k)
            {
                const std::vector<std::uint32_t>* row = &rim_row;
                if (k != 0 && k != height - 1)
                {
                    if (k % z == 1)
                        pattern = (k / z) % 2 == 0 ? &a : &b;
                    row = pattern;
                }
                std::memcpy(row_at(bitmap, p.top + k, p.left), row->data(), std::size_t(width) * 4);
            }
        }
    }
    outline(wrapper, p, border, level);
}

// The steps build on each other: the gradients are laid opaque, the checkerboard is mixed into
// those pixels, and the markers come afterwards so that the colour's transparency does not fade
// them.
void draw_hdr_color_swatch(BitmapWrapper& wrapper, const RealColor& raw_color, const Zelk::Graphics::Rect& rect,
                           RGBColor background, RGBColor border, const SwatchMarkers& markers, double level,
                           Zelk::Graphics::UserInt cell_size)
{
    // The rim and checkerboard columns are written straight into the rows: a rectangle outside the
    // bitmap is refused as for the plain swatch, not written past the pixels.
    const IntRect p = checked_pixels(wrapper, rect);
    const RealColor color = sanitized(raw_color);
    auto& bitmap = wrapper.get_bitmap();
    const int x0 = p.left, y0 = p.top, x1 = p.right, y1 = p.bottom;
    const int width = x1 - x0;
    const int height = y1 - y0;
    const double c[3] = {color.red, color.green, color.blue};
    // A zero component counts for neither side. Mixed means that over-zero and under-zero
    // components occur together, which changes the gradient's middle and the markers.
    const bool above = c[0] > 0 || c[1] > 0 || c[2] > 0;
    const bool below = c[0] < 0 || c[1] < 0 || c[2] < 0;
    const bool mixed = above && below;

    // The component of the largest magnitude, with its sign; the earlier one wins a tie.
    double m = c[0];
    for (int i = 1; i < 3; ++i)
        if (std::fabs(c[i]) > std::fabs(m))
            m = c[i];
    // Dividing by m brings the largest component to 1 and keeps the ratios: (2, 1, 0) becomes (1,
    // 0.5, 0), and so does (-2, -1, 0), because the signs cancel. In a mixed colour the opposite
    // signs remain, so magnitudes are taken: (2, -1, 0) also gives (1, 0.5, 0). Black has m = 0
    // and stays 0.
    double n[3];
    for (int i = 0; i < 3; ++i)
    {
        n[i] = m != 0 ? c[i] / m : 0.0;
        if (mixed)
            n[i] = std::fabs(n[i]);
    }
    const Bytes normalized = bytes_of(n[0], n[1], n[2]);
    const std::uint32_t rim = rim_of(normalized, background, color.alpha);

    if (width > 0 && height > 0)
    {
        // The two halves meet at mid and leave one pixel on each side for the rim.
        const int mid = x0 + width / 2;
        IntRect left{x0 + 1, y0 + 1, mid, y1 - 1};
        IntRect right{mid, y0 + 1, x1 - 1, y1 - 1};
        const RealColor inner = mixed ? RealColor{0.5, 0.5, 0.5, 1.0} : RealColor{c[0], c[1], c[2], 1.0};
        if (mixed && std::fabs(m) > 1)
        {
            // The larger the magnitude, the shorter the gradients and the wider the grey between
            // them. For (2, -1, 0), d = 0 and k = 1/2; with x0 = 0 and width 40 the left gradient
            // ends at 1 + floor(19 * 0.5) = 10 and the right one starts at 39 - 9 = 30. The
            // divisor is positive because d is at most 1 and the magnitude is above 1. When d is
            // 1, k is 0 and the minimum of two columns applies.
            const double d = std::min({n[0], n[1], n[2]});
            const double k = (1 - d) / (std::fabs(m) - d);
            left.right = (x0 + 1) + static_cast<int>(std::max(std::floor((mid - (x0 + 1)) * k), 2.0));
            right.left = (x1 - 1) - static_cast<int>(std::max(std::floor(k * ((x1 - 1) - mid)), 2.0));
            const std::uint32_t grey = make_pixel(128, 128, 128, 0);
            fill_bitmap_rect(bitmap, {left.right, y0 + 1, right.left, y1 - 1}, grey);
        }
        const RealColor outer{n[0], n[1], n[2], 1.0};
        fill_gradient_columns(bitmap, left, outer, inner);
        fill_gradient_columns(bitmap, right, inner, outer);

        const double alpha = color.alpha;
        const int z = cell_pixels(wrapper, cell_size);
        // The rim columns are written for an opaque colour too, so the early continue must come
        // after them.
        for (int k = 1; k <= height - 2; ++k)
        {
            std::uint32_t* row = row_at(bitmap, y0 + k, x0);
            row[0] = rim;
            row[width - 1] = rim;
            if (alpha == 1.0)
                continue;
            for (int u = 0; u <= width - 3; ++u)
            {
                std::uint8_t* pixel = reinterpret_cast<std::uint8_t*>(row + 1 + u);
                // Cells are counted from the first pixel inside the rim: with z = 4, u = 4 and k =
                // 1 give 1 + 0, an odd sum and thus a grey cell.
                const bool even = ((u / z) + ((k - 1) / z)) % 2 == 0;
                const double base = even ? 1.0 : 0.8;
                for (int i = 0; i < 3; ++i)
                {
                    // The pixel's gradient value is read back and moved toward the cell by 1 -
                    // alpha: v = 0 over 0.8 at alpha 0.75 gives 0.2, byte 51. The base is the same
                    // grey for the three bytes, so their channel order does not matter.
                    const double v = pixel[i] / 255.0;
                    pixel[i] = byte_of(std::clamp((base - v) * (1 - alpha) + v, 0.0, 1.0) * 255.0);
                }
                pixel[3] = 0;
            }
        }

        // Markers, centred; the group of the bitmap's scale.
        const MaskedBitmap* const* set = markers.markers + (bitmap.get_display_scale() == 1 ? 0 : 6);
        // Markers 0 and 2 provide the measurements for the whole layout, even when others of the
        // group are drawn; a null one counts as size 0.
        const int w2 = set[2] != nullptr ? set[2]->get_width() : 0;
        const int h2 = set[2] != nullptr ? set[2]->get_height() : 0;
        const int w0 = set[0] != nullptr ? set[0]->get_width() : 0;
        const int h0 = set[0] != nullptr ? set[0]->get_height() : 0;
        const int hmax = std::max(h2, h0);
        int px = x0 + (width + 1 - w2 - w0) / 2;
        int py = y0 + (height - hmax) / 2;
        // Draws the first marker of a sequence and moves on past it when it was drawn.
        const auto lead = [&](int index) {
            // Without a leading marker px stays put and the next marker takes its place.
            if (set[index] == nullptr)
                return;
            draw_marker(wrapper, set[index], px, py);
            px += w2 + 1;
        };
        if (mixed)
        {
            // Over-range goes above under-range. With h0 = 4 the upper one starts at py - 1 and
            // the lower at py + 4, one free row apart.
            lead(2);
            py -= 1;
            draw_marker(wrapper, set[0], px, py);
            py += h0 + 1;
            draw_marker(wrapper, set[1], px, py);
        }
        else
        {
            // Estimates how bright the swatch looks, with 0.9 standing midway between the cells'
            // 1.0 and 0.8. Opaque (2, 0, 0) clamps to a sum of 1 and gives 0.33, just above the
            // limit, so the dark markers are used; opaque (0, 0, -1) gives 0 and takes the light
            // ones.
            double sum = 0;
            for (double component : c)
            {
                const double clamped = std::clamp(component, 0.0, 1.0);
                sum += (0.9 - clamped) * (1 - alpha) + clamped;
            }
            const double brightness = ((0.9 - alpha) * (1 - alpha) + alpha) * sum / 3;
            const bool dark = brightness <= 0.3;
            lead(dark ? 5 : 2);
            if (below)
                py += hmax / 2;
            draw_marker(wrapper, set[below ? (dark ? 4 : 1) : (dark ? 3 : 0)], px, py);
        }

        // The top and bottom rim rows come after the markers, so a marker taller than the inside
        // cannot cover them.
        const std::vector<std::uint32_t> rim_row(std::size_t(width), rim);
        std::memcpy(row_at(bitmap, y0, x0), rim_row.data(), std::size_t(width) * 4);
        std::memcpy(row_at(bitmap, y1 - 1, x0), rim_row.data(), std::size_t(width) * 4);
    }
    outline(wrapper, p, border, level);
}

} // namespace Controls::Utils
