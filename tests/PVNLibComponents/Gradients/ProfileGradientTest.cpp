// The profile gradient in its four generations: the profile's argument along the axis (repetition, offset,
// reversal, mirror), the checksum of the half, map-fed Rotate, Repeat and Mirror, extrapolating profiles,
// hostile offsets and a round trip per generation.
#include "PVNLibComponents/Gradients/GradientBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Tests the profile gradients by making the phase along the axis readable: with an identity curve
// as the profile and black to white colours, red equals the argument handed to the profile. Points
// are set or connected before start_pass, then records are compared for colour and, in two tests,
// for the checksum, which notes mapped choices and the lower half of the phase. Those two use
// ProfileGradient4 alone, while the others run over this list.
const wchar_t* const GENERATIONS[] = {L"ProfileGradient", L"ProfileGradient2", L"ProfileGradient3",
                                      L"ProfileGradient4"};

// Black to white through an identity profile: the red channel is the profile's argument.
TEST(ProfileGradient, ArgumentOfTheProfile)
{
    struct Case
    {
        // 0 runs along x and 1 along y; 2 and 3 run the same axes backwards, so with 2 an x of
        // 0.25 gives 0.75.
        uint32_t rotate;
        uint32_t repeat;
        // Folds the phase into a triangle: 0.25 and 0.75 both give 0.5, and both ends give 0.
        bool mirror;
        double offset;
        double x;
        double y;
        double argument;
    };
    // The phase is (position - offset) * repeat, wrapped: 1.25 gives 0.25 and -0.25 gives 0.75.
    // The whole numbers 1.0 and -1.0 end on 1, while 0.0 stays 0. With repeat 2 and offset 0.3, x
    // = 0.55 gives 0.25 * 2 = 0.5.
    const Case cases[] = {
        {0, 1, false, 0.0, 0.0, 0.7, 0.0},   {0, 1, false, 0.0, 0.25, 0.1, 0.25},  {0, 1, false, 0.0, 1.0, 0.0, 1.0},
        {0, 1, false, 0.0, 1.25, 0.0, 0.25}, {0, 1, false, 0.0, -0.25, 0.0, 0.75}, {0, 1, false, 0.0, -1.0, 0.0, 1.0},
        {0, 1, true, 0.0, 0.25, 0.0, 0.5},   {0, 1, true, 0.0, 0.75, 0.0, 0.5},    {0, 1, true, 0.0, 0.5, 0.0, 1.0},
        {0, 1, true, 0.0, 0.0, 0.0, 0.0},    {0, 1, true, 0.0, 1.0, 0.0, 0.0},     {2, 1, false, 0.0, 0.25, 0.0, 0.75},
        {2, 1, false, 0.0, 0.0, 0.0, 1.0},   {2, 1, false, 0.0, 1.0, 0.0, 0.0},    {1, 1, false, 0.0, 0.9, 0.25, 0.25},
        {3, 1, false, 0.0, 0.9, 0.25, 0.75}, {0, 2, false, 0.3, 0.3, 0.0, 0.0},    {0, 2, false, 0.3, 0.55, 0.0, 0.5},
        {0, 2, false, 0.3, 0.8, 0.0, 1.0},
    };
    for (const wchar_t* name : GENERATIONS)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(narrow(name) + " rotate " + std::to_string(c.rotate) + " x " + std::to_string(c.x));
            GradientBench bench;
            Map& map = bench.create_map(name);
            bench.connect_identity_curve(map, L"Profile");
            bench.point(map, L"Rotate").set_unsigned_value(c.rotate);
            bench.point(map, L"Repeat").set_unsigned_value(c.repeat);
            bench.point(map, L"Mirror").set_bool_value(c.mirror);
            bench.point(map, L"Offset").set_real_value(c.offset);
            bench.start_pass(map, 16, 16);
            const SampleRecord r = bench.compute(map, c.x, c.y);
            EXPECT_NEAR(r.red, c.argument, 1e-12);
            EXPECT_EQ(r.alpha, 1.0);
        }
}

// The lower half of the (reversed) phase mixes the salt XOR 1; the upper half nothing.
TEST(ProfileGradient, HalfInTheChecksum)
{
    GradientBench bench;
    Map& map = bench.create_map(L"ProfileGradient4");
    // The built-in "Linear" profile mixes nothing of its own.
    bench.point(map, L"Profile").set_unsigned_value(0);
    bench.start_pass(map, 16, 16);
    const uint32_t flipped = map.get_checksum_salt() ^ 1u;
    EXPECT_EQ(bench.compute(map, 0.25, 0.0).checksum, merge_sample_checksum(0, flipped));
    // 0.5 itself already belongs to the upper half.
    EXPECT_EQ(bench.compute(map, 0.5, 0.0).checksum, 0u);
    EXPECT_EQ(bench.compute(map, 0.75, 0.0).checksum, 0u);
}

