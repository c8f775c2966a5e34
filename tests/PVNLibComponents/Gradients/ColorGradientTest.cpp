// The three- and five-colour gradients: the segment and fraction a phase selects (cyclic band, stops sorted,
// ties stable, end of band), Rotate and Repeat as constants and fed by maps, HDR colours per generation, the
// lower stop in the checksum, hostile coordinates and a round trip per class.
#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Checks which two neighbouring stops a gradient blends and by how much, comparing single samples
// with colours worked out by hand or taken from a second map. Where the fraction itself is tested,
// an identity curve on Transition keeps the blend linear, so that mix gives the expected colour.
// Inputs are set before start_pass, and a map is sampled in a pass started for it. The tests that
// loop over these classes use inputs that the three-colour and five-colour kinds share.
const wchar_t* const CLASSES[] = {L"ColorGradient3", L"Color3Gradient", L"Color3Gradient3",
                                  L"ColorGradient5", L"Color5Gradient", L"Color5Gradient3"};

const Rgba C1 = {1.0, 149 / 255.0, 0.0, 1.0};
const Rgba C2 = {1.0, 250 / 255.0, 214 / 255.0, 1.0};
const Rgba C3 = {191 / 255.0, 88 / 255.0, 68 / 255.0, 1.0};

// Blends linearly, so it matches a gradient between two stops only while the identity curve is
// connected to Transition.
Rgba mix(const Rgba& low, const Rgba& high, double u)
{
    Rgba r;
    for (int c = 0; c < 4; ++c)
        r[c] = low[c] + (high[c] - low[c]) * u;
    return r;
}

void expect_near(const Rgba& actual, const Rgba& expected, double tolerance = 1e-12)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

// The default three-colour gradient with an identity transition, so that the fraction blends linearly.
TEST(ColorGradient, DefaultThreeColourBand)
{
    struct Case
    {
        uint32_t rotate;
        uint32_t repeat;
        double x;
        double y;
        Rgba expected;
    };
    // Color1, Color2 and Color3 stand at 1/6, 1/2 and 5/6, and the band wraps from Color3 to
    // Color1, so x = 0 is halfway from 5/6 to 7/6. x = -0.25 wraps to 0.75, and (0.75 - 0.5) /
    // (1/3) = 0.75. Rotate 2 takes 1 - x as the phase and Rotate 3 takes 1 - y. Repeat multiplies
    // the phase: 3 * 1/3 = 1 wraps to 0.
    const Case cases[] = {
        {0, 1, 0.5, 0.9, C2},
        {0, 1, 0.0, 0.3, mix(C3, C1, 0.5)},
        {0, 1, 1.0, 0.3, mix(C3, C1, 0.5)},
        {0, 1, 1.0 / 6.0, 0.0, C1},
        {0, 1, -0.25, 0.0, mix(C2, C3, 0.75)},
        {0, 3, 1.0 / 3.0, 0.0, mix(C3, C1, 0.5)},
        {2, 1, 0.25, 0.0, mix(C2, C3, 0.75)},
        {2, 1, 0.0, 0.0, mix(C3, C1, 0.5)},
        {1, 1, 0.9, 0.5, C2},
        {3, 1, 0.9, 0.25, mix(C2, C3, 0.75)},
    };
    for (const wchar_t* name : {L"ColorGradient3", L"Color3Gradient", L"Color3Gradient3"})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(narrow(name) + " rotate " + std::to_string(c.rotate) + " x " + std::to_string(c.x));
            GradientBench bench;
            Map& map = bench.create_map(name);
            bench.connect_identity_curve(map, L"Transition");
            bench.point(map, L"Rotate").set_unsigned_value(c.rotate);
            bench.point(map, L"Repeat").set_unsigned_value(c.repeat);
            bench.start_pass(map, 16, 16);
            expect_near(rgba_of(bench.sample(map, c.x, c.y, true)), c.expected);
        }
}

// At x = 1/2 the segment Color1 to Color2 ends with u = 1: exactly Color2 with the default transition too.
TEST(ColorGradient, MiddleIsExactlyColor2)
{
    GradientBench bench;
    Map& map = bench.create_map(L"Color3Gradient3");
    bench.start_pass(map, 16, 16);
    // Compared without a tolerance, so a curve that ended just short of 1 would fail.
    EXPECT_EQ(rgba_of(bench.sample(map, 0.5, 0.5, true)), C2);
}

// The colour points pass the sample key on unmixed from construction on; the other points keep their perks.
TEST(ColorGradient, ColourPointPerksFromConstruction)
{
    for (const wchar_t* name : CLASSES)
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        // No pass is started here, so the perks must already be in place when create_map returns.
        Map& map = bench.create_map(name);
        EXPECT_FALSE(bench.point(map, L"Color1").has_perks(POINT_PERK_MIXES_KEY));
        EXPECT_FALSE(bench.point(map, L"Color3").has_perks(POINT_PERK_MIXES_KEY));
        EXPECT_TRUE(bench.point(map, L"Position1").has_perks(POINT_PERK_MIXES_KEY));
    }
}

