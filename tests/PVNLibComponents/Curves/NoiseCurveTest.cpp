// The noise curve through the component bench: how its settings reach the noise engine, the soft limit and
// the output range, the periodic wrap, the seed, a map-driven roughness and hostile values.
#include "PVNLibComponents/ComponentBench.h"
#include "CurveBench.h"

#include "PVNLibComponents/Noises/BasicNoise.h"
#include "PVNLibComponents/Noises/BasicNoiseCurve.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

BasicNoiseCurve& engine_of(Curve& curve)
{
    return dynamic_cast<BasicNoiseCurve&>(curve);
}

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

// The arguments of most checks: inside the period, on its ends and beyond them.
const double ARGUMENTS[] = {0.0, 0.1, 0.37, 0.5, 0.93, 1.0, 1.25, -0.25, -1.0, 3.7, -7.3};

// The octave sum at x of the started curve, through the engine's own table.
double noise_at(Curve& curve, double x)
{
    BasicNoiseCurve& engine = engine_of(curve);
    return engine.sum_octaves(engine.m_gradient_octaves, 0, x);
}

} // namespace

TEST(NoiseCurveTest, SettingsReachTheEngine)
{
    struct Case
    {
        double scale;
        double details;
        bool periodic;
        bool seamless_render;
        double m_scale;
        uint32_t octaves;
        double fraction;
    };
    const Case cases[] = {
        {1.6, 0.4, true, false, 23.14536, 5, 0.0},
        {0.0, 0.05, false, true, 300.0, 2, 0.5},
        {1.0, 0.95, true, true, 62.4140929365211, 11, 0.5},
        {3.0, 1.0, false, false, 0.2, 11, 0.0},
    };
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"NoiseCurve");
    const BasicNoiseCurve& engine = engine_of(curve);
    // A new curve: Details 0.4 and Scale 1.6.
    EXPECT_NEAR(bench.point(curve, L"Scale").get_real_value(), 1.6, 1e-15);
    EXPECT_NEAR(bench.point(curve, L"Details").get_real_value(), 0.4, 1e-15);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.details);
        bench.point(curve, L"Scale").set_real_value(c.scale);
        bench.point(curve, L"Details").set_real_value(c.details);
        bench.point(curve, L"Periodic").set_bool_value(c.periodic);
        curve.mark_changed();
        bench.start_pass(curve, 16, 16, 3.0, c.seamless_render);
        EXPECT_NEAR(engine.m_scale, c.m_scale, 1e-5 * c.m_scale);
        EXPECT_EQ(engine.m_stretch, 1.0);
        EXPECT_EQ(engine.m_frequency_x, engine.m_scale);
        EXPECT_EQ(engine.m_frequency_y, engine.m_scale);
        EXPECT_EQ(engine.m_octaves_count, c.octaves);
        EXPECT_NEAR(engine.m_fractional_octave, c.fraction, 1e-9);
        // The period is the curve's unit, whatever the render's seamless settings; Periodic alone blends.
        EXPECT_EQ(engine.m_seamless_width, 1.0);
        EXPECT_EQ(engine.m_seamless_height, 1.0);
        EXPECT_EQ(engine.m_seamless, c.periodic);
        bench.end_pass();
    }
    // The stretch of a noise curve has no lower bound.
    EXPECT_EQ(noise_stretch(1.0), 0.0);
    EXPECT_EQ(noise_stretch(0.0), 1.0);
    EXPECT_NEAR(noise_stretch(0.5), 0.09090909090909091, 1e-16);
}

