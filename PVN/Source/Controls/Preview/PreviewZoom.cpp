/*
 * Pure arithmetic on zoom factors, with no state: results depend only on the arguments and the
 * fixed factor list. That list has no -1, so stepping goes straight between 1 and -2, in the
 * single steps as well as in fit.
 */
#include "Controls/Preview/PreviewZoom.h"

#include <algorithm>

namespace Controls
{

bool PreviewZoom::is_factor(int zoom)
{
    return level_index(zoom) != -1;
}

int PreviewZoom::level_index(int zoom)
{
    const auto found = std::find(FACTORS.begin(), FACTORS.end(), zoom);
    return found == FACTORS.end() ? -1 : static_cast<int>(found - FACTORS.begin());
}

// The four reducing factors come first in the list, so 4 - index gives 4 for -16 and 1 for -2. A
// value that is not a factor also gives 0.
int PreviewZoom::cache_level(int zoom)
{
    const int index = level_index(zoom);
    return index >= 0 && index < 4 ? 4 - index : 0;
}

// Division truncates towards zero: at -2, 101 gives 50 and -3 gives -1. A zoom of 0 would divide
// by zero.
int PreviewZoom::zoomed(int size, int zoom)
{
    return zoom >= 1 ? size * zoom : size / -zoom;
}

Zelk::Graphics::IntRect PreviewZoom::zoom_rect(const Zelk::Graphics::IntRect& rect, int zoom)
{
    return {zoomed(rect.left, zoom), zoomed(rect.top, zoom), zoomed(rect.right, zoom), zoomed(rect.bottom, zoom)};
}

int PreviewZoom::step_in(int zoom, int max_zoom)
{
    if (zoom >= max_zoom)
        return zoom;
    if (zoom >= 1)
        return 2 * zoom;
    if (zoom == -2)
        return 1;
    return zoom / 2;
}

int PreviewZoom::step_out(int zoom, int min_zoom)
{
    if (zoom <= min_zoom)
        return zoom;
    if (zoom >= 2)
        return zoom / 2;
    if (zoom == 1)
        return -2;
    return 2 * zoom;
}

// For 100 × 80 the sides become 50 × 40, then 25 × 20, where the loop stops: the result is -4.
int PreviewZoom::min_zoom_for(int width, int height)
{
    int minimum = 1;
    for (int level = 1; level <= MAX_REDUCED_LEVEL; ++level)
    {
        if (width < MIN_LEVEL_SIDE || height < MIN_LEVEL_SIDE)
            break;
        reduce(width, height);
        minimum = -(1 << level);
    }
    return minimum;
}

int PreviewZoom::fit(int view_width, int view_height, int bar, int image_width, int image_height, int margins_x,
                     int margins_y, int min_zoom, int max_zoom)
{
    int zoom = max_zoom;
    if (zoom == min_zoom)
        return zoom;
    for (;;)
    {
        const int width = zoomed(image_width, zoom);
        const int height = zoomed(image_height, zoom);
        // Margins decide only whether a scroller appears; the bare image is then measured against
        // the space left. In a 300 × 300 view with a bar of 16 and margins of 20, a 290 × 280
        // image gets a horizontal bar only and fits, as 280 is within 284.
        const bool horizontal_bar = width + margins_x > view_width;
        const bool vertical_bar = height + margins_y > view_height;
        if (height <= view_height - (horizontal_bar ? bar : 0) && width <= view_width - (vertical_bar ? bar : 0))
            return zoom;
        zoom = zoom >= 2 ? zoom / 2 : zoom == 1 ? -2 : 2 * zoom;
        if (zoom <= min_zoom)
            return min_zoom;
    }
}

} // namespace Controls
