/*
 * Moves the side pages' top edge and keeps a running debt, `taken`, which the caller hands back on
 * the next call.
 */
#include "Application/Browser/Logic/LibrarySplit.h"

#include <algorithm>

namespace PVN::LibrarySplit
{

SideShift side_shift(double side_height, double filters_height, double taken)
{
    if (side_height < SIDE_KEPT)
    {
        // With the side at 400 and filters at 140, 36 is lacking but 20 can be given, so up is 20.
        const double up = std::min(SIDE_KEPT - side_height, std::max(0.0, filters_height - FILTERS_LEAST));
        return {up, taken + up};
    }
    const double down = std::min(side_height - SIDE_KEPT, std::max(0.0, taken));
    return {-down, taken - down};
}

} // namespace PVN::LibrarySplit
