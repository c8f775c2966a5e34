// Which parts of an unbounded plane rectangles added to it have covered, kept per cell of a fixed
// size so that a query looks only at the cells its rectangle overlaps.
#pragma once

#include "Controls/Widgets/RectangleSet.h"

#include <cstddef>
#include <map>
#include <utility>

namespace Controls
{

class RectangleGrid
{
public:
    // Zelk::ArgumentError "Invalid cell size (%g;%g) for rectangle grid." unless both sides are
    // finite and above 0.
    RectangleGrid(double cell_width, double cell_height);

    // The most cells one rectangle may overlap.
    static constexpr std::size_t MAX_CELLS_PER_RECTANGLE = std::size_t(1) << 20;

    // Marks the rectangle as covered; an empty one adds nothing. Both operations raise Zelk::ArgumentError
    // for a rectangle with a side that is not finite ("Invalid rectangle (%g;%g;%g;%g) for rectangle grid.")
    // or one that overlaps more than MAX_CELLS_PER_RECTANGLE cells; nothing is added then.
    void add(const CoverRect& rect);
    // True when some part of the rectangle is not covered; an empty rectangle never is.
    bool has_uncovered_part(const CoverRect& rect) const;

    std::size_t get_cell_count() const { return m_cells.size(); }
    // The covered part of the cell with that origin; null for a cell never touched.
    const RectangleSet* find_cell(double x, double y) const;

private:
    // Calls work with each cell the rectangle overlaps (its origin) and the rectangle clipped to it;
    // stops when work answers true, and then answers true.
    template <class Work>
    bool for_each_cell(const CoverRect& rect, Work&& work) const;

    double m_cell_width;
    double m_cell_height;
    std::map<std::pair<double, double>, RectangleSet> m_cells;
};

} // namespace Controls
