/*
 * Converts between control points, content pixels (points times the scale) and image pixels at the
 * current zoom. A zoom of 1 or more enlarges by that number, and a negative one reduces by its
 * absolute value. The methods only compute from the fields and change none, so scale, margins,
 * image size, offset and zoom must be set beforehand. A zoom step passes the result of zoom_anchor
 * to zoom_scroll, and the split divider survives a step through the table from divider_table, read
 * back by divider_position.
 */
#include "Controls/Preview/PreviewGeometry.h"

#include "Controls/Preview/PreviewZoom.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

int truncate(double value)
{
    return static_cast<int>(std::trunc(value));
}

} // namespace

int PreviewGeometry::margin_pixels_x() const
{
    return truncate(margin_x * scale);
}

int PreviewGeometry::margin_pixels_y() const
{
    return truncate(margin_y * scale);
}

int PreviewGeometry::margins_x() const
{
    // The margin loses its fraction before doubling, so this can differ from twice the one-sided
    // value: 60.5 at scale 2 gives 240 here and 121 for one side.
    return truncate(2.0 * std::trunc(margin_x) * scale);
}

int PreviewGeometry::margins_y() const
{
    return truncate(2.0 * std::trunc(margin_y) * scale);
}

int PreviewGeometry::zoomed_width() const
{
    return PreviewZoom::zoomed(image_width, zoom);
}

int PreviewGeometry::zoomed_height() const
{
    return PreviewZoom::zoomed(image_height, zoom);
}

Zelk::Graphics::IntRect PreviewGeometry::content_rect() const
{
    return {0, 0, zoomed_width() + margins_x(), zoomed_height() + margins_y()};
}

Zelk::Graphics::IntPoint PreviewGeometry::centring_offset(int view_width, int view_height) const
{
    const Zelk::Graphics::IntRect content = content_rect();
    // The halved room is truncated: a view of 1000 around a content of 701 gives 149, leaving the
    // odd pixel on the far side.
    return {view_width > content.right ? (view_width - content.right) / 2 : 0,
            view_height > content.bottom ? (view_height - content.bottom) / 2 : 0};
}

Zelk::Graphics::IntPoint PreviewGeometry::view_to_image_pixel(const Zelk::NativePoint& scroll,
                                                              const Zelk::NativePoint& point) const
{
    const int f = truncate((scroll.x + point.x - margin_x) * scale) - image_offset.x;
    const int g = truncate((scroll.y + point.y - margin_y) * scale) - image_offset.y;
    const double factor = zoom >= 1 ? 1.0 / zoom : static_cast<double>(-zoom);
    // Floor keeps points left of or above the image negative: f = -1 at zoom 4 gives -0.25 and
    // then -1, where truncation would claim pixel 0.
    return {static_cast<int>(std::floor(f * factor)), static_cast<int>(std::floor(g * factor))};
}

Zelk::Graphics::IntRect PreviewGeometry::visible_image_rect(const Zelk::NativePoint& scroll, double width,
                                                            double height) const
{
    const double left = scroll.x - margin_x;
    const double top = scroll.y - margin_y;
    Zelk::Graphics::IntRect pixels{truncate(left * scale), truncate(top * scale), truncate((left + width) * scale),
                                   truncate((top + height) * scale)};
    // At zoom 4 a value of 10 becomes 2, with the fraction dropped toward zero; at zoom -4 it
    // becomes 40.
    const auto to_level0 = [&](int value) { return zoom >= 1 ? value / zoom : value * -zoom; };
    pixels = {to_level0(pixels.left), to_level0(pixels.top), to_level0(pixels.right), to_level0(pixels.bottom)};
    const Zelk::Graphics::IntRect visible{std::max(pixels.left, 0), std::max(pixels.top, 0),
                                          std::min(pixels.right, image_width), std::min(pixels.bottom, image_height)};
    // A view lying wholly on a margin ends up with crossed edges: at scale 1 and zoom 1, margin
    // 60, scroll 0 and width 50 give left 0 and right -10.
    if (visible.left >= visible.right || visible.top >= visible.bottom)
        return {};
    return visible;
}