// More octaves than the engine holds fail the octave check, whose report names the place of the check.
TEST(NoiseCurveTest, TooManyOctavesFailTheCheckNamingItsPlace)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"NoiseCurve");
    // The input keeps Details within one to eleven octaves; a wider range lets the count pass eleven.
    ConnectionPoint& details = bench.point(curve, L"Details");
    details.set_real_range(0.0, 2.0);
    details.set_real_ui_range(0.0, 2.0);
    details.set_real_value(2.0);
    try
    {
        bench.start_pass(curve, 16, 16, 3.0, false);
        ADD_FAILURE() << "no check failed";
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        EXPECT_EQ(error.get_message(), L"Check failed (m_octaves_count <= OCTAVES_COUNT): invalid octaves count - "
                                       L"PVN/Source/PVNLibComponents/BasicNoiseCurve(92) : initialize().");
    }
    bench.end_pass();
}

TEST(NoiseCurveTest, AmplitudeZeroGivesTheMiddleOfTheRangeEitherWayRound)
{
    struct Range
    {
        double minimum;
        double maximum;
    };
    for (const Range r : {Range{0.2, 0.6}, Range{0.6, 0.2}, Range{0.0, 1.0}, Range{1.0, 0.0}})
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"NoiseCurve");
        bench.point(curve, L"Amplitude").set_real_value(0.0);
        bench.point(curve, L"Minimum").set_real_value(r.minimum);
        bench.point(curve, L"Maximum").set_real_value(r.maximum);
        bench.start_pass(curve, 16, 16);
        const uint32_t swapped = r.minimum > r.maximum ? read_checksum({curve.get_checksum_salt() ^ 1u}) : 0u;
        for (double x : ARGUMENTS)
        {
            const SampleRecord record = bench.sample_curve(curve, x);
            EXPECT_DOUBLE_EQ(record.value, (r.minimum + r.maximum) / 2.0) << x;
            EXPECT_EQ(record.checksum, swapped) << x;
        }
    }
}

TEST(NoiseCurveTest, SoftLimitSpreadsTheNoiseOverTheRange)
{
    // Amplitude A at a point of noise n gives a = 4 A (2n - 1): magnitudes up to 0.9 pass, 2 becomes 1, and
    // beyond the clamp holds the range's end. A map feeds A unclamped, so that any a is reached.
    const auto start = [](ComponentBench& bench, double amplitude) -> Curve& {
        Curve& curve = bench.create_curve(L"NoiseCurve");
        bench.point(curve, L"Minimum").set_real_value(0.8);
        bench.point(curve, L"Maximum").set_real_value(0.3);
        bench.connect_grey(curve, L"Amplitude", amplitude);
        bench.variation = 2;
        bench.start_pass(curve, 1, 1);
        return curve;
    };
    // The points of the highest and the lowest noise in the period.
    ComponentBench noise_bench;
    Curve& noise = start(noise_bench, 0.5);
    double x_high = 0.0;
    double x_low = 0.0;
    for (int i = 0; i < 1000; ++i)
    {
        const double x = i / 1000.0;
        if (noise_at(noise, x) > noise_at(noise, x_high))
            x_high = x;
        if (noise_at(noise, x) < noise_at(noise, x_low))
            x_low = x;
    }
    const double d_high = 2.0 * noise_at(noise, x_high) - 1.0;
    const double d_low = 2.0 * noise_at(noise, x_low) - 1.0;
    ASSERT_GT(d_high, 0.25);
    ASSERT_LT(d_low, -0.25);

    struct Case
    {
        double a;
        double u;
        double tolerance;
    };
    const Case cases[] = {{0.5, 0.75, 1e-12}, {-0.5, 0.25, 1e-12}, {0.9, 0.95, 1e-12}, {-0.9, 0.05, 1e-12},
                          {2.0, 1.0, 3e-11},  {-2.0, 0.0, 3e-11},  {5.0, 1.0, 0.0},    {-5.0, 0.0, 0.0}};
    for (const Case& c : cases)
    {
        const double x = c.a > 0.0 ? x_high : x_low;
        ComponentBench bench;
        Curve& curve = start(bench, c.a / (4.0 * (c.a > 0.0 ? d_high : d_low)));
        const double y = bench.curve_value(curve, x);
        if (c.tolerance == 0.0)
        {
            // Past the soft limit's reach: held at the range's end exactly.
            EXPECT_EQ(y, 0.3 + c.u * 0.5) << c.a;
        }
        else
        {
            EXPECT_NEAR(y, 0.3 + c.u * 0.5, c.tolerance * 0.5) << c.a;
        }
    }
}

