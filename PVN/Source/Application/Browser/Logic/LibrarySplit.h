// How the library column's height is shared between the filters area (the tree and the filter list) and the side
// pages below it: the side pages grow and shrink with the column, and are kept at least 436 points high; what they
// lack is taken from the filters area above them, down to the area's least height, and given back to the area
// before the side pages grow again.
#pragma once

namespace PVN::LibrarySplit
{

// The filters area starts under the search row; the least heights of both parts as the splitter keeps them, and
// the height the side pages are kept at when the column shrinks.
constexpr double FILTERS_TOP = 39;
constexpr double FILTERS_LEAST = 120;
constexpr double SIDE_LEAST = 250;
constexpr double SIDE_KEPT = 436;

// How far the side pages' top edge (with the splitter and the filters area's bottom edge) moves: up, by what side
// pages lower than SIDE_KEPT lack, as far as the filters area stays at least FILTERS_LEAST high; down, when they
// are taller, by as much of what the area gave before as they have above SIDE_KEPT.
struct SideShift
{
    double up = 0;
    // What the filters area has given and not yet got back.
    double taken = 0;
};
SideShift side_shift(double side_height, double filters_height, double taken);

} // namespace PVN::LibrarySplit
