// The rows of the seamless cellular search, by axis and beside a region narrower than one cell.

#include "PVNLibComponents/Noises/CellularRows.h"

#include <gtest/gtest.h>

namespace PVNLib
{
namespace
{

struct RowCase
{
    int64_t cx, cy, nx, ny;
    double fx, fy;
    CellularRow x, y;
};

TEST(CellularRows, EachAxisAndTheColumnRightOfANarrowRegion)
{
    const RowCase cases[] = {
        // A region of 3.25 by 2.5 cells: each axis by its own coordinate.
        {-1, -1, 3, 2, 0.25, 0.5, ROW_MINUS_ONE, ROW_MINUS_ONE},
        {0, 1, 3, 2, 0.25, 0.5, ROW_INSIDE, ROW_INSIDE},
        {-5, -7, 3, 2, 0.25, 0.5, ROW_INSIDE, ROW_INSIDE},
        {3, 2, 3, 2, 0.25, 0.5, ROW_LAST, ROW_LAST},
        {4, 5, 3, 2, 0.25, 0.5, ROW_BEYOND, ROW_BEYOND},
        // Narrower than one cell: x counts only the cells above 0 as positive, y every cell but 0 and -1.
        {0, 0, 0, 0, 0.6, 0.6, ROW_ZERO, ROW_ZERO},
        {-2, -2, 0, 0, 0.6, 0.6, ROW_NEGATIVE, ROW_POSITIVE},
        {-1, -1, 0, 0, 0.6, 0.6, ROW_NEGATIVE, ROW_NEGATIVE},
        {0, 0, 0, 0, 0.0, 0.0, ROW_EMPTY, ROW_EMPTY},
        // Right of a region narrower than one cell in x and 2.5 cells high, y keeps only the region's edges.
        {1, -1, 0, 2, 0.6, 0.5, ROW_POSITIVE, ROW_MINUS_ONE},
        {1, 2, 0, 2, 0.6, 0.5, ROW_POSITIVE, ROW_LAST},
        {1, 3, 0, 2, 0.6, 0.5, ROW_POSITIVE, ROW_BEYOND},
        {1, 4, 0, 2, 0.6, 0.5, ROW_POSITIVE, ROW_INSIDE},
        {1, -3, 0, 2, 0.6, 0.5, ROW_POSITIVE, ROW_INSIDE},
        // Left of it (x negative) and in its own column (x zero), y is counted as usual.
        {-1, 4, 0, 2, 0.6, 0.5, ROW_NEGATIVE, ROW_BEYOND},
        {0, 4, 0, 2, 0.6, 0.5, ROW_ZERO, ROW_BEYOND},
        // A region also narrower than one cell in y keeps the narrow y rows.
        {1, 4, 0, 0, 0.6, 0.5, ROW_POSITIVE, ROW_POSITIVE},
    };
    for (const RowCase& c : cases)
    {
        const CellularRows rows = classify_cellular_rows(c.cx, c.cy, c.nx, c.ny, c.fx, c.fy);
        EXPECT_EQ(rows.x, c.x) << c.cx << "," << c.cy << " in " << c.nx << "," << c.ny;
        EXPECT_EQ(rows.y, c.y) << c.cx << "," << c.cy << " in " << c.nx << "," << c.ny;
    }
}

} // namespace
} // namespace PVNLib
