/*
 * Checks how a masked bitmap derives its reduced levels and row masks from its pixels, and how it
 * draws itself into a target of another display scale. Pixels are written straight into the
 * bitmap's memory, which does not refresh what was derived from them, so update_masks() has to
 * follow the last write before the new content can be drawn or compared. Source pixels are listed
 * blue, green, red, alpha, while the white target is read back red first.
 */
#include "Controls/MaskedBitmap.h"
#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace Controls;
using Zelk::Graphics::BitmapRGBA_U8;

namespace
{

using Bgra = std::array<int, 4>;

void put(MaskedBitmap& picture, int x, int y, Bgra pixel)
{
    std::uint8_t* p = picture.get_bitmap().get_row_data(y) + x * 4;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(pixel[i]);
}

Bgra level_pixel(const MaskedBitmap& picture, unsigned level, int x, int y)
{
    const std::uint8_t* p = picture.get_level(level).get_row_data(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

struct Target
{
    // The fill covers width * height * 4 bytes in one go, so it counts on rows that follow each
    // other without padding. A pixel that still reads 255 in all four bytes was not drawn on.
    Target(int width, int height, int scale) : bitmap(width, height)
    {
        bitmap.set_display_scale(scale);
        std::memset(bitmap.get_data(), 255, static_cast<std::size_t>(width) * height * 4);
    }
    std::array<int, 4> at(int x, int y) const
    {
        const std::uint8_t* p = bitmap.get_row_data(y) + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    BitmapRGBA_U8 bitmap;
};

} // namespace

TEST(MaskedBitmapTest, ReducedLevelsAverageBlocksAndPairs)
{
    // The last argument is the number of reduced levels besides the full-size level 0. Halving 3
    // pixels leaves 1, and a 1x1 level cannot shrink further, so level 2 repeats level 1.
    MaskedBitmap square(3, 3, 1, 2);
    put(square, 0, 0, {4, 8, 12, 255});
    put(square, 1, 0, {8, 8, 12, 255});
    put(square, 0, 1, {0, 8, 12, 255});
    put(square, 1, 1, {3, 8, 13, 255});
    put(square, 2, 2, {200, 200, 200, 200}); // third row and column unused
    square.update_masks();
    EXPECT_EQ(square.get_level(1).get_width(), 1);
    EXPECT_EQ(level_pixel(square, 1, 0, 0), (Bgra{3, 8, 12, 255})); // 15 >> 2, 49 >> 2
    EXPECT_EQ(level_pixel(square, 2, 0, 0), level_pixel(square, 1, 0, 0));

    // With a single row there are no 2x2 blocks, so neighbours are averaged in pairs: (0 + 10) / 2
    // = 5 and (20 + 30) / 2 = 25. The fifth pixel has no partner and drops out.
    MaskedBitmap row(5, 1, 1, 1);
    for (int x = 0; x < 5; ++x)
        put(row, x, 0, {x * 10, 0, 0, 255});
    row.update_masks();
    EXPECT_EQ(row.get_level(1).get_width(), 2);
    EXPECT_EQ(level_pixel(row, 1, 0, 0)[0], 5);
    EXPECT_EQ(level_pixel(row, 1, 1, 0)[0], 25);
}

TEST(MaskedBitmapTest, MasksSortRowsIntoRuns)
{
    MaskedBitmap picture(4, 2, 1, 0);
    // Before the first update_masks() the mask holds this one marker instead of real runs.
    EXPECT_EQ(picture.get_mask(0).runs, (std::vector<std::uint32_t>{0xFFFFFFFFu}));
    put(picture, 2, 0, {0, 0, 0, 255});
    put(picture, 3, 0, {0, 0, 0, 128});
    for (int x = 0; x < 4; ++x)
        put(picture, x, 1, {0, 0, 0, 255});
    picture.update_masks();
    // The top two bits of a run tell its kind, the low bits its length. Row 0 is 2 transparent, 1
    // opaque and 1 blended pixel; row 1 is 4 opaque ones and starts at index 3 of the same list.
    EXPECT_EQ(picture.get_mask(0).runs, (std::vector<std::uint32_t>{0x80000002u, 0x00000001u, 0x40000001u, 4u}));
    EXPECT_EQ(picture.get_mask(0).row_starts, (std::vector<std::uint32_t>{0, 3}));
}

TEST(MaskedBitmapTest, DrawingEnlargesToTheTargetScaleAndClips)
{
    MaskedBitmap picture(10, 10, 1, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            put(picture, x, y, {x, 0, 100, 255}); // blue byte x, red 100
    put(picture, 9, 9, {0, 0, 0, 0});
    Target target(30, 30, 2);
    EXPECT_THROW(picture.draw_at(target.bitmap, {0, 0}, 0), Zelk::StateError);
    picture.update_masks();
    EXPECT_THROW(picture.draw_at(target.bitmap, {0, 0}, 1), Zelk::ArgumentError);

    // The position counts target pixels. The 10 source pixels become 20, so from (-3, 4) the
    // picture covers columns 0 to 16 and rows 4 to 23.
    EXPECT_TRUE(picture.draw_at(target.bitmap, {-3, 4}, 0));
    EXPECT_EQ(target.at(0, 4), (std::array<int, 4>{100, 0, 1, 0})); // source column (0 + 3) / 2
    EXPECT_EQ(target.at(16, 4)[2], 9);
    EXPECT_EQ(target.at(16, 23), (std::array<int, 4>{255, 255, 255, 255})); // transparent corner
    EXPECT_EQ(target.at(17, 4), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(target.at(0, 3), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(target.at(0, 23)[0], 100);
    EXPECT_EQ(target.at(0, 24)[0], 255);

    // A picture given scale 0 is drawn as a scale-1 one: doubled into the scale-2 target, not a division by 0.
    MaskedBitmap unscaled(1, 1, 0, 0);
    put(unscaled, 0, 0, {7, 0, 0, 255});
    unscaled.update_masks();
    Target doubled(4, 4, 2);
    EXPECT_TRUE(unscaled.draw(doubled.bitmap, 0));
    EXPECT_EQ(doubled.at(1, 1)[2], 7);
    EXPECT_EQ(doubled.at(2, 2)[2], 255);

    Target untouched(30, 30, 1);
    EXPECT_FALSE(picture.draw_at(untouched.bitmap, {40, 40}, 0));
    EXPECT_EQ(untouched.at(29, 29), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST(MaskedBitmapTest, BlendedPixelsMixByTheirAlpha)
{
    MaskedBitmap picture(2, 1, 2, 0);
    put(picture, 0, 0, {0, 0, 0, 1});
    put(picture, 1, 0, {0, 0, 200, 128});
    picture.update_masks();
    Target target(2, 1, 1); // a denser picture is drawn pixel for pixel
    EXPECT_TRUE(picture.draw(target.bitmap, 0));
    const auto faint = target.at(0, 0);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_GE(faint[channel], 254);
    // Red is 200 * 128 + 255 * 127 + 255 = 58240, and 58240 >> 8 = 227.
    EXPECT_EQ(target.at(1, 0)[0], (200 * 128 + 255 * 127 + 255) >> 8);
    EXPECT_EQ(target.at(1, 0)[3], 255); // the fourth byte stays
}
