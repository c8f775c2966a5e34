/*
 * Checks image histograms, the conversion of result rows to output formats, and image blocks. Most
 * tests compare a fast path with a plain reference written here: one adds samples to a histogram
 * one at a time, another steps the dither generator draw by draw, and the one-pass row store is
 * held against convert_output followed by store_row. These comparisons are exact, so the
 * references must keep the same order of operations and the same roundings as the code they check.
 * Samples out of range, infinite or NaN are mixed in, since the fast paths must treat them as the
 * references do.
 */
#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBlock.h"
#include "PVNLib/Imaging/OutputConversion.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

TEST(HistogramTest, BinsPerFormat)
{
    // Format 1 has one bin more than 32768 because its full scale is 32768 itself, so the values 0
    // to 32768 each need a place.
    const std::size_t bins[6] = {256, 32769, 65536, 65505, 65505, 65505};
    for (int format = 0; format < 6; ++format)
    {
        Histogram histogram(format);
        EXPECT_EQ(histogram.get_red().size(), bins[format]);
        EXPECT_EQ(histogram.get_gray_count(), 0.0);
    }
    // 8252 = 4 + 8 * 1031: a 4-byte head, then 4 * 256 bins and seven more doubles, as many as
    // there are counts (four) and means (three).
    EXPECT_EQ(Histogram::get_stream_size(0), 8252u);
    EXPECT_THROW(Histogram(6), Zelk::ArgumentError);
}

TEST(HistogramTest, CountsSamplesAndGrey)
{
    Histogram histogram(0);
    // A pure red and a pure blue pixel. Red's mean is (1 + 0) / 2, and the grey bins come from the
    // weights: 0.298839 * 255 = 76.2 and 0.11435 * 255 = 29.2, both cut to whole numbers.
    const std::uint8_t pixels[] = {255, 0, 0, 0, 0, 255};
    histogram.add_rgb_pixels(pixels, 2);
    EXPECT_EQ(histogram.get_red()[0], 1.0);
    EXPECT_EQ(histogram.get_red()[255], 1.0);
    EXPECT_DOUBLE_EQ(histogram.get_red_mean(), 0.5);
    EXPECT_EQ(histogram.get_gray()[76], 1.0);
    EXPECT_EQ(histogram.get_gray()[29], 1.0);
    EXPECT_EQ(histogram.get_blue_count(), 2.0);

    // Out-of-range and NaN samples are not counted; the grey value still uses them.
    Histogram floats(4);
    // The first pixel's grey is -0.149 + 0.293 + 0.229 = 0.373, which counts although its red and
    // blue do not. The second pixel's NaN red makes its grey NaN, so that one is left out.
    const float rgba[] = {-0.5f, 0.5f, 2.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.5f, 1.0f};
    floats.add_rgba_pixels(rgba, 2);
    EXPECT_EQ(floats.get_red_count(), 0.0);
    EXPECT_EQ(floats.get_green_count(), 2.0);
    EXPECT_EQ(floats.get_blue_count(), 1.0);
    EXPECT_EQ(floats.get_gray_count(), 1.0);

    Histogram wide(1);
    // Alpha comes first, so 40000 is the red sample: 40000 / 32768 = 1.22, above full scale.
    const std::uint16_t argb[] = {32768, 40000, 0, 0};
    wide.add_argb_pixels(argb, 1);
    EXPECT_EQ(wide.get_red_count(), 0.0);
    EXPECT_EQ(wide.get_gray_count(), 1.0); // 0.298839 * 1.22 lies within 0..1
}

// The histogram of Algorithm 1 taken one sample at a time: the running mean, the bin trunc(v / w) and the count
// per channel, the grey value of the pixel's three values.
struct ReferenceHistogram
{
    double width;
    // True for the integer formats, whose samples cannot be negative, so the upper bound is the
    // one to check.
    bool upper_only;
    // In the order red, green, blue, grey; grey has a count and bins but no mean.
    double count[4] = {0, 0, 0, 0};
    double mean[3] = {0, 0, 0};
    std::vector<double> bins[4];

    explicit ReferenceHistogram(int format) : width(Histogram::get_bin_width(format)), upper_only(format <= 2)
    {
        for (auto& channel : bins)
            channel.assign(Histogram::get_bin_count(format), 0.0);
    }

