#include "Zelk_Core/Math.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Zelk::Math {

void check_int_conversion(double x)
{
    if (x >= INT_MIN_AS_DOUBLE && x <= INT_MAX_AS_DOUBLE)
        return;
    throw RuntimeError(
        Strings::format(L"Conversion for double value '%g' to integer failed due to limits of target type.", x));
}

} // namespace Zelk::Math
