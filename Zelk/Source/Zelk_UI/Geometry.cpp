/*
 * Does the rectangle arithmetic on which regions are built. Edges are read through the
 * standardised form, so operands with negative sizes need no special care. Null operands are
 * sorted out before any edge arithmetic, because their infinite origin would spread into the
 * results.
 */
#include "Zelk_UI/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zelk
{

NativeRect NativeRect::null_rect()
{
    const double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, 0.0, 0.0};
}

bool NativeRect::is_null() const
{
    return std::isinf(x) || std::isinf(y);
}

bool NativeRect::is_empty() const
{
    // A negative size is not empty: {5, 5, -3, 2} still covers an area.
    return is_null() || width == 0.0 || height == 0.0;
}

NativeRect NativeRect::standardized() const
{
    if (is_null())
        return *this;
    NativeRect r = *this;
    // The origin moves to the opposite edge as the size changes sign: {10, 0, -4, 5} becomes {6,
    // 0, 4, 5}.
    if (r.width < 0.0)
    {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0.0)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

double NativeRect::min_x() const
{
    return standardized().x;
}
double NativeRect::min_y() const
{
    return standardized().y;
}
double NativeRect::max_x() const
{
    const NativeRect r = standardized();
    return r.x + r.width;
}
double NativeRect::max_y() const
{
    const NativeRect r = standardized();
    return r.y + r.height;
}

bool NativeRect::contains(const NativeRect& other) const
{
    if (is_null() || other.is_null())
        return false;
    // Shared edges count as inside, so a rectangle contains itself.
    return min_x() <= other.min_x() && min_y() <= other.min_y() && max_x() >= other.max_x() && max_y() >= other.max_y();
}

bool NativeRect::intersects(const NativeRect& other) const
{
    const NativeRect i = intersection(other);
    return !i.is_empty();
}

NativeRect NativeRect::intersection(const NativeRect& other) const
{
    if (is_null() || other.is_null())
        return null_rect();
    const double left = std::max(min_x(), other.min_x());
    const double top = std::max(min_y(), other.min_y());
    const double right = std::min(max_x(), other.max_x());
    const double bottom = std::min(max_y(), other.max_y());
    // The test is strict, so rectangles that only touch give an empty result that is not null: {0,
    // 0, 10, 10} and {10, 0, 5, 10} meet in {10, 0, 0, 10}.
    if (right < left || bottom < top)
        return null_rect();
    return {left, top, right - left, bottom - top};
}

NativeRect NativeRect::united(const NativeRect& other) const
{
    // Only null operands are skipped. An empty rectangle with a real origin still stretches the
    // union: {0, 0, 0, 0} with {5, 5, 2, 2} gives {0, 0, 7, 7}.
    if (is_null())
        return other.standardized();
    if (other.is_null())
        return standardized();
    const double left = std::min(min_x(), other.min_x());
    const double top = std::min(min_y(), other.min_y());
    const double right = std::max(max_x(), other.max_x());
    const double bottom = std::max(max_y(), other.max_y());
    return {left, top, right - left, bottom - top};
}

} // namespace Zelk
