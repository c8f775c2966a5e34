// Where the preview's image lies: the scrollable content (the zoomed image with a margin on each
// side), the offset that centres a content smaller than the view, the mapping between view points
// and image pixels, the image area a view shows, the scroll point that keeps an image point under
// the pointer through a zoom step, and the split divider kept per zoom level. Points are the
// control's units; pixels are points times the scale (1 or 2), truncated toward zero.
#pragma once

#include "Zelk_Graphics/UserInt.h"
#include "Zelk_UI/Geometry.h"

#include <array>

namespace Controls
{

struct PreviewGeometry
{
    // The divider may be dragged this far beyond each image edge (points).
    static constexpr double DIVIDER_REACH = 30.0;

    int scale = 1;
    double margin_x = 60.0;
    double margin_y = 60.0;
    int image_width = 0;
    int image_height = 0;
    int zoom = 1;
    Zelk::Graphics::IntPoint image_offset;

    // The margin on one side, and on both together, in pixels.
    int margin_pixels_x() const;
    int margin_pixels_y() const;
    int margins_x() const;
    int margins_y() const;
    int zoomed_width() const;
    int zoomed_height() const;
    // (0, 0, zoomed width + margins, zoomed height + margins).
    Zelk::Graphics::IntRect content_rect() const;
    // Half the room a view (pixels) leaves around the content, per axis; 0 where it does not fit.
    Zelk::Graphics::IntPoint centring_offset(int view_width, int view_height) const;
    // The image's left edge in content pixels.
    int image_left() const { return margin_pixels_x() + image_offset.x; }
    int image_top() const { return margin_pixels_y() + image_offset.y; }

    // The image pixel under a view point at a scroll point (points), rounded toward minus infinity.
    Zelk::Graphics::IntPoint view_to_image_pixel(const Zelk::NativePoint& scroll, const Zelk::NativePoint& point) const;
    // The image pixels (level 0) inside a visible area of the given size at a scroll point;
    // (0, 0, 0, 0) when none.
    Zelk::Graphics::IntRect visible_image_rect(const Zelk::NativePoint& scroll, double width, double height) const;
    // The scroll point that centres the content in a visible area of the given pixels.
    Zelk::NativePoint centre_scroll(int visible_width, int visible_height) const;

    // The image point under the view point p before a step (pixels of the old zoom and scale b,
    // from the image's edges), as zoom_step takes it.
    Zelk::Graphics::IntPoint zoom_anchor(const Zelk::NativePoint& scroll, const Zelk::NativePoint& point,
                                         int old_scale) const;
    // The scroll point that puts the anchor, doubled when zooming in and halved when zooming out,
    // under p again at the new scale c.
    Zelk::NativePoint zoom_scroll(Zelk::Graphics::IntPoint anchor, bool in, const Zelk::NativePoint& point,
                                  int new_scale) const;

    // Divider positions per zoom level (image-relative, that level's pixels) from the divider's
    // content x at the current zoom, each within the reach of its level's image.
    std::array<int, 10> divider_table(int divider_x) const;
    // The divider's content x at the current zoom from the table.
    int divider_position(const std::array<int, 10>& table) const;
    // The divider's content x for a dragged pointer (content x sx + mx), kept within the reach.
    int clamp_divider(int x) const;
};

} // namespace Controls
