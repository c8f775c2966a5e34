// Rendered real-valued pictures turned into thumbnail bytes: clamping, the checkerboard, the dither noise
// against a plain re-statement of its generator, tiles against one whole blend, and the bounds refused.
#include "Application/Dialogs/ThumbnailBitmaps.h"

#include "support/ExceptionMessage.h"

#include "Controls/ThumbnailBlend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

using ParvaneTest::message_of;
using PVN::ByteBitmap;
using PVN::FloatBitmap;
using Zelk::Graphics::IntPoint;
using Zelk::Graphics::PixelInfo;

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

void set_pixel(FloatBitmap& bitmap, int x, int y, float r, float g, float b, float a)
{
    auto& pixel = bitmap.get_row(y)[x];
    pixel.set<PixelInfo::Red>(r);
    pixel.set<PixelInfo::Green>(g);
    pixel.set<PixelInfo::Blue>(b);
    pixel.set<PixelInfo::Alpha>(a);
}

FloatBitmap filled(int width, int height, float r, float g, float b, float a, int scale = 1)
{
    FloatBitmap bitmap(width, height);
    bitmap.set_display_scale(scale);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set_pixel(bitmap, x, y, r, g, b, a);
    return bitmap;
}

// A source whose colours vary per pixel and whose alpha spans transparent to opaque.
FloatBitmap gradient(int width, int height)
{
    FloatBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set_pixel(bitmap, x, y, float(x) / float(width), float(y) / float(height), 0.5f, float((x + y) % 5) / 4.0f);
    return bitmap;
}

std::array<int, 4> bytes_at(const ByteBitmap& bitmap, int x, int y)
{
    const auto& pixel = bitmap.get_row(y)[x];
    return {pixel.get<PixelInfo::Red>(), pixel.get<PixelInfo::Green>(), pixel.get<PixelInfo::Blue>(),
            pixel.get<PixelInfo::Alpha>()};
}

ByteBitmap blank(int width, int height, int scale = 1)
{
    ByteBitmap bitmap(width, height);
    bitmap.set_display_scale(scale);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x].set<PixelInfo::Alpha>(77);
    return bitmap;
}

TEST(ThumbnailBitmaps, ConversionClampsAndKeepsSizeAndScale)
{
    FloatBitmap source(5, 1);
    source.set_display_scale(2);
    set_pixel(source, 0, 0, 1.5f, -0.25f, NOT_A_NUMBER, 1.0f);
    set_pixel(source, 1, 0, 0.5f, 1.0f, 0.0f, 0.0f);
    set_pixel(source, 2, 0, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.2f,
              NOT_A_NUMBER);
    set_pixel(source, 3, 0, 0.9999f, 0.0001f, 0.75f, 1.0f);
    set_pixel(source, 4, 0, 0.25f, 0.5f, 0.125f, 2.0f);
    const ByteBitmap bytes = PVN::to_8bit_bitmap(source);
    EXPECT_EQ(bytes.get_width(), 5);
    EXPECT_EQ(bytes.get_height(), 1);
    EXPECT_EQ(bytes.get_display_scale(), 2);
    // 0.5 × 255 = 127.5 goes to the even neighbour 128; the fourth byte is always 0.
    EXPECT_EQ(bytes_at(bytes, 0, 0), (std::array<int, 4>{255, 0, 0, 0}));
    EXPECT_EQ(bytes_at(bytes, 1, 0), (std::array<int, 4>{128, 255, 0, 0}));
    EXPECT_EQ(bytes_at(bytes, 2, 0), (std::array<int, 4>{255, 0, 51, 0}));
    EXPECT_EQ(bytes_at(bytes, 3, 0), (std::array<int, 4>{255, 0, 191, 0}));
    EXPECT_EQ(bytes_at(bytes, 4, 0), (std::array<int, 4>{64, 128, 32, 0}));

    // The wrapper built from the picture and one assigned it hold the same bytes at the same scale.
    Controls::BitmapWrapper built(source);
    Controls::BitmapWrapper assigned;
    PVN::assign_float_bitmap(assigned, source);
    for (const Controls::BitmapWrapper* wrapper : {&built, &assigned})
    {
        ASSERT_TRUE(wrapper->is_initialized());
        EXPECT_EQ(wrapper->get_bitmap().get_width(), 5);
        EXPECT_EQ(wrapper->get_bitmap().get_display_scale(), 2);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(bytes_at(wrapper->get_bitmap(), x, 0), bytes_at(bytes, x, 0)) << x;
    }
    built.release();
    assigned.release();
}

