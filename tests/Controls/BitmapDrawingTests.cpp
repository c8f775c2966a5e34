#include "Controls/BitmapDrawing.h"
#include "Controls/MaskedBitmap.h"
#include "DrawingTestSupport.h"
#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Controls;
using namespace Controls::Utils;
using ControlsTests::Canvas;
using ControlsTests::Rgb;

namespace
{

const Rgb white{255, 255, 255};
const Rgb black{0, 0, 0};
const std::uint32_t black_pixel = make_pixel(0, 0, 0, 0);

int changed_pixels(Canvas& canvas)
{
    const auto& bitmap = canvas->get_bitmap();
    int count = 0;
    for (int y = 0; y < bitmap.get_height(); ++y)
        for (int x = 0; x < bitmap.get_width(); ++x)
            count += canvas.at(x, y) != white;
    return count;
}

} // namespace

TEST(BitmapDrawingTest, LinesSetStraightPixelsAndBlendPairsAcrossSlopes)
{
    Canvas canvas(20, 20);
    auto& bitmap = canvas->get_bitmap();
    draw_line(bitmap, {0, 0}, {10, 0}, black_pixel, false);
    EXPECT_EQ(changed_pixels(canvas), 11);
    EXPECT_EQ(canvas.alpha_at(10, 0), 0); // all four bytes set

    Canvas diagonal(20, 20);
    draw_line(diagonal->get_bitmap(), {3, 3}, {0, 0}, black_pixel, false);
    EXPECT_EQ(changed_pixels(diagonal), 4);
    EXPECT_EQ(diagonal.at(2, 2), black);

    Canvas flat(20, 20);
    draw_line(flat->get_bitmap(), {0, 0}, {10, 4}, black_pixel, true);
    EXPECT_EQ(flat.at(0, 0), black);
    EXPECT_EQ(flat.at(10, 4), black);
    EXPECT_EQ(flat.at(0, 1), black); // the thick companion, one row lower
    EXPECT_EQ(flat.at(10, 5), black);
    for (int x = 1; x < 10; ++x)
    { // every column between holds a blended pair
        int touched = 0;
        for (int y = 0; y < 7; ++y)
            touched += flat.at(x, y) != white;
        EXPECT_GE(touched, 1) << x;
    }

    Canvas steep(20, 20);
    draw_line(steep->get_bitmap(), {0, 0}, {4, 10}, black_pixel, true);
    EXPECT_EQ(steep.at(1, 0), black); // one column to the right
    EXPECT_EQ(steep.at(5, 10), black);

    Canvas none(10, 10);
    draw_line_alpha(none->get_bitmap(), {0, 0}, {9, 3}, make_pixel(0, 0, 0, 0), true);
    EXPECT_EQ(changed_pixels(none), 0);
    draw_line_alpha(none->get_bitmap(), {0, 0}, {9, 0}, make_pixel(0, 0, 0, 128), false);
    EXPECT_EQ(none.at(5, 0), (Rgb{127, 127, 127})); // 255 × 127/255 halfway
    EXPECT_EQ(none.alpha_at(5, 0), 255);            // the fourth byte stays
}

TEST(BitmapDrawingTest, LinesAreClippedToTheBitmap)
{
    Canvas canvas(10, 10);
    draw_line(canvas->get_bitmap(), {-5, 5}, {5, 5}, black_pixel, false);
    EXPECT_EQ(canvas.at(0, 5), black);
    EXPECT_EQ(canvas.at(5, 5), black);
    EXPECT_EQ(changed_pixels(canvas), 6);
    draw_line(canvas->get_bitmap(), {-50, -50}, {-10, 90}, black_pixel, true);
    EXPECT_EQ(changed_pixels(canvas), 6);

    Zelk::Graphics::IntPoint p0{-10, -10};
    Zelk::Graphics::IntPoint p1{30, 30};
    ASSERT_TRUE(clip_line({0, 0, 10, 10}, p0, p1));
    // The ends may come back swapped.
    EXPECT_EQ(std::min(p0.x, p1.x), 0);
    EXPECT_EQ(std::min(p0.y, p1.y), 0);
    EXPECT_EQ(std::max(p0.x, p1.x), 9);
    EXPECT_EQ(std::max(p0.y, p1.y), 9);
    Zelk::Graphics::IntPoint a{-5, 20};
    Zelk::Graphics::IntPoint b{20, 30};
    EXPECT_FALSE(clip_line({0, 0, 10, 10}, a, b));
}

