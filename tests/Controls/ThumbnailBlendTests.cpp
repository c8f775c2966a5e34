#include "Controls/ThumbnailBlend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using Zelk::Graphics::BitmapBGR_U8;
using Zelk::Graphics::BitmapRGBA_F32;
using Zelk::Graphics::BitmapRGBA_F64;
using Zelk::Graphics::BitmapRGBX_U8;

template <class Bitmap>
void fill(Bitmap& bitmap, double red, double green, double blue, double alpha)
{
    for (int y = 0; y < bitmap.get_height(); ++y)
        for (int x = 0; x < bitmap.get_width(); ++x)
        {
            using Channel = typename Bitmap::pixel_type::channel_type;
            const double values[4] = {red, green, blue, alpha};
            for (int c = 0; c < Bitmap::pixel_type::channel_count; ++c)
                bitmap.get_row(y)[x].channels[c] = static_cast<Channel>(values[c]);
        }
}

// Blue, green, red bytes of a destination pixel.
std::vector<int> bgr(const BitmapBGR_U8& bitmap, int x, int y)
{
    const auto& pixel = bitmap.get_row(y)[x];
    return {pixel.channels[0], pixel.channels[1], pixel.channels[2]};
}

TEST(ThumbnailBlend, ColoursClampAndTransparencyShowsTheCheckerboard)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One pixel a case at absolute (x, 0) with cells 6 × 6: x 0 is a light cell, x 6 a dark one.
    struct Case
    {
        double red, green, blue, alpha;
        int x;
        std::vector<int> expected; // blue, green, red
    };
    const std::vector<Case> cases = {
        {0.2, 0.4, 0.6, 1.0, 0, {153, 102, 51}},   // opaque: the colour itself
        {0.2, 0.4, 0.6, 7.0, 6, {153, 102, 51}},   // alpha above 1 counts as opaque
        {1.2, -0.5, nan, 1.0, 0, {0, 0, 255}},     // above 1 is 1; negative and not-a-number are 0
        {0.3, 0.3, 0.3, 0.0, 0, {255, 255, 255}},  // alpha 0: the light cell
        {0.3, 0.3, 0.3, 0.0, 6, {204, 204, 204}},  // ... and the dark one, round(0.8 · 255)
        {0.3, 0.3, 0.3, -2.0, 6, {204, 204, 204}}, // negative alpha is 0
        {0.3, 0.3, 0.3, nan, 0, {255, 255, 255}},  // so is not-a-number
        {1.0, 0.0, 0.0, 0.25, 6, {153, 153, 217}}, // a quarter over the dark cell: 0.85 and 0.6
        {0.5, 0.5, 0.5, 1.0, 0, {128, 128, 128}},  // 127.5 rounds to the even 128
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.x);
        SCOPED_TRACE(item.alpha);
        BitmapRGBA_F32 source(1, 1);
        fill(source, item.red, item.green, item.blue, item.alpha);
        BitmapBGR_U8 destination(1, 1);
        Controls::blend_rendering_block(destination, source, {0, 0, 1, 1}, 0, 0, item.x, 0, 6.0, 6.0, false);
        EXPECT_EQ(bgr(destination, 0, 0), item.expected);
    }
}

TEST(ThumbnailBlend, TheCheckerboardFollowsAbsoluteCoordinates)
{
    // A transparent 12 × 1 block whose first pixel lies at x = -7: cells are -7..-6 (truncated quotient -1, dark),
    // -5..5 (0, light, eleven pixels wide across zero), then 6.. (1, dark).
    BitmapRGBA_F64 source(14, 1);
    fill(source, 0.0, 0.0, 0.0, 0.0);
    BitmapBGR_U8 destination(14, 1);
    Controls::blend_rendering_block(destination, source, {0, 0, 14, 1}, 0, 0, -7, 0, 6.0, 6.0, false);
    std::vector<int> greys;
    for (int x = 0; x < 14; ++x)
        greys.push_back(bgr(destination, x, 0)[0]);
    EXPECT_EQ(greys, (std::vector<int>{204, 204, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 204}));
    // Cells of no size make no checkerboard: every pixel lies on a light cell.
    Controls::blend_rendering_block(destination, source, {0, 0, 14, 1}, 0, 0, -7, 0, 0.0, 0.0, false);
    for (int x = 0; x < 14; ++x)
        EXPECT_EQ(bgr(destination, x, 0)[0], 255) << x;
}

