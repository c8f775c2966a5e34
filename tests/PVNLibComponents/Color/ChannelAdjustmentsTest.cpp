// Desaturate, Gamma, Invert and Threshold: their results on constant sources as tables, with the checksum
// words of their choices.
#include "../ComponentBench.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

TEST(Desaturate, GreyLevelsOfEachMethodAndGeneration)
{
    // Method 0 weights the channels by 0.3, 0.59 and 0.11 in linear light, method 1 takes their
    // mean, and method 2 takes the midpoint of the smallest and largest. For pure red these give
    // 0.3 ^ (1 / 2.2) = 0.578533, 0.333333 and 0.5. The rows also separate the generations by
    // range: Desaturate brings an HDR 2 down to 1, Desaturate2 turns a negative result into 0, and
    // Desaturate4 keeps both.
    struct Case
    {
        const wchar_t* class_name;
        uint32_t method;
        Rgba source;
        double grey;
    };
    // With the render's gamma 2.2.
    const Case cases[] = {
        {L"Desaturate4", 0, {1, 0, 0, 1}, 0.578533},     {L"Desaturate3", 0, {1, 0, 0, 1}, 0.578533},
        {L"Desaturate2", 0, {1, 0, 0, 1}, 0.578533},     {L"Desaturate", 0, {1, 0, 0, 1}, 0.577514},
        {L"Desaturate4", 1, {1, 0, 0, 1}, 0.333333},     {L"Desaturate4", 2, {1, 0, 0, 1}, 0.5},
        {L"Desaturate4", 0, {1, 0.5, 0, 1}, 0.680239},   {L"Desaturate2", 0, {1, 0.5, 0, 1}, 0.680239},
        {L"Desaturate", 0, {1, 0.5, 0, 1}, 0.678899},    {L"Desaturate4", 0, {2, 2, 2, 1}, 2.0},
        {L"Desaturate", 0, {2, 2, 2, 1}, 1.0},           {L"Desaturate4", 0, {-0.5, 0, 0, 1}, -0.289266},
        {L"Desaturate3", 1, {-0.5, 0, 0, 1}, -0.166667}, {L"Desaturate4", 2, {-0.5, 0, 0, 1}, -0.25},
        {L"Desaturate2", 0, {-0.5, 0, 0, 1}, 0.0},       {L"Desaturate2", 1, {-0.5, 0, 0, 1}, 0.0},
        {L"Desaturate2", 2, {-0.5, 0, 0, 1}, 0.0},
    };
    for (const Case& c : cases)
    {
        // The class names are plain ASCII, so narrowing them character by character keeps them
        // readable in the trace.
        SCOPED_TRACE(testing::Message() << std::string(c.class_name, c.class_name + wcslen(c.class_name)) << " method "
                                        << c.method << " red " << c.source[0]);
        ComponentBench bench;
        // The gamma belongs to the bench's exchange, not to the map, and is set before the map is
        // created. Method 0 depends on it, so the expected greys for that method hold for 2.2
        // only.
        bench.exchange->set_gamma(2.2);
        Map& map = bench.create_map(c.class_name);
        bench.connect_constant(map, L"Source", c.source);
        bench.point(map, L"Method").set_unsigned_value(c.method);
        bench.start_pass(map, 4, 4);
        // Read as an HDR reader, since a clamped read could not show the rows that expect 2.0 or a
        // negative grey.
        const Rgba out = rgba_of(bench.sample(map, 0.5, 0.5, true));
        // The table gives six decimals, so the tolerance is half a unit of the last one.
        EXPECT_NEAR(out[0], c.grey, 5e-7);
        // Compared exactly: one grey value must be written to all three channels, not three values
        // that are merely close.
        EXPECT_EQ(out[0], out[1]);
        EXPECT_EQ(out[1], out[2]);
    }

    // A grey stays the same grey under every method and generation; alpha passes.
    for (const wchar_t* class_name : {L"Desaturate", L"Desaturate2", L"Desaturate3", L"Desaturate4"})
        for (uint32_t method : {0u, 1u, 2u})
        {
            ComponentBench bench;
            bench.exchange->set_gamma(2.2);
            Map& map = bench.create_map(class_name);
            // Alpha differs from the grey, so a result that copied the grey into alpha would fail
            // the exact check below.
            bench.connect_constant(map, L"Source", {0.5, 0.5, 0.5, 0.7});
            bench.point(map, L"Method").set_unsigned_value(method);
            bench.start_pass(map, 4, 4);
            const Rgba out = rgba_of(bench.sample(map, 0.5, 0.5, true));
            EXPECT_NEAR(out[0], 0.5, 1e-15);
            EXPECT_EQ(out[3], 0.7);
        }

    // Gamma 1: the plain weighted sum.
    ComponentBench bench;
    bench.exchange->set_gamma(1.0);
    Map& map = bench.create_map(L"Desaturate4");
    // Method is left unset, so this also fixes the weighted sum as the default: 0.06 + 0.236 +
    // 0.088 = 0.384.
    bench.connect_constant(map, L"Source", {0.2, 0.4, 0.8, 1});
    bench.start_pass(map, 4, 4);
    EXPECT_NEAR(bench.sample(map, 0.5, 0.5, true).red, 0.3 * 0.2 + 0.59 * 0.4 + 0.11 * 0.8, 1e-15);
}

