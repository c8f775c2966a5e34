// A blur pass over a picture reads each line as the map's row sampler gives it.
#include "../ComponentBench.h"

#include "PVNLibComponents/Blurs/BlurImplementation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

// A pass along the rows reads its lines through the map's row sampler: the same values, bit for bit, in doubles
// and floats, for long rows, from outside the picture's sides and above it, and for a single pixel.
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