TEST(ThumbnailBlend, DitherNoiseBelongsToTheImagePixelNotToTheBlock)
{
    // A gradient rendered as one 40 × 20 block, and as four blocks that split it unevenly across dither cells.
    BitmapRGBA_F32 whole(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
        {
            auto* channels = whole.get_row(y)[x].channels;
            channels[0] = static_cast<float>(x) / 40.0f;
            channels[1] = static_cast<float>(y) / 20.0f;
            channels[2] = 0.5f + 0.5f / 255.0f;
            channels[3] = static_cast<float>(x + y) / 60.0f;
        }
    BitmapBGR_U8 expected(40, 20);
    Controls::blend_rendering_block(expected, whole, {0, 0, 40, 20}, 0, 0, 0, 0, 6.0, 6.0, true);

    BitmapBGR_U8 pieces(40, 20);
    // Each piece is read from the whole bitmap at its own source position, its block origin at (0, 0).
    for (const Controls::BlendRect& piece : {Controls::BlendRect{0, 0, 21, 7}, Controls::BlendRect{21, 0, 40, 7},
                                             Controls::BlendRect{0, 7, 3, 20}, Controls::BlendRect{3, 7, 40, 20}})
        Controls::blend_rendering_block(pieces, whole, piece, piece.left, piece.top, 0, 0, 6.0, 6.0, true);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(bgr(pieces, x, y), bgr(expected, x, y)) << x << ", " << y;

    // The noise moves values by less than a level, and it does move them: some pixels differ from the plain blend.
    BitmapBGR_U8 plain(40, 20);
    Controls::blend_rendering_block(plain, whole, {0, 0, 40, 20}, 0, 0, 0, 0, 6.0, 6.0, false);
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
            {
                const int difference = bgr(plain, x, y)[c] - bgr(expected, x, y)[c];
                ASSERT_LE(std::abs(difference), 1);
                changed += difference != 0;
            }
    EXPECT_GT(changed, 0);
}

TEST(ThumbnailBlend, NoiseOfTheSamePlaceDiffersBetweenCellsIncludingNegativeOnes)
{
    Controls::ThumbnailBlend::DitherNoise noise;
    double a[4];
    double b[4];
    double c[4];
    noise.next(3, 5, a);
    noise.next(19, 5, b);  // same place in the next cell to the right
    noise.next(-13, 5, c); // same place in the cell left of zero (origin -16)
    EXPECT_NE(a[0], b[0]);
    EXPECT_NE(a[0], c[0]);
    EXPECT_NE(b[0], c[0]);
    for (double value : {a[0], a[1], a[2], a[3], b[0], c[3]})
        EXPECT_LT(std::abs(value), 0.5 / 255.0);
    // A seek lands where stepping through the cell pixel by pixel arrives.
    double stepped[4];
    double sought[4];
    noise.reset();
    for (int x = 16; x <= 27; ++x)
        noise.next(x, 33, stepped);
    Controls::ThumbnailBlend::DitherNoise fresh;
    fresh.next(27, 33, sought);
    EXPECT_EQ(std::vector<double>(stepped, stepped + 4), std::vector<double>(sought, sought + 4));
}

TEST(ThumbnailBlend, SkippingStatesEqualsSteppingThem)
{
    for (std::uint64_t steps : {0ull, 1ull, 2ull, 7ull, 8ull * 255ull, 100003ull})
    {
        std::uint32_t state = 702395077u;
        for (std::uint64_t i = 0; i < steps; ++i)
            state = Controls::ThumbnailBlend::next_state(state);
        EXPECT_EQ(Controls::ThumbnailBlend::skip_states(702395077u, steps), state) << steps;
    }
}

TEST(ThumbnailBlend, LayoutsPrecisionsAndBounds)
{
    BitmapRGBA_F64 source(4, 4);
    fill(source, 1.0, 0.5, 0.0, 1.0);
    // A red-first destination with a fourth byte gets the same colours, its fourth byte as asked.
    BitmapRGBX_U8 padded(4, 4);
    fill(padded, 9, 9, 9, 9);
    Controls::blend_rendering_block(padded, source, {1, 1, 3, 3}, 0, 0, 0, 0, 6.0, 6.0, false);
    const auto* pixel = padded.get_row(1)[1].channels;
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 128, 0, 0}));
    // Outside the rectangle nothing changes.
    const auto* untouched = padded.get_row(0)[0].channels;
    EXPECT_EQ(std::vector<int>(untouched, untouched + 4), (std::vector<int>{9, 9, 9, 9}));

    // A rectangle reaching past both bitmaps writes only what lies inside them; an empty one writes nothing.
    BitmapBGR_U8 destination(3, 3);
    fill(destination, 7, 7, 7, 7);
    Controls::blend_rendering_block(destination, source, {2, 2, 50, 50}, 3, 3, 0, 0, 6.0, 6.0, false);
    EXPECT_EQ(bgr(destination, 2, 2), (std::vector<int>{0, 128, 255}));
    EXPECT_EQ(bgr(destination, 1, 1), (std::vector<int>{7, 7, 7}));
    Controls::blend_rendering_block(destination, source, {0, 2, 3, 1}, 0, 0, 0, 0, 6.0, 6.0, true);
    EXPECT_EQ(bgr(destination, 0, 2), (std::vector<int>{7, 7, 7}));

    // Different resolutions: refused, nothing written.
    source.set_display_scale(2);
    try
    {
        Controls::blend_rendering_block(destination, source, {0, 0, 3, 3}, 0, 0, 0, 0, 6.0, 6.0, false);
        ADD_FAILURE() << "no error";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Bitmap resolution mismatch in blending operation.");
    }
    EXPECT_EQ(bgr(destination, 0, 0), (std::vector<int>{7, 7, 7}));
}

} // namespace

