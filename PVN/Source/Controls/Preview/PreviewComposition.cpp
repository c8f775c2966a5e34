/*
 * Blends and darkens bitmap pixels in place, breaking each shape into rows, columns or corner
 * squares and clipping before memory is touched. Frame and column mixing run through two line
 * helpers to mix_pixel in double precision, the shadow multiplies in fixed point, and the grid
 * mixes in single precision. No state is kept between calls: a step works on the pixels as it
 * finds them, so the order of steps shows in the result. The frame, shadow and column steps clip
 * to the view alone, so the view must lie within the bitmap.
 */
#include "Controls/Preview/PreviewComposition.h"

#include <algorithm>
#include <cmath>

namespace Controls::PreviewComposition
{

namespace
{

std::uint8_t* pixel_at(Bitmap& bitmap, int x, int y)
{
    return bitmap.get_row_data(y) + std::ptrdiff_t(x) * 4;
}

bool inside(const IntRect& view, int x, int y)
{
    return x >= view.left && x < view.right && y >= view.top && y < view.bottom;
}

// A row of pixels from x0 to x1 inclusive, clipped to the view.
void mix_row(Bitmap& bitmap, const IntRect& view, int y, int x0, int x1, Color color, double factor)
{
    if (y < view.top || y >= view.bottom)
        return;
    // Both ends are inclusive while the view's right edge is exclusive, hence the - 1. A range
    // that is empty after clipping mixes nothing.
    for (int x = std::max(x0, view.left); x <= std::min(x1, view.right - 1); ++x)
        mix_pixel(pixel_at(bitmap, x, y), color, factor);
}

void mix_rows_of_column(Bitmap& bitmap, const IntRect& view, int x, int y0, int y1, Color color, double factor)
{
    if (x < view.left || x >= view.right)
        return;
    for (int y = std::max(y0, view.top); y <= std::min(y1, view.bottom - 1); ++y)
        mix_pixel(pixel_at(bitmap, x, y), color, factor);
}

void multiply(std::uint8_t* pixel, std::int32_t factor)
{
    // Adding 32768, half of 65536, rounds to nearest: 201 times 32768 (one half) gives 101 where
    // plain division would give 100. Factors must lie between 0 and 65536, since the cast does not
    // clamp.
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<std::uint8_t>((std::int64_t(pixel[c]) * factor + 32768) / 65536);
}

std::uint8_t mix_single(std::uint8_t value, std::uint8_t target, float factor)
{
    const float v = value;
    // The arithmetic stays in float throughout: 100 moved toward 200 by 0.15 gives 115.
    return static_cast<std::uint8_t>(std::nearbyint(v + (static_cast<float>(target) - v) * factor));
}

} // namespace

void mix_pixel(std::uint8_t* pixel, Color color, double factor)
{
    const std::uint8_t target[3] = {color.red, color.green, color.blue};
    // Factor 0 keeps the byte and 1 gives the target; values outside that range could leave the
    // range of a byte. From 100 toward 201 by 0.5 the result is 150.5, which rounds to the even
    // 150.
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<std::uint8_t>(std::nearbyint(pixel[c] + (target[c] - pixel[c]) * factor));
}

void draw_frame(Bitmap& bitmap, const IntRect& view, int left, int top, int width, int height, int content_width,
                int content_height, Color color, double mix)
{
    const int right = left + width;
    const int bottom = top + height;
    // The top row takes both upper corners and the columns take both lower ones, so no pixel of
    // these four lines is mixed twice. A 4 by 3 rectangle gets 6 + 4 + 4 + 4 = 18 pixels.
    mix_row(bitmap, view, top - 1, left - 1, right, color, mix);
    mix_row(bitmap, view, bottom, left, right - 1, color, mix);
    mix_rows_of_column(bitmap, view, left - 1, top, bottom, color, mix);
    mix_rows_of_column(bitmap, view, right, top, bottom, color, mix);
    // The extension starts at bottom + 1 because the columns above already mixed the row at
    // bottom. A content of another width takes the next branch instead, even when its height
    // differs too.
    if (content_height != height && content_width == width)
    {
        // The sides go on down to the content's bottom, which closes them.
        mix_rows_of_column(bitmap, view, left - 1, bottom + 1, top + content_height, color, mix);
        mix_rows_of_column(bitmap, view, right, bottom + 1, top + content_height, color, mix);
        mix_row(bitmap, view, top + content_height, left, right - 1, color, mix);
    }
    if (content_width != width)
    {
        // These rows start at right + 1 because the frame's right side is already mixed at both
        // heights.
        mix_row(bitmap, view, top - 1, right + 1, left + content_width, color, mix);
        mix_row(bitmap, view, bottom, right + 1, left + content_width, color, mix);
        mix_rows_of_column(bitmap, view, left + content_width, top, bottom, color, mix);
    }
}

void draw_shadow(Bitmap& bitmap, const IntRect& view, int left, int top, int width, int height,
                 const PreviewShadowTables::Profile& profile, const PreviewShadowTables::Corner& corner)
{
    const int n = static_cast<int>(profile.size());
    if (n == 0)
        return;
    // The band width h and the square size n fit together when n is odd. With n = 9, h is 4: the
    // upper squares cover rows top - 5 to top + 3 and the side bands start at top + 4. An even n
    // would leave a row between them. The rectangle's sides must be at least 2h long for
    // neighbouring squares to stay apart.
    const int h = n / 2;
    const int right = left + width;
    const int bottom = top + height;
    // Outline corners: (left - 1, top - 1), (right, top - 1), (left - 1, bottom), (right, bottom).
    // Bands stop where a corner square begins, so every pixel takes one factor. Each band's column
    // or row is walked over its part inside the view only.
    const int band_top = std::max(top + h, view.top);
    const int band_bottom = std::min(bottom - h, view.bottom);
    const int band_left = std::max(left + h, view.left);
    const int band_right = std::min(right - h, view.right);
    for (int k = 0; k < h; ++k)
    {
        // Entry 0 belongs to the outermost line and entry h - 1 to the one beside the frame: with
        // h = 4 and left = 100 the columns are 95 to 98, and 99 is the frame line itself. Entries
        // from h on are not read here.
        const std::int32_t factor = profile[static_cast<std::size_t>(k)];
        for (const int x : {left - 1 - h + k, right + h - k})
            if (x >= view.left && x < view.right)
                for (int y = band_top; y < band_bottom; ++y)
                    multiply(pixel_at(bitmap, x, y), factor);
        for (const int y : {top - 1 - h + k, bottom + h - k})
            if (y >= view.top && y < view.bottom)
                for (int x = band_left; x < band_right; ++x)
                    multiply(pixel_at(bitmap, x, y), factor);
    }
    struct Corner
    {
        int x, y;   // the outline corner
        int dx, dy; // toward the outside
    };
    // The direction signs mirror one corner table onto all four corners: with h = 4, i = 0 lands
    // on c.x - 4 at a left corner and on c.x + 4 at a right one.
    for (const Corner c : {Corner{left - 1, top - 1, -1, -1}, Corner{right, top - 1, 1, -1},
                           Corner{left - 1, bottom, -1, 1}, Corner{right, bottom, 1, 1}})
    {
        // The square spans h pixels from its outline corner outward and h inward.
        const int x0 = std::min(c.x - c.dx * h, c.x + c.dx * h);
        const int y0 = std::min(c.y - c.dy * h, c.y + c.dy * h);
        // Skips a square wholly outside the view before its n * n pixels are tested one by one.
        if (x0 + n <= view.left || x0 >= view.right || y0 + n <= view.top || y0 >= view.bottom)
            continue;
        for (int j = 0; j < n; ++j)
        {
            // Index 0 at the square's outer edge.
            const int y = c.y + c.dy * (h - j);
            for (int i = 0; i < n; ++i)
            {
                const int x = c.x + c.dx * (h - i);
                // The quarter on the outline's side is not shadowed.
                if (i >= h && j >= h)
                    continue;
                if (inside(view, x, y))
                    multiply(pixel_at(bitmap, x, y), corner[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
            }
        }
    }
}

void mix_column(Bitmap& bitmap, const IntRect& view, int x, int top, int bottom, Color color, double factor)
{
    // The helper takes an inclusive last row, so top equal to bottom mixes nothing.
    mix_rows_of_column(bitmap, view, x, top, bottom - 1, color, factor);
}

void draw_grid(Bitmap& bitmap, const IntRect& square, int divisions, Color color)
{
    if (divisions <= 1)
        return;
    const int width = square.right - square.left;
    const int height = square.bottom - square.top;
    // The grid has no view parameter and is clipped to the whole bitmap, so the square may reach
    // past its edges.
    const IntRect clip{0, 0, bitmap.get_width(), bitmap.get_height()};
    const auto factor_of = [](int line) { return line % 2 == 1 ? 0.05f : 0.15f; };
    const auto mix = [&](int x, int y, float factor) {
        if (!inside(clip, x, y))
            return;
        std::uint8_t* pixel = pixel_at(bitmap, x, y);
        pixel[0] = mix_single(pixel[0], color.red, factor);
        pixel[1] = mix_single(pixel[1], color.green, factor);
        pixel[2] = mix_single(pixel[2], color.blue, factor);
    };
    for (int line = 1; line < divisions; ++line)
    {
        // Each line is placed from the full width, so truncation does not add up: width 101 in 4
        // divisions gives 25, 50 and 75. Row spacing also uses the width and relies on the
        // rectangle being square.
        const int y = square.top + static_cast<int>(std::trunc(static_cast<double>(width) * line / divisions));
        for (int x = square.left; x < square.right; ++x)
            mix(x, y, factor_of(line));
    }
    // Pixels where a column crosses a row are mixed a second time and end nearer the colour: two
    // steps of 0.15 take 0 toward 100 to 15 and then to 28.
    for (int line = 1; line < divisions; ++line)
    {
        const int x = square.left + static_cast<int>(std::trunc(static_cast<double>(width) * line / divisions));
        for (int y = square.top; y < square.top + height; ++y)
            mix(x, y, factor_of(line));
    }
}

} // namespace Controls::PreviewComposition
