// The gradient map in both generations: the three cell shapes at telling points, frequency, phase and
// amplitude, negative coordinates, a map-chosen shape, hostile settings and a round trip.
#include "PVNLibComponents/Gradients/GradientBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

const wchar_t* const GENERATIONS[] = {L"GradientMap", L"GradientMap2"};

TEST(GradientMap, Shapes)
{
    struct Case
    {
        uint32_t function;
        double frequency;
        double phase_h;
        double amplitude;
        double x;
        double y;
        double value;
    };
    const Case cases[] = {
        {0, 0.0, 0.0, 1.0, 0.5, 0.5, 0.5},
        {0, 0.0, 0.0, 1.0, 0.25, 0.5, 0.4330127018922193},
        {0, 0.0, 0.0, 1.0, 0.1, 0.1, 0.0},
        {0, 0.0, 0.0, 1.0, 1.0, 2.0, 0.0},
        {1, 0.0, 0.0, 1.0, 0.5, 0.5, 1.0},
        {1, 0.0, 0.0, 1.0, 0.25, 0.5, 0.5},
        {1, 0.0, 0.0, 1.0, 0.75, 0.75, 0.5},
        {1, 0.0, 0.0, 1.0, 0.0, 0.4, 0.0},
        {2, 0.0, 0.0, 1.0, 0.25, 0.25, 1.0},
        {2, 0.0, 0.0, 1.0, 0.25, 0.75, 0.0},
        {2, 0.0, 0.0, 1.0, 0.0, 0.3, 0.5},
        {1, 1.0, 0.0, 1.0, 0.5 / 101.0, 0.5 / 101.0, 1.0},
        {1, 0.5, 0.0, 1.0, 0.5 / 51.0, 0.5 / 51.0, 1.0},
        {0, 0.0, 0.25, 1.0, 0.75, 0.5, 0.5},
        {0, 0.0, 0.0, 1.0, -0.5, -0.5, 0.5},
        {0, 0.0, 0.0, 0.5, 0.5, 0.5, 0.25},
    };
    for (const wchar_t* name : GENERATIONS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(narrow(name) + " function " + std::to_string(c.function) + " x " + std::to_string(c.x));
            GradientBench bench;
            Map& map = bench.create_map(name);
            bench.point(map, L"Function").set_unsigned_value(c.function);
            bench.point(map, L"Frequency").set_real_value(c.frequency);
            bench.point(map, L"PhaseH").set_real_value(c.phase_h);
            bench.point(map, L"Amplitude").set_real_value(c.amplitude);
            bench.start_pass(map, 16, 16);
            const SampleRecord r = bench.compute(map, c.x, c.y);
            EXPECT_NEAR(r.red, c.value, 1e-12);
            EXPECT_EQ(r.red, r.blue);
            EXPECT_EQ(r.alpha, 1.0);
        }
}

TEST(GradientMap, MappedFunction)
{
    GradientBench bench;
    Map& map = bench.create_map(L"GradientMap2");
    bench.connect_constant(map, L"Function", {1.6, 1.6, 1.6, 1.0});
    bench.start_pass(map, 16, 16);
    const SampleRecord r = bench.compute(map, 0.25, 0.25);
    EXPECT_NEAR(r.red, 1.0, 1e-12);
    EXPECT_EQ(r.checksum, merge_sample_checksum(0, 3));
}

TEST(GradientMap, HostileSettings)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              1.0};
    for (const wchar_t* name : GENERATIONS)
        for (uint32_t function = 0; function < 3; ++function)
            for (double v : hostile)
            {
                GradientBench bench;
                Map& map = bench.create_map(name);
                bench.point(map, L"Function").set_unsigned_value(function);
                for (const wchar_t* input : {L"Amplitude", L"Frequency", L"PhaseH", L"PhaseV"})
                    bench.connect_constant(map, input, {v, v, v, 1.0});
                bench.start_pass(map, 16, 16);
                // The pattern is not limited: a point that is not finite gives a grey that is not a number.
                for (double x : {v, 0.5})
                {
                    const Rgba r = rgba_of(bench.sample(map, x, v, false));
                    EXPECT_EQ(r[3], 1.0);
                    if (!std::isfinite(v))
                        continue;
                    for (double channel : r)
                        EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << narrow(name) << " " << v;
                }
            }
}

TEST(GradientMap, RoundTrip)
{
    for (const wchar_t* name : GENERATIONS)
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        set_non_default_values(bench.create_map(name));
        expect_round_trip(bench, name);
    }
}

} // namespace
