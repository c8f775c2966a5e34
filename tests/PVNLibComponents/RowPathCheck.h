// The check every row path shares: a map's run of points along a row gives the colours its point path gives.
#pragma once

#include "ComponentBench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ParvaneTests
{

// The map's row path at (x0 + k dx, y), k = 0 .. count - 1, against its own computation at each of those points
// (Map::compute_span declining the run fails too). A failure names the first point that differs and both colours.
inline testing::AssertionResult row_path_is_point_path(ComponentBench& bench, PVNLib::Map& map, int32_t count,
                                                       double x0, double dx, double y)
{
    const auto span = bench.compute_span(map, count, x0, dx, y);
    if (!span)
        return testing::AssertionFailure() << "the row path declined the run on row " << y;
    double x = x0;
    for (int32_t k = 0; k < count; ++k, x += dx)
    {
        const Rgba expected = rgba_of(bench.compute(map, x, y));
        const double* got = span->data() + 4 * k;
        const Rgba row{got[0], got[1], got[2], got[3]};
        if (row != expected)
            return testing::AssertionFailure()
                   << "point " << k << " at (" << x << ", " << y << "): the row path gives (" << row[0] << ", "
                   << row[1] << ", " << row[2] << ", " << row[3] << "), the point path (" << expected[0] << ", "
                   << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    }
    return testing::AssertionSuccess();
}

// A run of points along a row for the row path check, in units (size pixels to the unit).
struct RowRun
{
    const char* what;
    double x, dx, y;
    int32_t count;
};

// Runs over a picture of width x height pixels, size pixels to the unit: on pixel centres across a whole row and
// across both borders, beside the centres, between two rows and in half steps.
inline std::vector<RowRun> centre_runs(int32_t width, int32_t height, double size)
{
    return {
        {"centres of a whole row", 0.5 / size, 1.0 / size, 5.5 / size, width},
        {"centres from outside the left border", -6.5 / size, 1.0 / size, 0.5 / size, 24},
        {"centres past the right border", (width - 7.5) / size, 1.0 / size, (height - 0.5) / size, 16},
        {"beside the centres", 0.3 / size, 1.0 / size, 5.5 / size, 40},
        {"on a column of centres, between rows", 0.5 / size, 1.0 / size, 5.25 / size, 40},
        {"half steps", 0.5 / size, 0.5 / size, 2.5 / size, 60},
    };
}

} // namespace ParvaneTests
