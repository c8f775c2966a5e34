// The row path of the percentile filters reads runs of points on pixel centres straight from the result's cells:
// over a picture with values beyond 0 and 1 and an alpha that changes part-way down, it gives, bit for bit, the
// point path's colours for runs on centres, beside them, in half steps and across the picture's borders, for
// whole and fractional radii, the median, the extremes and a percentile, with and without supersampling.
#include "../ComponentBench.h"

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
    struct Run
    {
        const char* what;
        double x, dx, y;
        int32_t count;
    };
    const Run runs[] = {
        {"centres of a whole row", 0.5 / SIZE, 1.0 / SIZE, 5.5 / SIZE, WIDTH},
        {"centres from outside the left border", -6.5 / SIZE, 1.0 / SIZE, 0.5 / SIZE, 24},
        {"centres past the right border", (WIDTH - 7.5) / SIZE, 1.0 / SIZE, (HEIGHT - 0.5) / SIZE, 16},
        {"beside the centres", 0.3 / SIZE, 1.0 / SIZE, 5.5 / SIZE, 40},
        {"on a column of centres, between rows", 0.5 / SIZE, 1.0 / SIZE, 5.25 / SIZE, 40},
        {"half steps", 0.5 / SIZE, 0.5 / SIZE, 2.5 / SIZE, 60},
    };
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
        for (const Run& run : runs)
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
            const auto span = bench.compute_span(map, run.count, run.x, run.dx, run.y);
            ASSERT_TRUE(span.has_value());
            double x = run.x;
            for (int32_t k = 0; k < run.count; ++k, x += run.dx)
            {
                const SampleRecord point = bench.compute(map, x, run.y);
                const double* got = span->data() + 4 * k;
                EXPECT_EQ((Rgba{got[0], got[1], got[2], got[3]}), (Rgba{point.red, point.green, point.blue, point.alpha}))
                    << "point " << k;
            }
        }
}
