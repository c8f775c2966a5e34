/*
 * Keeps a covered area as rectangles that do not overlap, by cutting each new rectangle against
 * those already held. uncovered_part normalises its input and subtracts the held rectangles one
 * after another; add appends what is left, and has_uncovered_part asks whether anything is left.
 * The held list only grows, and the work of a query grows with it.
 */
#include "Controls/Widgets/RectangleSet.h"

#include <algorithm>
#include <utility>

namespace Controls
{

namespace
{

bool overlap(const CoverRect& a, const CoverRect& b)
{
    // Strict comparisons: rectangles that merely share an edge do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void append_if_not_empty(std::vector<CoverRect>& out, const CoverRect& rect)
{
    if (rect.right > rect.left && rect.bottom > rect.top)
        out.push_back(rect);
}

// q minus r for overlapping rectangles: the strips above and below r take the full width of q,
// the strips left and right of r the height that r shares with q.
void subtract(const CoverRect& q, const CoverRect& r, std::vector<CoverRect>& out)
{
    const double top = std::max(q.top, r.top);
    const double bottom = std::min(q.bottom, r.bottom);
    // With q 0..10 by 0..10 and r 4..6 by 4..6 the strips are 0..10 by 0..4, 0..10 by 6..10, 0..4
    // by 4..6 and 6..10 by 4..6.
    append_if_not_empty(out, {q.left, q.top, q.right, top});
    append_if_not_empty(out, {q.left, bottom, q.right, q.bottom});
    append_if_not_empty(out, {q.left, top, std::min(q.right, r.left), bottom});
    append_if_not_empty(out, {std::max(q.left, r.right), top, q.right, bottom});
}

} // namespace

CoverRect normalized_cover_rect(const CoverRect& rect)
{
    return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
            std::max(rect.top, rect.bottom)};
}

std::vector<CoverRect> RectangleSet::uncovered_part(const CoverRect& rect) const
{
    std::vector<CoverRect> rest{normalized_cover_rect(rect)};
    std::vector<CoverRect> next;
    for (const CoverRect& covered : m_rects)
    {
        next.clear();
        for (const CoverRect& part : rest)
        {
            if (!overlap(part, covered))
                next.push_back(part);
            else
                subtract(part, covered, next);
        }
        std::swap(rest, next);
        if (rest.empty())
            break;
    }
    return rest;
}

bool RectangleSet::has_uncovered_part(const CoverRect& rect) const
{
    return !uncovered_part(rect).empty();
}

void RectangleSet::add(const CoverRect& rect)
{
    // The loop walks a separate result list, so m_rects can grow meanwhile.
    for (const CoverRect& part : uncovered_part(rect))
        m_rects.push_back(part);
}

} // namespace Controls