TEST(NoiseCurveTest, PeriodicBringsEveryArgumentIntoTheUnit)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"NoiseCurve");
    bench.point(curve, L"Amplitude").set_real_value(1.0);
    bench.start_pass(curve, 16, 16);
    struct Case
    {
        double x;
        double evaluated_at;
    };
    // A negative whole number lands on 1, not 0.
    const Case cases[] = {{1.25, 0.25}, {-0.25, 0.75}, {-1.0, 1.0}, {-3.0, 1.0},  {2.0, 0.0},
                          {7.5, 0.5},   {-3.75, 0.25}, {1e17, 0.0}, {-1e17, 1.0}, {4294967296.75, 0.75}};
    for (const Case& c : cases)
        EXPECT_TRUE(same_bits(bench.curve_value(curve, c.x), bench.curve_value(curve, c.evaluated_at))) << c.x;
    // The period joins: 1 blends back onto 0, and the values just below 1 run into it.
    EXPECT_NEAR(bench.curve_value(curve, 1.0), bench.curve_value(curve, 0.0), 1e-12);
    EXPECT_NEAR(bench.curve_value(curve, 1.0 - 1e-9), bench.curve_value(curve, 0.0), 1e-6);

    // Without Periodic the noise runs on along the whole axis.
    bench.point(curve, L"Periodic").set_bool_value(false);
    curve.mark_changed();
    bench.start_pass(curve, 16, 16);
    EXPECT_FALSE(same_bits(bench.curve_value(curve, 1.25), bench.curve_value(curve, 0.25)));
    EXPECT_GT(std::abs(bench.curve_value(curve, 1.0) - bench.curve_value(curve, 0.0)), 1e-6);
}

TEST(NoiseCurveTest, SeedIsVariationXorTheRendersUnlessNotRandomizable)
{
    struct Case
    {
        uint32_t variation;
        int32_t render_variation;
        bool randomizable;
        int32_t seed;
    };
    const Case cases[] = {{1, 6, true, 7}, {2, 5, true, 7}, {1, 5, true, 4}, {1, 6, false, 1}, {1, 5, false, 1}};
    std::vector<std::vector<double>> curves;
    for (const Case& c : cases)
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"NoiseCurve");
        bench.point(curve, L"Variation").set_unsigned_value(c.variation);
        bench.point(curve, L"Randomizable").set_bool_value(c.randomizable);
        bench.variation = c.render_variation;
        bench.start_pass(curve, 16, 16);
        EXPECT_EQ(engine_of(curve).m_seed, c.seed);
        std::vector<double> values;
        for (double x : ARGUMENTS)
            values.push_back(bench.curve_value(curve, x));
        curves.push_back(values);
    }
    // Equal seeds draw equal curves, a different seed another curve.
    EXPECT_EQ(curves[0], curves[1]);
    EXPECT_NE(curves[0], curves[2]);
    EXPECT_EQ(curves[3], curves[4]);
    EXPECT_NE(curves[3], curves[0]);

    // A new render variation alone marks the curve changed: it is randomizable.
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"NoiseCurve");
    bench.start_pass(curve, 16, 16);
    EXPECT_EQ(engine_of(curve).m_seed, 1 ^ 1);
    bench.variation = 9;
    bench.start_pass(curve, 16, 16);
    EXPECT_EQ(engine_of(curve).m_seed, 1 ^ 9);
}

