// The spectrum in both generations: the hue along each axis and direction, repetition, negative coordinates,
// map-fed Rotate and Repeat, the unchanged checksum of constants, hostile points and a round trip.
#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include <gtest/gtest.h>

#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

const wchar_t* const GENERATIONS[] = {L"Spectrum", L"Spectrum2"};

TEST(Spectrum, HueAlongTheAxis)
{
    struct Case
    {
        uint32_t rotate;
        uint32_t repeat;
        double x;
        double y;
        Rgba expected;
    };
    const Case cases[] = {
        {0, 1, 0.0, 0.3, {1, 0, 0, 1}},        {0, 1, 0.5, 0.3, {0, 1, 1, 1}},    {0, 1, 1.0, 0.3, {1, 0, 0, 1}},
        {0, 2, 0.25, 0.0, {0, 1, 1, 1}},       {2, 1, 0.25, 0.0, {0.5, 0, 1, 1}}, {0, 1, -0.25, 0.0, {0.5, 0, 1, 1}},
        {0, 1, -1.0, 0.0, {1, 0, 0, 1}},       {1, 1, 0.9, 0.5, {0, 1, 1, 1}},    {3, 1, 0.9, 0.25, {0.5, 0, 1, 1}},
        {0, 3, 1.0 / 18.0, 0.0, {1, 1, 0, 1}},
    };
    for (const wchar_t* name : GENERATIONS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(narrow(name) + " rotate " + std::to_string(c.rotate) + " x " + std::to_string(c.x));
            GradientBench bench;
            Map& map = bench.create_map(name);
            bench.point(map, L"Rotate").set_unsigned_value(c.rotate);
            bench.point(map, L"Repeat").set_unsigned_value(c.repeat);
            bench.start_pass(map, 16, 16);
            const SampleRecord r = bench.compute(map, c.x, c.y);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(rgba_of(r)[k], c.expected[k], 1e-12) << k;
            EXPECT_EQ(r.checksum, 0u);
        }
}

TEST(Spectrum, MappedRotateAndRepeat)
{
    GradientBench bench;
    Map& map = bench.create_map(L"Spectrum2");
    bench.connect_constant(map, L"Repeat", {0.5, 0.5, 0.5, 1.0});
    bench.start_pass(map, 16, 16);
    // n = 2: x = 0.25 is cyan; the word 2 is mixed.
    SampleRecord r = bench.compute(map, 0.25, 0.0);
    EXPECT_NEAR(r.green, 1.0, 1e-12);
    EXPECT_NEAR(r.red, 0.0, 1e-12);
    EXPECT_EQ(r.checksum, merge_sample_checksum(0, 2));
    GradientBench second;
    Map& rotated = second.create_map(L"Spectrum2");
    second.connect_constant(rotated, L"Rotate", {2.6, 2.6, 2.6, 1.0});
    second.start_pass(rotated, 16, 16);
    r = second.compute(rotated, 0.9, 0.25);
    EXPECT_NEAR(r.red, 0.5, 1e-12);
    EXPECT_NEAR(r.blue, 1.0, 1e-12);
    EXPECT_EQ(r.checksum, merge_sample_checksum(0, 4));
}

TEST(Spectrum, HostilePointsAndPerks)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (const wchar_t* name : GENERATIONS)
    {
        GradientBench bench;
        Map& map = bench.create_map(name);
        bench.point(map, L"Repeat").set_unsigned_value(100);
        bench.start_pass(map, 16, 16);
        for (double v : hostile)
            for (double channel : rgba_of(bench.compute(map, v, v)))
                EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << narrow(name) << " " << v;
        PerksMemo memo;
        EXPECT_EQ(map.get_perks(memo)[PERK_DISCRETE], 1);
    }
}

// A discrete gradient does not make the elevation gradient it feeds discrete.
TEST(Spectrum, ElevationGradientTakesNoDiscreteFlagFromItsGradient)
{
    GradientBench bench;
    Map& elevation = bench.create_map(L"ElevationGradient6");
    Map& hues = bench.create_map(L"Spectrum2");
    bench.point(elevation, L"Gradient").connect(&hues);
    PerksMemo memo;
    EXPECT_EQ(elevation.get_perks(memo)[PERK_DISCRETE], 0);
    EXPECT_EQ(elevation.get_perks(memo)[PERK_SIZABLE], 1);
}

TEST(Spectrum, RoundTrip)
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