TEST(Desaturate, MethodMapSelectsPerSample)
{
    // Grey 0.7 picks method 1, whose mean is 0.5. The -1.0 is only a marker for the weighted sum,
    // filled in below, and cannot be mistaken for a real result of this positive source.
    for (auto [grey, expected] : {std::pair{0.7, (0.2 + 0.4 + 0.9) / 3.0}, std::pair{0.3, -1.0}})
    {
        ComponentBench bench;
        bench.exchange->set_gamma(1.0);
        Map& map = bench.create_map(L"Desaturate4");
        bench.connect_constant(map, L"Source", {0.2, 0.4, 0.9, 1});
        // Connecting a map to Method replaces the fixed number with a choice made at the sample:
        // above 0.5 gives index 1, otherwise index 0.
        bench.connect_constant(map, L"Method", {grey, grey, grey, 1});
        bench.start_pass(map, 4, 4);
        const SampleRecord out = bench.compute(map, 0.5, 0.5);
        // The binding is a copy of the pair, so expected can be overwritten here. The weighted sum
        // is 0.06 + 0.236 + 0.099 = 0.395.
        if (expected < 0)
            expected = 0.3 * 0.2 + 0.59 * 0.4 + 0.11 * 0.9;
        EXPECT_NEAR(out.red, expected, 1e-15);
        // The index word: index + 1.
        EXPECT_EQ(out.checksum, merge_sample_checksum(0, grey > 0.5 ? 2u : 1u));
    }
}

TEST(Gamma, PowersKeepTheSign)
{
    struct Case
    {
        const wchar_t* class_name;
        double gamma;
        double channel;
        double expected;
    };
    // The exponent is 10 ^ (1 - 2 * gamma), applied to the magnitude with the sign put back. Gamma
    // 0.5 gives 1 and passes the source; 0.25 gives 3.1623, so 0.5 becomes 0.1117 and -2 becomes
    // -8.952. The first generation limits its result to [0, 1], which turns the same -2 into zero
    // and 2 into 1.
    const Case cases[] = {
        {L"Gamma2", 0.5, 0.3, 0.3}, {L"Gamma2", 0.25, 0.5, 0.111702}, {L"Gamma2", 0.75, 0.5, 0.803167},
        {L"Gamma2", 0.0, 1.0, 1.0}, {L"Gamma2", 0.25, -2.0, -8.952},  {L"Gamma", 0.25, -2.0, -0.0},
        {L"Gamma", 0.25, 2.0, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gamma << " " << c.channel);
        ComponentBench bench;
        Map& map = bench.create_map(c.class_name);
        bench.connect_constant(map, L"Source", {c.channel, c.channel, c.channel, 0.5});
        bench.point(map, L"Gamma").set_real_value(c.gamma);
        bench.start_pass(map, 4, 4);
        const Rgba out = rgba_of(bench.sample(map, 0.5, 0.5, true));
        EXPECT_NEAR(out[0], c.expected, 5e-4);
        EXPECT_EQ(out[3], 0.5);
    }
    // A channel of 0 comes out as -0; a Gamma map of grey 0.5 passes the source.
    ComponentBench bench;
    Map& map = bench.create_map(L"Gamma2");
    // The Gamma map connected next averages 0.5, while its weighted luminance would be 0.443. The
    // exact matches below therefore also show that the luminance is not what sets the exponent.
    bench.connect_constant(map, L"Source", {0.0, 0.25, 0.75, 1});
    bench.connect_constant(map, L"Gamma", {0.2, 0.5, 0.8, 1});
    bench.start_pass(map, 4, 4);
    const Rgba out = rgba_of(bench.sample(map, 0.5, 0.5, true));
    // Needs signbit because -0.0 == 0.0 is true, so an equality check would accept either zero.
    EXPECT_TRUE(std::signbit(out[0]));
    EXPECT_EQ(out[1], 0.25);
    EXPECT_EQ(out[2], 0.75);
}