    void add(const double (&v)[3])
    {
        for (int k = 0; k < 3; ++k)
        {
            // The comparisons are negated so that NaN, which fails each of them, is skipped as
            // well.
            if (upper_only ? !(v[k] <= 1) : !(v[k] >= 0 && v[k] <= 1))
                continue;
            // Uses the count from before this sample, so the count may be raised only afterwards.
            // With mean 1.0 and count 1, a sample of 0 gives (1.0 * 1 + 0) / 2 = 0.5.
            mean[k] = (mean[k] * count[k] + v[k]) / (count[k] + 1);
            bins[k][static_cast<std::size_t>(v[k] / width)] += 1;
            count[k] += 1;
        }
        // Taken from all three values, including any the loop above has skipped; a NaN among them
        // fails the range test below.
        const double y = 0.298839 * v[0] + 0.586811 * v[1] + 0.11435 * v[2];
        if (y >= 0 && y <= 1)
        {
            bins[3][static_cast<std::size_t>(y / width)] += 1;
            count[3] += 1;
        }
    }

    void expect_same(const Histogram& histogram) const
    {
        EXPECT_EQ(histogram.get_red_count(), count[0]);
        EXPECT_EQ(histogram.get_green_count(), count[1]);
        EXPECT_EQ(histogram.get_blue_count(), count[2]);
        EXPECT_EQ(histogram.get_gray_count(), count[3]);
        // Bit for bit: the running means depend on the order of the samples and on every rounding.
        EXPECT_EQ(histogram.get_red_mean(), mean[0]);
        EXPECT_EQ(histogram.get_green_mean(), mean[1]);
        EXPECT_EQ(histogram.get_blue_mean(), mean[2]);
        EXPECT_EQ(histogram.get_red(), bins[0]);
        EXPECT_EQ(histogram.get_green(), bins[1]);
        EXPECT_EQ(histogram.get_blue(), bins[2]);
        EXPECT_EQ(histogram.get_gray(), bins[3]);
    }
};

// Runs of pixels added in pieces, as an image's block rows are, give the histogram of their samples one at a
// time: every 8-bit value, 16-bit values of both scales beyond full scale, floats out of range and NaN.
TEST(HistogramTest, RunsOfPixelsGiveTheSamplesOneAtATime)
{
    // A fixed seed gives the same samples in each run. The low eight bits are dropped because in a
    // generator modulo a power of two they repeat after short periods.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    constexpr std::size_t PIXELS = 3000;
    {
        // The first 1024 samples are i / 4, so pixels 0 to 255 are the greys 0 to 255 and each
        // channel meets all the byte values; random samples follow.
        std::vector<std::uint8_t> rgba(PIXELS * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<std::uint8_t>(i < 1024 ? i / 4 : next());
        Histogram histogram(0);
        ReferenceHistogram reference(0);
        // Adds 700 pixels at a time, the fifth piece being the remaining 200. Each piece has to
        // carry on from the running means of the one before.
        for (std::size_t start = 0; start < PIXELS; start += 700)
            histogram.add_rgba_pixels(rgba.data() + start * 4, std::min<std::size_t>(700, PIXELS - start));
        // The factor 1.0 / 255.0 is multiplied, not divided by 255: the two can differ in the last
        // bit, and the comparison is exact.
        for (std::size_t i = 0; i < PIXELS; ++i)
            reference.add(
                {rgba[i * 4] * (1.0 / 255.0), rgba[i * 4 + 1] * (1.0 / 255.0), rgba[i * 4 + 2] * (1.0 / 255.0)});
        reference.expect_same(histogram);
    }
    for (int format : {1, 2})
    {
        std::vector<std::uint16_t> argb(PIXELS * 4);
        for (auto& sample : argb)
            sample = static_cast<std::uint16_t>(next());
        Histogram histogram(format);
        ReferenceHistogram reference(format);
        histogram.add_argb_pixels(argb.data(), PIXELS);
        // With the scale 1 / 32768 of format 1 a sample of 65535 becomes almost 2 and is not
        // counted, while in format 2 it is full scale.
        const double scale = format == 1 ? 0.000030517578125 : 1.0 / 65535.0;
        // Index 0 of a pixel is alpha, which the histogram leaves out.
        for (std::size_t i = 0; i < PIXELS; ++i)
            reference.add({argb[i * 4 + 1] * scale, argb[i * 4 + 2] * scale, argb[i * 4 + 3] * scale});
        reference.expect_same(histogram);
    }
    {
        std::vector<float> rgb(PIXELS * 3);
        // 97 is no multiple of 3, so the NaNs move through the channels: sample 0 is red, 97
        // green, 194 blue. The others run from -0.25 to 1.2495, past both ends of the range.
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = i % 97 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                 : static_cast<float>(next() % 3000) / 2000.0f - 0.25f;
        Histogram histogram(4);
        ReferenceHistogram reference(4);
        histogram.add_rgb_pixels(rgb.data(), PIXELS);
        for (std::size_t i = 0; i < PIXELS; ++i)
            reference.add({rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]});
        reference.expect_same(histogram);
    }
}

