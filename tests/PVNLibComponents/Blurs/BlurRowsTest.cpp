// The row path of the blurs reads runs of points on pixel centres straight from the result's cells: over a picture
// with values beyond 0 and 1 it gives, bit for bit, the point path's colours for runs on centres, beside them, in
// half steps, across the picture's borders and the cells' edges, for the blur of both generations and a motion
// blur turned by 30 degrees. A pass reads a picture's row as the map's row sampler gives it.
#include "../ComponentBench.h"
#include "../RowPathCheck.h"

#include "PVNLibComponents/Blurs/BlurImplementation.h"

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
    std::vector<RowRun> runs = centre_runs(WIDTH, HEIGHT, SIZE);
    runs.push_back({"two pixels a step", 1.5 / SIZE, 2.0 / SIZE, 7.5 / SIZE, 50});
    for (const wchar_t* class_name : {L"Blur2", L"Blur", L"MotionBlur3"})
        for (const RowRun& run : runs)
        {
            SCOPED_TRACE(testing::Message() << narrow(class_name) << ": " << run.what);
            ComponentBench bench;
            bench.set_image(PictureFormat::PFM, WIDTH, HEIGHT, colour);
            Map& image = bench.create_map(L"Image3");
            Map& map = bench.create_map(class_name);
            bench.point(map, L"Radius").set_real_value(0.1);
            bench.point(map, L"Source").connect(&image);
            bench.start_pass(map, WIDTH, HEIGHT, SIZE);
            EXPECT_TRUE(row_path_is_point_path(bench, map, run.count, run.x, run.dx, run.y));
        }
}

// A pass along the rows reads its lines from a picture's row path straight into the line: the same values as the
// map's row sampler, bit for bit, in doubles and floats, for rows longer than one run of the row path, from
// outside the picture's sides and above it, and for a single pixel.
TEST(BlurRows, PassReadsAPictureRowAsTheMapsRowSampler)
{
    constexpr int32_t WIDTH = 300;
    constexpr int32_t HEIGHT = 20;
    const auto colour = [](int32_t x, int32_t y) {
        return Rgba{std::sin(0.37 * x) * 1.4, (x * 7 + y * 3) % 11 / 10.0, y % 2 == 0 ? -0.3 : 0.9, 0.5};
    };
    ComponentBench bench;
    bench.set_image(PictureFormat::PFM, WIDTH, HEIGHT, colour);
    Map& image = bench.create_map(L"Image3");
    bench.start_pass(image, WIDTH, HEIGHT, WIDTH);
    BlurImplementation pass;
    pass.configure(1, 1, 1, 0, 0, 2.0, 0.0, 0.0);
    pass.set_input_map(&image, nullptr);
    struct Row
    {
        int32_t a, b, n;
    };
    for (const Row& row : {Row{0, 3, WIDTH}, Row{-7, 0, 40}, Row{250, HEIGHT - 1, 80}, Row{5, -2, 10}, Row{9, 5, 1}})
    {
        SCOPED_TRACE(testing::Message() << "row from (" << row.a << ", " << row.b << "), " << row.n << " pixels");
        std::vector<ColorBitmapCache::HighPrecisionPixel> doubles(static_cast<size_t>(row.n));
        std::vector<ColorBitmapCache::LowPrecisionPixel> floats(static_cast<size_t>(row.n));
        pass.read_line(doubles.data(), row.n, row.a, row.b);
        pass.read_line(floats.data(), row.n, row.a, row.b);
        std::vector<Map::RowColor> expected(static_cast<size_t>(row.n));
        std::vector<Map::RowColorFloat> expected_floats(static_cast<size_t>(row.n));
        image.sample_row_rotated(expected, 0, row.a, row.b, 1.0, 0.0);
        image.sample_row_rotated_float(expected_floats, 0, row.a, row.b, 1.0, 0.0);
        for (size_t k = 0; k < static_cast<size_t>(row.n); ++k)
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_EQ(doubles[k].channels[c], expected[k][size_t(c)]) << "pixel " << k;
                EXPECT_EQ(floats[k].channels[c], expected_floats[k][size_t(c)]) << "pixel " << k;
            }
    }
    bench.end_pass();
}
