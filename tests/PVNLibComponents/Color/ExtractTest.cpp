// The extract components and Get Alpha: one channel of a colour as an opaque grey, per model and release, with
// the inversion, the clamping rules and the words of map-driven inputs.
#include "../ComponentBench.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Drives the extract maps and Get Alpha from tables, where a row names a class, a function that
// sets up its inputs and the grey expected back. In the tests Extract.ChannelsOfEachModel and
// GetAlpha.AlphaAsGrey the rows go through run, which samples on a new bench and checks the grey,
// the equality of the three channels and the alpha of 1. MapsDriveChannelAndInvert has a local
// Case and calls compute itself, because it also compares the checksum that a connected input
// leaves behind.
struct Case
{
    const char* what;
    const wchar_t* class_name;
    ComponentBench::Settings settings;
    // Passed on to sample_row. With false the reader is a plain one, and classes differ there:
    // ExtractRGB4 turns a red of 2.5 into 1, while GetAlpha2 still hands out an alpha of 1.5.
    bool hdr;
    double expected;
    // A tolerance of 0 demands the exact value. A NaN result fails at any tolerance, since
    // EXPECT_NEAR needs the difference to compare as less than or equal.
    double tolerance;
};

// Gamma goes onto the exchange before the sample is taken. The comparisons among the output
// channels are exact even where the expected value has a tolerance, because one number has to
// appear in red, green and blue alike.
void run(const Case& c, double gamma = 2.2)
{
    SCOPED_TRACE(c.what);
    ComponentBench bench;
    bench.exchange->set_gamma(gamma);
    const Rgba out = bench.sample_row(c.class_name, c.settings, c.hdr);
    EXPECT_NEAR(out[0], c.expected, c.tolerance);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[1], out[2]);
    EXPECT_EQ(out[3], 1.0);
}

// Makes a settings function for maps that have Source, Channel and Invert inputs. Channel counts
// from 0, so 2 is brightness in HSB, luma in HSY, but saturation in HLS. The lambda captures by
// value because it is called after source has returned and its arguments are gone.
std::function<void(ComponentBench&, Map&)> source(const Rgba& colour, uint32_t channel, bool invert = false)
{
    return [=](ComponentBench& b, Map& m) {
        b.connect_constant(m, L"Source", colour);
        b.point(m, L"Channel").set_unsigned_value(channel);
        b.point(m, L"Invert").set_bool_value(invert);
    };
}

const auto none = [](ComponentBench&, Map&) {};
// Hue as a fraction of the full circle: this one is about 268 degrees.
const double DEFAULT_HUE = 0.7449186991869919;