TEST(HistogramTest, LevelsUseEachChannelsOwnCount)
{
    Histogram empty(0);
    double r, g, b;
    // Without samples the high level is the last bin and the low level is zero, with no division
    // by the empty count.
    empty.get_high_rgb_levels(0.5, r, g, b);
    EXPECT_DOUBLE_EQ(r, 255 * Histogram::get_bin_width(0));
    empty.get_low_rgb_levels(0.5, r, g, b);
    EXPECT_EQ(r + g + b, 0.0);

    // Red is out of range in every pixel but one: its level must follow its own single sample.
    Histogram histogram(4);
    std::vector<float> pixels;
    for (int i = 0; i < 10; ++i)
        pixels.insert(pixels.end(), {i == 0 ? 0.5f : 2.0f, 0.1f * static_cast<float>(i), 0.2f, 1.0f});
    histogram.add_rgba_pixels(pixels.data(), 10);
    histogram.get_low_rgb_levels(0.5, r, g, b);
    // Red has one counted sample and green ten. With a shared count of ten, half would be five
    // samples, which red could not reach.
    EXPECT_NEAR(r, 0.5, 1e-4);
    EXPECT_NEAR(g, 0.5, 1e-4);
    EXPECT_NEAR(b, 0.2, 1e-4);
    histogram.get_high_rgb_levels(0.5, r, g, b);
    EXPECT_NEAR(r, 0.5, 1e-4);
    // Seven of the ten greys lie within 0..1. One percent of seven is less than one sample, so
    // both levels land on the lowest grey, about 0.172.
    EXPECT_NEAR(histogram.get_low_gray_level(0), histogram.get_low_gray_level(0.01), 1e-4);
}

TEST(HistogramTest, SavesAndReadsBackInBothByteOrders)
{
    Histogram histogram(0);
    const std::uint8_t pixels[] = {10, 20, 30, 255, 200, 100, 50, 255};
    histogram.add_rgba_pixels(pixels, 2);
    Zelk::IO::MemoryStream stream;
    histogram.save(stream);
    ASSERT_EQ(stream.get_size(), 8252u);
    // Copied out before the stream is released, so the bytes stay at hand for both passes and for
    // the short stream.
    std::vector<std::uint8_t> bytes(stream.get_data(), stream.get_data() + stream.get_size());
    stream.release();

    for (bool swap : {false, true})
    {
        std::vector<std::uint8_t> copy = bytes;
        if (swap)
        {
            // Builds the stream of a machine of the other byte order: the 4-byte head is swapped
            // by itself, then the 8-byte values that follow from offset 4 to the end.
            Zelk::swap_4_bytes(copy.data());
            for (std::size_t offset = 4; offset < copy.size(); offset += 8)
                Zelk::swap_8_bytes(copy.data() + offset);
        }
        Zelk::IO::MemoryStream view(copy.data(), static_cast<std::int64_t>(copy.size()));
        Histogram read(view, swap);
        view.release();
        EXPECT_EQ(read.get_red(), histogram.get_red());
        EXPECT_EQ(read.get_gray(), histogram.get_gray());
        EXPECT_EQ(read.get_green_mean(), histogram.get_green_mean());
        EXPECT_EQ(read.get_gray_count(), 2.0);
    }
    // A short stream leaves no histogram.
    Zelk::IO::MemoryStream shorter(bytes.data(), 100);
    // 100 bytes hold the start of the data but not all 8252, and the constructor must throw
    // instead of giving a half-filled object.
    EXPECT_THROW(Histogram(shorter, false), Zelk::Exception);
    shorter.release();
}

// ---- Output conversion ----

