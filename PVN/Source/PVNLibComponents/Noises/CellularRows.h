#pragma once
// The rows of the seamless cellular search: for a search cell, how each axis of it relates to the seamless
// region (whole cells N plus a fraction f), which decides the source cells its points are drawn from.

#include <cstdint>

namespace PVNLib
{

enum CellularRow
{
    ROW_MINUS_ONE,
    ROW_INSIDE,
    ROW_LAST,
    ROW_BEYOND,
    ROW_EMPTY,
    ROW_ZERO,
    ROW_POSITIVE,
    ROW_NEGATIVE,
};

// The row of search coordinate c along one axis. The y axis counts every cell other than 0 and -1 of a region
// narrower than one cell as positive; the x axis only the cells above 0.
inline CellularRow classify_cellular_row(int64_t c, int64_t n, double f, bool y_axis)
{
    if (n != 0)
    {
        if (c == -1)
            return ROW_MINUS_ONE;
        if (c < n)
            return ROW_INSIDE;
        return c == n ? ROW_LAST : ROW_BEYOND;
    }
    if (f == 0.0)
        return ROW_EMPTY;
    if (c == 0)
        return ROW_ZERO;
    if (y_axis)
        return c == -1 ? ROW_NEGATIVE : ROW_POSITIVE;
    return c > 0 ? ROW_POSITIVE : ROW_NEGATIVE;
}

struct CellularRows
{
    CellularRow x;
    CellularRow y;
};

// The rows of search cell (cx, cy) for a region of nx + fx by ny + fy cells. In a cell right of a region narrower
// than one cell in x (the x row positive), the y rows of a region at least one cell high keep only its edges:
// -1 the minus one row, ny the last row, ny + 1 the beyond row, every other cell the inside row.
inline CellularRows classify_cellular_rows(int64_t cx, int64_t cy, int64_t nx, int64_t ny, double fx, double fy)
{
    const CellularRow x = classify_cellular_row(cx, nx, fx, false);
    if (x != ROW_POSITIVE || ny == 0)
        return {x, classify_cellular_row(cy, ny, fy, true)};
    if (cy == -1)
        return {x, ROW_MINUS_ONE};
    if (cy == ny)
        return {x, ROW_LAST};
    return {x, cy == ny + 1 ? ROW_BEYOND : ROW_INSIDE};
}

} // namespace PVNLib
