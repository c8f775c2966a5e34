/*
 * Exercises the pixel routines behind the preview on small bitmaps and compares the resulting
 * bytes with values worked out by hand. A typical test paints a source in one colour, sends it
 * through a blend, copy, conversion or fill into a DisplayBitmap, and reads single pixels back.
 * The sources differ in channel type, and several carry values beyond the normal range or NaN, so
 * limiting and rounding are tested along with the plain arithmetic. Other tests cover the dither
 * noise, the squares of progressive passes, pixel reduction and the checker cell size. No state is
 * shared between tests.
 */
#include "Controls/Preview/PreviewPixels.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace Controls::PreviewPixels;
using Zelk::Graphics::BitmapRGBA_F32;
using Zelk::Graphics::BitmapRGBA_F64;
using Zelk::Graphics::BitmapRGBA_U15;
using Zelk::Graphics::BitmapRGBA_U16;

namespace
{

using Bytes = std::array<int, 3>;

// Leaves out the fourth channel, so a test that cares about it has to read it from the row itself.
Bytes bytes_at(const DisplayBitmap& bitmap, int x, int y)
{
    const auto& pixel = bitmap.get_row(y)[x];
    return {pixel.channels[0], pixel.channels[1], pixel.channels[2]};
}

// One Value type serves all four channels, so arguments of mixed types do not compile; that is why
// the integer calls spell out std::uint16_t for every number.
template <class Bitmap, class Value>
void paint(Bitmap& bitmap, Value r, Value g, Value b, Value a)
{
    for (int y = 0; y < bitmap.get_height(); ++y)
        for (int x = 0; x < bitmap.get_width(); ++x)
        {
            auto& pixel = bitmap.get_row(y)[x];
            pixel.channels[0] = r;
            pixel.channels[1] = g;
            pixel.channels[2] = b;
            pixel.channels[3] = a;
        }
}

} // namespace

TEST(PreviewPixelsTest, TransparentColoursBlendOverTheCheckerboard)
{
    BitmapRGBA_F32 source(16, 2);
    DisplayBitmap display(16, 2);
    struct Case
    {
        float alpha;
        Bytes light, dark;
    };
    // The light cell is 255 and the dark one 204. At alpha 0.5, red over light gives green 0.5 *
    // 255 = 127.5, rounded to 128, and over dark gives red (255 + 204) / 2 = 229.5, rounded to
    // 230. Alpha 1.2 acts as 1, while -0.1 and NaN act as 0 and leave the bare checkerboard.
    for (const Case& c : {Case{0.5f, {255, 128, 128}, {230, 102, 102}}, Case{1.2f, {255, 0, 0}, {255, 0, 0}},
                          Case{-0.1f, {255, 255, 255}, {204, 204, 204}}, Case{NAN, {255, 255, 255}, {204, 204, 204}}})
    {
        paint(source, 1.0f, 0.0f, 0.0f, c.alpha);
        // With cells 8 wide, x = 0 falls in a light cell and x = 8 in the dark one beside it.
        blend_over_checkerboard(display, {0, 0, 16, 2}, source, {0, 0}, {0, 0}, {8, 8}, false);
        EXPECT_EQ(bytes_at(display, 0, 0), c.light) << c.alpha;
        EXPECT_EQ(bytes_at(display, 8, 0), c.dark) << c.alpha;
        EXPECT_EQ(display.get_row(0)[8].channels[3], 0);
    }
    // Colours out of range or not a number are limited first.
    paint(source, 2.0f, NAN, -1.0f, 1.0f);
    blend_over_checkerboard(display, {0, 0, 1, 1}, source, {0, 0}, {0, 0}, {8, 8}, false);
    EXPECT_EQ(bytes_at(display, 0, 0), (Bytes{255, 0, 0}));
    // A source of another pixel density is refused.
    source.set_display_scale(2);
    EXPECT_EQ(ParvaneTest::message_of<Zelk::ArgumentError>([&] {
                  blend_over_checkerboard(display, {0, 0, 1, 1}, source, {0, 0}, {0, 0}, {8, 8}, false);
              }),
              L"Bitmap resolution mismatch in blending operation.");
}

