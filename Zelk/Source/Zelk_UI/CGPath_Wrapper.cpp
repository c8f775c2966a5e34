/*
 * Keeps a region as a list of rectangles, a bounding box and an optional shape path, and draws it
 * through a GraphicsContext. Edits rewrite the list and the bounds together, because the emptiness
 * test and the early exits of the edits read only the bounds. Stroking and clipping go through an
 * outline built on demand and cached, while filling uses the rectangle list directly.
 */
#include "Zelk_UI/CGPath_Wrapper.h"

#include <algorithm>

namespace Zelk
{

// The bounds start as the null rectangle because united() ignores it, so the first added rectangle
// becomes the bounds. A zero rectangle at the origin would stretch them to (0, 0).
CGPath_Wrapper::CGPath_Wrapper() : m_bounds(NativeRect::null_rect())
{
}

// The cached outline is not copied; the copy builds its own when first asked.
CGPath_Wrapper::CGPath_Wrapper(const CGPath_Wrapper& other)
    : m_rects(other.m_rects), m_bounds(other.m_bounds), m_path(other.m_path)
{
}

CGPath_Wrapper& CGPath_Wrapper::operator=(const CGPath_Wrapper& other)
{
    if (this != &other)
    {
        m_rects = other.m_rects;
        m_bounds = other.m_bounds;
        m_path = other.m_path;
        // The old outline describes the rectangles just replaced.
        m_outline.reset();
    }
    return *this;
}

CGPath_Wrapper::CGPath_Wrapper(const NativeRect& rect)
    : m_rects{rect}, m_bounds(rect.standardized()), m_path(NativePath::rectangle(rect))
{
}

CGPath_Wrapper::CGPath_Wrapper(double x, double y, double width, double height)
    : CGPath_Wrapper(NativeRect{x, y, width, height})
{
}

CGPath_Wrapper CGPath_Wrapper::from_corners(double x1, double y1, double x2, double y2)
{
    return CGPath_Wrapper(NativeRect::from_corners(x1, y1, x2, y2));
}

CGPath_Wrapper CGPath_Wrapper::rounded(double x1, double y1, double x2, double y2, double radius_x, double radius_y)
{
    // Reversed corners collapse to zero: x1 = 10 and x2 = 4 give width 0, so the region is empty
    // although its list holds one rectangle.
    const NativeRect rect{x1, y1, std::max(x2 - x1, 0.0), std::max(y2 - y1, 0.0)};
    CGPath_Wrapper region;
    region.m_rects = {rect};
    region.m_bounds = rect;
    region.m_path = NativePath::rounded_rectangle(rect, radius_x, radius_y);
    return region;
}

CGPath_Wrapper::CGPath_Wrapper(const NativePath& path)
    : m_rects{path.get_bounding_box()}, m_bounds(path.get_bounding_box()), m_path(path)
{
}

const NativePath& CGPath_Wrapper::get_outline() const
{
    if (!m_outline)
    {
        NativePath outline;
        if (m_rects.size() == 1)
        {
            if (m_path)
                outline.add_path(*m_path);
        }
        else
        {
            for (const NativeRect& rect : m_rects)
                outline.add_rect(rect);
        }
        m_outline = std::move(outline);
    }
    return *m_outline;
}

void CGPath_Wrapper::add_rect(const NativeRect& rect)
{
    NativePath path = m_path ? *m_path : NativePath();
    path.add_rect(rect);
    m_path = std::move(path);
    m_rects.push_back(rect);
    m_bounds = m_bounds.united(rect);
    if (m_outline)
        m_outline->add_rect(rect);
}

bool CGPath_Wrapper::intersect_rect(const NativeRect& rect)
{
    // If rect covers the whole bounds nothing can be cut, so the list and the cached outline stay.
    // Null bounds are never contained, so a region without rectangles takes the loop and ends with
    // null bounds again.
    if (rect.contains(m_bounds))
        return !is_empty();
    m_outline.reset();
    std::vector<NativeRect> kept;
    NativeRect bounds = NativeRect::null_rect();
    for (const NativeRect& a : m_rects)
    {
        const NativeRect i = a.intersection(rect);
        if (!i.is_empty())
        {
            kept.push_back(i);
            bounds = bounds.united(i);
        }
    }
    m_rects = std::move(kept);
    m_bounds = bounds;
    return !is_empty();
}

bool CGPath_Wrapper::subtract_rect(const NativeRect& rect)
{
    if (!m_bounds.intersects(rect))
        return !is_empty();
    m_outline.reset();
    std::vector<NativeRect> kept;
    for (const NativeRect& original : m_rects)
    {
        // The strips below are computed from the origin and size, which needs a non-negative size.
        const NativeRect a = original.standardized();
        const NativeRect i = a.intersection(rect);
        if (i.is_empty())
        {
            kept.push_back(original);
            continue;
        }
        if (i == a)
            continue;
        // What is left of a, as strips below, above, left and right of the hole. Cutting {4, 4, 2,
        // 2} from {0, 0, 10, 10} gives {0, 6, 10, 4}, {0, 0, 10, 4}, {0, 0, 4, 10} and {6, 0, 4,
        // 10}. The strips overlap at the corners, so their areas must not be summed.
        const NativeRect parts[4] = {
            {a.x, i.max_y(), a.width, a.max_y() - i.max_y()},
            {a.x, a.y, a.width, i.min_y() - a.min_y()},
            {a.x, a.y, i.min_x() - a.min_x(), a.height},
            {i.max_x(), a.y, a.max_x() - i.max_x(), a.height},
        };
        // A hole that reaches an edge of a leaves a strip of zero size there, which is dropped.
        for (const NativeRect& part : parts)
            if (part.width > 0.0 && part.height > 0.0)
                kept.push_back(part);
    }
    // Removing area can shrink the bounds, so they are rebuilt from the kept pieces.
    NativeRect bounds = NativeRect::null_rect();
    for (const NativeRect& r : kept)
        bounds = bounds.united(r);
    m_rects = std::move(kept);
    m_bounds = bounds;
    return !is_empty();
}

void CGPath_Wrapper::fill(GraphicsContext& context) const
{
    if (m_rects.size() == 1 && m_path)
        context.clip_to_path(*m_path);
    context.fill_rects(m_rects);
}

void CGPath_Wrapper::stroke(GraphicsContext& context) const
{
    context.stroke_path(get_outline());
}

void CGPath_Wrapper::clip(GraphicsContext& context) const
{
    context.clip_to_path(get_outline());
}

} // namespace Zelk
