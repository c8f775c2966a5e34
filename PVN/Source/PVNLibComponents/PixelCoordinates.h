// Whole pixel coordinates of sample points.
#pragma once

#include <cstdint>

namespace PVNLib
{

// Zelk::Math::floor_to_int of a coordinate within reach (|x| < 10,000,000, which the callers check first), without
// the library's floor: the conversion truncates, one less below zero where that was not whole.
inline int32_t floor_within_reach(double x)
{
    const int32_t whole = static_cast<int32_t>(x);
    return whole > x ? whole - 1 : whole;
}

} // namespace PVNLib
