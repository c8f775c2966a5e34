// Median, Minimum, Maximum and Percentile through the component bench: constants, ramps, the percentile map,
// supersampling, the radius limit and hostile values.
#include "../ComponentBench.h"
#include "PVNLibComponents/Blurs/PercentileBase.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PVNLib;
using namespace ParvaneTests;

TEST(PercentileClasses, ConstantSourceGivesExactlyTheConstant)
{
    for (const wchar_t* class_name : {L"Median", L"Minimum", L"Maximum", L"Percentile"})
        for (bool supersampling : {false, true})
        {
            SCOPED_TRACE(testing::Message() << narrow(class_name) << " " << supersampling);
            ComponentBench bench;
            Map& map = bench.create_map(class_name);
            bench.connect_constant(map, L"Source", {0.2, 0.4, 0.6, 1.0});
            bench.point(map, L"Supersampling").set_bool_value(supersampling);
            bench.start_pass(map, 32, 24, 32.0);
            for (double x : {0.0, 0.3, 0.99, 1.0})
                for (double y : {0.0, 0.41, 0.75})
                {
                    const Rgba c = rgba_of(bench.sample(map, x, y, true));
                    EXPECT_NEAR(c[0], 0.2, 1e-7);
                    EXPECT_NEAR(c[1], 0.4, 1e-7);
                    EXPECT_NEAR(c[2], 0.6, 1e-7);
                    EXPECT_EQ(c[3], 1.0);
                }
        }
}

TEST(PercentileClasses, MinimumAndMaximumOfARamp)
{
    // The probe's red is x: the minimum over a window of half-size r pixels at a pixel centre is x - r / Size,
    // the maximum x + r / Size; the median of a ramp is the centre up to the 256-bin quantisation.
    struct Row
    {
        const wchar_t* class_name;
        double offset;
        double tolerance;
    };
    const Row rows[] = {{L"Minimum", -3.0, 1e-6}, {L"Maximum", 3.0, 1e-6}, {L"Median", 0.0, 1.0 / 255}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name));
        ComponentBench bench;
        Map& map = bench.create_map(row.class_name);
        bench.connect_probe(map, L"Source");
        bench.point(map, L"Radius").set_real_value(0.05);
        bench.start_pass(map, 60, 60, 60.0);
        const double x = 30.5 / 60;
        const Rgba c = rgba_of(bench.sample(map, x, 20.5 / 60, true));
        EXPECT_NEAR(c[0], x + row.offset / 60, row.tolerance);
    }
}

TEST(PercentileClasses, PercentileFollowsItsMap)
{
    // A percentile map of 1 gives (in the whole-radius kernel) the second largest value, never the running
    // maximum; a constant 1 is the running maximum.
    ComponentBench bench;
    Map& with_map = bench.create_map(L"Percentile");
    bench.connect_probe(with_map, L"Source");
    bench.connect_grey(with_map, L"Percentile", 1.0);
    bench.point(with_map, L"Radius").set_real_value(0.05);
    // Rendered through the root, which prepares the percentile map with everything else.
    const auto pixels = bench.render(with_map, 60, 60, 60.0);
    const auto& engine = dynamic_cast<PercentileBase&>(with_map);
    EXPECT_EQ(engine.get_implementation().get_kernel_kind(), PercentileImplementation::INTEGER);
    EXPECT_NEAR(pixels[20 * 60 + 30][0], 33.5 / 60, 1.0 / 255);
}

TEST(PercentileClasses, RadiusBeyondTheLimitIsRefused)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Median");
    bench.connect_constant(map, L"Source", {0.2, 0.4, 0.6, 1.0});
    bench.point(map, L"Radius").set_real_value(0.2);
    EXPECT_THROW(bench.start_pass(map, 16, 16, 8000.0), Zelk::ArgumentError);
}

TEST(PercentileClasses, RadiusZeroPassesTheSourceThrough)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Maximum");
    bench.connect_probe(map, L"Source");
    bench.point(map, L"Radius").set_real_value(0.0);
    bench.start_pass(map, 16, 16, 16.0);
    const Rgba c = rgba_of(bench.sample(map, 0.3, 0.6, true));
    EXPECT_DOUBLE_EQ(c[0], 0.3);
    EXPECT_FALSE(dynamic_cast<InputCacheBase&>(map).has_caches());
}

TEST(PercentileClasses, HostileValues)
{
    const double hostile[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 0.0, 1.0, -1.0};
    for (const wchar_t* class_name : {L"Median", L"Minimum", L"Maximum", L"Percentile"})
        for (double v : hostile)
        {
            SCOPED_TRACE(testing::Message() << narrow(class_name) << " " << v);
            ComponentBench bench;
            Map& map = bench.create_map(class_name);
            for (ConnectionPoint* input : map.get_interface())
                if (input->get_type() == CONNECTION_POINT_COLOR ||
                    (input->get_flags() & CONNECTION_POINT_SAMPLABLE) != 0)
                    bench.connect_constant(map, input->get_name(), {v, v, v, v});
            bench.point(map, L"Radius").set_real_value(0.2);
            for (const Rgba& pixel : bench.render(map, 8, 8, 8.0))
                for (double channel : pixel)
                    EXPECT_TRUE(channel >= 0.0 && channel <= 1.0) << channel;
        }
}
