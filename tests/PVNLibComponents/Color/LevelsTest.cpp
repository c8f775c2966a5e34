// Levels in its three generations: the ramp between the points pulled a hair apart, the gamma bend, the
// clips and their checksum marks, Preserve Color and the identity shortcut.
#include "../ComponentBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// The bounds of black 0 and white 1 once pulled apart.
const double LO = 4.440892098500626e-16;
const double HI = 0.9999999999999996;

struct Setting
{
    double black, white, gamma;
};

// A Levels component of the class with constant points, over a constant source.
Map& make_levels(ComponentBench& bench, const wchar_t* class_name, const Setting& s, const Rgba& source)
{
    Map& map = bench.create_map(class_name);
    bench.point(map, L"BlackPoint").set_real_value(s.black);
    bench.point(map, L"WhitePoint").set_real_value(s.white);
    bench.point(map, L"Gamma").set_real_value(s.gamma);
    bench.connect_constant(map, L"Source", source);
    return map;
}

TEST(Levels, ChannelsThroughTheRampOfEachGeneration)
{
    struct Case
    {
        const wchar_t* class_name;
        Setting setting;
        double channel;
        double expected;
    };
    const Setting middle{0.2, 0.8, 0.5};
    const Case cases[] = {
        // Black 0.2, white 0.8, gamma 0.5.
        {L"Levels3", middle, 0.1, 0.0},
        {L"Levels3", middle, 0.2, 0.0},
        {L"Levels3", middle, 0.5, 0.4999999999999999},
        {L"Levels3", middle, 0.8, 1.0000000000000004},
        {L"Levels3", middle, 0.9, 1.1666666666666674},
        {L"Levels2", middle, 0.9, 1.1666666666666674},
        {L"Levels", middle, 0.5, 0.4999999999999999},
        {L"Levels", middle, 0.8, 1.0},
        {L"Levels", middle, 0.9, 1.0},
        // Gamma 0.4 bends by 10^0.2; an HDR channel of 2 runs on past 1 except in the first generation,
        // which reads its source clamped.
        {L"Levels3", {0.0, 1.0, 0.4}, 2.0, std::pow((2.0 - LO) / (HI - LO), std::pow(0.1, -0.2))},
        {L"Levels", {0.0, 1.0, 0.4}, 2.0, 1.0},
        // Gamma 1 brightens (exponent 0.1), gamma 0 darkens (exponent 10).
        {L"Levels3", {0.0, 1.0, 1.0}, 0.5, std::pow((0.5 - LO) / (HI - LO), 0.1)},
        {L"Levels3", {0.0, 1.0, 0.0}, 0.5, std::pow((0.5 - LO) / (HI - LO), 10.0)},
        // Negative channels are dropped before the remap (generations 2 and 3).
        {L"Levels3", {0.0, 1.0, 0.4}, -0.5, 0.0},
        // Equal points swap into a range 2^-51 wide: a hard threshold.
        {L"Levels", {0.2, 0.2, 0.5}, 0.3, 1.0},
        {L"Levels3", {0.2, 0.2, 0.5}, 0.1, 0.0},
        // Black above white swaps: still increasing from 0.3 to 0.8.
        {L"Levels3", {0.8, 0.3, 0.5}, 0.55, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channel << " gamma " << c.setting.gamma);
        ComponentBench bench;
        Map& map = make_levels(bench, c.class_name, c.setting, {c.channel, c.channel, c.channel, 0.75});
        bench.start_pass(map, 4, 4);
        const Rgba out = rgba_of(bench.sample(map, 0.5, 0.5, true));
        EXPECT_NEAR(out[0], c.expected, 1e-12);
        EXPECT_EQ(out[0], out[2]);
        EXPECT_EQ(out[3], 0.75);
    }

    // The exact values of the middle setting.
    ComponentBench bench;
    Map& map = make_levels(bench, L"Levels3", middle, {0.5, 0.8, 0.9, 1.0});
    bench.start_pass(map, 4, 4);
    const Rgba out = rgba_of(bench.sample(map, 0.5, 0.5, true));
    EXPECT_EQ(out, (Rgba{0.4999999999999999, 1.0000000000000004, 1.1666666666666674, 1.0}));
    // Ordinary readers get the clamped copy.
    EXPECT_EQ(rgba_of(bench.sample(map, 0.5, 0.5, false))[2], 1.0);
    // A threshold of equal points: 0.3 becomes about (0.1 * 2^51), far above 1.
    Map& threshold = make_levels(bench, L"Levels2", {0.2, 0.2, 0.5}, {0.3, 0.3, 0.3, 1.0});
    bench.start_pass(threshold, 4, 4);
    EXPECT_GT(bench.sample(threshold, 0.5, 0.5, true).red, 1e14);
}

