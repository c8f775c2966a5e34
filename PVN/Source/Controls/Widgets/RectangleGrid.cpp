#include "Controls/Widgets/RectangleGrid.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace Controls {

RectangleGrid::RectangleGrid(double cell_width, double cell_height) : m_cell_width(cell_width), m_cell_height(cell_height)
{
    // A cell side of 0 would never advance the walk over the cells.
    if (!(std::isfinite(cell_width) && std::isfinite(cell_height) && cell_width > 0 && cell_height > 0))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid cell size (%g;%g) for rectangle grid.", cell_width, cell_height));
}

template <class Work>
bool RectangleGrid::for_each_cell(const CoverRect& rect, Work&& work) const
{
    const CoverRect p = normalized_cover_rect(rect);
    if (p.right == p.left || p.bottom == p.top)
        return false;
    const double x0 = std::floor(p.left / m_cell_width) * m_cell_width;
    const double y0 = std::floor(p.top / m_cell_height) * m_cell_height;
    for (double x = x0; x < p.right; x += m_cell_width)
        for (double y = y0; y < p.bottom; y += m_cell_height) {
            const CoverRect clipped{std::max(p.left, x), std::max(p.top, y), std::min(x + m_cell_width, p.right),
                                    std::min(y + m_cell_height, p.bottom)};
            if (work(x, y, clipped))
                return true;
        }
    return false;
}

void RectangleGrid::add(const CoverRect& rect)
{
    for_each_cell(rect, [this](double x, double y, const CoverRect& clipped) {
        m_cells[{x, y}].add(clipped);
        return false;
    });
}

bool RectangleGrid::has_uncovered_part(const CoverRect& rect) const
{
    return for_each_cell(rect, [this](double x, double y, const CoverRect& clipped) {
        const RectangleSet* cell = find_cell(x, y);
        return cell == nullptr || cell->has_uncovered_part(clipped);
    });
}

const RectangleSet* RectangleGrid::find_cell(double x, double y) const
{
    const auto found = m_cells.find({x, y});
    return found == m_cells.end() ? nullptr : &found->second;
}

}  // namespace Controls
