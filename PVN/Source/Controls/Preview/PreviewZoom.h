// The zoom arithmetic of the filter preview: the ten zoom factors (a positive factor magnifies, -k
// reduces k times from the reduced level of that size), their level indexes, zoomed sizes and
// rectangles, the steps in and out, the reduced levels an image has, and the fit into a view.
#pragma once

#include "Zelk_Graphics/UserInt.h"

#include <array>
#include <cstdint>

namespace Controls
{

class PreviewZoom
{
public:
    static constexpr std::array<int, 10> FACTORS = {-16, -8, -4, -2, 1, 2, 4, 8, 16, 32};
    static constexpr int LEVEL_COUNT = 10;
    // Reduced levels of the caches: level k is the image halved k times.
    static constexpr int MAX_REDUCED_LEVEL = 4;
    // A level is made only while the level above it is at least this large on both sides.
    static constexpr int MIN_LEVEL_SIDE = 32;

    static bool is_factor(int zoom);
    // 0 for -16 … 4 for 1 … 9 for 32; -1 for a value that is not a factor.
    static int level_index(int zoom);
    // The cache level a factor reads: 0 for magnifying factors, k for -2^k.
    static int cache_level(int zoom);
    // (w × z, h × z) for z ≥ 1, (w ÷ k, h ÷ k) for z = -k.
    static int zoomed(int size, int zoom);
    // Each coordinate times z, or divided by k with integer division.
    static Zelk::Graphics::IntRect zoom_rect(const Zelk::Graphics::IntRect& rect, int zoom);

    // One step in or out within the limits; the factor itself at a limit.
    static int step_in(int zoom, int max_zoom);
    static int step_out(int zoom, int min_zoom);

    // The smallest factor an image allows: -2^k for its k reduced levels (sides halved while both
    // are at least 32, four levels at most), 1 without any.
    static int min_zoom_for(int width, int height);
    // Each side of a level halved once more.
    static void reduce(int& width, int& height) { width /= 2, height /= 2; }

    // The largest factor from max_zoom downwards at which the image with its margins (mx, my
    // pixels for both sides together) fits a view of the given pixels, counting a scroller of the
    // given thickness on each axis whose content does not fit; min_zoom when none fits.
    static int fit(int view_width, int view_height, int bar, int image_width, int image_height, int margins_x,
                   int margins_y, int min_zoom, int max_zoom);
};

} // namespace Controls
