#include "Application/Notify/NotifyLayout.h"

#include <cmath>
#include <numbers>

namespace PVN
{

double NotifyLayout::get_rise(int step)
{
    return SLOT * std::sin(step * std::numbers::pi / 2 * 0.125);
}

} // namespace PVN
