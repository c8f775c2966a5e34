// The noise gradient in its three generations: the noise settings reaching the engine, the colour passing
// unchanged with no ranges and no contrast, bands along one axis, a map-fed Vertical, per-sample roughness,
// the limiter and the contrast thresholds, hostile inputs and a round trip per generation.
#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLibComponents/Noises/BasicNoise.h"
#include "PVNLibComponents/Noises/NoiseEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Tests the noise gradients mostly through a GradientBench: a map is created by class name, its
// points are set or fed by constant maps, start_pass prepares it, and its samples are compared
// with fixed numbers or with those of a second map. Inputs are therefore in place before
// start_pass. Tests of behaviour shared by the generations loop over this list, the mapped
// Vertical and Roughness tests use NoiseGradient3 alone, and the limiter and contrast functions
// are called directly.
const wchar_t* const GENERATIONS[] = {L"NoiseGradient", L"NoiseGradient2", L"NoiseGradient3"};

TEST(NoiseGradient, DefaultsReachTheEngine)
{
    for (const wchar_t* name : GENERATIONS)
    {
        GradientBench bench;
        Map& map = bench.create_map(name);
        bench.start_pass(map, 16, 16);
        // The cast to a reference throws std::bad_cast for a map without the engine. The fields
        // are read after start_pass, so they are the values the pass works with.
        const auto& engine = dynamic_cast<BasicNoiseImplementation&>(map);
        EXPECT_NEAR(engine.m_frequency_y, 17.17938340532094, 1e-12) << narrow(name);
        EXPECT_NEAR(engine.m_frequency_x, 17.17938340532094, 1e-12) << narrow(name);
        EXPECT_EQ(engine.m_octaves_count, 11u);
        EXPECT_FALSE(map.clamps_output());
    }
}

TEST(NoiseGradient, LimiterAndContrastSlope)
{
    // k is solved so that an input of 2.0 lands on 1.0 when limiting starts at 0.9. The expected
    // numbers follow 0.9 + ln(1 + k * (x - 0.9)) / k: for 2.0, ln(42.15) / 37.41 is 0.1.
    const double k = solve_log_scale(0.9, 2.0);
    EXPECT_NEAR(k, 37.413496509194374, 1e-9);
    EXPECT_EQ(apply_log_scale(0.9, 0.9, k), 0.9);
    EXPECT_EQ(apply_log_scale(-0.5, 0.9, k), -0.5);
    EXPECT_NEAR(apply_log_scale(2.0, 0.9, k), 1.0, 3e-11);
    EXPECT_NEAR(apply_log_scale(-2.0, 0.9, k), -1.0, 3e-11);
    // The curve keeps rising past the solved point, so the limiter alone does not hold a value
    // within 1.
    EXPECT_NEAR(apply_log_scale(3.8, 0.9, k), 1.0255, 1e-4);
    const double t = contrast_slope(0.2);
    EXPECT_DOUBLE_EQ(t, 1.3763819204711734);
    // A line of slope t through (0.5, 0.5) reaches 0 at 0.5 - 0.5 / t, about 0.137 for a contrast
    // of 0.2.
    EXPECT_NEAR(0.5 - 0.5 / t, 0.13672873599731947, 1e-15);
}

// No ranges and no contrast: the base colour comes back (through the HSL round trip and an unchanged
// luminance), whatever the noise.
TEST(NoiseGradient, ColourPassesWithoutRangesOrContrast)
{
    const Rgba base = {0.2, 0.7, 0.4, 0.8};
    for (const wchar_t* name : GENERATIONS)
    {
        GradientBench bench;
        Map& map = bench.create_map(name);
        // Roughness keeps its default, so the noise is still there; the inputs that let it reach
        // the colour are zeroed.
        for (const wchar_t* input : {L"HRange", L"LRange", L"SRange", L"Contrast"})
            bench.point(map, input).set_real_value(0.0);
        bench.point(map, L"BaseColor").set_color_value({base[0], base[1], base[2], base[3]});
        bench.start_pass(map, 16, 16);
        for (double x : {0.1, 0.37, 2.9})
        {
            const SampleRecord r = bench.compute(map, x, 0.5);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(rgba_of(r)[c], base[c], 1e-12) << narrow(name) << " " << x;
        }
    }
}