TEST(OutputConversionTest, GammaAdjustmentPerFormat)
{
    G::BitmapRGBA_U8 bytes(2, 1);
    auto* p = bytes.get_row(0);
    p[0] = {{64, 128, 0, 7}};
    p[1] = {{128, 255, 1, 9}};
    // The right and bottom edges are exclusive, so just the first pixel changes: (64 / 255)^0.5 =
    // 0.501, which is 127.7 and rounds to 128. Alpha keeps its 7.
    adjust_gamma(bytes, 0, 0, 1, 1, 0.5);
    EXPECT_EQ(p[0].channels[0], 128);
    EXPECT_EQ(p[0].channels[3], 7);
    EXPECT_EQ(p[1].channels[0], 128); // outside the rectangle
    adjust_gamma(bytes, 1, 0, 2, 1, 2.2);
    // (128 / 255)^2.2 = 0.2195, times 255 is 55.98.
    EXPECT_EQ(p[1].channels[0], 56);
    EXPECT_EQ(p[1].channels[3], 9);

    G::BitmapRGBA_F64 reals(1, 1);
    // A negative value is adjusted by its magnitude and keeps its sign. The zero comes back as
    // -0.0, which compares equal to 0.0, so the check below looks at the sign bit.
    reals.get_row(0)[0] = {{0.5, -0.5, 0.0, 0.3}};
    adjust_gamma(reals, 0, 0, 1, 1, 2.2);
    EXPECT_NEAR(reals.get_row(0)[0].channels[0], 0.2176, 1e-4);
    EXPECT_NEAR(reals.get_row(0)[0].channels[1], -0.2176, 1e-4);
    EXPECT_TRUE(std::signbit(reals.get_row(0)[0].channels[2]));
    EXPECT_EQ(reals.get_row(0)[0].channels[3], 0.3);

    EXPECT_THROW(adjust_gamma(reals, 0, 0, 1, 1, 0), Zelk::ArgumentError);
    // The right edge 2 lies outside a bitmap one pixel wide; the rectangle is refused, not cut to
    // fit.
    EXPECT_THROW(adjust_gamma(reals, 0, 0, 2, 1, 2), Zelk::ArgumentError);
    EXPECT_NO_THROW(adjust_gamma(reals, 0, 0, 1, 1, 1));
}

TEST(OutputConversionTest, IntegerChannelsSaturateAndNaNGivesZero)
{
    // An 8-bit store of 1.2 must not wrap around.
    G::BitmapRGBA_F64 reals(1, 1);
    // 1.2 * 255 = 306, which would wrap to 50 in a byte. 0.5 * 255 = 127.5 rounds up to 128.
    reals.get_row(0)[0] = {{1.2, std::nan(""), -0.3, 0.5}};
    G::BitmapRGBA_U8 bytes(reals);
    EXPECT_EQ(bytes.get_row(0)[0].channels[0], 255);
    EXPECT_EQ(bytes.get_row(0)[0].channels[1], 0);
    EXPECT_EQ(bytes.get_row(0)[0].channels[2], 0);
    EXPECT_EQ(bytes.get_row(0)[0].channels[3], 128);

    // A gamma adjustment of a 16-bit value whose result exceeds full scale saturates too.
    G::BitmapRGBA_U15 wide(1, 1);
    // In this format 32768 is 1.0, so 65535 is almost 2 and its square almost 4, which is held at
    // 32768. The exact 1.0 is unchanged by the power.
    wide.get_row(0)[0] = {{65535, 32768, 0, 0}};
    adjust_gamma(wide, 0, 0, 1, 1, 2.0);
    EXPECT_EQ(wide.get_row(0)[0].channels[0], 32768);
    EXPECT_EQ(wide.get_row(0)[0].channels[1], 32768);
}

