// The row path of the percentile filters reads runs of points on pixel centres straight from the result's cells:
// over a picture with values beyond 0 and 1 and an alpha that changes part-way down, it gives, bit for bit, the
// point path's colours for runs on centres, beside them, in half steps and across the picture's borders, for
// whole and fractional radii, the median, the extremes and a percentile, with and without supersampling.
#include "../ComponentBench.h"
#include "../RowPathCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

TEST(PercentileRows, RowPathGivesThePointPathsColours)
{
    constexpr int32_t WIDTH = 150;
    constexpr int32_t HEIGHT = 12;
    constexpr double SIZE = 32.0;
    const auto colour = [](int32_t x, int32_t y) {
        return Rgba{std::sin(0.37 * x) * 1.4, (x * 7 + y * 3) % 11 / 10.0, y % 2 == 0 ? -0.3 : 0.9,
                    y < 8 ? 1.0 : (x % 5) / 4.0};
    };
    const std::vector<RowRun> runs = centre_runs(WIDTH, HEIGHT, SIZE);
    struct Filter
    {
        const wchar_t* class_name;
        double radius;
        bool supersampling;
    };
    const Filter filters[] = {{L"Median", 3.0 / SIZE, false}, {L"Median", 0.1, false},
                              {L"Median", 2.0 / SIZE, true},  {L"Minimum", 3.0 / SIZE, false},
                              {L"Maximum", 0.1, false},       {L"Percentile", 2.0 / SIZE, false}};
    for (const Filter& filter : filters)
        for (const RowRun& run : runs)
        {
            SCOPED_TRACE(testing::Message() << narrow(filter.class_name) << " radius " << filter.radius
                                            << " supersampling " << filter.supersampling << ": " << run.what);
            ComponentBench bench;
            bench.set_image(PictureFormat::PFM, WIDTH, HEIGHT, colour);
            Map& image = bench.create_map(L"Image3");
            Map& map = bench.create_map(filter.class_name);
            bench.point(map, L"Radius").set_real_value(filter.radius);
            bench.point(map, L"Supersampling").set_bool_value(filter.supersampling);
            bench.point(map, L"Source").connect(&image);
            bench.start_pass(map, WIDTH, HEIGHT, SIZE);
            EXPECT_TRUE(row_path_is_point_path(bench, map, run.count, run.x, run.dx, run.y));
        }
}