TEST(PreviewPixelsTest, OpaqueCopiesStayInTheByteRange)
{
    DisplayBitmap display(1, 1);
    BitmapRGBA_U16 wide(1, 1);
    // 65535 / 255 = 257, so 257 is exactly one byte step. Alpha is 0 here and the colours still
    // arrive whole: an opaque copy does not weigh by alpha.
    paint(wide, std::uint16_t{65535}, std::uint16_t{257}, std::uint16_t{0}, std::uint16_t{0});
    copy_opaque(display, {0, 0, 1, 1}, wide, {0, 0});
    EXPECT_EQ(bytes_at(display, 0, 0), (Bytes{255, 1, 0}));

    BitmapRGBA_U15 fifteen(1, 1);
    // Values above the 15-bit full scale must stop at 255 instead of wrapping round in the byte.
    paint(fifteen, std::uint16_t{32767}, std::uint16_t{32768}, std::uint16_t{65535}, std::uint16_t{0});
    copy_opaque(display, {0, 0, 1, 1}, fifteen, {0, 0});
    EXPECT_EQ(bytes_at(display, 0, 0), (Bytes{255, 255, 255}));

    BitmapRGBA_F64 real(1, 1);
    paint(real, 1.5, -0.5, std::nan(""), 0.0);
    copy_opaque(display, {0, 0, 1, 1}, real, {0, 0});
    EXPECT_EQ(bytes_at(display, 0, 0), (Bytes{255, 0, 0}));
}

TEST(PreviewPixelsTest, GreyWithGammaAndItsChecks)
{
    DisplayBitmap display(1, 1);
    BitmapRGBA_F32 source(1, 1);
    paint(source, 0.5f, 0.5f, 0.5f, 1.0f);
    // The gamma is applied as an exponent: 0.5 squared is 0.25, and 0.25 * 255 = 63.75 rounds to
    // 64.
    convert_grey_gamma(display, {0, 0, 1, 1}, source, {0, 0}, 1.0, 2.0);
    EXPECT_EQ(bytes_at(display, 0, 0), (Bytes{64, 64, 64}));
    for (const double gamma : {0.0, std::nan(""), -1.0})
        EXPECT_THROW(convert_grey_gamma(display, {0, 0, 1, 1}, source, {0, 0}, 1.0, gamma), Zelk::ArgumentError);
    EXPECT_EQ(ParvaneTest::message_of([&] {
                  convert(display, {0, 0, 1, 1}, source, {0, 0}, {0, 0}, 3, {}, false, 1.0);
              }),
              L"Invalid bitmap fetch mode 3.");
}

TEST(PreviewPixelsTest, DitherNoiseDependsOnTheImagePositionAlone)
{
    BitmapRGBA_F64 source(40, 3);
    paint(source, 0.3, 0.6, 0.9, 0.7);
    DisplayBitmap once(40, 3);
    blend_over_checkerboard(once, {0, 0, 40, 3}, source, {0, 0}, {100, 20}, {8, 8}, true);
    // The same pixels brought by two fetches at other splits give the same bytes.
    DisplayBitmap twice(40, 3);
    blend_over_checkerboard(twice, {0, 0, 13, 3}, source, {0, 0}, {100, 20}, {8, 8}, true);
    // The source origin and the image position both advance by 13 with the rectangle, so each
    // pixel keeps the image position it had in the single fetch. Noise seeded per call or per
    // rectangle would differ from x = 13 on.
    blend_over_checkerboard(twice, {13, 0, 40, 3}, source, {13, 0}, {113, 20}, {8, 8}, true);
    DisplayBitmap plain(40, 3);
    blend_over_checkerboard(plain, {0, 0, 40, 3}, source, {0, 0}, {100, 20}, {8, 8}, false);
    int differences = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 40; ++x)
        {
            EXPECT_EQ(bytes_at(once, x, y), bytes_at(twice, x, y)) << x << "," << y;
            for (int c = 0; c < 3; ++c)
            {
                const int delta = bytes_at(once, x, y)[c] - bytes_at(plain, x, y)[c];
                // Dithering may move a byte by one step at most. The count of differences then
                // proves that the flag has an effect, since an ignored flag would pass this check
                // too.
                EXPECT_LE(std::abs(delta), 1);
                differences += delta != 0;
            }
        }
    EXPECT_GT(differences, 0);

    // The generator's first numbers at the origin, by its definition.
    DitherNoise noise(0, 0);
    double numbers[4];
    noise.next(numbers);
    const std::uint32_t s1 = 12345u;
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; here s2 becomes
    // 3554416254.
    const std::uint32_t s2 = s1 * 1103515245u + 12345u;
    // The two states are joined into one 31-bit integer and scaled to the range 0 to 1. At the
    // origin s1 >> 1 is 6172, which the mask clears, so the number comes from s2 >> 16 = 54236
    // alone.
    EXPECT_DOUBLE_EQ(numbers[0], (((s1 >> 1) & 0x7FFF8000u) | (s2 >> 16)) * 4.656612875245797e-10);
}

