// Tone Curve and Set Alpha: results on constant sources, through identity and constant curves and constant or
// map-driven switches.
#include "../ComponentBench.h"

#include <gtest/gtest.h>

#include <functional>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// One table row: settings configures the freshly created map before the pass starts, hdr picks the
// sampling call, and expected is compared channel by channel.
struct Case
{
    const char* what;
    const wchar_t* class_name;
    ComponentBench::Settings settings;
    bool hdr;
    Rgba expected;
    uint32_t word; // the switch map's word, 0 when no map drives it
};

// sample_row creates the map, applies the settings, opens a 4 x 4 pass and samples at (0.5, 0.5).
// It leaves the pass open and hands back the map, which the compute call at the end depends on.
void run(const Case& c)
{
    SCOPED_TRACE(c.what);
    ComponentBench bench;
    Map* map = nullptr;
    const Rgba out = bench.sample_row(c.class_name, c.settings, c.hdr, &map);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], c.expected[i], 1e-15) << "channel " << i;
    // compute starts from a new record, so the checksum holds just what this one evaluation adds.
    // A row with word 2 expects the merge of 2 into 0, and a row with word 0 expects 0 itself.
    EXPECT_EQ(bench.compute(*map, 0.5, 0.5).checksum, c.word == 0 ? 0u : merge_sample_checksum(0, c.word));
}

