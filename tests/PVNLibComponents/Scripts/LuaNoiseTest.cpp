// The two noise sources of scripts: seeding, the lattice scale guard, the seamless blend and white noise.
#include "PVNLibComponents/Scripts/LuaNoise.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;

namespace
{

TEST(LuaNoise, SeedsDecideTheNoise)
{
    LuaNoise a, b;
    a.init(1, false, 10, 10, 0, 0, std::nullopt);
    b.init(1, false, 10, 10, 0, 0, std::nullopt);
    bool differs = false;
    for (double x : {0.1, 1.7, -3.2, 250.5})
    {
        const double v = a.value(0, x, x * 0.5, 0.0, 0.002);
        EXPECT_EQ(v, b.value(0, x, x * 0.5, 0.0, 0.002));
        EXPECT_GT(v, -0.1);
        EXPECT_LT(v, 1.1);
        b.set_script_seed(9);
        differs = differs || v != b.value(0, x, x * 0.5, 0.0, 0.002);
        b.set_script_seed(0);
    }
    EXPECT_TRUE(differs);
    EXPECT_THROW(a.init(1, false, 10, 10, 0, 3, std::nullopt), Zelk::StateError);
    EXPECT_THROW(a.set_region(0, 1), Zelk::ArgumentError);
    EXPECT_THROW(a.set_region(1, -1), Zelk::ArgumentError);
}

TEST(LuaNoise, TinyCellsUseTheFixedScaleAndHostileValuesStayTotal)
{
    LuaNoise noise;
    noise.init(1, false, 10, 10, 0, 0, std::nullopt);
    EXPECT_EQ(noise.gradient_noise(0, 0.3, 0.4, 0.5, 0.0), noise.gradient_noise(0, 0.3, 0.4, 0.5, 0.000001));
    EXPECT_EQ(noise.gradient_noise(0, 0.3, 0.4, 0.5, 0.0),
              noise.gradient_noise(0, 0.3, 0.4, 0.5, 1.0 / 99999.99999999999));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {nan, inf, -inf, 1e300, -1e300})
    {
        (void)noise.value(0, v, v, v, 0.002);
        (void)noise.value(0, 1.0, 1.0, 1.0, v);
    }
    LuaUniformNoise uniform;
    for (double v : {nan, inf, -inf, 1e300, -1e300})
        EXPECT_GE(uniform.value(v, v, v), 0.0);
}

TEST(LuaNoise, SeamlessNoiseRepeatsOverItsRegion)
{
    LuaNoise noise;
    noise.init(1, true, 10, 10, 0, 0, std::nullopt);
    for (double y : {0.0, 5.0, 9.99})
    {
        EXPECT_NEAR(noise.value(0, 0.0, y, 0.0, 0.5), noise.value(0, 10.0, y, 0.0, 0.5), 1e-12) << y;
        EXPECT_NEAR(noise.value(0, -10.0, y, 0.0, 0.5), noise.value(0, 0.0, y, 0.0, 0.5), 1e-12) << y;
    }
    noise.set_seamless(false);
    EXPECT_EQ(noise.get_seamless_state(), 2);
    EXPECT_FALSE(noise.get_own_region().has_value());
    noise.set_region(4, 5);
    EXPECT_EQ(noise.get_own_region(), SeamlessRegion(4, 5));
}

TEST(LuaUniformNoise, IsTheIntegerNoiseOfTheHashedPoint)
{
    LuaUniformNoise noise;
    EXPECT_EQ(noise.value(0, 0, 0), Zelk::Math::integer_noise(0));
    const double v = noise.value(0.25, 0.5, 0.75);
    noise.set_script_seed(3);
    EXPECT_NE(noise.value(0.25, 0.5, 0.75), v);
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
}

} // namespace
