#include "Controls/Preview/PreviewComposition.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Controls;
using namespace Controls::PreviewComposition;

namespace
{

Bitmap filled(int width, int height, std::uint8_t value)
{
    Bitmap bitmap(width, height);
    std::memset(bitmap.get_data(), value, std::size_t(width) * height * 4);
    return bitmap;
}

int red(const Bitmap& bitmap, int x, int y)
{
    return bitmap.get_row(y)[x].channels[0];
}

} // namespace

TEST(PreviewCompositionTest, TheFrameCoversTheOutlineOncePerPixel)
{
    Bitmap bitmap = filled(20, 20, 100);
    const IntRect view{0, 0, 20, 20};
    draw_frame(bitmap, view, 5, 5, 10, 8, 10, 8, {200, 200, 200}, 0.5);
    int mixed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (red(bitmap, x, y) != 100)
            {
                EXPECT_EQ(red(bitmap, x, y), 150) << x << "," << y;
                ++mixed;
            }
    EXPECT_EQ(mixed, 2 * 12 + 2 * 8); // the outline of 12 × 10
    EXPECT_EQ(red(bitmap, 4, 4), 150);
    EXPECT_EQ(red(bitmap, 15, 13), 150);
    EXPECT_EQ(bitmap.get_row(4)[4].channels[3], 100); // the fourth byte stays

    // A content taller than the frame continues the sides and closes them at its bottom.
    Bitmap tall = filled(20, 30, 100);
    draw_frame(tall, {0, 0, 20, 30}, 5, 5, 10, 8, 10, 12, {200, 200, 200}, 0.5);
    EXPECT_EQ(red(tall, 4, 16), 150);
    EXPECT_EQ(red(tall, 15, 17), 150);
    EXPECT_EQ(red(tall, 8, 17), 150);
    EXPECT_EQ(red(tall, 8, 18), 100);
}

TEST(PreviewCompositionTest, TheShadowGivesEveryPixelOneFactor)
{
    const PreviewShadowTables tables(4, 0.5);
    const auto& profile = tables.get_edge_profile(1);
    const auto& corner = tables.get_corner_table(1);
    Bitmap bitmap = filled(60, 60, 200);
    const IntRect view{0, 0, 60, 60};
    draw_shadow(bitmap, view, 20, 20, 20, 20, profile, corner);
    const auto expected = [](std::int32_t factor) {
        return static_cast<int>((200 * std::int64_t(factor) + 32768) / 65536);
    };
    // The left band: the outermost column (20 - 1 - 4) takes profile[0], the next profile[1].
    EXPECT_EQ(red(bitmap, 15, 30), expected(profile[0]));
    EXPECT_EQ(red(bitmap, 18, 30), expected(profile[3]));
    EXPECT_EQ(red(bitmap, 19, 30), 200); // the outline column
    // The corner square round (19, 19): its outer corner takes C[0][0], the quarter inside stays.
    EXPECT_EQ(red(bitmap, 15, 15), expected(corner[0][0]));
    EXPECT_EQ(red(bitmap, 19, 15), expected(corner[0][4]));
    EXPECT_EQ(red(bitmap, 22, 22), 200);
    // Where the top band meets the top-right corner square the pixel is darkened once.
    EXPECT_EQ(red(bitmap, 36, 15), expected(corner[0][8]));
    EXPECT_EQ(red(bitmap, 35, 15), expected(profile[0]));
    // Nothing outside the view is touched.
    Bitmap small = filled(18, 18, 200);
    draw_shadow(small, {0, 0, 18, 18}, 20, 20, 20, 20, profile, corner);
    EXPECT_EQ(red(small, 17, 17), expected(corner[2][2]));
}

TEST(PreviewCompositionTest, GridLinesAlternateTheirStrength)
{
    Bitmap bitmap = filled(200, 200, 100);
    draw_grid(bitmap, {0, 0, 200, 200}, 4, {200, 200, 200});
    EXPECT_EQ(red(bitmap, 10, 50), 105);  // 0.05 of the way
    EXPECT_EQ(red(bitmap, 10, 100), 115); // 0.15
    EXPECT_EQ(red(bitmap, 10, 150), 105);
    EXPECT_EQ(red(bitmap, 50, 10), 105);
    EXPECT_EQ(red(bitmap, 10, 10), 100);
    EXPECT_EQ(red(bitmap, 50, 100), 119); // a crossing is mixed twice: 115, then 0.05 of the rest
}