TEST(NoiseGradient, BandsAlongOneAxis)
{
    for (const wchar_t* name : GENERATIONS)
        for (bool vertical : {true, false})
        {
            GradientBench bench;
            Map& map = bench.create_map(name);
            bench.point(map, L"Vertical").set_bool_value(vertical);
            bench.start_pass(map, 16, 16);
            int differing = 0;
            for (int k = 0; k < 16; ++k)
            {
                // a climbs while b falls, and they cross between k = 7 and k = 8, so the last
                // comparison below is between two different positions along the axis.
                const double a = 0.05 + k * 0.061;
                const double b = 0.9 - k * 0.047;
                const Rgba along = rgba_of(vertical ? bench.compute(map, a, 0.1) : bench.compute(map, 0.1, a));
                const Rgba across = rgba_of(vertical ? bench.compute(map, a, b) : bench.compute(map, b, a));
                EXPECT_EQ(along, across) << narrow(name) << " " << vertical;
                if (along != rgba_of(vertical ? bench.compute(map, b, 0.1) : bench.compute(map, 0.1, b)))
                    ++differing;
            }
            // Without this a gradient of one flat colour would pass the equality checks. Single
            // positions may coincide, so nine of sixteen are enough.
            EXPECT_GT(differing, 8);
        }
}

TEST(NoiseGradient, MappedVertical)
{
    GradientBench bench;
    Map& mapped = bench.create_map(L"NoiseGradient3");
    // A grey of exactly 0.5 counts as off, so this map must match one whose Vertical is false.
    bench.connect_constant(mapped, L"Vertical", {0.5, 0.5, 0.5, 1.0});
    Map& rows = bench.create_map(L"NoiseGradient3");
    bench.point(rows, L"Vertical").set_bool_value(false);
    for (double y : {0.2, 0.45, 0.8})
    {
        bench.start_pass(mapped, 16, 16);
        const SampleRecord r = bench.compute(mapped, 0.3, y);
        bench.start_pass(rows, 16, 16);
        const SampleRecord expected = bench.compute(rows, 0.3, y);
        EXPECT_EQ(rgba_of(r), rgba_of(expected));
        // The flag's word (2, off) comes first.
        EXPECT_EQ(r.checksum == expected.checksum, false);
    }
}

TEST(NoiseGradient, MappedRoughnessMatchesTheConstant)
{
    GradientBench bench;
    Map& mapped = bench.create_map(L"NoiseGradient3");
    bench.connect_constant(mapped, L"Roughness", {0.45, 0.45, 0.45, 1.0});
    Map& constant = bench.create_map(L"NoiseGradient3");
    bench.point(constant, L"Roughness").set_real_value(0.45);
    for (double x : {0.2, 0.45, 0.8})
    {
        bench.start_pass(mapped, 16, 16);
        const Rgba a = rgba_of(bench.compute(mapped, x, 0.3));
        bench.start_pass(constant, 16, 16);
        const Rgba b = rgba_of(bench.compute(constant, x, 0.3));
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[c], b[c], 1e-12);
    }
}

TEST(NoiseGradient, HostileInputs)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              1.0};
    for (const wchar_t* name : GENERATIONS)
        for (double v : hostile)
        {
            GradientBench bench;
            Map& map = bench.create_map(name);
            for (const wchar_t* input : {L"HRange", L"LRange", L"SRange", L"Contrast", L"Roughness"})
                bench.connect_constant(map, input, {v, v, v, 1.0});
            bench.connect_constant(map, L"BaseColor", {v, 0.5, -v, v});
            for (bool seamless : {false, true})
            {
                bench.start_pass(map, 16, 16, 2.0, seamless);
                // A NaN channel fails both comparisons, so the check catches it as well as values
                // out of range. 1e14 adds a finite position far from the origin.
                for (double x : {v, 0.5, 1e14})
                    for (double channel : rgba_of(bench.sample(map, x, x, false)))
                        EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << narrow(name) << " " << v;
                bench.end_pass();
            }
        }
}

TEST(NoiseGradient, RoundTrip)
{
    for (const wchar_t* name : GENERATIONS)
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        Map& map = bench.create_map(name);
        // Values other than the defaults make a lost setting visible, as a default would come back
        // by itself.
        set_non_default_values(map);
        expect_round_trip(bench, name);
    }
}

} // namespace
