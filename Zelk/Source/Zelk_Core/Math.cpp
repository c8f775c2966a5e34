/*
 * Refuses or places doubles: the range check returns or throws, and the list search turns a value
 * into an index.
 */
#include "Zelk_Core/Math.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Zelk::Math
{

void check_int_conversion(double x)
{
    if (x >= INT_MIN_AS_DOUBLE && x <= INT_MAX_AS_DOUBLE)
        return;
    throw RuntimeError(
        Strings::format(L"Conversion for double value '%g' to integer failed due to limits of target type.", x));
}

std::size_t snap_to_list_value(const std::vector<double>& values, double x)
{
    if (values.empty())
        throw StateError(L"Empty values list snap_to_list_value() function.");
    if (x <= values.front())
        return 0;
    if (x >= values.back())
        return values.size() - 1;
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
    {
        // In {0, 10}, x = 4 compares 6 > 4 and gives index 0, while x = 5 compares 5 > 5 and gives
        // 1.
        if (x < values[i + 1])
            return values[i + 1] - x > x - values[i] ? i : i + 1;
    }
    // NaN fails each comparison above and so ends up here.
    throw RuntimeError(L"Value snapping failed in snap_to_list_value() function");
}

} // namespace Zelk::Math
