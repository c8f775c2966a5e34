// The root blends a map's colours over the source picture and clips them the same way whichever map gives them:
// a checker of one colour and the bench's constant map of that colour.
#include "ComponentBench.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace ParvaneTests;

TEST(RootRows, RunsAreBlendedOverTheSourcePictureAsEachSampleIs)
{
    constexpr int32_t width = 37;
    constexpr int32_t height = 23;
    // A picture whose every pixel differs from its neighbours, some of them transparent.
    const auto picture = [](int32_t x, int32_t y) {
        return Rgba{x / 36.0, y / 22.0, ((x * y) % 7) / 6.0, ((x + 2 * y) % 3) / 2.0};
    };
    const Rgba colours[] = {
        {0.9, 0.1, 0.4, 0.5},  // translucent
        {0.6, 0.6, 0.6, 0.25}, // nearly transparent
        {0.2, 0.7, 0.3, 0.0},  // transparent
        {0.3, 0.8, 0.1, 1.0},  // opaque
    };
    for (const Rgba& colour : colours)
    {
        SCOPED_TRACE(testing::Message() << "colour alpha " << colour[3]);
        ComponentBench bench;
        bench.full_resolution_pass = true;
        bench.set_image(PictureFormat::PNG8, width, height, picture);
        Map& checker = bench.create_map(L"Checker5");
        bench.point(checker, L"Color1").set_color_value({colour[0], colour[1], colour[2], colour[3]});
        bench.point(checker, L"Color2").set_color_value({colour[0], colour[1], colour[2], colour[3]});
        const std::vector<Rgba> runs = bench.render(checker, width, height);
        bench.connect_constant(bench.root(), L"Source", colour);
        const auto block = bench.render_root(width, height);
        int32_t differing = 0;
        std::string first;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const auto& pixel = block->get_high_precision_bitmap().get_row(y)[x];
                const Rgba samples{pixel.channels[0], pixel.channels[1], pixel.channels[2], pixel.channels[3]};
                if (runs[static_cast<std::size_t>(y * width + x)] == samples)
                    continue;
                if (differing++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        EXPECT_EQ(differing, 0) << "first at " << first;
    }
}