TEST(ThumbnailBitmaps, CheckerboardUnderTransparentPixels)
{
    struct Case
    {
        const char* name;
        float alpha;
        std::array<int, 4> light;
        std::array<int, 4> dark;
    };
    // Colour (0.4, 1.2, NaN): clamped to (0.4, 1, 0) before the blend.
    const std::vector<Case> cases = {
        {"opaque", 1.0f, {102, 255, 0, 0}, {102, 255, 0, 0}},
        {"above one", 3.0f, {102, 255, 0, 0}, {102, 255, 0, 0}},
        {"transparent", 0.0f, {255, 255, 255, 0}, {204, 204, 204, 0}},
        {"negative", -1.0f, {255, 255, 255, 0}, {204, 204, 204, 0}},
        {"not a number", NOT_A_NUMBER, {255, 255, 255, 0}, {204, 204, 204, 0}},
        // 0.4 × 0.5 + 0.5 = 0.7; 1 × 0.5 + 0.4 = 0.9 on the dark cell.
        {"half", 0.5f, {179, 255, 128, 0}, {153, 230, 102, 0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const FloatBitmap source = filled(24, 12, 0.4f, 1.2f, NOT_A_NUMBER, test.alpha);
        ByteBitmap destination = blank(24, 12);
        PVN::blend_on_checkerboard(destination, source, {0, 0, 24, 12}, {0, 0}, {0, 0}, 6, 6, false);
        // Cell size 6: columns and rows 0 to 5 light, columns 6 to 11 of those rows dark, then light again.
        EXPECT_EQ(bytes_at(destination, 0, 0), test.light);
        EXPECT_EQ(bytes_at(destination, 5, 5), test.light);
        EXPECT_EQ(bytes_at(destination, 6, 0), test.dark);
        EXPECT_EQ(bytes_at(destination, 11, 5), test.dark);
        EXPECT_EQ(bytes_at(destination, 12, 0), test.light);
        EXPECT_EQ(bytes_at(destination, 6, 6), test.light);
        EXPECT_EQ(bytes_at(destination, 0, 6), test.dark);
    }

    // At scale 2 a cell of 6 × 2 pixels is 12 pixels wide.
    const FloatBitmap source = filled(24, 4, 0, 0, 0, 0, 2);
    ByteBitmap destination = blank(24, 4, 2);
    PVN::blend_on_checkerboard(destination, source, {0, 0, 24, 4}, {0, 0}, {0, 0}, 12, 12, false);
    EXPECT_EQ(bytes_at(destination, 11, 0)[0], 255);
    EXPECT_EQ(bytes_at(destination, 12, 0)[0], 204);
}

// The dither noise as its generator is described: the block's seed advanced one step at a time.
std::array<double, 4> reference_noise(std::int32_t px, std::int32_t py)
{
    auto floor16 = [](std::int32_t v) { return 16 * static_cast<std::int32_t>(std::floor(v / 16.0)); };
    const std::int32_t bx = floor16(px);
    const std::int32_t by = floor16(py);
    std::uint32_t state =
        (0x29ddb2c5u * static_cast<std::uint32_t>(bx)) ^ (0x36913fedu * static_cast<std::uint32_t>(by));
    const int steps = 8 * ((py - by) * 16 + (px - bx));
    for (int k = 0; k < steps; ++k)
        state = state * 1103515245u + 12345u;
    std::array<double, 4> noise{};
    for (double& value : noise)
    {
        const std::uint32_t x1 = state = state * 1103515245u + 12345u;
        const std::uint32_t x2 = state = state * 1103515245u + 12345u;
        const std::uint32_t r = ((x1 >> 1) & 0x7fff8000u) | (x2 >> 16);
        value = (r * 4.656612875245797e-10 - 0.5) * 0.0039214494181614296;
    }
    return noise;
}

std::array<int, 4> reference_pixel(const FloatBitmap& source, int sx, int sy, std::int32_t px, std::int32_t py,
                                   double cell_width, double cell_height)
{
    const auto& pixel = source.get_row(sy)[sx];
    const std::array<double, 4> noise = reference_noise(px, py);
    double c[3] = {pixel.get<PixelInfo::Red>() + noise[0], pixel.get<PixelInfo::Green>() + noise[1],
                   pixel.get<PixelInfo::Blue>() + noise[2]};
    for (double& v : c)
        v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    const double alpha = pixel.get<PixelInfo::Alpha>() + noise[3];
    if (!(alpha >= 1.0))
    {
        const double a = alpha > 0.0 ? alpha : 0.0;
        const bool odd = ((static_cast<std::int64_t>(std::trunc(px / cell_width)) ^
                           static_cast<std::int64_t>(std::trunc(py / cell_height))) &
                          1) != 0;
        const double g = odd ? 0.8 : 1.0;
        for (double& v : c)
            v = v * a + g * (1.0 - a);
    }
    return {int(std::nearbyint(c[0] * 255)), int(std::nearbyint(c[1] * 255)), int(std::nearbyint(c[2] * 255)), 0};
}

TEST(ThumbnailBitmaps, DitherFollowsThePatternPlaneWhateverTheTiles)
{
    const FloatBitmap source = gradient(40, 36);
    struct Case
    {
        const char* name;
        IntPoint pattern;
    };
    // Negative origins cross block and cell edges below zero; the seeds are computed in 32 bits.
    for (const Case& test : {Case{"zero", {0, 0}}, Case{"negative", {-37, -1000003}}, Case{"large", {2147483000, 5}},
                             Case{"most negative", {-2147483600, -2147483600}}})
    {
        SCOPED_TRACE(test.name);
        ByteBitmap whole = blank(40, 36);
        PVN::blend_on_checkerboard(whole, source, {0, 0, 40, 36}, {0, 0}, test.pattern, 7, 5, true);
        int mismatches = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 40; ++x)
                mismatches += bytes_at(whole, x, y) !=
                              reference_pixel(source, x, y, test.pattern.x + x, test.pattern.y + y, 7.0, 5.0);
        EXPECT_EQ(mismatches, 0);

        // Four tiles blended apart, each from its source origin into its own place, give the whole blend.
        ByteBitmap tiled = blank(40, 36);
        for (const Controls::BlendRect& tile :
             {Controls::BlendRect{0, 0, 13, 20}, Controls::BlendRect{13, 0, 40, 20}, Controls::BlendRect{0, 20, 29, 36},
              Controls::BlendRect{29, 20, 40, 36}})
            PVN::blend_on_checkerboard(tiled, source, tile, {tile.left, tile.top}, test.pattern, 7, 5, true);
        int tile_mismatches = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 40; ++x)
                tile_mismatches += bytes_at(tiled, x, y) != bytes_at(whole, x, y);
        EXPECT_EQ(tile_mismatches, 0);
    }

    // Neighbouring 16 × 16 blocks get different noise.
    EXPECT_NE(reference_noise(0, 0), reference_noise(16, 0));
}

