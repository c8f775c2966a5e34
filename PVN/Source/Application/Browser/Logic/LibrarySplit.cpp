#include "Application/Browser/Logic/LibrarySplit.h"

#include <algorithm>

namespace PVN::LibrarySplit
{

double side_height(double column_height, double wanted, double splitter)
{
    const double room = column_height - FILTERS_TOP - FILTERS_LEAST - splitter;
    return std::max(SIDE_LEAST, std::min(wanted, room));
}

} // namespace PVN::LibrarySplit
