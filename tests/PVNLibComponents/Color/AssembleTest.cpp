// The assemble components: the colour of each model from its default channels, from chosen constants and from
// maps, and the HDR rules of the generations.
#include "../ComponentBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

struct Case
{
    const char* what;
    const wchar_t* class_name;
    ComponentBench::Settings settings;
    bool hdr;
    Rgba expected;
    double tolerance;
};

void run(const Case& c, double gamma = 2.2)
{
    SCOPED_TRACE(c.what);
    ComponentBench bench;
    bench.exchange->set_gamma(gamma);
    const Rgba out = bench.sample_row(c.class_name, c.settings, c.hdr);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], c.expected[i], c.tolerance) << "channel " << i;
}

void set(ComponentBench& bench, Map& map, std::initializer_list<std::pair<const wchar_t*, double>> values)
{
    for (const auto& [name, value] : values)
        bench.point(map, name).set_real_value(value);
}

const auto none = [](ComponentBench&, Map&) {};

TEST(Assemble, ColoursOfEachModel)
{
    const Case cases[] = {
        {"RGB defaults", L"AssembleRGB", none, true, {100 / 255.0, 140 / 255.0, 210 / 255.0, 1}, 1e-15},
        {"RGB3 defaults", L"AssembleRGB3", none, true, {100 / 255.0, 140 / 255.0, 210 / 255.0, 1}, 1e-15},
        {"a half-transparent white map gives 0.5",
         L"AssembleRGB2",
         [](ComponentBench& b, Map& m) {
             b.connect_constant(m, L"G", {1, 1, 1, 0.5});
         },
         true,
         {100 / 255.0, 0.5, 210 / 255.0, 1},
         1e-15},
        {"RGB2 reads HDR maps unclamped",
         L"AssembleRGB2",
         [](ComponentBench& b, Map& m) {
             b.connect_constant(m, L"R", {3, 3, 3, 1});
         },
         false,
         {3, 140 / 255.0, 210 / 255.0, 1},
         1e-15},
        {"RGB reads them clamped",
         L"AssembleRGB",
         [](ComponentBench& b, Map& m) {
             b.connect_constant(m, L"R", {3, 3, 3, 1});
         },
         false,
         {1, 140 / 255.0, 210 / 255.0, 1},
         1e-15},
        {"RGB3 HDR constant, HDR read",
         L"AssembleRGB3",
         [](ComponentBench& b, Map& m) { b.point(m, L"R").set_big_value(2.0); },
         true,
         {2, 140 / 255.0, 210 / 255.0, 1},
         1e-15},
        {"RGB3 HDR constant, plain read",
         L"AssembleRGB3",
         [](ComponentBench& b, Map& m) { b.point(m, L"R").set_big_value(2.0); },
         false,
         {1, 140 / 255.0, 210 / 255.0, 1},
         1e-15},
        {"HSB defaults", L"AssembleHSB3", none, true, {1, 0.65, 0.3, 1}, 1e-12},
        {"HSB hue 1 is red",
         L"AssembleHSB",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"H", 1}, {L"S", 1}});
         },
         true,
         {1, 0, 0, 1},
         1e-12},
        {"HSB saturation 0 is grey",
         L"AssembleHSB2",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"S", 0}, {L"B", 0.4}});
         },
         true,
         {0.4, 0.4, 0.4, 1},
         1e-12},
        {"HSB3 brightness 2 from a map",
         L"AssembleHSB3",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"H", 0}, {L"S", 0.5}});
             b.connect_constant(m, L"B", {2, 2, 2, 1});
         },
         true,
         {2, 1, 1, 1},
         1e-12},
        {"HSB reads brightness clamped",
         L"AssembleHSB",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"H", 0}, {L"S", 0.5}});
             b.connect_constant(m, L"B", {2, 2, 2, 1});
         },
         true,
         {1, 0.5, 0.5, 1},
         1e-12},
        {"HSY defaults, precise and clamped", L"AssembleHSY", none, true, {1, 0.93542885, 0.58542885, 1}, 1e-8},
        {"HSY2 defaults, plain and unclamped", L"AssembleHSY2", none, true, {1.2835, 0.9335, 0.5835, 1}, 1e-12},
        {"HSY3 defaults", L"AssembleHSY3", none, true, {1.2835, 0.9335, 0.5835, 1}, 1e-12},
        {"HSY3 red from its luma",
         L"AssembleHSY3",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"H", 0}, {L"S", 1}});
             b.point(m, L"Y").set_big_value(0.3);
         },
         true,
         {1, 0, 0, 1},
         1e-12},
        {"HSY green from its luma",
         L"AssembleHSY2",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"H", 1.0 / 3.0}, {L"S", 1}, {L"Y", 0.59}});
         },
         true,
         {0, 1, 0, 1},
         1e-12},
        {"HSY hue 30, luma 0.5, precise",
         L"AssembleHSY",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"S", 1}, {L"Y", 0.5}});
         },
         true,
         {0.9077555, 0.4077555, 0, 1},
         1e-7},
        {"HLS defaults", L"AssembleHLS", none, true, {0.85, 0.4416666666666667, 0.15, 1}, 1e-12},
        {"HLS lightness 1 is white",
         L"AssembleHLS",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"L", 1}});
         },
         true,
         {1, 1, 1, 1},
         1e-12},
        {"Lab defaults", L"AssembleLab", none, true, {0.6322309, 0.4983520, 0.9133017, 1}, 1e-6},
        {"Lab white",
         L"AssembleLab",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"L", 1}, {L"a", 0.5}, {L"b", 0.5}});
         },
         true,
         {1, 1, 1, 1},
         1e-5},
        {"Lab grey",
         L"AssembleLab",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"L", 0.5}, {L"a", 0.5}, {L"b", 0.5}});
         },
         true,
         {0.46633, 0.46633, 0.46633, 1},
         1e-5},
        {"Lab black",
         L"AssembleLab",
         [](ComponentBench& b, Map& m) {
             set(b, m, {{L"L", 0}, {L"a", 0.5}, {L"b", 0.5}});
         },
         true,
         {0, 0, 0, 1},
         1e-12},
    };
    for (const Case& c : cases)
        run(c);
    run({"Lab defaults at gamma 1", L"AssembleLab", none, true, {0.3646922, 0.2160626, 0.8191273, 1}, 1e-6}, 1.0);
}