TEST(ThumbnailBitmaps, BlendRefusesRectanglesOutsideTheBitmapsAndMismatchedScales)
{
    const FloatBitmap source = filled(8, 8, 0.5f, 0.5f, 0.5f, 1.0f);
    const FloatBitmap double_scale = filled(8, 8, 0.5f, 0.5f, 0.5f, 1.0f, 2);
    struct Case
    {
        const char* name;
        Controls::BlendRect rectangle;
        IntPoint origin;
    };
    const std::vector<Case> cases = {
        {"left of the destination", {-1, 0, 4, 4}, {0, 0}},
        {"below the destination", {0, 4, 4, 9}, {0, 0}},
        {"reversed", {4, 0, 2, 4}, {0, 0}},
        {"source origin negative", {0, 0, 4, 4}, {-1, 0}},
        {"past the source", {0, 0, 4, 4}, {5, 5}},
        {"overflowing", {0, 0, 8, 8}, {2147483647, 0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ByteBitmap destination = blank(8, 8);
        EXPECT_EQ(message_of([&] {
                      PVN::blend_on_checkerboard(destination, source, test.rectangle, test.origin, {0, 0}, 6, 6, true);
                  }),
                  L"Blending rectangle lies outside the bitmaps.");
        EXPECT_EQ(bytes_at(destination, 0, 0)[3], 77) << "nothing written";
    }
    ByteBitmap destination = blank(8, 8);
    EXPECT_EQ(message_of([&] {
                  PVN::blend_on_checkerboard(destination, double_scale, {0, 0, 8, 8}, {0, 0}, {0, 0}, 6, 6, false);
              }),
              L"Bitmap resolution mismatch in blending operation.");
    // An empty rectangle at the edge is inside and writes nothing.
    PVN::blend_on_checkerboard(destination, source, {8, 8, 8, 8}, {8, 8}, {0, 0}, 6, 6, false);
    EXPECT_EQ(bytes_at(destination, 7, 7)[3], 77);
}

} // namespace