TEST(OutputConversionTest, ClampAndDither)
{
    G::BitmapRGBA_F64 values(1, 1);
    values.get_row(0)[0] = {{2.0, -1.0, std::nan(""), 0.5}};
    clamp_to_unit(values);
    EXPECT_EQ(values.get_row(0)[0].channels[0], 1.0);
    EXPECT_EQ(values.get_row(0)[0].channels[1], 0.0);
    EXPECT_EQ(values.get_row(0)[0].channels[2], 0.0);

    // Deterministic, bounded, and independent of how a row is split at tile boundaries.
    G::BitmapRGBA_F64 whole(64, 2), left(32, 2), right(32, 2), zero(8, 1);
    for (auto* bitmap : {&whole, &left, &right})
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < bitmap->get_width(); ++x)
                for (double& c : bitmap->get_row(y)[x].channels)
                    c = 0.5;
    dither(whole, -16, 5, 0);
    dither(left, -16, 5, 0);
    dither(right, 16, 5, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 32; ++x)
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(whole.get_row(y)[x].channels[k], left.get_row(y)[x].channels[k]);
                EXPECT_EQ(whole.get_row(y)[x + 32].channels[k], right.get_row(y)[x].channels[k]);
                // The noise is centred on zero and spans at most one 8-bit step, so no value moves
                // by as much as half a step.
                EXPECT_LT(std::fabs(whole.get_row(y)[x].channels[k] - 0.5), 0.5 / 255);
            }
    // A segment starting inside a tile continues that tile's sequence.
    G::BitmapRGBA_F64 inner(12, 1);
    for (int x = 0; x < 12; ++x)
        for (double& c : inner.get_row(0)[x].channels)
            c = 0.5;
    dither(inner, 20, 5, 0);
    // Pixel 36 of the whole row lies at x = -16 + 36 = 20, where the inner row starts.
    EXPECT_EQ(inner.get_row(0)[0].channels[2], whole.get_row(0)[36].channels[2]);

    for (int x = 0; x < 8; ++x)
        for (double& c : zero.get_row(0)[x].channels)
            c = 0;
    // Negative noise on a zero is clamped away, so the results lie between 0 and half an 8-bit
    // step.
    dither(zero, 0, 0, 0);
    for (int x = 0; x < 8; ++x)
        for (double c : zero.get_row(0)[x].channels)
            EXPECT_TRUE(c >= 0 && c < 1.0 / 510);

    // Float rows for a double destination move by less than 2^-24.
    G::BitmapRGBA_F32 floats(4, 1);
    for (int x = 0; x < 4; ++x)
        for (float& c : floats.get_row(0)[x].channels)
            c = 0.75f;
    convert_output(floats, 0, 0, 5, true);
    // Floats between 0.5 and 1 are 2^-24 apart, so a result may differ from 0.75 by one
    // representable step at most.
    for (int x = 0; x < 4; ++x)
        for (float c : floats.get_row(0)[x].channels)
            EXPECT_LE(std::fabs(c - 0.75f), std::ldexp(1.0f, -24));
}

// The one-pass store of a result row gives the bytes of convert_output followed by the bitmap's row conversion,
// for every pixel format, float and double rows, with and without dither, on values out of range and NaN.
template <class BitmapType>
void expect_one_pass_store_matches(int pixel_format, bool dithering)
{
    constexpr int width = 157; // a partial dither tile at each end, more than one stretch of the row
    const double values[] = {-0.25, 0.0, 1.0 / 510, 0.5, 0.999, 1.0, 1.75, std::nan("")};
    BitmapType pixels(width, 1);
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < 4; ++k)
        {
            // Special values between a ramp over -0.1..1.1 that meets every rounding step.
            const double ramp = (x * 4 + k) / (4.0 * width) * 1.2 - 0.1;
            // One sample in five takes a special value, and the index walks through all eight of
            // them as x and the channel grow.
            pixels.get_row(0)[x].channels[k] = static_cast<typename BitmapType::pixel_type::channel_type>(
                (x + k) % 5 == 0 ? values[(x * 3 + k) % 8] : ramp);
        }
    // convert_output changes its bitmap in place, so it works on a copy and the one-pass store
    // below still gets the unconverted pixels.
    BitmapType converted(pixels);
    // From x = -5 the 157 pixels end at 151: five of them lie in the first 16-pixel tile and eight
    // in the last.
    convert_output(converted, -5, 9, G::pixel_format_channel_format(pixel_format), dithering);
    const std::size_t bytes = static_cast<std::size_t>(width) * G::pixel_format_size(pixel_format);
    std::vector<std::uint8_t> expected(bytes), actual(bytes);
    converted.store_row(expected.data(), pixel_format, 0);
    store_output_row(pixels.get_row(0), width, -5, 9, dithering, pixel_format, actual.data());
    EXPECT_EQ(actual, expected) << "pixel format " << pixel_format << (dithering ? " dithered" : "");
}