namespace
{

// The workspace's noise of one value as its boxes define it, stepped plainly: the 16 × 16 tile's state advanced by
// eight steps per pixel before, two outputs per value in the order red, green, blue, alpha.
double workspace_noise(int x, int y, int channel)
{
    const int tile_x = x - ((x % 16) + 16) % 16;
    const int tile_y = y - ((y % 16) + 16) % 16;
    std::uint32_t state =
        (702395077u * static_cast<std::uint32_t>(tile_x)) ^ (915488749u * static_cast<std::uint32_t>(tile_y));
    const int steps = 8 * ((x - tile_x) + 16 * (y - tile_y)) + 2 * channel;
    for (int step = 0; step < steps; ++step)
        state = state * 1103515245u + 12345u;
    const std::uint32_t s1 = state = state * 1103515245u + 12345u;
    const std::uint32_t s2 = state * 1103515245u + 12345u;
    const std::uint32_t bits = ((s1 >> 1) & 2147450880u) | (s2 >> 16);
    return (static_cast<double>(bits) / 2147483648.0 - 0.5) / 255.0;
}

// Values placed half way between the workspace's noise and the shared one, across a rounding edge: the
// workspace's blend of a high-precision block must land on its own side of every edge.
TEST(ThumbnailBlend, TheWorkspaceNoiseIsItsOwn)
{
    BitmapRGBA_F64 block(16, 4);
    BitmapBGR_U8 expected(16, 4);
    Controls::ThumbnailBlend::DitherNoise shared;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
        {
            double others[4];
            shared.next(x, y, others);
            auto* channels = block.get_row(y)[x].channels;
            for (int c = 0; c < 3; ++c)
            {
                const double edge = (40.5 + 7 * c + x) / 255.0;
                channels[c] = edge - (workspace_noise(x, y, c) + others[c]) / 2;
                expected.get_row(y)[x].channels[2 - c] =
                    static_cast<std::uint8_t>(std::nearbyint((channels[c] + workspace_noise(x, y, c)) * 255.0));
            }
            channels[3] = 2.0; // opaque whatever the noise
        }
    BitmapBGR_U8 workspace(16, 4);
    Controls::blend_block_over_checkerboard(workspace, block, {0, 0, 16, 4}, 0, 0, 0, 0, 7.0, 7.0, true);
    BitmapBGR_U8 other(16, 4);
    Controls::blend_rendering_block(other, block, {0, 0, 16, 4}, 0, 0, 0, 0, 7.0, 7.0, true, 255);
    int differing = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
        {
            EXPECT_EQ(bgr(workspace, x, y), bgr(expected, x, y)) << x << ", " << y;
            differing += bgr(other, x, y) != bgr(expected, x, y);
        }
    // The shared noise is not the same: it lands on the other side of some edges.
    EXPECT_GT(differing, 0);
}

} // namespace
