// The row paths' whole pixel coordinate is Zelk's floor_to_int everywhere within reach: whole values, halves,
// values just beside whole ones, signed zeros, the tiniest magnitudes and the ends of the reach.
#include "PVNLibComponents/PixelCoordinates.h"

#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <cmath>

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
