#include "Application/Browser/Logic/LibrarySplit.h"

namespace PVN::LibrarySplit
{

double side_shortfall(double side_height)
{
    return side_height < SIDE_KEPT ? SIDE_KEPT - side_height : 0;
}

} // namespace PVN::LibrarySplit
