#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Zelk_Core/Exception.h"

namespace M = Zelk::Math;

TEST(Math, RoundHalvesToEven)
{
    const double cases[][2] = {{0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},  {2.6, 3},
                               {-1.5, -2}, {-2.5, -2}, {-2.6, -3}, {0.49, 0}, {1e12 + 0.5, 1e12}};
    for (const auto& c : cases)
        EXPECT_EQ(M::round(c[0]), c[1]) << c[0];
    EXPECT_EQ(M::round(-0.5), 0.0);
    EXPECT_TRUE(std::signbit(M::round(-0.5)));
    EXPECT_TRUE(std::isnan(M::round(std::nan(""))));
    EXPECT_EQ(M::round_to_int(2.5), 2);
}

// floor_to_int is floor followed by the conversion to int for every double: around zero and the integers, at
// both ends of the int range and beyond them, and for infinities and NaN.
TEST(Math, FloorToIntIsFloorThenConversion)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.0,
                            -1.0,
                            -1.0000000000000002,
                            0.9999999999999999,
                            -0.9999999999999999,
                            -4.9406564584124654e-324,
                            4095.5,
                            -4096.5,
                            2147483647.0,
                            2147483647.75,
                            2147483648.0,
                            -2147483648.0,
                            -2147483647.5,
                            -2147483648.25,
                            -2147483649.0,
                            -2147483649.5,
                            1e300,
                            -1e300,
                            inf,
                            -inf,
                            std::numeric_limits<double>::quiet_NaN()};
    for (double x : cases)
        EXPECT_EQ(M::floor_to_int(x), M::to_int(std::floor(x))) << x;
    for (int step = -3000; step <= 3000; ++step)
    {
        const double x = step / 7.0;
        EXPECT_EQ(M::floor_to_int(x), M::to_int(std::floor(x))) << x;
    }
}

TEST(Math, ConversionsAndFractions)
{
    EXPECT_EQ(M::truncate(-1.75), -1.0);
    EXPECT_EQ(M::truncate_to_int(-1.75), -1);
    EXPECT_EQ(M::floor_to_int(-1.25), -2);
    EXPECT_EQ(M::ceil_to_int(-1.75), -1);
    EXPECT_EQ(M::truncate_to_int(3e10), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(M::fraction(-1.25), -0.25);
    EXPECT_EQ(M::positive_fraction(-0.25), 0.75);
    EXPECT_EQ(M::positive_fraction(-3.0), 1.0);
    EXPECT_EQ(M::positive_fraction(3.0), 0.0);
    double x = -2.75;
    EXPECT_EQ(M::split_to_int(x), -2);
    EXPECT_EQ(x, -0.75);
    double y = 5e9 + 0.5;
    EXPECT_EQ(M::split_to_int64(y), 5000000000LL);
    EXPECT_EQ(y, 0.5);
    EXPECT_EQ(M::remainder(-7.5, -2.0), -1.5);
    EXPECT_EQ(M::truncate_to_step(7.5, 2.0), 6.0);
    EXPECT_EQ(M::abs(-0.0), 0.0);
    EXPECT_FALSE(std::signbit(M::abs(-0.0)));
}

TEST(Math, Powers)
{
    EXPECT_EQ(M::power(-2, 2.0), 0.25);
    EXPECT_EQ(M::power(0, 0.0), 1.0);
    EXPECT_EQ(M::power(5, 0.0), 0.0);
    EXPECT_EQ(M::power(10, 2.0), 1024.0);
    EXPECT_EQ(M::power(3, -2.0), -8.0);
    EXPECT_EQ(M::power_unsigned(7, 3.0), 2187.0);
    EXPECT_EQ(M::power(-1, 4.0), 0.25);
}

// Arguments at the ends of the int range: the conversions give the processor's integer-indefinite value for
// every double outside it (NaN and infinities included), and the most negative exponent is a power like any
// other (its negation does not fit an int).
TEST(Math, ArgumentsBeyondTheIntRange)
{
    constexpr std::int32_t indefinite = std::numeric_limits<std::int32_t>::min();
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double x : {nan, infinity, -infinity, 2147483648.0, -2147483649.0, 1e300})
    {
        EXPECT_EQ(M::truncate_to_int(x), indefinite) << x;
        EXPECT_EQ(M::floor_to_int(x), indefinite) << x;
        EXPECT_EQ(M::ceil_to_int(x), indefinite) << x;
        EXPECT_EQ(M::round_to_int(x), indefinite) << x;
    }
    EXPECT_EQ(M::truncate_to_int(2147483647.75), 2147483647);
    EXPECT_EQ(M::truncate_to_int(-2147483648.75), indefinite);
    EXPECT_EQ(M::power(indefinite, -1.0), 1.0);
    EXPECT_EQ(M::power(indefinite, 2.0), 0.0);
    EXPECT_EQ(M::power(indefinite, 0.5), infinity);
}

