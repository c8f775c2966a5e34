// The cost of a pair of blur cell sizes: the source pixels that the result cells need. A result cell, in the
// frame turned by a quarter, needs the source cells that its lines pass through, widened by the blur's radius
// on each side; the search over candidate pairs keeps the pair of the fewest pixels. The choice steers the
// work and the memory only: any pair renders the same picture.
#pragma once

#include "PVNLib/Imaging/BitmapCache.h"

#include <cstdint>

namespace PVNLib
{

// Source pixels that the result cells (of size b) of an output of width x height need from source cells of
// size a with the whole-pixel radii (rx, ry). The cells a result cell needs form a rectangle of columns times
// rows, so the set of all is the product of the columns and the rows needed.
uint64_t score_blur_cell_sizes(int32_t width, int32_t height, const BitmapCache::Size& a, const BitmapCache::Size& b,
                               int32_t rx, int32_t ry);

// Runs the search from the matched pair (a, b) when the source side is the smaller and keeps the cheapest.
// bspline: the result is read through the cubic B-spline.
void search_blur_cell_sizes(int32_t width, int32_t height, double radius_x, double radius_y, bool bspline,
                            BitmapCache::Size& a, BitmapCache::Size& b);

// Source pixels that the result cells (of size b) covering an output of width x height, from -1 to the
// output's size on each axis, need from source cells of size a once each is widened by the whole-pixel radius
// on every side: the percentile filters' cost, in the picture's own frame.
uint64_t score_percentile_cell_sizes(int32_t width, int32_t height, const BitmapCache::Size& a,
                                     const BitmapCache::Size& b, int32_t radius);

// The same search for the percentile filters, with their cost; a and b as above.
void search_percentile_cell_sizes(int32_t width, int32_t height, double radius, bool bspline, BitmapCache::Size& a,
                                  BitmapCache::Size& b);

} // namespace PVNLib
