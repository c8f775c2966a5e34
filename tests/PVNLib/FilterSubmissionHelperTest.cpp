/*
 * Checks how a float RGBA bitmap becomes an 8-bit BGR preview over a checkerboard, and how a
 * randomization level is turned into a mode. The conversion tests write source pixels through one
 * helper, convert the whole bitmap in one call and read bytes back through the other. They run
 * without dithering for exact values, with dithering for bounds and repeatability, and with bad
 * arguments for the exception type.
 */
#include "PVNLib/FilterSubmissionHelper.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "Zelk_Core/Exception.h"

using PVNLib::FilterSubmissionHelper;
namespace G = Zelk::Graphics;

namespace {

// Copies the four floats as raw bytes, 16 to a pixel. Neither x nor y is checked, so the caller
// keeps them inside the bitmap.
void set_pixel(G::BitmapRGBA_F32& bitmap, int x, int y, std::array<float, 4> value)
{
    std::memcpy(bitmap.get_row_data(y) + static_cast<std::size_t>(x) * 16, value.data(), 16);
}

// Blue, green, red.
std::array<int, 3> get_pixel(const G::BitmapBGR_U8& bitmap, int x, int y)
{
    const std::uint8_t* p = bitmap.get_row_data(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

TEST(FilterSubmissionHelper, RandomizationModes)
{
    // Level -1 is the one accepted level that is not its own mode: it gives 1.
    EXPECT_EQ(FilterSubmissionHelper::get_randomization_mode(-1), 1);
    EXPECT_EQ(FilterSubmissionHelper::get_randomization_mode(0), 0);
    EXPECT_EQ(FilterSubmissionHelper::get_randomization_mode(1), 1);
    EXPECT_EQ(FilterSubmissionHelper::get_randomization_mode(2), 2);
    for (int level : {-2, 3})
    {
        try
        {
            FilterSubmissionHelper::get_randomization_mode(level);
            ADD_FAILURE() << level;
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), L"Invalid randomization level " + std::to_wstring(level) + L".");
        }
    }
}

TEST(FilterSubmissionHelper, ConvertsOverTheCheckerboard)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Input is in RGBA order and output in BGR, so {0.5, 0.25, 1} comes back as {255, 64, 128}.
    // Half-transparent black shows half of the cell behind it: 255 / 2 = 127.5, rounded to the
    // even 128, and 204 / 2 = 102.
    struct Case
    {
        int x, y;
        std::array<float, 4> rgba;
        std::array<int, 3> bgr;
    };
    // Cells of 8 x 8: (0, 0) is light, (8, 0) and (0, 8) dark, (8, 8) light.
    const Case cases[] = {
        {0, 0, {0.5f, 0.25f, 1.0f, 1.0f}, {255, 64, 128}},  // opaque: its own colour, 127.5 to even 128
        {1, 0, {0.2f, 0.3f, 0.4f, 0.0f}, {255, 255, 255}},  // transparent on a light cell
        {8, 0, {0.2f, 0.3f, 0.4f, 0.0f}, {204, 204, 204}},  // transparent on a dark cell
        {0, 8, {1.0f, 1.0f, 1.0f, -3.0f}, {204, 204, 204}},
        {8, 8, {0.0f, 0.0f, 0.0f, 0.5f}, {128, 128, 128}},  // half over light
        {9, 0, {0.0f, 0.0f, 0.0f, 0.5f}, {102, 102, 102}},  // half over dark
        {2, 0, {2.0f, -1.0f, 0.5f, 7.0f}, {128, 0, 255}},   // clamped; alpha above 1 is opaque
        {3, 0, {nan, inf, -inf, 1.0f}, {0, 255, 0}},        // non-finite: 0, +inf 1
        {4, 0, {1.0f, 1.0f, 1.0f, nan}, {255, 255, 255}},   // no alpha: transparent
        {10, 0, {0.0f, 0.0f, 0.0f, inf}, {0, 0, 0}},
    };
    G::BitmapRGBA_F32 source(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            set_pixel(source, x, y, {0, 0, 0, 1});
    for (const Case& c : cases)
        set_pixel(source, c.x, c.y, c.rgba);
    G::BitmapBGR_U8 destination(16, 16);
    FilterSubmissionHelper::convert_to_preview_bitmap(destination, source, 8.0, 8.0, false);
    for (const Case& c : cases)
        EXPECT_EQ(get_pixel(destination, c.x, c.y), c.bgr) << c.x << ", " << c.y;
}

TEST(FilterSubmissionHelper, DitherMovesByAtMostOneLevelAndIsRepeatable)
{
    const int width = 40, height = 20;
    G::BitmapRGBA_F32 source(width, height);
    // Red sits exactly between two levels, at 127.5, while green climbs from about 25.5 to 35.4
    // across the row, so dithering has fractions to act on. Blue is exactly 0 and has none.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            set_pixel(source, x, y, {0.5f, 0.1f + 0.001f * static_cast<float>(x), 0.0f, 1.0f});
    G::BitmapBGR_U8 plain(width, height), first(width, height), second(width, height);
    FilterSubmissionHelper::convert_to_preview_bitmap(plain, source, 8.0, 8.0, false);
    FilterSubmissionHelper::convert_to_preview_bitmap(first, source, 8.0, 8.0, true);
    FilterSubmissionHelper::convert_to_preview_bitmap(second, source, 8.0, 8.0, true);
    int red_up = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto a = get_pixel(plain, x, y);
            const auto b = get_pixel(first, x, y);
            EXPECT_EQ(b, get_pixel(second, x, y));
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(a[c] - b[c]), 1);
            // An exact 0 has to stay 0 under dithering, and 127.5 may only go to one of its two
            // neighbours.
            EXPECT_EQ(b[0], 0);
            EXPECT_TRUE(b[2] == 127 || b[2] == 128);
            red_up += b[2] == 128;
        }
    // 127.5 rounds up about half of the time.
    EXPECT_GT(red_up, width * height / 4);
    EXPECT_LT(red_up, width * height * 3 / 4);
}

TEST(FilterSubmissionHelper, RejectsMismatchedSizesAndCells)
{
    G::BitmapRGBA_F32 source(4, 4);
    G::BitmapBGR_U8 wrong(4, 3), right(4, 4);
    EXPECT_THROW(FilterSubmissionHelper::convert_to_preview_bitmap(wrong, source, 8.0, 8.0, false), Zelk::ArgumentError);
    // This bitmap has the right size, so only the cell size can be the cause of the exception.
    EXPECT_THROW(FilterSubmissionHelper::convert_to_preview_bitmap(right, source, 0.0, 8.0, false), Zelk::ArgumentError);
    // NaN needs a case of its own because every ordered comparison with it is false, so a plain
    // "not above zero" test written as <= 0 would let it through.
    EXPECT_THROW(FilterSubmissionHelper::convert_to_preview_bitmap(right, source, 8.0, std::nan(""), false),
                 Zelk::ArgumentError);
}

}  // namespace