TEST(ColorGradient, StopOrder)
{
    struct Case
    {
        double p1, p2, p3;
        double x;
        Rgba expected;
        // The lower stop's place in the sorted order, from 0, and not its colour number: with
        // Color3 at 0.1 it is 0 for Color3, and with Color1 first it is 2 for Color3.
        uint32_t lower;
    };
    // Between 0.1 and 0.5, x = 0.3 gives (0.3 - 0.1) / 0.4 = 0.5. In the rows that reach Color1 at
    // the first stop, the segment is the one wrapping round from the last stop, Color3, hence the
    // lower stop 2 although the colour is Color1's.
    const Case cases[] = {
        // Sorted: Color3 at 0.1, Color2 at 0.5, Color1 at 0.9.
        {0.9, 0.5, 0.1, 0.3, mix(C3, C2, 0.5), 0},
        {0.9, 0.5, 0.1, 0.7, mix(C2, C1, 0.5), 1},
        // First stop at 0, last at 1: phase 0 gives the first colour (gap 0).
        {0.0, 0.5, 1.0, 0.0, C1, 2},
        // Color1 and Color2 tied at 0.5: exactly there Color1 is reached; just above it the band continues from
        // Color2.
        {0.5, 0.5, 1.0, 0.5, C1, 2},
        {0.5, 0.5, 1.0, 0.75, mix(C2, C3, 0.5), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x));
        GradientBench bench;
        Map& map = bench.create_map(L"Color3Gradient3");
        bench.connect_identity_curve(map, L"Transition");
        bench.point(map, L"Position1").set_real_value(c.p1);
        bench.point(map, L"Position2").set_real_value(c.p2);
        bench.point(map, L"Position3").set_real_value(c.p3);
        bench.start_pass(map, 16, 16);
        const SampleRecord r = bench.compute(map, c.x, 0.0);
        expect_near(rgba_of(r), c.expected);
        // The salt is combined with the stop by exclusive or before the single merge, so two stops
        // of one map leave different words.
        EXPECT_EQ(r.checksum, merge_sample_checksum(0, map.get_checksum_salt() ^ c.lower));
    }
}

TEST(ColorGradient, MappedRotateAndRepeat)
{
    struct Case
    {
        const wchar_t* input;
        double grey;
        uint32_t value;
    };
    // A mapped Repeat is the grey plus 1, at most 100: 5 gives 6 and 250 gives 100. A mapped
    // Rotate is rounded and kept within 0..3: 0.6 gives 1, 7 gives 3 and -2 gives 0.
    const Case cases[] = {{L"Repeat", 0.0, 1}, {L"Repeat", 5.0, 6}, {L"Repeat", 250.0, 100},
                          {L"Rotate", 0.6, 1}, {L"Rotate", 7.0, 3}, {L"Rotate", -2.0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.input) + " " + std::to_string(c.grey));
        GradientBench bench;
        Map& mapped = bench.create_map(L"Color5Gradient3");
        bench.connect_constant(mapped, c.input, {c.grey, c.grey, c.grey, 1.0});
        Map& constant = bench.create_map(L"Color5Gradient3");
        bench.point(constant, c.input).set_unsigned_value(c.value);
        for (double x : {0.13, 0.58, 0.91})
        {
            bench.start_pass(mapped, 16, 16);
            const Rgba expected_colour = [&] {
                bench.start_pass(constant, 16, 16);
                return rgba_of(bench.compute(constant, x, 0.37));
            }();
            // The pass for the constant map came in between, so the mapped one needs a new pass
            // before it is sampled.
            bench.start_pass(mapped, 16, 16);
            // With a tolerance of 0 the mapped value must give the very same colour as the
            // constant.
            expect_near(rgba_of(bench.compute(mapped, x, 0.37)), expected_colour, 0.0);
        }
    }
}

TEST(ColorGradient, HdrColoursPerGeneration)
{
    for (const wchar_t* name : CLASSES)
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        Map& map = bench.create_map(name);
        const bool hdr = map.clamps_output();
        bench.connect_constant(map, L"Color2", {3.0, -1.0, 0.5, 1.0});
        bench.start_pass(map, 16, 16);
        // Color2 stands at 0.3 in the five-colour band and at 0.5 in the three-colour one.
        // Sampling right on the stop gives Color2 alone, so no neighbour's colour blurs the check
        // for clamping.
        const double middle = std::wstring(name).find(L'5') != std::wstring::npos ? 0.3 : 0.5;
        const Rgba r = rgba_of(bench.sample(map, middle, 0.0, true));
        expect_near(r, hdr ? Rgba{3.0, -1.0, 0.5, 1.0} : Rgba{1.0, 0.0, 0.5, 1.0});
    }
}

TEST(ColorGradient, HostileCoordinates)
{
    const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              1.0};
    for (const wchar_t* name : CLASSES)
    {
        GradientBench bench;
        Map& map = bench.create_map(name);
        // The highest Repeat used in these tests makes the phase as large as it gets before it is
        // wrapped: 1e300 becomes 1e302.
        bench.point(map, L"Repeat").set_unsigned_value(100);
        bench.start_pass(map, 16, 16);
        // The same value goes in as x and y, so the one that Rotate selects is hostile either way.
        // A NaN channel fails too, as it compares false with both bounds.
        for (double v : hostile)
            for (double channel : rgba_of(bench.sample(map, v, v, false)))
                EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << narrow(name) << " " << v;
    }
}

TEST(ColorGradient, TransitionPresetsAndRoundTrip)
{
    for (const wchar_t* name : CLASSES)
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        Map& map = bench.create_map(name);
        // "Linear", then the four named presets.
        EXPECT_EQ(bench.point(map, L"Transition").get_string(1), L"Smooth");
        EXPECT_EQ(bench.point(map, L"Transition").get_string(4), L"Noise");
        // With non-default values, an input that came back as its default would differ from what
        // was stored.
        set_non_default_values(map);
        expect_round_trip(bench, name);
    }
}

} // namespace