TEST(Levels, ChecksumMarksTheSwapAndTheClips)
{
    const auto mark = [](uint32_t checksum, Map& map, uint32_t choice) {
        return merge_sample_checksum(checksum, map.get_checksum_salt() ^ choice);
    };
    // Swap (1), then channels 0.1 and 0.15 at or below the lower bound (1 each), 0.9 above white: in Levels marked 2.
    for (const wchar_t* class_name : {L"Levels", L"Levels3"})
    {
        ComponentBench bench;
        Map& map = make_levels(bench, class_name, {0.8, 0.2, 0.5}, {0.1, 0.15, 0.9, 1.0});
        bench.start_pass(map, 4, 4);
        uint32_t expected = mark(0, map, 1);
        expected = mark(expected, map, 1);
        expected = mark(expected, map, 1);
        if (std::wstring(class_name) == L"Levels")
            expected = mark(expected, map, 2);
        EXPECT_EQ(bench.compute(map, 0.5, 0.5).checksum, expected);
    }
    // Neutral settings: the shortcut passes the source through clamped, no marks.
    ComponentBench bench;
    Map& map = make_levels(bench, L"Levels3", {0.0, 1.0, 0.5}, {-1.0, 0.5, 3.0, 1.0});
    bench.start_pass(map, 4, 4);
    const SampleRecord out = bench.compute(map, 0.5, 0.5);
    EXPECT_EQ(rgba_of(out), (Rgba{0.0, 0.5, 1.0, 1.0}));
    EXPECT_EQ(out.checksum, 0u);
}

TEST(Levels, PreserveColorRemapsTheLuminanceOnly)
{
    // A grey source stays grey at the remapped luminance.
    ComponentBench bench;
    Map& map = make_levels(bench, L"Levels3", {0.2, 0.8, 0.5}, {0.5, 0.5, 0.5, 1.0});
    bench.point(map, L"PreserveColor").set_bool_value(true);
    bench.start_pass(map, 4, 4);
    Rgba out = rgba_of(bench.sample(map, 0.5, 0.5, true));
    EXPECT_NEAR(out[0], 0.5, 1e-15);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[1], out[2]);

    // A coloured source keeps its chroma: the differences between channels stay.
    Map& coloured = make_levels(bench, L"Levels2", {0.2, 0.8, 0.5}, {0.6, 0.4, 0.3, 1.0});
    bench.point(coloured, L"PreserveColor").set_bool_value(true);
    bench.start_pass(coloured, 4, 4);
    out = rgba_of(bench.sample(coloured, 0.5, 0.5, true));
    EXPECT_NEAR(out[0] - out[1], 0.2, 1e-12);
    EXPECT_NEAR(out[1] - out[2], 0.1, 1e-12);

    // A map driving the switch at grey exactly 0.5 counts as off: the channels are remapped one by one.
    Map& driven = make_levels(bench, L"Levels3", {0.2, 0.8, 0.5}, {0.6, 0.4, 0.3, 1.0});
    bench.connect_constant(driven, L"PreserveColor", {0.5, 0.5, 0.5, 1.0});
    bench.start_pass(driven, 4, 4);
    const SampleRecord off = bench.compute(driven, 0.5, 0.5);
    EXPECT_NEAR(off.red, (0.6 - 0.2) / 0.6, 1e-12);
    EXPECT_EQ(off.checksum, merge_sample_checksum(0, 2));
}

} // namespace
