#include "Controls/Workspace/WorkspaceDrawing.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/TextDrawing.h"
#include "Controls/Workspace/WorkspaceView.h"

#include <algorithm>
#include <cmath>

namespace Controls::WorkspaceDrawing
{

using WorkspaceMath::truncate;

uint8_t round_byte(double value)
{
    const double rounded = std::nearbyint(std::clamp(value, 0.0, 255.0));
    return static_cast<uint8_t>(rounded);
}

std::unique_ptr<BitmapWrapper> make_scratch(double width, double height, int32_t scale, Color color, uint8_t fourth)
{
    auto bitmap = std::make_unique<BitmapWrapper>(Zelk::NativeSize{std::max(width, 1.0), std::max(height, 1.0)},
                                                  static_cast<unsigned>(scale));
    auto& pixels = bitmap->get_bitmap();
    const uint32_t value = Utils::make_pixel(color.red, color.green, color.blue, fourth);
    Utils::fill_bitmap_rect(pixels, {0, 0, pixels.get_width(), pixels.get_height()}, value);
    return bitmap;
}

namespace
{

Zelk::Graphics::IntRect to_pixels(const BitmapWrapper& bitmap, const Zelk::Graphics::Rect& rect)
{
    const double s = bitmap.get_bitmap().get_display_scale();
    return {truncate(double(rect.left) * s), truncate(double(rect.top) * s), truncate(double(rect.right) * s),
            truncate(double(rect.bottom) * s)};
}

} // namespace

void gradient_band(BitmapWrapper& bitmap, const Zelk::Graphics::Rect& rect, Color start, Color end)
{
    auto& pixels = bitmap.get_bitmap();
    const Zelk::Graphics::IntRect band = to_pixels(bitmap, rect);
    const int n = band.right - band.left;
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        const double t = double(i) / n;
        const uint32_t value = Utils::make_pixel(round_byte(start.red + (end.red - start.red) * t),
                                                 round_byte(start.green + (end.green - start.green) * t),
                                                 round_byte(start.blue + (end.blue - start.blue) * t), 255);
        Utils::fill_bitmap_rect(pixels, {band.left + i, band.top, band.left + i + 1, band.bottom}, value);
    }
}

void fill(BitmapWrapper& bitmap, const Zelk::Graphics::Rect& rect, Color color)
{
    Utils::fill_bitmap_rect(bitmap.get_bitmap(), to_pixels(bitmap, rect),
                            Utils::make_pixel(color.red, color.green, color.blue, 255));
}

void blend(BitmapWrapper& bitmap, const Zelk::Graphics::Rect& rect, Color color, uint8_t alpha)
{
    auto& pixels = bitmap.get_bitmap();
    Zelk::Graphics::IntRect area = to_pixels(bitmap, rect);
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, pixels.get_width());
    area.bottom = std::min(area.bottom, pixels.get_height());
    const double a = alpha / 255.0;
    for (int y = area.top; y < area.bottom; ++y)
    {
        uint8_t* row = pixels.get_row_data(y);
        for (int x = area.left; x < area.right; ++x)
        {
            uint8_t* p = row + 4 * x;
            p[0] = round_byte(p[0] + (color.red - p[0]) * a);
            p[1] = round_byte(p[1] + (color.green - p[1]) * a);
            p[2] = round_byte(p[2] + (color.blue - p[2]) * a);
        }
    }
}

void line(BitmapWrapper& bitmap, double x0, double y0, double x1, double y1, Color color, uint8_t alpha)
{
    auto& pixels = bitmap.get_bitmap();
    const double s = pixels.get_display_scale();
    Zelk::Graphics::IntPoint a{truncate(x0 * s), truncate(y0 * s)};
    Zelk::Graphics::IntPoint b{truncate(x1 * s), truncate(y1 * s)};
    if (!Utils::clip_line({0, 0, pixels.get_width() - 1, pixels.get_height() - 1}, a, b))
        return;
    const int dx = std::abs(b.x - a.x);
    const int dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1;
    const int sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    const double f = alpha / 255.0;
    for (;;)
    {
        if (a.x >= 0 && a.y >= 0 && a.x < pixels.get_width() && a.y < pixels.get_height())
        {
            uint8_t* p = pixels.get_row_data(a.y) + 4 * a.x;
            p[0] = round_byte(p[0] + (color.red - p[0]) * f);
            p[1] = round_byte(p[1] + (color.green - p[1]) * f);
            p[2] = round_byte(p[2] + (color.blue - p[2]) * f);
        }
        if (a.x == b.x && a.y == b.y)
            break;
        const int e2 = 2 * error;
        if (e2 >= dy)
        {
            error += dy;
            a.x += sx;
        }
        if (e2 <= dx)
        {
            error += dx;
            a.y += sy;
        }
    }
}

void text(BitmapWrapper& bitmap, const std::wstring& text, const Zelk::Graphics::Rect& rect, Zelk::NativeFont& font,
          Color color, uint32_t flags)
{
    if (text.empty() || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    Utils::draw_text(bitmap.get_context(), text, rect, font, RGBColor{color.red, color.green, color.blue}, flags);
}

void copy_into(const BitmapWrapper& scratch, MaskedBitmap& target, int32_t x, int32_t y)
{
    const auto& source = scratch.get_bitmap();
    for (int row = 0; row < source.get_height(); ++row)
    {
        const int ty = y + row;
        if (ty < 0 || ty >= target.get_height())
            continue;
        const uint8_t* from = source.get_row_data(row);
        uint8_t* to = target.get_row_data(ty);
        for (int column = 0; column < source.get_width(); ++column)
        {
            const int tx = x + column;
            if (tx < 0 || tx >= target.get_width())
                continue;
            uint8_t* p = to + 4 * tx;
            const uint8_t* q = from + 4 * column;
            p[0] = q[2];
            p[1] = q[1];
            p[2] = q[0];
            p[3] = 255;
        }
    }
}

void round_corners(MaskedBitmap& bitmap)
{
    static const double factors[3][3] = {{0.06, 0.76, 0.95}, {0.76, 0.95, 0.98}, {0.95, 0.98, 1.0}};
    const int w = bitmap.get_width();
    const int h = bitmap.get_height();
    if (w < 3 || h < 3)
        return;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            const uint8_t alpha = round_byte(255.0 * factors[r][c]);
            bitmap.get_row_data(r)[4 * c + 3] = alpha;
            bitmap.get_row_data(r)[4 * (w - 1 - c) + 3] = alpha;
            bitmap.get_row_data(h - 1 - r)[4 * c + 3] = alpha;
            bitmap.get_row_data(h - 1 - r)[4 * (w - 1 - c) + 3] = alpha;
        }
}

} // namespace Controls::WorkspaceDrawing