Zelk::NativePoint PreviewGeometry::centre_scroll(int visible_width, int visible_height) const
{
    const Zelk::Graphics::IntRect content = content_rect();
    const int x = content.right > visible_width ? (content.right - visible_width) / 2 : 0;
    const int y = content.bottom > visible_height ? (content.bottom - visible_height) / 2 : 0;
    // Halving happens in whole pixels before the change to points: content 1001 in a view of 800
    // gives 100 pixels, or 50 points at scale 2.
    return {static_cast<double>(x) / scale, static_cast<double>(y) / scale};
}

Zelk::Graphics::IntPoint PreviewGeometry::zoom_anchor(const Zelk::NativePoint& scroll, const Zelk::NativePoint& point,
                                                      int old_scale) const
{
    const double qx = scroll.x - margin_x + point.x;
    const double qy = scroll.y - margin_y + point.y;
    // There is no division by the zoom, so the anchor stays in pixels of the old zoom, ready to be
    // doubled or halved.
    return {truncate(qx * old_scale) - image_offset.x, truncate(qy * old_scale) - image_offset.y};
}

Zelk::NativePoint PreviewGeometry::zoom_scroll(Zelk::Graphics::IntPoint anchor, bool in, const Zelk::NativePoint& point,
                                               int new_scale) const
{
    if (in)
    {
        anchor.x *= 2;
        anchor.y *= 2;
    }
    else
    {
        anchor.x /= 2;
        anchor.y /= 2;
    }
    // Solves the anchor formula for the scroll point. At scale 1 with margin 60 and no image
    // offset, scroll 100 and point 20 give anchor 60; zooming in makes it 120 and the new scroll
    // 160, and 160 - 60 + 20 is 120 again.
    return {static_cast<double>(anchor.x) / new_scale - point.x + margin_x,
            static_cast<double>(anchor.y) / new_scale - point.y + margin_y};
}

std::array<int, 10> PreviewGeometry::divider_table(int divider_x) const
{
    std::array<int, 10> table{};
    const int level = PreviewZoom::level_index(zoom);
    const int reach = truncate(DIVIDER_REACH * scale);
    int width = zoomed_width();
    // Margin and offset are taken off so that the entry is relative to the image; divider_position
    // adds them back.
    table[static_cast<std::size_t>(level)] =
        std::clamp(divider_x - margin_pixels_x() - image_offset.x, -reach, width + reach);
    int level_width = width;
    // Each entry derives from its neighbour, not from the current level, so truncation carries on:
    // 501 becomes 250, 125, 62.
    for (int i = level - 1; i >= 0; --i)
    {
        level_width /= 2;
        table[static_cast<std::size_t>(i)] =
            std::clamp(table[static_cast<std::size_t>(i + 1)] / 2, -reach, level_width + reach);
    }
    // The downward loop has shrunk the width, so the upward one starts afresh.
    level_width = width;
    for (int i = level + 1; i < PreviewZoom::LEVEL_COUNT; ++i)
    {
        level_width *= 2;
        // The reach is the same number of pixels at each level, so with a reach of 30 a divider at
        // -30 doubles to -60 and is pulled back to -30. LEVEL_COUNT must not exceed the table's 10
        // entries.
        table[static_cast<std::size_t>(i)] =
            std::clamp(2 * table[static_cast<std::size_t>(i - 1)], -reach, level_width + reach);
    }
    return table;
}

int PreviewGeometry::divider_position(const std::array<int, 10>& table) const
{
    return table[static_cast<std::size_t>(PreviewZoom::level_index(zoom))] + margin_pixels_x() + image_offset.x;
}

int PreviewGeometry::clamp_divider(int x) const
{
    const int reach = truncate(DIVIDER_REACH * scale);
    const int left = image_offset.x + margin_pixels_x() - reach;
    const int right = image_offset.x + margin_pixels_x() + zoomed_width() + reach;
    // At scale 1 with margin 60, no offset and a zoomed width of 200, the range is 30 to 290, so
    // 300 becomes 290.
    return std::max(std::min(x, right), left);
}

} // namespace Controls
