// Cell sizes of the Smudge caches: the input and radius caches (cell size A) and the result cache (cell size
// B). A result cell of the turned wind frame needs the input cells its rows pass through, widened by the
// longest trail; a small search picks the pair for which the input cells that all result cells need cover
// the fewest pixels. The choice steers speed only: any pair renders the same picture.
#pragma once

#include "PVNLib/Imaging/BitmapCache.h"

#include <cstdint>

namespace PVNLib
{

struct SmudgeCellSizes
{
    BitmapCache::Size input;
    BitmapCache::Size result;
};

// The cell sizes for an output of width x height pixels and the trail (in pixels); seamless output takes the
// output's own cell size for both. bspline: the result is read through the cubic B-spline.
SmudgeCellSizes choose_smudge_cell_sizes(int32_t width, int32_t height, double trail, bool seamless, bool bspline);

// Input pixels the result cells of an output of width x height need: the input cells (of size a) that the
// result cells (of size b) reach with the margin m, times the cell area. The cells a result cell needs form a
// rectangle of columns times rows, so the set of all is the product of the columns and the rows needed.
uint64_t score_smudge_cell_sizes(int32_t width, int32_t height, const BitmapCache::Size& a, const BitmapCache::Size& b,
                                 int32_t margin);

} // namespace PVNLib
