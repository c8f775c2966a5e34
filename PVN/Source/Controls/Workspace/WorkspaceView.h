// The view state handed to every workspace item (origin, client size, zoom level, mirroring) and the
// mapping of workspace points onto the canvas. Workspace lengths divide by 2^zoom with integer
// division of truncated values.
#pragma once

#include "Zelk_Graphics/UserInt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Controls
{

struct WorkspaceView
{
    double origin_x = 0.0;
    double origin_y = 0.0;
    double client_width = 0.0;
    double client_height = 0.0;
    uint32_t zoom_level = 0;
    bool left_to_right = false;

    int32_t divisor() const { return 1 << (zoom_level > 4 ? 4 : zoom_level); }
};

namespace WorkspaceMath
{

// Truncation toward zero that stays defined: NaN gives 0 and values beyond the 32-bit range clamp.
inline int32_t truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The truncated value divided by n with integer division (n 0 gives 0).
inline int32_t divide(double value, int32_t n)
{
    return n == 0 ? 0 : truncate(value) / n;
}

inline int64_t floor_to(double value)
{
    return std::isnan(value) ? 0 : static_cast<int64_t>(std::floor(value));
}

} // namespace WorkspaceMath

// A workspace point on the canvas: x' = trunc(x - origin x) / 2^z, mirrored against the client width
// in left-to-right mode; y' = trunc(y - origin y) / 2^z.
inline Zelk::Graphics::Point workspace_to_screen(const Zelk::Graphics::Point& point, const WorkspaceView& view)
{
    const int32_t c = view.divisor();
    double dx = double(point.x) - view.origin_x;
    if (view.left_to_right)
        dx = double(int64_t(WorkspaceMath::truncate(view.client_width)) * c) - dx;
    const double dy = double(point.y) - view.origin_y;
    return {double(WorkspaceMath::divide(dx, c)), double(WorkspaceMath::divide(dy, c))};
}

// A workspace rectangle on the canvas: its near corner mapped (the right edge when mirrored), its size
// divided by 2^z.
inline Zelk::Graphics::Rect workspace_rect_to_screen(const Zelk::Graphics::Rect& rect, const WorkspaceView& view)
{
    const Zelk::Graphics::Point corner =
        workspace_to_screen({view.left_to_right ? rect.right : rect.left, rect.top}, view);
    const int32_t c = view.divisor();
    const double width = WorkspaceMath::divide(double(rect.right - rect.left), c);
    const double height = WorkspaceMath::divide(double(rect.bottom - rect.top), c);
    return {corner.x, corner.y, double(corner.x) + width, double(corner.y) + height};
}

// Half-open overlap of two rectangles: touching edges do not intersect.
inline bool rects_intersect(const Zelk::Graphics::Rect& a, const Zelk::Graphics::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline bool rect_contains(const Zelk::Graphics::Rect& rect, double x, double y)
{
    return x >= double(rect.left) && x < double(rect.right) && y >= double(rect.top) && y < double(rect.bottom);
}

inline Zelk::Graphics::Rect unite_rects(const Zelk::Graphics::Rect& a, const Zelk::Graphics::Rect& b)
{
    return {std::min(double(a.left), double(b.left)), std::min(double(a.top), double(b.top)),
            std::max(double(a.right), double(b.right)), std::max(double(a.bottom), double(b.bottom))};
}

} // namespace Controls