TEST(OutputConversionTest, OnePassRowStoreKeepsTheBytesOfTheTwoSteps)
{
    for (int pixel_format = 0; pixel_format < G::PixelFormat::count; ++pixel_format)
        for (bool dithering : {false, true})
        {
            expect_one_pass_store_matches<G::BitmapRGBA_F32>(pixel_format, dithering);
            expect_one_pass_store_matches<G::BitmapRGBA_F64>(pixel_format, dithering);
        }
    std::uint8_t target[4];
    const G::BitmapRGBA_F32::pixel_type pixel{{0, 0, 0, 1}};
    // The count is the first number past the valid formats and must be refused.
    EXPECT_THROW(store_output_row(&pixel, 1, 0, 0, false, G::PixelFormat::count, target), Zelk::Exception);
}

// Rows of one colour dithered to 8 bits give the bytes of the dither pixel by pixel: at every exact level, on
// and around the half levels where the noise moves the byte, out of range, infinite and NaN, over rows that end
// inside a stretch or a dither tile, and where one differing pixel breaks the run.
TEST(OutputConversionTest, DitheredRowsOfOneColourKeepTheirBytes)
{
    // The test needs pairs of neighbouring entries as well as single ones, because each row takes
    // its green from the entry after the one used for red and blue.
    std::vector<float> values = {
        -0.1f, 1.3f, std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        0.0f,  1.0f};
    for (int k = 0; k < 256; ++k)
    {
        const float level = static_cast<float>(k / 255.0);
        const float half = static_cast<float>((k + 0.5) / 255.0);
        // A half level is where rounding changes the byte, so its nearest floats on both sides are
        // tried too; the same is done around each exact level.
        for (float v : {level, std::nextafter(level, 0.0f), std::nextafter(level, 2.0f), half,
                        std::nextafter(half, 0.0f), std::nextafter(half, 2.0f), static_cast<float>((k + 0.49) / 255.0)})
            values.push_back(v);
    }
    std::vector<std::uint8_t> expected, actual;
    for (int pixel_format = 0; pixel_format < G::PixelFormat::count; ++pixel_format)
    {
        // Leaves just the pixel formats with 8-bit channels, the destination of channel format 0.
        if (G::pixel_format_channel_format(pixel_format) != 0)
            continue;
        for (int width : {1, 63, 64, 65, 157})
            for (std::size_t v = 0; v < values.size(); ++v)
            {
                G::BitmapRGBA_F32 pixels(width, 1);
                for (int x = 0; x < width; ++x)
                    pixels.get_row(0)[x] = {{values[v], values[(v + 1) % values.size()], values[v], 0.5f}};
                // Half of the widest rows stay unbroken, so both the run and its interruption are
                // compared at this width.
                if (width == 157 && v % 2 == 0)
                    pixels.get_row(0)[100].channels[1] = 0.25f; // breaks the second stretch's run
                // Shifts the row's start through -18 to 18, so it begins at each possible place in
                // a 16-pixel tile.
                const int origin_x = static_cast<int>(v % 37) - 18;
                G::BitmapRGBA_F32 converted(pixels);
                convert_output(converted, origin_x, 7, 0, true);
                const std::size_t bytes = static_cast<std::size_t>(width) * G::pixel_format_size(pixel_format);
                // The two buffers start with different fills, so a byte that the one-pass store
                // leaves unwritten does not match by chance with one the reference left at 0.
                expected.assign(bytes, 0);
                actual.assign(bytes, 1);
                converted.store_row(expected.data(), pixel_format, 0);
                store_output_row(pixels.get_row(0), width, origin_x, 7, true, pixel_format, actual.data());
                ASSERT_EQ(actual, expected)
                    << "pixel format " << pixel_format << ", width " << width << ", value " << values[v];
            }
    }
}

TEST(OutputConversionTest, HalfConversion)
{
    // The last value is the largest finite half, 0x7BFF, and -0.0 must keep its sign bit. The
    // second conversion writes zero in place of the fourth channel.
    const double pixel[4] = {1.0, 0.5, -0.0, 65504.0};
    G::half rgba[4], rgbx[4];
    convert_to_half_rgba(pixel, rgba);
    convert_to_half_rgbx(pixel, rgbx);
    EXPECT_EQ(rgba[0].bits(), 0x3C00);
    EXPECT_EQ(rgba[2].bits(), 0x8000);
    EXPECT_EQ(rgba[3].bits(), 0x7BFF);
    EXPECT_EQ(rgbx[3].bits(), 0x0000);
}