TEST(Math, NormalizeAngle)
{
    const double cases[][3] = {{0, 360, 0},  {0, -90, 270}, {0, 450, 90}, {0, -360, 0},
                               {1, 270, 90}, {1, -90, 90},  {0, 720, 0},  {1, 180, 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(M::normalize_angle(c[0] != 0, c[1]), c[2]) << c[1];
    EXPECT_LT(M::normalize_angle(false, 359.9999999999999), 360.0);
    EXPECT_LT(M::normalize_angle(false, -1e-20), 360.0);
    EXPECT_DOUBLE_EQ(M::normalize_angle_radians(false, -M::PI / 2), 1.5 * M::PI);
    EXPECT_DOUBLE_EQ(M::normalize_angle_radians(true, 1.5 * M::PI), 0.5 * M::PI);
}

TEST(Math, NoiseAndRandomSequence)
{
    EXPECT_DOUBLE_EQ(M::integer_noise(0), 1376312589.0 / 2147483647.0);
    EXPECT_EQ(M::integer_noise(12345), M::integer_noise(12345));
    for (int i = -1000; i < 1000; i += 7)
    {
        const double n = M::integer_noise(i);
        EXPECT_GE(n, 0.0);
        EXPECT_LE(n, 1.0);
    }

    std::uint32_t state = 0;
    EXPECT_EQ(M::next_random_int(state), 2025220u);
    EXPECT_EQ(state, 2802067423u);

    std::uint32_t other = 0;
    const double r = M::next_random(other);
    EXPECT_EQ(other, 2802067423u);
    EXPECT_DOUBLE_EQ(r, ((988u << 10) | (42756u & 0x3FF)) * 4.656612875245797e-10);
    for (int i = 0; i < 1000; ++i)
    {
        const double v = M::next_random(other);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
}

TEST(Math, CheckIntConversion)
{
    EXPECT_NO_THROW(M::check_int_conversion(-2147483648.0));
    EXPECT_NO_THROW(M::check_int_conversion(2147483647.0));
    try
    {
        M::check_int_conversion(2147483648.0);
        FAIL();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(),
                  L"Conversion for double value '2.14748e+09' to integer failed due to limits of target type.");
    }
    EXPECT_THROW(M::check_int_conversion(std::nan("")), Zelk::RuntimeError);
}

TEST(Math, TotalConversionsGiveEveryDoubleAResult)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double x;
        std::int32_t i32;
        std::int64_t i64;
        std::uint32_t low_word;
        std::uint32_t index;
    };
    const Case cases[] = {
        {0.0, 0, 0, 0u, 0u},
        {-0.0, 0, 0, 0u, 0u},
        {2.5, 2, 2, 2u, 3u},
        {-2.5, -2, -2, 4294967294u, 0u},
        {-3.0, -3, -3, 4294967293u, 0u},
        {0.49999999999999994, 0, 0, 0u, 0u},
        {2147483647.9, INT32_MAX, 2147483647, 2147483647u, 2147483648u},
        {-2147483648.9, INT32_MIN, -2147483648LL, 2147483648u, 0u},
        {3e10, INT32_MAX, 30000000000LL, static_cast<std::uint32_t>(30000000000LL),
         static_cast<std::uint32_t>(30000000000LL)},
        {4294967296.0 + 7.0, INT32_MAX, 4294967303LL, 7u, 7u},
        {9223372036854774784.0, INT32_MAX, 9223372036854774784LL, 4294966272u, 4294966272u},
        {9223372036854775808.0, INT32_MAX, INT64_MAX, 0u, 0u},
        {-9223372036854775808.0, INT32_MIN, INT64_MIN, 0u, 0u},
        {1e300, INT32_MAX, INT64_MAX, 0u, 0u},
        {-1e300, INT32_MIN, INT64_MIN, 0u, 0u},
        {inf, INT32_MAX, INT64_MAX, 0u, 0u},
        {-inf, INT32_MIN, INT64_MIN, 0u, 0u},
        {nan, 0, 0, 0u, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(M::to_int32_saturated(c.x), c.i32);
        EXPECT_EQ(M::to_int64_saturated(c.x), c.i64);
        EXPECT_EQ(M::truncate_to_low_word(c.x), c.low_word);
        EXPECT_EQ(M::grey_to_index(c.x), c.index);
    }
    // Inside the range the total conversions agree with the plain ones.
    for (const double x : {-1.75, -0.25, 0.75, 123456.5, -2147483647.5})
        EXPECT_EQ(M::to_int32_saturated(x), M::truncate_to_int(x)) << x;
}

TEST(Math, IntegerNoiseWrapsOn32Bits)
{
    EXPECT_EQ(M::integer_noise(0), 0.6408954922300277);
    EXPECT_EQ(M::integer_noise(1), 0.6131865259321344);
    // Operands whose products leave 32 bits stay defined and inside [0, 1].
    for (const std::int32_t i : {INT32_MIN, INT32_MAX, -1, 46341, 1 << 19})
    {
        const double n = M::integer_noise(i);
        EXPECT_GE(n, 0.0);
        EXPECT_LE(n, 1.0);
    }
}

TEST(Math, SnapToListValue)
{
    const std::vector<double> values = {1, 2, 4};
    const struct
    {
        double x;
        std::size_t index;
    } cases[] = {{1.5, 1}, {0, 0}, {1, 0}, {1.4, 0}, {3, 2}, {2.9, 1}, {5, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(M::snap_to_list_value(values, c.x), c.index) << c.x;
    EXPECT_EQ(
        [] {
            try
            {
                M::snap_to_list_value({}, 1);
            }
            catch (const Zelk::StateError& e)
            {
                return e.get_message();
            }
            return std::wstring();
        }(),
        L"Empty values list snap_to_list_value() function.");
    EXPECT_EQ(
        [&] {
            try
            {
                M::snap_to_list_value(values, std::numeric_limits<double>::quiet_NaN());
            }
            catch (const Zelk::RuntimeError& e)
            {
                return e.get_message();
            }
            return std::wstring();
        }(),
        L"Value snapping failed in snap_to_list_value() function");
}

// The shortcut for the exponent 1 gives std::pow's bits for every kind of base, and other exponents go to
// std::pow unchanged.
TEST(Math, PowOrBaseMatchesPow)
{
    using limits = std::numeric_limits<double>;
    const double bases[] = {0.0,
                            -0.0,
                            limits::denorm_min(),
                            limits::min(),
                            1e-300,
                            0.2,
                            0.5,
                            1.0 / 3.0,
                            1.0,
                            1.5,
                            2.0,
                            255.0 / 256.0,
                            1e300,
                            limits::max(),
                            limits::infinity(),
                            -0.3,
                            -1.0,
                            -2.0,
                            -limits::infinity()};
    const auto bits = [](double v) {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const double exponent : {1.0, 0.0, 0.5, 2.0, 1.0 + limits::epsilon(), 1.0 - limits::epsilon() / 2, -1.0})
        for (const double base : bases)
        {
            const double expected = std::pow(base, exponent);
            const double got = M::pow_or_base(base, exponent);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(got)) << base << "^" << exponent;
            else
                EXPECT_EQ(bits(got), bits(expected)) << base << "^" << exponent;
        }
    EXPECT_TRUE(std::isnan(M::pow_or_base(std::nan(""), 1.0)));
    // Every 16-bit level through a levels ramp keeps its bits.
    for (int v = 0; v <= 65535; ++v)
    {
        const double t = (v / 65535.0 - 0.2) * (1.0 / (0.8 - 0.2));
        ASSERT_EQ(bits(M::pow_or_base(t, 1.0)), bits(std::pow(t, 1.0))) << v;
    }
}