TEST(NoiseCurveTest, MapsDriveTheRangeAndTheRoughnessPerSample)
{
    // A roughness map of grey 0.5 gives the values of the constant 0.5; the maps' checksums come in reading
    // order (Amplitude, Maximum, Minimum), then the swap, then Roughness.
    ComponentBench constant_bench;
    Curve& constant = constant_bench.create_curve(L"NoiseCurve");
    constant_bench.point(constant, L"Roughness").set_real_value(0.5);
    constant_bench.point(constant, L"Minimum").set_real_value(0.75);
    constant_bench.point(constant, L"Maximum").set_real_value(0.25);
    constant_bench.start_pass(constant, 16, 16);

    ComponentBench bench;
    Curve& curve = bench.create_curve(L"NoiseCurve");
    bench.connect_constant(curve, L"Amplitude", {0.5, 0.5, 0.5, 1.0}, 11);
    bench.connect_constant(curve, L"Maximum", {0.25, 0.25, 0.25, 1.0}, 12);
    bench.connect_constant(curve, L"Minimum", {0.75, 0.75, 0.75, 1.0}, 13);
    bench.connect_constant(curve, L"Roughness", {0.5, 0.5, 0.5, 1.0}, 14);
    bench.start_pass(curve, 16, 16);
    const uint32_t checksum = read_checksum({same_record_word(11), same_record_word(12), same_record_word(13),
                                             curve.get_checksum_salt() ^ 1u, same_record_word(14)});
    bool varies = false;
    for (double x : ARGUMENTS)
    {
        const SampleRecord record = bench.sample_curve(curve, x);
        EXPECT_TRUE(same_bits(record.value, constant_bench.curve_value(constant, x))) << x;
        EXPECT_EQ(record.checksum, checksum) << x;
        varies = varies || record.value != bench.curve_value(curve, 0.0);
    }
    EXPECT_TRUE(varies);
    // Another roughness reweighs the octaves.
    bench.connect_constant(curve, L"Roughness", {1.0, 1.0, 1.0, 1.0});
    curve.mark_changed();
    bench.start_pass(curve, 16, 16);
    EXPECT_NE(bench.curve_value(curve, 0.37), constant_bench.curve_value(constant, 0.37));
}

TEST(NoiseCurveTest, HostileValuesGiveDefinedResults)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              1.0,
                              3.0};
    // Map-fed inputs (read unclamped by the probe) and the curve's settings, one at a time.
    for (const wchar_t* input : {L"Amplitude", L"Roughness", L"Minimum", L"Maximum", L"Scale", L"Details"})
    {
        for (double v : hostile)
        {
            for (bool periodic : {true, false})
            {
                SCOPED_TRACE(testing::Message() << std::string(input, input + std::wcslen(input)) << " " << v);
                ComponentBench bench;
                Curve& curve = bench.create_curve(L"NoiseCurve");
                bench.point(curve, L"Periodic").set_bool_value(periodic);
                const bool setting = std::wstring(input) == L"Scale" || std::wstring(input) == L"Details";
                if (setting)
                {
                    try
                    {
                        bench.point(curve, input).set_real_value(v);
                    }
                    catch (const Zelk::Exception&)
                    {
                        continue;
                    }
                }
                else
                    bench.connect_grey(curve, input, v);
                bench.variation = 7;
                try
                {
                    bench.start_pass(curve, 1, 1);
                }
                catch (const Zelk::Helpers::CheckFailed& error)
                {
                    // A Details that truncates to no count (NaN) fails the octave check, as one above 1 does.
                    EXPECT_NE(error.get_message().find(L"invalid octaves count"), std::wstring::npos);
                    EXPECT_TRUE(std::isnan(v)) << v;
                    bench.end_pass();
                    continue;
                }
                const bool range_fed = std::wstring(input) == L"Minimum" || std::wstring(input) == L"Maximum";
                for (double x : hostile)
                {
                    const double y = bench.curve_value(curve, x);
                    // Within the output range unless the range itself is hostile.
                    if (!range_fed)
                    {
                        EXPECT_TRUE(y >= 0.0 && y <= 1.0) << x << " gives " << y;
                    }
                }
            }
        }
    }
}