TEST(ProfileGradient, MappedListsAndMirror)
{
    struct Case
    {
        const wchar_t* input;
        double grey;
        double x;
        double y;
        double argument;
        uint32_t mixed;
    };
    // For the lists the grey is rounded and one more than that is mixed in: 3.6 becomes 4, mixes 5
    // and gives 5 repeats, so x = 0.1 lands on 0.5. Rotate 2.5 becomes 3 and mixes 4; 7.0 mixes 8,
    // yet the gradient runs as with rotation 3. Mirror is on at 0.6 and mixes 1, off at 0.5 and
    // mixes 2.
    const Case cases[] = {
        {L"Repeat", 3.6, 0.1, 0.0, 0.5, 5},   {L"Repeat", 0.4, 0.1, 0.0, 0.1, 1},  {L"Rotate", 2.5, 0.0, 0.25, 0.75, 4},
        {L"Rotate", 7.0, 0.0, 0.25, 0.75, 8}, {L"Mirror", 0.6, 0.25, 0.0, 0.5, 1}, {L"Mirror", 0.5, 0.25, 0.0, 0.25, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.input) + " " + std::to_string(c.grey));
        GradientBench bench;
        Map& map = bench.create_map(L"ProfileGradient4");
        bench.connect_identity_curve(map, L"Profile");
        bench.connect_constant(map, c.input, {c.grey, c.grey, c.grey, 1.0});
        bench.start_pass(map, 16, 16);
        const SampleRecord r = bench.compute(map, c.x, c.y);
        EXPECT_NEAR(r.red, c.argument, 1e-12);
        // The choice read from the map is merged first, as it decides the phase whose half is
        // merged next.
        uint32_t expected = merge_sample_checksum(0, c.mixed);
        // The half is that of the phase before mirroring: both Mirror cases have a phase of 0.25
        // and mix it, even where the mirrored argument is 0.5. The wstring makes this a comparison
        // of text, not of pointers.
        if (c.argument < 0.5 || std::wstring(c.input) == L"Mirror")
            expected = merge_sample_checksum(expected, map.get_checksum_salt() ^ 1u);
        EXPECT_EQ(r.checksum, expected);
    }
}

// A profile above 1 extrapolates beyond Color2, except in the first generation, which clamps.
TEST(ProfileGradient, ProfileBeyondTheColours)
{
    for (const wchar_t* name : GENERATIONS)
    {
        GradientBench bench;
        Map& map = bench.create_map(name);
        bench.connect_constant_curve(map, L"Profile", 1.5);
        bench.start_pass(map, 16, 16);
        const double expected = std::wstring(name) == L"ProfileGradient" ? 1.0 : 1.5;
        // With true as the last argument a value beyond 1 can come back; with false it is held to
        // 1.
        EXPECT_EQ(bench.sample(map, 0.3, 0.3, true).red, expected) << narrow(name);
        EXPECT_EQ(bench.sample(map, 0.3, 0.3, false).red, 1.0) << narrow(name);
    }
}

TEST(ProfileGradient, HostileOffsetsAndPoints)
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
            // The offset arrives through a map, and the repeat of 100 magnifies its effect on the
            // phase.
            bench.connect_constant(map, L"Offset", {v, v, v, 1.0});
            bench.point(map, L"Repeat").set_unsigned_value(100);
            bench.start_pass(map, 16, 16);
            for (double x : {v, 0.5})
                for (double channel : rgba_of(bench.sample(map, x, v, false)))
                    EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << narrow(name) << " " << v;
        }
}

TEST(ProfileGradient, PresetsAndRoundTrip)
{
    for (const wchar_t* name : GENERATIONS)
    {
        SCOPED_TRACE(narrow(name));
        GradientBench bench;
        Map& map = bench.create_map(name);
        // "Linear", then the three named presets, of which "Smooth" is selected.
        EXPECT_EQ(bench.point(map, L"Profile").get_unsigned_value(), 1u);
        EXPECT_EQ(bench.point(map, L"Profile").get_string(1), L"Smooth");
        EXPECT_EQ(bench.point(map, L"Profile").get_string(2), L"Reflected Linear");
        set_non_default_values(map);
        expect_round_trip(bench, name);
    }
}

} // namespace
