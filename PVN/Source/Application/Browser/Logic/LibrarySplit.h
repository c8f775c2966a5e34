// How the library column's height is shared between the filters area (the tree and the filter list) and the side
// pages below it: the side pages grow and shrink with the column, and are kept at least 436 points high; what they
// lack is taken from the filters area above them.
#pragma once

namespace PVN::LibrarySplit
{

// The filters area starts under the search row; the least heights of both parts as the splitter keeps them, and
// the height the side pages are kept at when the column shrinks.
constexpr double FILTERS_TOP = 39;
constexpr double FILTERS_LEAST = 120;
constexpr double SIDE_LEAST = 250;
constexpr double SIDE_KEPT = 436;

// How far the side pages' top edge (with the splitter and the filters area's bottom edge) moves up so that side
// pages of that height are SIDE_KEPT high again: 0 when they are already.
double side_shortfall(double side_height);

} // namespace PVN::LibrarySplit
