// Points, sizes and rectangles of the window layer, in doubles. Coordinates are top-left with
// y growing downwards, for screens, windows and views alike.
#pragma once

#include <cstdint>
#include <limits>

namespace Zelk
{

// The index a search answers when it finds nothing.
inline constexpr std::int64_t NativeNotFound = std::numeric_limits<std::int64_t>::max();

// A range of a text in UTF-16 code units.
struct NativeRange
{
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const NativeRange&, const NativeRange&) = default;
};

struct NativePoint
{
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const NativePoint&, const NativePoint&) = default;
};

struct NativeSize
{
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const NativeSize&, const NativeSize&) = default;
};

// A rectangle by origin and size. A negative size is allowed and read as the rectangle spanning
// the same corners; the operations below work on the standardised form. The null rectangle
// (origin at infinity, zero size) stands for "no area" as the result of empty unions and
// intersections.
struct NativeRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    static NativeRect null_rect();
    static NativeRect from_corners(double x1, double y1, double x2, double y2) { return {x1, y1, x2 - x1, y2 - y1}; }

    bool is_null() const;
    // Null, or of zero width or height.
    bool is_empty() const;
    // The same rectangle with a non-negative size.
    NativeRect standardized() const;
    double min_x() const;
    double min_y() const;
    double max_x() const;
    double max_y() const;

    // Whether other lies entirely inside this rectangle (a null rectangle is inside nothing).
    bool contains(const NativeRect& other) const;
    // Whether the two share an area of positive size.
    bool intersects(const NativeRect& other) const;
    // The common part, or the null rectangle when the two do not meet.
    NativeRect intersection(const NativeRect& other) const;
    // The smallest rectangle holding both; a null operand is ignored.
    NativeRect united(const NativeRect& other) const;

    friend bool operator==(const NativeRect&, const NativeRect&) = default;
};

} // namespace Zelk