TEST(BitmapDrawingTest, BlendedOutlinesCheckTheirRectangle)
{
    const RealColor black_color{0, 0, 0, 1};
    Canvas canvas(10, 10);
    auto& bitmap = canvas->get_bitmap();
    blend_rect_outline(bitmap, {0, 0, 3, 3}, black_color, 1.0);
    EXPECT_EQ(changed_pixels(canvas), 12);
    EXPECT_EQ(canvas.alpha_at(3, 3), 0);
    blend_rect_outline(bitmap, {5, 5, 5, 9}, black_color, 1.0);
    EXPECT_EQ(changed_pixels(canvas), 12);

    Canvas edge(10, 10);
    blend_rect_outline(edge->get_bitmap(), {0, 0, 10, 10}, black_color, 0.5);
    EXPECT_EQ(edge.at(9, 0), (Rgb{128, 128, 128}));
    EXPECT_EQ(edge.at(0, 5), (Rgb{128, 128, 128}));
    EXPECT_EQ(edge.at(9, 5), white); // right column and bottom row lie outside
    EXPECT_EQ(edge.at(5, 9), white);
    EXPECT_THROW(blend_rect_outline(edge->get_bitmap(), {0, 0, 11, 3}, black_color, 1.0), Zelk::ArgumentError);
    EXPECT_THROW(blend_rect_outline(edge->get_bitmap(), {-1, 0, 3, 3}, black_color, 1.0), Zelk::ArgumentError);

    Zelk::Graphics::BitmapBGRA_U8 bgra(4, 4);
    std::fill(bgra.get_data(), bgra.get_data() + 64, std::uint8_t{0});
    blend_rect_outline_bgra(bgra, {0, 0, 3, 3}, RealColor{1, 0, 0, 1}, 1.0);
    EXPECT_EQ(bgra.get_data()[2], 255); // red is the third byte
    EXPECT_EQ(bgra.get_data()[0], 0);
}

TEST(BitmapDrawingTest, FramesInPointsAndTheirInnerRing)
{
    Canvas canvas(10, 10, 2);
    draw_filled_frame(canvas->get_bitmap(), {1, 1, 5, 5}, black_pixel, make_pixel(255, 0, 0, 0));
    EXPECT_EQ(canvas.at(2, 2), black);
    EXPECT_EQ(canvas.at(10, 10), black); // right and bottom included
    EXPECT_EQ(canvas.at(3, 3), (Rgb{255, 0, 0}));
    EXPECT_EQ(canvas.at(9, 9), (Rgb{255, 0, 0}));

    Canvas ring(10, 10);
    draw_bitmap_frame(ring->get_bitmap(), {2, 2, 8, 8}, RealColor{0, 0, 0, 0.5}, true);
    EXPECT_EQ(ring.at(2, 2), (Rgb{128, 128, 128}));
    EXPECT_EQ(ring.at(7, 5), (Rgb{128, 128, 128}));
    EXPECT_EQ(ring.at(3, 3), (Rgb{128, 128, 128})); // inner ring
    EXPECT_EQ(ring.at(4, 4), white);
    draw_bitmap_frame(ring->get_bitmap(), {2, 2, 8, 8}, RealColor{0, 0, 0, 0}, true);
    EXPECT_EQ(ring.at(2, 2), (Rgb{128, 128, 128}));
}