TEST(ToneCurve, ChannelsOrLuminanceThroughTheCurve)
{
    // Alpha 0.4 differs from every colour channel, and each row using this source expects it back,
    // so a curve applied to alpha as well would show.
    const Rgba colour{0.2, 0.5, 0.9, 0.4};
    const auto source = [=](ComponentBench& b, Map& m) { b.connect_constant(m, L"Source", colour); };
    const auto preserve = [](ComponentBench& b, Map& m) { b.point(m, L"PreserveColor").set_bool_value(true); };
    const Case cases[] = {
        {"identity curve", L"ToneCurve3",
         [&](ComponentBench& b, Map& m) {
             source(b, m);
             b.connect_identity_curve(m, L"Curve");
         },
         true, colour, 0},
        {"identity curve, preserve colour", L"ToneCurve2",
         [&](ComponentBench& b, Map& m) {
             source(b, m);
             b.connect_identity_curve(m, L"Curve");
             preserve(b, m);
         },
         true, colour, 0},
        {"curve at 2 everywhere",
         L"ToneCurve3",
         [&](ComponentBench& b, Map& m) {
             source(b, m);
             b.connect_constant_curve(m, L"Curve", 2.0);
         },
         false,
         {2, 2, 2, 0.4},
         0},
        {"curve at 2, preserve colour",
         L"ToneCurve3",
         [&](ComponentBench& b, Map& m) {
             source(b, m);
             // Curve and source match the row above and just the switch differs: 2, 2, 2 becomes
             // 1, 1, 1, which tells the two paths apart.
             b.connect_constant_curve(m, L"Curve", 2.0);
             preserve(b, m);
         },
         false,
         {1, 1, 1, 0.4},
         0},
        {"curve at 0.3, preserve colour of a grey (precise weights)",
         L"ToneCurve",
         [&](ComponentBench& b, Map& m) {
             // A grey has equal channels, so they must stay equal: 0.6 becomes 0.3 on all three,
             // within the 1e-15 that run allows.
             b.connect_constant(m, L"Source", {0.6, 0.6, 0.6, 1});
             b.connect_constant_curve(m, L"Curve", 0.3);
             preserve(b, m);
         },
         false,
         {0.3, 0.3, 0.3, 1},
         0},
        {"switch map at 0.5 is off",
         L"ToneCurve3",
         [&](ComponentBench& b, Map& m) {
             source(b, m);
             b.connect_constant_curve(m, L"Curve", 2.0);
             // The comparison with 0.5 is strict: exactly 0.5 gives the per-channel result 2, 2, 2
             // and word 2, while 0.6 in the next row gives 1, 1, 1 and word 1.
             b.connect_constant(m, L"PreserveColor", {0.5, 0.5, 0.5, 1});
         },
         false,
         {2, 2, 2, 0.4},
         2},
        {"switch map above 0.5 is on",
         L"ToneCurve3",
         [&](ComponentBench& b, Map& m) {
             source(b, m);
             b.connect_constant_curve(m, L"Curve", 2.0);
             b.connect_constant(m, L"PreserveColor", {0.6, 0.6, 0.6, 1});
         },
         false,
         {1, 1, 1, 0.4},
         1},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(SetAlpha, AlphaFromTheInput)
{
    // With nothing connected the colour is 1, 0, 0 and alpha is 0.5. Inverting 0.5 gives 0.5
    // again, so the rows with alpha 0 and 0.25 are the ones that show the inversion.
    const Case cases[] = {
        {"nothing connected", L"SetAlpha3", [](ComponentBench&, Map&) {}, true, {1, 0, 0, 0.5}, 0},
        {"nothing connected, inverted",
         L"SetAlpha3",
         [](ComponentBench& b, Map& m) { b.point(m, L"InvertAlpha").set_bool_value(true); },
         true,
         {1, 0, 0, 0.5},
         0},
        {"alpha 0 keeps the colour",
         L"SetAlpha2",
         [](ComponentBench& b, Map& m) {
             // The source's alpha of 1 is replaced, not multiplied into the colour: 0.2, 0.4, 0.6
             // comes through unchanged although the new alpha is 0.
             b.connect_constant(m, L"Source", {0.2, 0.4, 0.6, 1});
             b.point(m, L"NewAlpha").set_real_value(0.0);
         },
         true,
         {0.2, 0.4, 0.6, 0},
         0},
        {"alpha 0 inverted",
         L"SetAlpha",
         [](ComponentBench& b, Map& m) {
             // Inverted, 1 - 0 = 1.
             b.point(m, L"NewAlpha").set_real_value(0.0);
             b.point(m, L"InvertAlpha").set_bool_value(true);
         },
         true,
         {1, 0, 0, 1},
         0},
        {"a half-transparent white map gives 0.5",
         L"SetAlpha3",
         [](ComponentBench& b, Map& m) {
             // The map's own alpha counts: white 1 times 0.5 is 0.5, where reading the colour
             // alone would give 1.
             b.connect_constant(m, L"NewAlpha", {1, 1, 1, 0.5});
         },
         true,
         {1, 0, 0, 0.5},
         0},
        {"an HDR source stays unclamped",
         L"SetAlpha2",
         [](ComponentBench& b, Map& m) {
             b.connect_constant(m, L"Source", {3, 2, 1, 1});
         },
         true,
         {3, 2, 1, 0.5},
         0},
        {"the first generation reads its source clamped",
         L"SetAlpha",
         [](ComponentBench& b, Map& m) {
             // Same source and same HDR sampling as the row above, yet 3 and 2 come back as 1, so
             // the clamping belongs to the class and not to the sampling call.
             b.connect_constant(m, L"Source", {3, 2, 1, 1});
         },
         true,
         {1, 1, 1, 0.5},
         0},
        {"switch map at 0.5 is off",
         L"SetAlpha3",
         [](ComponentBench& b, Map& m) {
             b.point(m, L"NewAlpha").set_real_value(0.25);
             b.connect_constant(m, L"InvertAlpha", {0.5, 0.5, 0.5, 1});
         },
         true,
         {1, 0, 0, 0.25},
         2},
        {"switch map above 0.5 is on",
         L"SetAlpha3",
         [](ComponentBench& b, Map& m) {
             // On, the switch turns 0.25 into 1 - 0.25 = 0.75; the row above keeps 0.25 because
             // its map sits exactly on the threshold.
             b.point(m, L"NewAlpha").set_real_value(0.25);
             b.connect_constant(m, L"InvertAlpha", {0.6, 0.6, 0.6, 1});
         },
         true,
         {1, 0, 0, 0.75},
         1},
    };
    for (const Case& c : cases)
        run(c);
}

} // namespace
