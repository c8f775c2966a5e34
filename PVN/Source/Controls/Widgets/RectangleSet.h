// A covered area of the plane as a list of disjoint rectangles, and the part of a rectangle that
// it does not cover. Rectangles are half-open: left <= x < right, top <= y < bottom.
#pragma once

#include "Zelk_Graphics/UserInt.h"

#include <vector>

namespace Controls
{

using CoverRect = Zelk::Graphics::BaseRect<double>;

class RectangleSet
{
public:
    // Adds the part of the rectangle that the set does not cover yet.
    void add(const CoverRect& rect);
    // The part of the rectangle outside the set, as disjoint rectangles.
    std::vector<CoverRect> uncovered_part(const CoverRect& rect) const;
    bool has_uncovered_part(const CoverRect& rect) const;

    const std::vector<CoverRect>& get_rects() const { return m_rects; }

private:
    std::vector<CoverRect> m_rects;
};

// The rectangle with left <= right and top <= bottom.
CoverRect normalized_cover_rect(const CoverRect& rect);

} // namespace Controls
