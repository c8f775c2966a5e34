// Whole pixel coordinates are Zelk's floor_to_int everywhere within reach: whole values, halves,
// values just beside whole ones, signed zeros, the tiniest magnitudes and the ends of the reach.
#include "PVNLibComponents/PixelCoordinates.h"

#include "PVNLib/Graph/ColorBitmapCache.h"

#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

TEST(PixelCoordinates, FloorWithinReachIsFloorToInt)
{
    for (double base : {0.0, 1.0, 2.0, 3.0, 255.0, 4095.0, 4096.0, 123456.0, 9999998.0, 9999999.0})
        for (double v : {base, base + 0.5, std::nextafter(base, 0.0), std::nextafter(base, 1e7), base + 1e-9,
                         base - 1e-9, base + 0.999999999})
            for (double x : {v, -v})
            {
                if (!(std::abs(x) < 10000000.0))
                    continue;
                EXPECT_EQ(PVNLib::floor_within_reach(x), Zelk::Math::floor_to_int(x)) << x;
            }
    for (double x : {-0.0, 1e-300, -1e-300, 0.49999999999999994, -0.49999999999999994})
        EXPECT_EQ(PVNLib::floor_within_reach(x), Zelk::Math::floor_to_int(x)) << x;
}

// The filtered cache reads' whole coordinate is floor_to_int over the whole range, past the 32-bit ends included.
TEST(PixelCoordinates, CacheFloorIsFloorToInt)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {0.0,
                     -0.0,
                     0.5,
                     -0.5,
                     1.0,
                     -1.0,
                     1e-300,
                     -1e-300,
                     4095.5,
                     -4095.5,
                     2147483646.5,
                     -2147483646.5,
                     2147483647.0,
                     -2147483647.0,
                     2147483647.5,
                     -2147483648.0,
                     -2147483648.5,
                     -2147483649.0,
                     3e9,
                     -3e9,
                     inf,
                     -inf,
                     std::numeric_limits<double>::quiet_NaN(),
                     std::nextafter(-1.0, 0.0),
                     std::nextafter(1.0, 0.0)})
        EXPECT_EQ(PVNLib::ColorBitmapCache::floor_of(x), Zelk::Math::floor_to_int(x)) << x;
}
