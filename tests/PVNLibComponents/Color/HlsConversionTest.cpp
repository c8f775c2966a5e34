// The branch-free HLS round trip of the colour adjustments gives the same bits as Utils' conversions and Zelk's
// angle wrap, over every combination of a table of channel values (exact levels, greys, ties between channels,
// values beyond 0 and 1, signed zeros, the tiniest and huge magnitudes, infinities and NaN) and of hues around
// every sixth of the circle and far outside it.
#include "PVNLibComponents/Color/HlsConversion.h"

#include "PVNLib/Core/Utils.h"
#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace PVNLib;

namespace
{

// Runs HlsConversion beside Utils and Zelk::Math on the same inputs and compares the results as
// bit patterns. Through bits, 0.0 and -0.0 count as different, and a NaN matches a NaN of the same
// pattern, neither of which == on doubles would give. The wrap and the two conversions are tested
// separately first, then chained with a turned hue, so a failure in the chain alone points at how
// the steps combine.
uint64_t bits(double v)
{
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The 20 values are used for red, green and blue independently, which makes 8000 colours a pass.
// The last one is the largest double below 0.5.
const std::vector<double>& channel_values()
{
    static const std::vector<double> values = {
        0.0, -0.0,   1.0,  0.5, 0.25, 1.0 / 3.0, 2.0 / 3.0, 1.0 / 255, 128.0 / 255, 254.0 / 255,
        0.7, 1e-300, -0.2, 1.4, 5e15, -1e20,     INF,       -INF,      NaN,         0.49999999999999994};
    return values;
}

} // namespace

TEST(HlsConversion, WrapAndWholePartMatchZelkMath)
{
    // Several entries sit at the limits of a double: 4503599627370495.5 is the largest that still
    // has a fraction, 9007199254740993.0 is not representable and becomes ...992, and -1e-300 plus
    // 360 rounds to 360 itself.
    const double values[] = {0.0,
                             -0.0,
                             0.25,
                             -0.25,
                             1.0,
                             -1.0,
                             359.99999999999994,
                             360.0,
                             -360.0,
                             720.5,
                             -180.0,
                             1e-300,
                             -1e-300,
                             4.5e15,
                             -4.5e15,
                             1e17,
                             -1e17,
                             INF,
                             -INF,
                             NaN,
                             2.5,
                             -2.5,
                             4503599627370495.5,
                             -4503599627370495.5,
                             9007199254740993.0};
    for (double v : values)
    {
        SCOPED_TRACE(testing::Message() << "value " << v);
        EXPECT_EQ(bits(HlsConversion::whole_part(v)), bits(Zelk::Math::truncate(v)));
        EXPECT_EQ(bits(HlsConversion::wrap_degrees(v)), bits(Zelk::Math::normalize_angle(false, v)));
        // Reads the table again as sixths of the circle, so 2.5 is also tried as 150 degrees.
        EXPECT_EQ(bits(HlsConversion::wrap_degrees(v * 60.0)), bits(Zelk::Math::normalize_angle(false, v * 60.0)));
    }
}

TEST(HlsConversion, RgbToHlsMatchesUtils)
{
    const std::vector<double>& values = channel_values();
    for (double red : values)
        for (double green : values)
            for (double blue : values)
            {
                // The two sides start from different numbers, so an output that neither conversion
                // writes fails the comparison instead of matching by chance.
                double h = 1, l = 1, s = 1, uh = 2, ul = 2, us = 2;
                HlsConversion::rgb_to_hls(red, green, blue, h, l, s);
                Utils::rgb_to_hls(red, green, blue, uh, ul, us);
                // ASSERT ends the test at the first mismatch, which keeps thousands of
                // combinations from flooding the log.
                ASSERT_EQ(bits(h), bits(uh)) << red << " " << green << " " << blue;
                ASSERT_EQ(bits(l), bits(ul)) << red << " " << green << " " << blue;
                ASSERT_EQ(bits(s), bits(us)) << red << " " << green << " " << blue;
            }
}

TEST(HlsConversion, HlsToRgbMatchesUtils)
{
    std::vector<double> hues = {-0.0, 1e-300, -1e-300, 359.99999999999994, 360.0, -360.0, 720.5, 1e17, -1e17, 4.5e15,
                                INF,  -INF,   NaN};
    // Covers -420 to 780 degrees and lands on both sides of each boundary: sixth 1 with 17.25 adds
    // 77.25 and 42.75.
    for (int sixth = -7; sixth <= 13; ++sixth)
        for (double within : {0.0, 1e-9, 17.25, 30.0, 59.999999999, 60.0 - 1e-13})
        {
            hues.push_back(sixth * 60.0 + within);
            hues.push_back(sixth * 60.0 - within);
        }
    // 0.5 and the double just below it straddle the lightness at which the HLS formulas change
    // form.
    const double amounts[] = {0.0, -0.0, 0.25, 0.5, 0.49999999999999994, 0.75, 1.0, 128.0 / 255, -0.3, 1.7, NaN, INF};
    for (double hue : hues)
        for (double lightness : amounts)
            for (double saturation : amounts)
            {
                double r = 2, g = 2, b = 2, ur = 3, ug = 3, ub = 3, ua = 3;
                HlsConversion::hls_to_rgb(hue, lightness, saturation, r, g, b);
                // Utils also returns a fourth value, ua, which has no counterpart in HlsConversion
                // and is not compared.
                Utils::hls_to_rgb(hue, lightness, saturation, ur, ug, ub, ua);
                ASSERT_EQ(bits(r), bits(ur)) << hue << " " << lightness << " " << saturation;
                ASSERT_EQ(bits(g), bits(ug)) << hue << " " << lightness << " " << saturation;
                ASSERT_EQ(bits(b), bits(ub)) << hue << " " << lightness << " " << saturation;
            }
}

// The round trip as Hue / Saturation runs it: every colour of the table there and back at a turned hue.
TEST(HlsConversion, RoundTripMatchesUtils)
{
    const std::vector<double>& values = channel_values();
    // The last turn is the largest double below 180.
    for (double turn : {-180.0, 0.0, 60.0, 179.99999999999997})
        for (double red : values)
            for (double green : values)
                for (double blue : values)
                {
                    double h = 0, l = 0, s = 0, uh = 0, ul = 0, us = 0;
                    HlsConversion::rgb_to_hls(red, green, blue, h, l, s);
                    Utils::rgb_to_hls(red, green, blue, uh, ul, us);
                    double r = 0, g = 0, b = 0, ur = 0, ug = 0, ub = 0, ua = 0;
                    // The sum is passed on unwrapped, so the conversion has to bring it into the
                    // circle: pure red, hue 0, arrives as -180 at the first turn. Each side
                    // continues from its own h, l and s.
                    HlsConversion::hls_to_rgb(turn + h, l, s, r, g, b);
                    Utils::hls_to_rgb(turn + uh, ul, us, ur, ug, ub, ua);
                    ASSERT_EQ(bits(r), bits(ur)) << red << " " << green << " " << blue << " turn " << turn;
                    ASSERT_EQ(bits(g), bits(ug)) << red << " " << green << " " << blue << " turn " << turn;
                    ASSERT_EQ(bits(b), bits(ub)) << red << " " << green << " " << blue << " turn " << turn;
                }
}
