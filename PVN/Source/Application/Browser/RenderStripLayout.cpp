/*
 * Computes where the strip's controls go, from rectangles and the band height alone. The first
 * placement uses fixed sizes, while later layouts keep the measured widths and choose between
 * segments and drop-down list by the room left.
 */
#include "Application/Browser/RenderStripLayout.h"

namespace PVN
{

namespace
{

constexpr double APPLY_BUTTON_DISTANCE = 8;

// Centres a row 24 high in whole units: a band of 40 or 41 gives 8.
double row_top(double band_height)
{
    return static_cast<double>(static_cast<int>(band_height) / 2 - 12);
}

} // namespace

RenderStripLayout::Result RenderStripLayout::layout(const Input& input)
{
    const double y0 = row_top(input.band_height);
    Result result;
    const double required_right =
        input.strip_left + input.segments.right + input.button.width() + y0 + input.progress.width();
    // With the strip at 100, segments ending at 300, a button of 24, y0 of 8 and progress of 117,
    // the sum is 549, so the segments show once the Save/Apply button lies beyond 557.
    result.show_segments = required_right < input.apply_button_left - APPLY_BUTTON_DISTANCE;
    if (result.show_segments)
    {
        result.button = {input.segments.right + 1, y0, input.segments.right + 1 + input.button.width(),
                         y0 + input.segments.height()};
    }
    else
    {
        result.button = {input.combo.right + 1, input.combo.top - 3, input.combo.right + 1 + input.button.width(),
                         input.combo.top - 3 + input.combo.height() + 2};
    }
    const double progress_left = result.button.right - 1 + y0;
    result.progress = {progress_left, input.progress.top, progress_left + input.progress.width(),
                       input.progress.top + input.progress.height()};
    result.strip_width = result.progress.right + 1;
    return result;
}

// For a band of 40 the combo spans 113 to 205, the button 206 to 230 and the progress 237 to 354.
RenderStripLayout::Initial RenderStripLayout::initial(double band_height)
{
    const double y0 = row_top(band_height);
    Initial places;
    places.draft_button = {y0, y0, y0 + 80, y0 + 22};
    places.bevel = {places.draft_button.right + 12, 0, places.draft_button.right + 14, band_height};
    places.combo = {places.draft_button.right + 25, y0 + 3, places.draft_button.right + 25 + 92, y0 + 3 + 22};
    places.button = {places.combo.right + 1, places.combo.top - 3, places.combo.right + 25, places.combo.top + 19};
    const double progress_top = static_cast<double>(static_cast<int>(band_height) / 2 - 6);
    places.progress = {places.button.right - 1 + y0, progress_top, places.button.right - 1 + y0 + 117,
                       progress_top + 15};
    return places;
}

} // namespace PVN
