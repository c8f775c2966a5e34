// The row path of the blurs reads runs of points on pixel centres straight from the result's cells: over a picture
// with values beyond 0 and 1 it gives, bit for bit, the point path's colours for runs on centres, beside them, in
// half steps, across the picture's borders and the cells' edges, for the blur of both generations and a motion
// blur turned by 30 degrees.
#include "../ComponentBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

TEST(BlurRows, RowPathGivesThePointPathsColours)
{
    constexpr int32_t WIDTH = 160;
    constexpr int32_t HEIGHT = 12;
    constexpr double SIZE = 32.0;
    const auto colour = [](int32_t x, int32_t y) {
        return Rgba{std::sin(0.37 * x) * 1.4, (x * 7 + y * 3) % 11 / 10.0, y % 2 == 0 ? -0.3 : 0.9, 1.0};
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
        {"two pixels a step", 1.5 / SIZE, 2.0 / SIZE, 7.5 / SIZE, 50},
    };
    for (const wchar_t* class_name : {L"Blur2", L"Blur", L"MotionBlur3"})
        for (const Run& run : runs)
        {
            SCOPED_TRACE(testing::Message() << narrow(class_name) << ": " << run.what);
            ComponentBench bench;
            bench.set_image(PictureFormat::PFM, WIDTH, HEIGHT, colour);
            Map& image = bench.create_map(L"Image3");
            Map& map = bench.create_map(class_name);
            bench.point(map, L"Radius").set_real_value(0.1);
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