TEST(ImageBlockTest, ReadsAndStoresEveryFormat)
{
    // A scanline is as wide as the block: two BGR pixels.
    const std::uint8_t bgr[6] = {1, 2, 3, 1, 2, 3};
    for (int format = 0; format < 6; ++format)
    {
        // The rectangle is given by its edges, the right and bottom ones exclusive: 12 - 10 = 2
        // pixels wide.
        ImageBlock block({10, 20, 12, 22}, format);
        EXPECT_EQ(block.get_bitmap().get_width(), 2);
        block.fetch_scanline(bgr, G::PixelFormat::BGR_U8, 0, 1.0);
        double color[4];
        block.read_color(color, 0, 0);
        // Red is the third byte of a BGR pixel. The tolerance leaves room for formats that cannot
        // hold 3 / 255 exactly.
        EXPECT_NEAR(color[0], 3 / 255.0, 1e-3);
        EXPECT_NEAR(color[2], 1 / 255.0, 1e-3);
        // The source has no alpha, so the block fills in an opaque one.
        EXPECT_EQ(color[3], 1.0);
        // Rows follow each other without padding: two pixels, no more.
        EXPECT_EQ(block.get_row(1) - block.get_row(0), 2 * ImageBlock::get_pixel_size(format));
    }
    EXPECT_THROW(ImageBlock({0, 0, 1, 1}, 6), Zelk::ArgumentError);
    // The row store applies its exponent to that row only.
    ImageBlock block({0, 0, 1, 2}, 0);
    const std::uint8_t quarter[4] = {64, 64, 64, 64};
    // (64 / 255)^0.5 = 0.501 gives 128 in the colours, while alpha stays 64. The next row has the
    // exponent 1.0 and keeps its 64.
    block.fetch_scanline(quarter, G::PixelFormat::RGBA_U8, 0, 0.5);
    block.fetch_scanline(quarter, G::PixelFormat::RGBA_U8, 1, 1.0);
    EXPECT_EQ(block.get_row(0)[0], 128);
    EXPECT_EQ(block.get_row(0)[3], 64);
    EXPECT_EQ(block.get_row(1)[0], 64);
}

} // namespace

namespace
{

// The dither written out step by step, one generator step at a time: the reference the fast generator jumps and
// the packed lanes must agree with to the last bit.
template <class Value>
Value reference_dither(Value value, int x, int y, int channel, double amplitude, bool clamp)
{
    // Floor and not integer division, which rounds towards zero: y = -17 belongs to tile -2 and
    // row 15 of it, where -17 / 16 would give -1 and a negative row. tile_y is the tile's index,
    // tile_x already its first pixel.
    const int tile_y = static_cast<int>(std::floor(y / 16.0));
    const int r = y - 16 * tile_y;
    const int tile_x = 16 * static_cast<int>(std::floor(x / 16.0));
    std::uint32_t s =
        (915488749u * static_cast<std::uint32_t>(16 * tile_y)) ^ (702395077u * static_cast<std::uint32_t>(tile_x));
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    const auto step = [&s] { s = s * 1103515245u + 12345u; };
    // The tile's seed advanced to the pixel (eight steps a pixel), then to the channel's two draws.
    for (int k = 0; k < 8 * (16 * r + x - tile_x) + 2 * channel; ++k)
        step();
    step();
    const std::uint32_t a = s;
    step();
    const std::uint32_t b = s;
    // Joins the upper halves of both draws into 31 bits: the first fills bits 15 to 30, the second
    // bits 0 to 15. They overlap at bit 15, where the two are or-ed, and a fast version must do
    // the same.
    const std::uint32_t n = ((a >> 1) & 0x7FFF8000u) | (b >> 16);
    // n / 2147483647 lies in 0..1, so the noise lies within half the amplitude on either side of
    // the value. The sum is made in double and narrowed once, at the end.
    double v = static_cast<double>(value) + (n / 2147483647.0 - 0.5) * amplitude;
    // NaN fails both comparisons and becomes 0.
    if (clamp)
        v = v > 1 ? 1.0 : (v > 0 ? v : 0.0);
    return static_cast<Value>(v);
}

// Dithers a bitmap and checks each channel against the reference, using the pixel's absolute
// position, the origin plus its index.
template <class BitmapType>
void expect_reference_dither(int origin_x, int origin_y, int channel_format)
{
    using Value = typename BitmapType::pixel_type::channel_type;
    constexpr bool double_rows = std::is_same_v<Value, double>;
    const double epsilon = double_rows ? std::ldexp(1.0, -52) : std::ldexp(1.0, -23);
    // The step of each destination format, in format order; the amplitude is this step less the
    // row type's own epsilon. For float rows into format 5 the difference is negative, about
    // -2^-23, which mirrors the noise and keeps its size.
    const double steps[] = {1.0 / 255,           1.0 / 32768, 1.0 / 65535, std::ldexp(1.0, -10), std::ldexp(1.0, -23),
                            std::ldexp(1.0, -52)};
    // Rows whose type already has the destination's precision must come back unchanged: float rows
    // for format 4, double rows for format 5.
    const bool dithered = !(channel_format == 4 && !double_rows) && !(channel_format == 5 && double_rows);
    BitmapType bitmap(40, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 40; ++i)
            for (int k = 0; k < 4; ++k)
                bitmap.get_row(j)[i].channels[k] = static_cast<Value>((i * 4 + k + j) % 9 / 8.0);
    // The dither works in place, so the values from before it are kept for the reference.
    const BitmapType original(bitmap);
    dither(bitmap, origin_x, origin_y, channel_format);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 40; ++i)
            for (int k = 0; k < 4; ++k)
            {
                const Value before = original.get_row(j)[i].channels[k];
                // Clamping applies to the integer formats 0 to 2; the others may leave 0..1 by the
                // noise.
                const Value expected = dithered ? reference_dither(before, origin_x + i, origin_y + j, k,
                                                                   steps[channel_format] - epsilon, channel_format <= 2)
                                                : before;
                // A failed assertion ends this helper, not the test, so the remaining formats and
                // origins are still checked.
                ASSERT_EQ(bitmap.get_row(j)[i].channels[k], expected)
                    << "format " << channel_format << " origin " << origin_x << ";" << origin_y << " pixel " << i << ";"
                    << j << " channel " << k;
            }
}

} // namespace

