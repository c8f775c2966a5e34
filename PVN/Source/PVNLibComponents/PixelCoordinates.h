// Whole pixel coordinates of sample points on the row paths.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace PVNLib
{

// Zelk::Math::floor_to_int of a coordinate within reach (|x| < 10,000,000, which the callers check first), without
// the library's floor: the conversion truncates, one less below zero where that was not whole.
inline int32_t floor_within_reach(double x)
{
    const int32_t whole = static_cast<int32_t>(x);
    return whole > x ? whole - 1 : whole;
}

// How many of the additions x += dx, from x on, add one and the same amount, and that amount (`step`): then the
// m-th sum is exactly x + m * step, so the points can be worked out independently of each other instead of one
// after the other. While the sums stay in x's binade [2^e, 2^(e+1)), every sum rounds to a multiple of the
// binade's unit u, and each addition adds dx rounded to a multiple of u: the same multiple every time, unless dx
// lies halfway between two (the tie then goes by the last bit of each sum). x + m * step is a multiple of u
// inside the binade and m * step one below it, so both are exact. 0 when no such run is known (x or dx not above
// 0, a tie, a step of the binade's width or more).
inline int64_t steady_additions(double x, double dx, double& step)
{
    if (!(dx > 0.0) || !std::isnormal(x) || !(x > 0.0))
        return 0;
    constexpr int mantissa_bits = std::numeric_limits<double>::digits - 1;
    const int exponent = std::ilogb(x);
    const double unit = std::ldexp(1.0, exponent - mantissa_bits);
    // Exact: a division by a power of two.
    const double units = dx / unit;
    if (!(units < std::ldexp(1.0, mantissa_bits)))
        return 0;
    const double whole = std::floor(units);
    const double fraction = units - whole;
    if (fraction == 0.5)
        return 0;
    const double rounded = fraction < 0.5 ? whole : whole + 1.0;
    if (rounded == 0.0)
        return 0;
    // The multiples of the unit left above x in the binade: an integer below 2^52.
    const double room = (std::ldexp(1.0, exponent + 1) - unit - x) / unit;
    step = rounded * unit;
    return static_cast<int64_t>(room) / static_cast<int64_t>(rounded);
}

} // namespace PVNLib
