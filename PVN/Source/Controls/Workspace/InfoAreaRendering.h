// The frame the three kinds of info areas render in: a white canvas with a gradient band, two border
// lines, the kind's content, then the copy into the area's cached bitmap with soft corners.
#pragma once

#include "Controls/BitmapDrawing.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/Workspace/InfoArea.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

namespace Controls
{

template <class Content>
void render_info_area(InfoArea& area, int32_t scale, double band_left, double band_right, Content&& content)
{
    namespace D = WorkspaceDrawing;
    const double width = area.get_width();
    const double height = area.get_height();
    const double p = 1.0 / scale;
    auto scratch = D::make_scratch(width, height, scale, {255, 255, 255});
    Zelk::ReleaseGuard guard(*scratch);
    const D::Color grey{229, 229, 229};
    const D::Color white{255, 255, 255};
    if (area.is_left_to_right())
        D::gradient_band(*scratch, {band_left, p, band_right, height}, white, grey);
    else
        D::gradient_band(*scratch, {band_left, p, band_right, height}, grey, white);
    // The bottom and right edges, black at alpha 26, anti-aliased, reaching the last pixel column and row.
    const std::uint32_t edge = Utils::make_pixel(0, 0, 0, 26);
    Utils::draw_scaled_line(scratch->get_bitmap(), {0, height - p}, {width - p, height - p}, edge, false);
    Utils::draw_scaled_line(scratch->get_bitmap(), {width - p, height - p}, {width - p, p}, edge, false);
    content(*scratch);
    MaskedBitmap& cached = area.get_cached_bitmap();
    D::copy_into(*scratch, cached, 0, 0);
    D::round_corners(cached);
    cached.update_masks();
    guard.release();
}

} // namespace Controls
