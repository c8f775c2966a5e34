// Median, Minimum, Maximum and Percentile through the component bench: constants, ramps, the percentile map,
// supersampling, large radii, the refused radii and hostile values.
#include "../ComponentBench.h"
#include "PVNLibComponents/Blurs/PercentileBase.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

TEST(PercentileClasses, RadiiAboveAThousandPixelsRender)
{
    // 16 x 16 pixels at 8192 pixels per unit (radii in units exact) with a window of about 1100 pixels: the probe's red is x, so the
    // window's percentile is the percentile of its column centres, limited to [0, 1].
    struct Row
    {
        const wchar_t* class_name;
        double radius_pixels;
        bool high_precision_histogram;
        double percentile;
        PercentileImplementation::KernelKind kind;
        double tolerance;
    };
    const Row rows[] = {
        {L"Percentile", 1100.0, false, 0.75, PercentileImplementation::LARGE_RADIUS, 1.0 / 255},
        {L"Median", 1100.0, true, 0.5, PercentileImplementation::INTEGER, 1e-4},
        {L"Maximum", 1100.0, false, 1.0, PercentileImplementation::MAXIMUM, 1e-6},
        {L"Minimum", 1100.0, false, 0.0, PercentileImplementation::MINIMUM, 1e-6},
    };
    const double size = 8192.0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << narrow(row.class_name) << " " << row.radius_pixels);
        ComponentBench bench;
        Map& map = bench.create_map(row.class_name);
        bench.connect_probe(map, L"Source");
        bench.point(map, L"Radius").set_real_value(row.radius_pixels / size);
        if (row.class_name == std::wstring(L"Percentile"))
            bench.point(map, L"Percentile").set_real_value(row.percentile);
        if (row.high_precision_histogram)
            bench.point(map, L"HighPrecisionHistogram").set_bool_value(true);
        bench.start_pass(map, 16, 16, size);
        EXPECT_EQ(dynamic_cast<PercentileBase&>(map).get_implementation().get_kernel_kind(), row.kind);
        const int32_t r = static_cast<int32_t>(row.radius_pixels);
        for (int32_t column : {0, 7, 15})
        {
            std::vector<double> reds;
            for (int32_t i = column - r; i <= column + r; ++i)
                reds.push_back(std::clamp((i + 0.5) / size, 0.0, 1.0));
            const size_t rank = std::min(static_cast<size_t>(row.percentile * reds.size()), reds.size() - 1);
            std::nth_element(reds.begin(), reds.begin() + static_cast<std::ptrdiff_t>(rank), reds.end());
            const Rgba c = rgba_of(bench.sample(map, (column + 0.5) / size, 4.5 / size, true));
            EXPECT_NEAR(c[0], reds[rank], row.tolerance + 1.0 / size) << "column " << column;
        }
    }
}

TEST(PercentileClasses, RadiiWhoseRingCannotBeHeldAreRefused)
{
    // The extremes and the fine histogram keep a ring of (w + 2R) x (2R + 1) pixels per block: 32,000 pixels
    // would take tens of gigabytes.
    struct Row
    {
        const wchar_t* class_name;
        bool high_precision_histogram;
    };
    const Row rows[] = {{L"Minimum", false}, {L"Maximum", false}, {L"Median", true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.class_name));
        ComponentBench bench;
        Map& map = bench.create_map(row.class_name);
        bench.connect_constant(map, L"Source", {0.2, 0.4, 0.6, 1.0});
        bench.point(map, L"Radius").set_real_value(0.2);
        if (row.high_precision_histogram)
            bench.point(map, L"HighPrecisionHistogram").set_bool_value(true);
        try
        {
            bench.start_pass(map, 16, 16, 160000.0);
            ADD_FAILURE() << "not refused";
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_NE(error.get_message().find(L"above the largest supported radius"), std::wstring::npos);
        }
        EXPECT_FALSE(dynamic_cast<InputCacheBase&>(map).has_caches());
    }
}

TEST(PercentileClasses, SeamlessWindowsWrapAroundTheTile)
{
    // The probe's red is x and does not repeat with the tile: at the right edge of a seamless tile the minimum
    // over the window takes the left edge's pixels (near 0), never the unwrapped ones beyond the tile (clamped
    // to 1). With supersampling the result grid is twice as fine, the source is still read on the tile's own.
    for (bool supersampling : {false, true})
    {
        SCOPED_TRACE(supersampling);
        ComponentBench bench;
        Map& map = bench.create_map(L"Minimum");
        bench.connect_probe(map, L"Source");
        bench.point(map, L"Radius").set_real_value(0.1);
        bench.point(map, L"Supersampling").set_bool_value(supersampling);
        bench.start_pass(map, 32, 32, 32.0, true);
        EXPECT_LT(rgba_of(bench.sample(map, 31.5 / 32, 16.5 / 32, true))[0], 0.1);
        // Inside the tile the window is the ramp's own: x - 3.2 pixels.
        EXPECT_NEAR(rgba_of(bench.sample(map, 16.5 / 32, 16.5 / 32, true))[0], (16.5 - 3.2) / 32, 1.0 / 32);
    }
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