TEST(Extract, ChannelsOfEachModel)
{
    // The colour (2, 1, 0.5) shows the formulas: brightness is the maximum 2, chroma 2 - 0.5 =
    // 1.5, saturation 1.5 / 2 = 0.75, and hue 60 * (1 - 0.5) / 1.5 = 20 degrees. Luma is 0.3 * 2 +
    // 0.59 * 1 + 0.11 * 0.5 = 1.245. ExtractHSB reads the same colour clamped to (1, 1, 0.5),
    // hence brightness 1 and the yellow hue 1/6. Inversion is 1 - value with no clamp after it for
    // HDR readers, so 3 gives -2. In Lab a neutral a or b reads as 0.5.
    const Case cases[] = {
        {"HSB4 default hue", L"ExtractHSB4", none, true, DEFAULT_HUE, 1e-15},
        {"HSB default hue", L"ExtractHSB", none, true, DEFAULT_HUE, 1e-15},
        {"HSY4 default hue", L"ExtractHSY4", none, true, 0.744399, 1e-6},
        {"HSY default hue", L"ExtractHSY", none, true, 0.744399, 1e-6},
        {"HLS3 default hue", L"ExtractHLS3", none, true, DEFAULT_HUE, 1e-15},
        {"RGB4 default red", L"ExtractRGB4", none, true, 93 / 255.0, 1e-15},
        {"RGB default red", L"ExtractRGB", none, true, 93 / 255.0, 1e-15},
        {"Lab3 default lightness", L"ExtractLab3", none, true, 0.2831047959672877, 1e-9},
        {"Lab default lightness", L"ExtractLab", none, true, 0.2831047959672877, 1e-9},
        {"green hue", L"ExtractHSY4", source({0, 1, 0, 1}, 0), true, 1 / 3.0, 1e-12},
        {"blue hue", L"ExtractHSB4", source({0, 0, 1, 1}, 0), true, 2 / 3.0, 1e-12},
        {"yellow hue", L"ExtractHSB4", source({1, 1, 0, 1}, 0), true, 1 / 6.0, 1e-12},
        {"HDR brightness", L"ExtractHSB4", source({2, 1, 0.5, 1}, 2), true, 2.0, 1e-15},
        {"HDR saturation", L"ExtractHSB4", source({2, 1, 0.5, 1}, 1), true, 0.75, 1e-15},
        {"HDR hue", L"ExtractHSB4", source({2, 1, 0.5, 1}, 0), true, 20 / 360.0, 1e-15},
        {"HDR chroma", L"ExtractHSY4", source({2, 1, 0.5, 1}, 1), true, 1.5, 1e-15},
        {"HDR luma", L"ExtractHSY4", source({2, 1, 0.5, 1}, 2), true, 1.245, 1e-15},
        {"HDR HSY hue", L"ExtractHSY4", source({2, 1, 0.5, 1}, 0), true, 0.053074, 1e-6},
        {"negative channels dropped", L"ExtractHSB4", source({-0.5, 0.2, 0.2, 1}, 0), true, 0.5, 1e-15},
        {"negative channels dropped, HSY", L"ExtractHSY4", source({-0.5, 0.2, 0.2, 1}, 0), true, 0.5, 1e-15},
        {"inverted HDR brightness", L"ExtractHSB4", source({3, 3, 3, 1}, 2, true), true, -2.0, 1e-15},
        {"grey saturation", L"ExtractHSB4", source({0.3, 0.3, 0.3, 1}, 1), true, 0.0, 0.0},
        {"HSY precise luma", L"ExtractHSY", source({0, 1, 0, 1}, 2), true, 0.586811, 1e-15},
        {"HSY plain luma", L"ExtractHSY2", source({0, 1, 0, 1}, 2), true, 0.59, 1e-15},
        {"HSB reads clamped", L"ExtractHSB", source({2, 1, 0.5, 1}, 2), true, 1.0, 1e-15},
        {"HSB reads clamped, hue", L"ExtractHSB", source({2, 1, 0.5, 1}, 0), true, 1 / 6.0, 1e-15},
        {"HSB2 unclamped", L"ExtractHSB2", source({2, 1, 0.5, 1}, 2), true, 2.0, 1e-15},
        {"HSB2 inverted HDR", L"ExtractHSB3", source({3, 3, 3, 1}, 2, true), true, -2.0, 1e-15},
        {"HLS lightness of a grey", L"ExtractHLS3", source({0.3, 0.3, 0.3, 1}, 1), true, 0.3, 1e-15},
        {"HLS inverted 0 gives 1", L"ExtractHLS2", source({0.3, 0.3, 0.3, 1}, 2, true), true, 1.0, 1e-15},
        // A NaN quotient gives the saturation 0, so the inverted channel is 1 (not a NaN the output clamps to 0).
        // The NaN red comes from a source that does not clamp its output.
        {"HLS NaN saturation inverted", L"ExtractHLS3",
         [](ComponentBench& b, Map& m) {
             // The inputs are set by hand because source() can only connect a constant colour, and
             // here Source is fed by a second map.
             Map& rgb = b.create_map(L"AssembleRGB2");
             b.connect_grey(rgb, L"R", std::nan(""));
             b.point(m, L"Source").connect(&rgb);
             b.point(m, L"Channel").set_unsigned_value(2);
             b.point(m, L"Invert").set_bool_value(true);
         },
         true, 1.0, 0.0},
        {"Lab white", L"ExtractLab3", source({1, 1, 1, 1}, 0), true, 1.0, 1e-5},
        {"Lab white a", L"ExtractLab3", source({1, 1, 1, 1}, 1), true, 0.5, 1e-5},
        {"Lab grey b", L"ExtractLab2", source({0.4, 0.4, 0.4, 1}, 2), true, 0.5, 1e-5},
        {"Lab black", L"ExtractLab3", source({0, 0, 0, 1}, 0), true, 0.0, 1e-12},
        {"RGB4 HDR red", L"ExtractRGB4", source({2.5, 0, 0, 1}, 0), true, 2.5, 0.0},
        {"RGB4 HDR red inverted", L"ExtractRGB4", source({2.5, 0, 0, 1}, 0, true), true, -1.5, 0.0},
        {"RGB4 HDR red, plain reader", L"ExtractRGB4", source({2.5, 0, 0, 1}, 0), false, 1.0, 0.0},
        {"RGB2 negative", L"ExtractRGB2", source({-0.2, 0, 0, 1}, 0), true, -0.2, 1e-15},
        {"RGB2 negative inverted", L"ExtractRGB2", source({-0.2, 0, 0, 1}, 0, true), true, 1.2, 1e-15},
        {"RGB clamps", L"ExtractRGB", source({0.5, 0.7, 0.2, 1}, 1, true), true, 0.3, 1e-15},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(Extract, MapsDriveChannelAndInvert)
{
    struct Case
    {
        const wchar_t* class_name;
        const wchar_t* input;
        double grey;
        double expected;
        // The word merged into the checksum. For Channel it is the rounded index plus one, not
        // limited at the top: 0.49 gives 1, 0.5 gives 2, and 7.0 gives 8 although the last channel
        // is the one read. A grey of -1.0 gives 1, as index 0 does. For Invert it is 1 when on and
        // 2 when off, and exactly 0.5 still counts as off.
        uint32_t word;
    };
    // Source (0.2, 0.5, 0.9): RGB channels 0.2, 0.5, 0.9.
    const Case cases[] = {
        {L"ExtractRGB4", L"Channel", 0.49, 0.2, 1}, {L"ExtractRGB4", L"Channel", 0.5, 0.5, 2},
        {L"ExtractRGB4", L"Channel", 1.6, 0.9, 3},  {L"ExtractRGB4", L"Channel", 7.0, 0.9, 8},
        {L"ExtractRGB4", L"Channel", -1.0, 0.2, 1}, {L"ExtractRGB4", L"Invert", 0.5, 0.2, 2},
        {L"ExtractRGB4", L"Invert", 0.51, 0.8, 1},  {L"ExtractHLS2", L"Invert", 0.6, 1 - 0.55, 1},
        {L"GetAlpha2", L"Invert", 0.5, 0.25, 2},    {L"GetAlpha2", L"Invert", 0.51, 0.75, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.class_name, c.class_name + wcslen(c.class_name)) << " "
                                        << c.grey);
        ComponentBench bench;
        Map& map = bench.create_map(c.class_name);
        // The alpha of 0.25 serves the GetAlpha2 rows, which expect 0.25 plain and 0.75 inverted.
        bench.connect_constant(map, L"Source", {0.2, 0.5, 0.9, 0.25});
        // Channel 1 of HLS is lightness, (0.2 + 0.9) / 2 = 0.55, which the table expects inverted.
        if (std::wstring(c.class_name) == L"ExtractHLS2")
            bench.point(map, L"Channel").set_unsigned_value(1);
        bench.connect_constant(map, c.input, {c.grey, c.grey, c.grey, 1});
        // The pass starts only after the last input is connected, and compute follows it.
        bench.start_pass(map, 4, 4);
        const SampleRecord out = bench.compute(map, 0.5, 0.5);
        EXPECT_NEAR(out.red, c.expected, 1e-15);
        // Exactly one word is merged, starting from 0, so neither the constant source nor the
        // input left unconnected may add a mark of its own.
        EXPECT_EQ(out.checksum, merge_sample_checksum(0, c.word));
    }
}

TEST(GetAlpha, AlphaAsGrey)
{
    // Red is 1 in the connected colours and differs from the alpha, so reading the wrong channel
    // would show. The inverted HDR row expects 1 - 1.5 = -0.5, unclamped even for a plain reader.
    const Case cases[] = {
        {"default", L"GetAlpha2", none, true, 1.0, 0.0},
        {"default inverted", L"GetAlpha", [](ComponentBench& b, Map& m) { b.point(m, L"Invert").set_bool_value(true); },
         true, 0.0, 0.0},
        {"a map's alpha", L"GetAlpha2",
         [](ComponentBench& b, Map& m) {
             b.connect_constant(m, L"Source", {1, 0, 0, 0.25});
         },
         true, 0.25, 0.0},
        {"HDR alpha passes to plain readers", L"GetAlpha2",
         [](ComponentBench& b, Map& m) {
             b.connect_constant(m, L"Source", {1, 0, 0, 1.5});
         },
         false, 1.5, 0.0},
        {"HDR alpha inverted", L"GetAlpha",
         [](ComponentBench& b, Map& m) {
             b.connect_constant(m, L"Source", {1, 0, 0, 1.5});
             b.point(m, L"Invert").set_bool_value(true);
         },
         false, -0.5, 0.0},
    };
    for (const Case& c : cases)
        run(c);
}

} // namespace
