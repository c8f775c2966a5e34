#include "Controls/Widgets/RectangleGrid.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

RectangleGrid::RectangleGrid(double cell_width, double cell_height)
    : m_cell_width(cell_width), m_cell_height(cell_height)
{
    // A cell side of 0 would never advance the walk over the cells.
    if (!(std::isfinite(cell_width) && std::isfinite(cell_height) && cell_width > 0 && cell_height > 0))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid cell size (%g;%g) for rectangle grid.", cell_width, cell_height));
}

template <class Work>
bool RectangleGrid::for_each_cell(const CoverRect& rect, Work&& work) const
{
    // Normalised before the walk as well as in the sets: a walk from the top-left corner of a reversed rectangle
    // towards its smaller right edge would visit no cell, so nothing would be added and the rectangle would count
    // as covered on an empty grid.
    const CoverRect p = normalized_cover_rect(rect);
    if (!(std::isfinite(p.left) && std::isfinite(p.top) && std::isfinite(p.right) && std::isfinite(p.bottom)))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid rectangle (%g;%g;%g;%g) for rectangle grid.",
                                                        rect.left, rect.top, rect.right, rect.bottom));
    if (p.right == p.left || p.bottom == p.top)
        return false;
    const double x0 = std::floor(p.left / m_cell_width) * m_cell_width;
    const double y0 = std::floor(p.top / m_cell_height) * m_cell_height;
    // Counted before the walk: a huge rectangle would never end it, and at coordinates where a cell side is
    // below the precision of the numbers, stepping by it would not advance at all.
    const double columns = std::ceil((p.right - x0) / m_cell_width);
    const double rows = std::ceil((p.bottom - y0) / m_cell_height);
    if (!(columns * rows <= static_cast<double>(MAX_CELLS_PER_RECTANGLE)))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Rectangle (%g;%g;%g;%g) spans more than %zu cells of the "
                                                        L"rectangle grid.",
                                                        rect.left, rect.top, rect.right, rect.bottom,
                                                        MAX_CELLS_PER_RECTANGLE));
    const auto column_count = static_cast<std::size_t>(columns);
    const auto row_count = static_cast<std::size_t>(rows);
    for (std::size_t i = 0; i < column_count; ++i)
    {
        const double x = x0 + static_cast<double>(i) * m_cell_width;
        if (!(x < p.right))
            break;
        for (std::size_t j = 0; j < row_count; ++j)
        {
            const double y = y0 + static_cast<double>(j) * m_cell_height;
            if (!(y < p.bottom))
                break;
            const CoverRect clipped{std::max(p.left, x), std::max(p.top, y), std::min(x + m_cell_width, p.right),
                                    std::min(y + m_cell_height, p.bottom)};
            if (work(x, y, clipped))
                return true;
        }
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

} // namespace Controls
