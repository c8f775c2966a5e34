// How the library column's height is shared between the filters area (the tree and the filter list) and the side
// pages below it: the side pages keep the height the user gave them by the splitter while the filters area keeps
// its least; a shorter column takes from the side pages down to their least (so that the window reaches its least
// size), and a taller one gives its height to the filter list.
#pragma once

namespace PVN::LibrarySplit
{

// The filters area starts under the search row; the least heights of both parts.
constexpr double FILTERS_TOP = 39;
constexpr double FILTERS_LEAST = 120;
constexpr double SIDE_LEAST = 250;

// The side pages' height in a column of that height with a splitter of that thickness between the parts.
double side_height(double column_height, double wanted, double splitter);

} // namespace PVN::LibrarySplit