TEST(Invert, SwitchConstantOrFromAMap)
{
    struct Case
    {
        const char* what;
        const wchar_t* class_name;
        std::function<void(ComponentBench&, Map&)> settings;
        Rgba expected;
        // The word merged into the checksum: 1 for on and 2 for off when a map decides, 0 when the
        // plain switch decides and the checksum stays 0.
        uint32_t word;
    };
    const Rgba source{0.2, 0.7, 1.0, 0.5};
    // Green is written as 1.0 - 0.7 because the colours are compared exactly and that difference
    // is not the same double as 0.3. Alpha is not inverted.
    const Rgba inverted{0.8, 1.0 - 0.7, 0.0, 0.5};
    const Case cases[] = {
        {"on by default", L"Invert2", [](ComponentBench&, Map&) {}, inverted, 0},
        {"older generation on by default", L"Invert", [](ComponentBench&, Map&) {}, inverted, 0},
        {"off", L"Invert", [](ComponentBench& b, Map& m) { b.point(m, L"Invert").set_bool_value(false); }, source, 0},
        {"map at 0.5 is off", L"Invert2",
         [](ComponentBench& b, Map& m) {
             b.connect_constant(m, L"Invert", {0.5, 0.5, 0.5, 1});
         },
         source, 2},
        {"map at 0.6 is on", L"Invert2",
         [](ComponentBench& b, Map& m) {
             b.connect_constant(m, L"Invert", {0.6, 0.6, 0.6, 1});
         },
         inverted, 1},
        {"white at alpha 0.4 is off", L"Invert2",
         [](ComponentBench& b, Map& m) {
             // Alpha counts in the decision: white would be on at full alpha, but at 0.4 it falls
             // short of the level that has to be exceeded.
             b.connect_constant(m, L"Invert", {1, 1, 1, 0.4});
         },
         source, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComponentBench bench;
        Map& map = bench.create_map(c.class_name);
        bench.connect_constant(map, L"Source", source);
        c.settings(bench, map);
        bench.start_pass(map, 4, 4);
        const SampleRecord out = bench.compute(map, 0.5, 0.5);
        EXPECT_EQ(rgba_of(out), c.expected);
        EXPECT_EQ(out.checksum, c.word == 0 ? 0u : merge_sample_checksum(0, c.word));
    }
}

// Smooth is the full width of a window centred on Threshold: 0.5 and 0.1 blend from 0.45 to 0.55.
// Near the ends of the range it shrinks on both sides alike, so 0.98 leaves 0.96 to 1.0 and a mean
// of 0.97 gives 0.01 / 0.04 = 0.25. At 0 or 1 no width is left. On the upper edge Threshold2 picks
// High, while Threshold1 still blends at 0.55 and picks Low where the window is empty.
TEST(Threshold, WindowsAndBranches)
{
    struct Case
    {
        const wchar_t* class_name;
        double threshold, smooth;
        double mean;
        double expected; // the red of the result, Low black and High white
        uint32_t choice; // 1 Low, 2 High, 0 a blend
    };
    const Case cases[] = {
        {L"Threshold2", 0.5, 0.1, 0.4, 0.0, 1},   {L"Threshold2", 0.5, 0.1, 0.6, 1.0, 2},
        {L"Threshold2", 0.5, 0.1, 0.55, 1.0, 2},  {L"Threshold2", 0.5, 0.1, 0.5, 0.5, 0},
        {L"Threshold", 0.98, 0.1, 0.97, 0.25, 0}, {L"Threshold2", 0.0, 0.3, 0.0, 0.0, 1},
        {L"Threshold2", 0.0, 0.3, 1e-10, 1.0, 2}, {L"Threshold1", 0.0, 0.3, 0.0, 0.0, 1},
        {L"Threshold2", 0.5, 0.0, 0.5, 1.0, 2},   {L"Threshold1", 0.5, 0.0, 0.5, 0.0, 1},
        {L"Threshold1", 0.5, 0.1, 0.55, 1.0, 0},  {L"Threshold2", 1.0, 0.1, 1.0, 1.0, 2},
        {L"Threshold1", 1.0, 0.1, 1.0, 0.0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.class_name, c.class_name + wcslen(c.class_name)) << " t "
                                        << c.threshold << " s " << c.smooth << " m " << c.mean);
        ComponentBench bench;
        Map& map = bench.create_map(c.class_name);
        // The source has alpha 0, yet the mean still decides and the result must be opaque, so
        // alpha comes from Low and High and not from the source.
        bench.connect_constant(map, L"Source", {c.mean, c.mean, c.mean, 0.0});
        bench.point(map, L"Threshold").set_real_value(c.threshold);
        bench.point(map, L"Smooth").set_real_value(c.smooth);
        bench.start_pass(map, 4, 4);
        const SampleRecord out = bench.compute(map, 0.5, 0.5);
        EXPECT_NEAR(out.red, c.expected, 1e-12);
        EXPECT_EQ(out.alpha, 1.0);
        EXPECT_EQ(out.checksum, c.choice == 0 ? 0u : merge_sample_checksum(0, map.get_checksum_salt() ^ c.choice));
    }

    // An HDR Low passes raw to HDR readers of Threshold2 and clamped to ordinary ones.
    ComponentBench bench;
    Map& map = bench.create_map(L"Threshold2");
    bench.connect_constant(map, L"Source", {0.1, 0.1, 0.1, 1});
    bench.connect_constant(map, L"Low", {2, 2, 2, 1});
    bench.start_pass(map, 4, 4);
    // Both reads use the same map in the same pass, so the clamp depends on the kind of reader and
    // does not alter the result for the other.
    EXPECT_EQ(rgba_of(bench.sample(map, 0.5, 0.5, true)), (Rgba{2, 2, 2, 1}));
    EXPECT_EQ(rgba_of(bench.sample(map, 0.5, 0.5, false)), (Rgba{1, 1, 1, 1}));
}

} // namespace
