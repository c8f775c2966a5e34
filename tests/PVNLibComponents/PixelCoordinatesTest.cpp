// The row paths' whole pixel coordinates are Zelk's floor_to_int everywhere within reach: whole values, halves,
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

// The row paths step x by repeated addition; where steady_additions answers a run, x + m * step must be the m-th
// sum bit for bit for every m of it (else a point would read another pixel than the point path does), and it
// answers none where the amount added changes (a tie, steps not above 0, points not above 0).
TEST(PixelCoordinates, SteadyAdditionsGiveTheRepeatedSums)
{
    struct Case
    {
        const char* what;
        double x, dx;
    };
    const double unit_of_one = std::ldexp(1.0, -52);
    const Case cases[] = {
        {"pixel centres of a 4096 wide picture", 0.5 / 4096, 1.0 / 4096},
        {"a block further along it", 2048.5 / 4096, 1.0 / 4096},
        {"a 1000 wide picture", 0.5 / 1000, 1.0 / 1000},
        {"a 777 wide picture, near its right edge", 700.5 / 777, 1.0 / 777},
        {"thirds", 0.1, 1.0 / 3},
        {"pixel units", 0.5, 1.0},
        {"tenths from an inexact start", 0.3, 0.1},
        {"just below the top of a binade", 2.0 - 4 * unit_of_one, unit_of_one},
        {"large coordinates", 9999000.5, 0.75},
        {"a step below half a unit", 1.0, 0.25 * unit_of_one},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        double x = c.x;
        int64_t checked = 0;
        // Along a whole row of 5000 points, restarting where each run ends, as the row path does.
        for (int32_t k = 0; k < 5000;)
        {
            double step = 0.0;
            const int64_t steady = PVNLib::steady_additions(x, c.dx, step);
            if (steady == 0)
            {
                x += c.dx;
                ++k;
                continue;
            }
            const int64_t last = std::min<int64_t>(steady, 5000 - k);
            double sum = x;
            for (int64_t m = 1; m <= last; ++m)
            {
                sum += c.dx;
                ASSERT_EQ(x + static_cast<double>(m) * step, sum) << "point " << k + m;
            }
            checked += last;
            x = sum;
            k += static_cast<int32_t>(last);
        }
        if (c.dx >= unit_of_one)
        {
            EXPECT_GT(checked, 0);
        }
    }
    double step = 0.0;
    // dx halfway between two multiples of the unit of x's binade: the sums round by x's last bit.
    EXPECT_EQ(PVNLib::steady_additions(1.0, 1.5 * unit_of_one, step), 0);
    EXPECT_EQ(PVNLib::steady_additions(1.0, 0.5 * unit_of_one, step), 0);
    for (const auto& [x, dx] : {std::pair{1.0, 0.0}, std::pair{1.0, -0.25}, std::pair{-0.5, 0.25}, std::pair{0.0, 0.25},
                                std::pair{1e-310, 0.25}, std::pair{1.0, std::numeric_limits<double>::quiet_NaN()},
                                std::pair{std::numeric_limits<double>::infinity(), 1.0}})
    {
        EXPECT_EQ(PVNLib::steady_additions(x, dx, step), 0) << x << " " << dx;
    }
}
