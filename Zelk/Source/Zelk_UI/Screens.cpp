/*
 * Keeps window rectangles on the displays. The displays come from one installed query, which is
 * guarded by a mutex. The two fitting functions take the displays as an argument and do not run
 * the query themselves; fit_placement_to_screens builds on clamp_to_screens by turning a client
 * size into a frame and back.
 */
#include "Zelk_UI/Screens.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Zelk
{

namespace
{

std::mutex query_mutex;
ScreensQuery installed_query;

double overlap(const NativeRect& a, const NativeRect& b)
{
    const double width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

// The start that keeps [start, start + length] inside [low, low + room] (length no longer than room).
double fit(double start, double length, double low, double room)
{
    // The upper bound must not fall below low, so callers limit the length to room first. With
    // start 1800, length 400, low 0 and room 1920 the result is 1520.
    return std::clamp(start, low, low + room - length);
}

} // namespace

ScreensQuery set_screens_query(ScreensQuery query)
{
    const std::lock_guard lock(query_mutex);
    std::swap(installed_query, query);
    return query;
}

std::vector<NativeRect> get_screens_visible_frames()
{
    ScreensQuery query;
    {
        const std::lock_guard lock(query_mutex);
        // The copy lets the query run outside the lock, so a query that calls set_screens_query
        // does not deadlock.
        query = installed_query;
    }
    return query ? query() : std::vector<NativeRect>{};
}

NativeRect clamp_to_screens(const NativeRect& window, const std::vector<NativeRect>& screens)
{
    if (screens.empty())
        return window;
    NativeRect result = window.standardized();
    const NativeRect* target = &screens.front();
    double best = 0;
    for (const NativeRect& screen : screens)
    {
        const double area = overlap(result, screen.standardized());
        // On equal areas the earlier display wins; best stays 0 when nothing overlaps.
        if (area > best)
        {
            best = area;
            target = &screen;
        }
    }
    const NativeRect screen = target->standardized();
    result.width = std::min(result.width, screen.width);
    result.height = std::min(result.height, screen.height);
    if (best == 0)
    {
        result.x = screen.x + std::floor((screen.width - result.width) / 2);
        result.y = screen.y + std::floor((screen.height - result.height) / 2);
        return result;
    }
    result.x = fit(result.x, result.width, screen.x, screen.width);
    result.y = fit(result.y, result.height, screen.y, screen.height);
    return result;
}

WindowPlacement fit_placement_to_screens(const WindowPlacement& placement, const FrameMargins& margins,
                                         const std::vector<NativeRect>& screens, double min_client_width,
                                         double min_client_height)
{
    const double extra_width = margins.left + margins.right;
    const double extra_height = margins.top + margins.bottom;
    const NativeRect frame{placement.left, placement.top, placement.client_width + extra_width,
                           placement.client_height + extra_height};
    const NativeRect fitted = clamp_to_screens(frame, screens);
    // With side margins of 5 and 5 a client 1200 wide makes a frame of 1210; on a display 1000
    // wide it comes back as 990. The minimum is applied last, so it can make the frame larger than
    // the display.
    return {fitted.x, fitted.y, std::max(fitted.width - extra_width, min_client_width),
            std::max(fitted.height - extra_height, min_client_height)};
}

} // namespace Zelk