TEST(PreviewPixelsTest, ProgressivePassesFillAlignedSquares)
{
    // Pass of step 4 on the block (6, 10, 14, 18).
    BitmapRGBA_F32 block(8, 8);
    // Each pixel holds 100 * y + x, so a value read later names the block pixel it was copied
    // from: 206 is column 6, row 2.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            block.get_row(y)[x].channels[0] = static_cast<float>(100 * y + x);
    // Squares are aligned to multiples of 4 in image coordinates, not to the block's corner. A
    // square that begins outside the block takes its value from its first pixel inside. Block
    // pixel (7, 7) is image (13, 17), in the square at (12, 16), hence block (6, 6) and 606.
    replicate_squares(block, {6, 10}, 4);
    const auto red = [&](int x, int y) { return block.get_row(y)[x].channels[0]; };
    EXPECT_EQ(red(0, 0), 0);
    EXPECT_EQ(red(1, 1), 0); // image (7, 11) takes the block's (6, 10)
    EXPECT_EQ(red(2, 0), 2); // image (8, 10) starts a square inside the block
    EXPECT_EQ(red(5, 1), 2);
    EXPECT_EQ(red(6, 2), 206); // image (12, 12): square (12, 12)
    EXPECT_EQ(red(7, 7), 606);
}

TEST(PreviewPixelsTest, ReducedPixelsWeighTheirSourcesInVisitingOrder)
{
    std::uint8_t destination[4] = {1, 2, 3, 9};
    // While the flag is true the source replaces the destination, so the initial 1, 2, 3 leave no
    // trace. The call itself clears the flag; otherwise the last value would be copied as 255.
    bool first = true;
    for (const std::uint8_t value : {0, 0, 0, 255})
    {
        const std::uint8_t source[4] = {value, value, value, 7};
        mix_pixel(destination, source, first);
    }
    // Each later pixel is averaged with the result so far, so the last one weighs half: (0 + 255)
    // / 2 = 127.5, rounded up to 128. An even mean of the four would be 64.
    EXPECT_EQ(destination[0], 128);
    EXPECT_EQ(destination[3], 7);

    std::uint8_t half[4] = {51, 51, 51, 0};
    const std::uint8_t hundred[4] = {100, 100, 100, 0};
    bool later = false;
    mix_pixel(half, hundred, later);
    // (51 + 100) / 2 = 75.5 rounds up.
    EXPECT_EQ(half[0], 76);
}

TEST(PreviewPixelsTest, FillsFollowTheFetchMode)
{
    DisplayBitmap display(16, 1);
    const double translucent[4] = {1.0, 0.0, 0.0, 0.5};
    // The colour equals the half-transparent red of the blending test, so a fill must give the
    // same bytes as a blended bitmap.
    fill(display, {0, 0, 16, 1}, {0, 0}, translucent, FETCH_CHECKERBOARD, {8, 8}, 1.0);
    EXPECT_EQ(bytes_at(display, 0, 0), (Bytes{255, 128, 128}));
    EXPECT_EQ(bytes_at(display, 9, 0), (Bytes{230, 102, 102}));
    const double bright[4] = {1.5, 0.5, -1.0, 1.0};
    fill(display, {0, 0, 16, 1}, {0, 0}, bright, FETCH_OPAQUE, {8, 8}, 1.0);
    EXPECT_EQ(bytes_at(display, 3, 0), (Bytes{255, 128, 0}));
    const double grey[4] = {0.5, 0.5, 0.5, 1.0};
    fill(display, {0, 0, 16, 1}, {0, 0}, grey, FETCH_GREY, {8, 8}, 2.0);
    EXPECT_EQ(bytes_at(display, 3, 0), (Bytes{64, 64, 64}));
    EXPECT_EQ(ParvaneTest::message_of([&] {
                  fill(display, {0, 0, 1, 1}, {0, 0}, grey, 7, {8, 8}, 1.0);
              }),
              L"Invalid fill fetch mode 7.");
}

TEST(PreviewPixelsTest, CheckerCellsSpanTheTilePeriodEvenly)
{
    struct Case
    {
        int period;
        double cell;
    };
    // A period is divided into an even number of cells near 8 wide, so light and dark still
    // alternate where the tile repeats: 100 gives 12 cells of 8.33 and 10 gives 2 of 5. A period
    // of 1 is a single cell.
    for (const Case c : {Case{100, 100.0 / 12}, Case{10, 5}, Case{7, 3.5}, Case{1, 1}, Case{8, 4}})
    {
        const CheckerSize size = checker_for_period(c.period, c.period);
        EXPECT_DOUBLE_EQ(size.width, c.cell) << c.period;
        EXPECT_DOUBLE_EQ(size.height, c.cell) << c.period;
    }
}
