// The integer steps the list view model's layout shares between its sources.
#pragma once

#include <cmath>

namespace Controls::ListArithmetic
{

// Quotient rounded toward minus infinity, so that index -1 lies in row -1.
inline int floor_divide(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

inline int whole(double value)
{
    return static_cast<int>(std::trunc(value));
}

} // namespace Controls::ListArithmetic