// Each channel's map is read in interface order (HLS: H, L, S, not its construction order), so their checksum
// words enter the output's path hash in that order.
TEST(Assemble, ChannelMapsEnterThePathHashInInterfaceOrder)
{
    const struct
    {
        const wchar_t* class_name;
        const wchar_t* names[3];
    } cases[] = {{L"AssembleRGB", {L"R", L"G", L"B"}},
                 {L"AssembleRGB3", {L"R", L"G", L"B"}},
                 {L"AssembleHLS", {L"H", L"L", L"S"}}};
    const uint32_t words[3] = {11, 22, 33};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(narrow(c.class_name));
        ComponentBench bench;
        Map& map = bench.create_map(c.class_name);
        for (int i = 0; i < 3; ++i)
            bench.connect_constant(map, c.names[i], {0.5, 0.5, 0.5, 1}, words[i]);
        bench.start_pass(map, 4, 4);
        // A cached read merges the source's own checksum (its word merged into 0) into the reader's; the
        // bench's read of the assemble does the same once more.
        uint32_t own[3];
        for (int i = 0; i < 3; ++i)
            own[i] = merge_sample_checksum(0, words[i]);
        const auto chain = [&](int a, int b, int c) {
            return merge_sample_checksum(
                0, merge_sample_checksum(merge_sample_checksum(merge_sample_checksum(0, own[a]), own[b]), own[c]));
        };
        const uint32_t in_order = chain(0, 1, 2);
        const uint32_t reordered = chain(0, 2, 1);
        ASSERT_NE(in_order, reordered);
        EXPECT_EQ(bench.sample(map, 0.5, 0.5).checksum, in_order);
    }
}

} // namespace
