// Mix: the amount through its curve, the clamped interpolation of all four channels, and the round trip.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/Graph/ClassInfo.h"

#include <gtest/gtest.h>

#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Checks the Mix map through a ComponentBench: a map is created, its points are set or connected,
// a pass is started and then one position is sampled. The expected colours show that an amount
// shaped by a curve enters the interpolation from Color1 to Color2 unclamped, and that the limit
// to 0..1 falls on the resulting channels. The last test also saves the filter as text, reloads it
// and compares the two texts.
TEST(Mix, ClassInformationAndDefaults)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Mix");
    expect_class_info(map.get_class_info(), {L"Mix", L"Mix", L"Debug", PLACEMENT_MAPS}, CLASS_TYPE_MAP);
    EXPECT_FALSE(map.clamps_output());
    // Black to white at one half through the "Linear" preset.
    bench.start_pass(map, 8, 8);
    EXPECT_EQ(rgba_of(bench.sample(map, 1.0, 1.0)), (Rgba{0.5, 0.5, 0.5, 1.0}));
    bench.end_pass();
}

TEST(Mix, ShapedAmountsAndClamping)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        double shaped;
        Rgba expected;
    };
    // Color1 stays at its black default, so 2.0 gives 0 + 2 * 0.6 = 1.2, cut to 1.0; clamping the
    // amount first would give 0.6 instead. NaN turns alpha to 0 too, although both colours have
    // alpha 1.
    const Row rows[] = {
        {0.0, {0.0, 0.0, 0.0, 1.0}},  {1.0, {0.6, 0.6, 0.6, 1.0}}, {2.0, {1.0, 1.0, 1.0, 1.0}},
        {-1.0, {0.0, 0.0, 0.0, 1.0}}, {nan, {0.0, 0.0, 0.0, 0.0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.shaped);
        ComponentBench bench;
        Map& map = bench.create_map(L"Mix");
        bench.point(map, L"Color2").set_color_value({0.6, 0.6, 0.6, 1.0});
        bench.connect_constant_curve(map, L"MixCurve", row.shaped);
        bench.start_pass(map, 8, 8);
        EXPECT_EQ(rgba_of(bench.sample(map, 1.0, 1.0)), row.expected);
        bench.end_pass();
    }
}

// Without a curve the amount from a map is used as read (clamped).
TEST(Mix, AmountFromAMap)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Mix");
    bench.connect_probe(map, L"Mix");
    bench.start_pass(map, 8, 8);
    // The probe's grey at (0.75, 0) is (0.75 + 0 + 0) / 3.
    const Rgba c = rgba_of(bench.sample(map, 0.75, 0.0));
    // From black to white the result equals the amount itself, so the red channel shows the grey
    // that was read.
    EXPECT_NEAR(c[0], 0.25, 1e-15);
    EXPECT_EQ(c[3], 1.0);
    bench.end_pass();
}

TEST(Mix, HostileValuesAndRoundTrip)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Mix");
    bench.point(map, L"Mix").set_real_value(0.3);
    bench.point(map, L"Color1").set_color_value({0.25, 0.5, 0.75, 1.0});
    const std::string first = bench.save_filter_text();
    EXPECT_EQ(bench.reloaded_filter_text(first), first);
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300})
    {
        bench.connect_constant(map, L"Color1", {v, 0.0, v, 1.0});
        bench.connect_constant(map, L"Mix", {v, v, v, 1.0});
        bench.start_pass(map, 8, 8);
        const Rgba c = rgba_of(bench.sample(map, 1.0, 1.0));
        // NaN fails both comparisons, so this check rejects it along with values outside 0..1.
        for (double channel : c)
            EXPECT_TRUE(channel >= 0.0 && channel <= 1.0);
    }
    bench.end_pass();
}

} // namespace