TEST(OutputConversionTest, DitherFollowsTheGeneratorStepByStep)
{
    // Origins on and off tile boundaries, negative ones included, for every destination format and precision.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{20, 5}, std::pair{-21, -17}, std::pair{13, 31}})
        for (int format = 0; format <= 5; ++format)
        {
            // The 40 by 3 bitmap crosses tile edges from these origins: from -21 it passes x =
            // -16, 0 and 16, and its rows -17 to -15 pass y = -16.
            expect_reference_dither<G::BitmapRGBA_F64>(x, y, format);
            expect_reference_dither<G::BitmapRGBA_F32>(x, y, format);
        }
}

TEST(OutputConversionTest, RowsOfOtherFormatsIntoRealBitmaps)
{
    const std::uint8_t bgr[] = {10, 20, 30};
    G::BitmapRGBA_F64 reals(1, 1);
    reals.fetch_scanline(bgr, G::PixelFormat::BGR_U8, 0, false);
    // The byte order turns round: the third byte is red. Exact equality holds for this type with
    // the quotient in double.
    EXPECT_EQ(reals.get_row(0)[0].channels[0], 30 / 255.0);
    EXPECT_EQ(reals.get_row(0)[0].channels[1], 20 / 255.0);
    EXPECT_EQ(reals.get_row(0)[0].channels[2], 10 / 255.0);
    EXPECT_EQ(reals.get_row(0)[0].channels[3], 1.0);
    G::BitmapRGBA_F32 floats(1, 1);
    floats.fetch_scanline(bgr, G::PixelFormat::BGR_U8, 0, false);
    EXPECT_EQ(floats.get_row(0)[0].channels[0], 30 * (1.0f / 255.0f)); // a single-precision product
    // Grey: computed in double, then narrowed.
    const std::uint16_t grey[] = {32768};
    // Here 32768 is full scale, so the grey is 1.0 in all three colours, and alpha is filled in as
    // 1.0.
    reals.fetch_scanline(grey, 10, 0, false);
    EXPECT_EQ(reals.get_row(0)[0].channels[0], 1.0);
    EXPECT_EQ(reals.get_row(0)[0].channels[2], 1.0);
    EXPECT_EQ(reals.get_row(0)[0].channels[3], 1.0);
    const std::uint16_t grey_full[] = {1000};
    floats.fetch_scanline(grey_full, 14, 0, false);
    // This format's full scale is 65535. The product is formed in double and rounded to float
    // once; a product in single precision could differ in the last bit.
    EXPECT_EQ(floats.get_row(0)[0].channels[1], static_cast<float>(1000 * (1.0 / 65535)));
}