TEST(BitmapDrawingTest, FillsCheckersGradientsAndGreys)
{
    Canvas canvas(16, 8);
    auto& bitmap = canvas->get_bitmap();
    fill_checker_rect(bitmap, RealColor{0, 0, 0, 0.5}, {0, 0, 8, 8}, {0, 0}, {4, 4});
    EXPECT_EQ(canvas.at(0, 0), (Rgb{128, 128, 128})); // 127.5 to the even 128
    EXPECT_EQ(canvas.at(4, 0), (Rgb{102, 102, 102}));
    EXPECT_EQ(canvas.at(4, 4), (Rgb{128, 128, 128}));
    fill_checker_rect(bitmap, RealColor{0, 0, 0, 0.5}, {12, 4, 30, 30}, {0, 0}, {4, 4}); // clipped
    EXPECT_EQ(canvas.at(15, 7), (Rgb{128, 128, 128}));
    // Nothing spills past the right edge into the next row, nor past the last row.
    EXPECT_EQ(canvas.at(10, 5), white);
    EXPECT_EQ(canvas.at(8, 7), white);

    fill_gradient_columns(bitmap, {8, 0, 16, 4}, RealColor{0, 0, 0, 1}, RealColor{1, 1, 1, 1});
    EXPECT_EQ(canvas.at(8, 3), black);
    EXPECT_EQ(canvas.at(15, 0), white);
    EXPECT_LT(canvas.at(11, 2)[0], canvas.at(12, 2)[0]);

    fill_rect_grey(bitmap, RealColor{1, 0.5, 0, 0.5}, {0, 0, 2, 2});
    EXPECT_EQ(canvas.at(1, 1), (Rgb{64, 64, 64})); // 0.25 × 255 = 63.75
    EXPECT_THROW(fill_rect_grey(bitmap, RealColor{}, {0, 0, 17, 2}), Zelk::Graphics::InvalidBlitParameters);
    fill_bitmap_rect(bitmap, {-4, -4, 1, 1}, make_pixel(1, 2, 3, 4));
    EXPECT_EQ(canvas.at(0, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(canvas.alpha_at(0, 0), 4);
}

TEST(BitmapDrawingTest, FadedBorderCoversRowsAndColumnsWithinTheWidth)
{
    Canvas canvas(20, 10);
    fade_bitmap_border(canvas->get_bitmap(), RGBColor{0, 0, 0}, 2, 1.0);
    for (int y : {0, 1, 8, 9})
        EXPECT_EQ(canvas.at(10, y), black) << y;
    for (int x : {0, 1, 18, 19})
        EXPECT_EQ(canvas.at(x, 5), black) << x;
    EXPECT_EQ(canvas.at(2, 2), white);
    EXPECT_EQ(canvas.at(17, 7), white);
    EXPECT_EQ(changed_pixels(canvas), 2 * 20 * 2 + 6 * 4);
}

TEST(BitmapDrawingTest, MaskedPicturesDeflationAndFalloff)
{
    Canvas canvas(10, 10, 2);
    MaskedBitmap icon(2, 2, 1, 0);
    std::fill(icon.get_data(), icon.get_data() + 16, std::uint8_t{255});
    icon.get_data()[0] = 0; // blue 0 in the top-left pixel
    icon.update_masks();
    draw_masked_bitmap(*canvas, {1.7, 3}, icon, 0);
    EXPECT_EQ(canvas.at(3, 6), (Rgb{255, 255, 0})); // point (1.7, 3) is pixel (3, 6)
    EXPECT_EQ(canvas.at(4, 7), (Rgb{255, 255, 0}));
    EXPECT_EQ(canvas.at(5, 6), white);

    const Zelk::Graphics::Rect narrow = deflate_rect({0, 0, 5, 10}, 3, 3);
    EXPECT_EQ(narrow.left, 0.0);
    EXPECT_EQ(narrow.right, 5.0);
    EXPECT_EQ(narrow.top, 3.0);
    EXPECT_EQ(narrow.bottom, 7.0);

    EXPECT_DOUBLE_EQ(spline_falloff(0), 0.5);
    EXPECT_DOUBLE_EQ(spline_falloff(-1.5), 1.0);
    EXPECT_DOUBLE_EQ(spline_falloff(-2), 1.0);
    EXPECT_NEAR(spline_falloff(1.5), 0.0, 1e-12);
    EXPECT_NEAR(spline_falloff(-0.5), spline_falloff(std::nextafter(-0.5, 0.0)), 1e-9);
    EXPECT_NEAR(spline_falloff(0.5), spline_falloff(std::nextafter(0.5, 1.0)), 1e-9);
}
