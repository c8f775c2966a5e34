// The window layer's region: a set of rectangles (the exact area, possibly overlapping) with
// their bounding box and a shape path that gives a one-rectangle region its true outline.
// Update regions of draw events, clip regions of views and the control library's regions.
#pragma once

#include "Zelk_UI/Geometry.h"
#include "Zelk_UI/GraphicsContext.h"
#include "Zelk_UI/Path.h"

#include <optional>
#include <vector>

namespace Zelk
{

class CGPath_Wrapper
{
public:
    CGPath_Wrapper();
    CGPath_Wrapper(const CGPath_Wrapper& other);
    CGPath_Wrapper& operator=(const CGPath_Wrapper& other);
    CGPath_Wrapper(CGPath_Wrapper&&) noexcept = default;
    CGPath_Wrapper& operator=(CGPath_Wrapper&&) noexcept = default;
    ~CGPath_Wrapper() = default;

    explicit CGPath_Wrapper(const NativeRect& rect);
    CGPath_Wrapper(double x, double y, double width, double height);
    static CGPath_Wrapper from_corners(double x1, double y1, double x2, double y2);
    // The rectangle between the corners (negative extents become 0) with a rounded-rectangle
    // shape whose radii are limited to half the width and height.
    static CGPath_Wrapper rounded(double x1, double y1, double x2, double y2, double radius_x, double radius_y);
    // One rectangle, the path's bounding box, shaped by the path.
    explicit CGPath_Wrapper(const NativePath& path);

    const std::vector<NativeRect>& get_rects() const { return m_rects; }
    const NativeRect& get_bounds() const { return m_bounds; }
    // The shape path, or null.
    const NativePath* get_path() const { return m_path ? &*m_path : nullptr; }
    bool is_empty() const { return m_bounds.is_empty(); }
    // The outline used to clip and stroke: the shape path for one rectangle, the rectangles for
    // two or more, empty for none. Built on first use and kept until the region changes.
    const NativePath& get_outline() const;
    // Whether an outline is cached (a change drops it).
    bool has_cached_outline() const { return m_outline.has_value(); }

    void add_rect(const NativeRect& rect);
    // Both return whether the region is not empty afterwards.
    bool intersect_rect(const NativeRect& rect);
    bool subtract_rect(const NativeRect& rect);

    // Fills the rectangles with the context's fill colour; a one-rectangle region first clips
    // the context to its shape (that clip stays in force).
    void fill(GraphicsContext& context) const;
    void stroke(GraphicsContext& context) const;
    void clip(GraphicsContext& context) const;

private:
    std::vector<NativeRect> m_rects;
    NativeRect m_bounds;
    std::optional<NativePath> m_path;
    mutable std::optional<NativePath> m_outline;
};

} // namespace Zelk
