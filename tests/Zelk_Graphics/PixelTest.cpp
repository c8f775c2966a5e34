/*
 * Checks the pixel format tables and the conversions between channels, pixels and rows of pixels.
 * The expected values build on each other: the channel tests fix the arithmetic for single
 * numbers, the pixel tests reuse it for whole layouts, and the row tests require the same results
 * from the row functions. Integer channels are converted by shifts, by factors or by whole
 * division, while reals are scaled, rounded with halves to even and limited to the target's range.
 * The scales to keep in mind are 255 for 8 bits, 32768 for 15 bits and 65535 for 16 bits.
 */
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/Pixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

using namespace Zelk::Graphics;
using CF = ChannelInfo;

TEST(PixelFormatTables, LookupsMatchTheLayouts)
{
    // One expected table entry, with both sizes in bytes. Alpha needs its own column because the
    // size does not reveal it: formats 1 and 2 both take four bytes, but just format 2 has alpha.
    struct Row
    {
        int format, size, channel_format, channel_size;
        bool alpha;
    };
    const Row rows[] = {
        {0, 3, 0, 1, false},  {1, 4, 0, 1, false},   {2, 4, 0, 1, true},    {5, 4, 0, 1, true},   {6, 1, 0, 1, false},
        {7, 6, 1, 2, false},  {9, 8, 1, 2, true},    {10, 2, 1, 2, false},  {13, 8, 2, 2, true},  {17, 8, 3, 2, true},
        {18, 2, 3, 2, false}, {19, 12, 4, 4, false}, {20, 16, 4, 4, false}, {21, 16, 4, 4, true}, {22, 4, 4, 4, false},
        {25, 32, 5, 8, true}, {26, 8, 5, 8, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(pixel_format_size(r.format), r.size);
        EXPECT_EQ(pixel_format_channel_format(r.format), r.channel_format);
        EXPECT_EQ(pixel_format_channel_size(r.format), r.channel_size);
        EXPECT_EQ(pixel_format_has_alpha(r.format), r.alpha);
    }
}

TEST(PixelFormatTables, UnknownFormatsRaise)
{
    // The known numbers run from 0 to 26, so -1 and 27 lie directly outside the two ends.
    for (int format : {-1, 27, 1000})
    {
        EXPECT_THROW(pixel_format_size(format), InvalidBitmapPixelFormat);
        EXPECT_THROW(pixel_format_channel_format(format), InvalidBitmapPixelFormat);
        EXPECT_THROW(pixel_format_channel_size(format), InvalidBitmapPixelFormat);
        EXPECT_THROW(pixel_format_has_alpha(format), InvalidBitmapPixelFormat);
    }
    try
    {
        raise_invalid_pixel_format(27);
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid bitmap pixel format 27.");
    }
}

TEST(PixelTypes, DescriptorsGiveFormatNumbers)
{
    // The format number is derived from the channel type and the channel order; -1 fills the
    // unused places. The extra parentheses keep the commas of the template arguments from
    // splitting the macro's arguments.
    EXPECT_EQ((Pixel<ChannelTraits<0>, PixelDescriptor<3, 2, 1, 13, -1, -1, -1, -1>>::pixel_format), 2);
    EXPECT_EQ(PixelOfFormat<PixelFormat::RGBA_F16>::pixel_format, 17);
    EXPECT_TRUE(PixelOfFormat<PixelFormat::GREY_U15>::is_grey);
    // A grey pixel answers the shared invalid constant for colour channels.
    const PixelOfFormat<PixelFormat::GREY_U8> grey{{200}};
    // Comparing addresses shows that get returns a reference to the one shared constant and not a
    // copy with an equal value.
    EXPECT_EQ(&grey.get<PixelInfo::Red>(), &PixelOfFormat<PixelFormat::GREY_U8>::get_invalid_channel_const());
    EXPECT_EQ(grey.get<PixelInfo::Grey>(), 200);
}

TEST(ChannelConversion, IntegerScales)
{
    // 8 to 15 bits is a shift by 7, so 255 becomes 255 × 128 = 32640 and white does not reach
    // 32768. 8 to 16 bits multiplies by 257, which does map 255 to 65535.
    EXPECT_EQ((convert_channel<CF::U8, CF::U15>(255)), 32640);
    EXPECT_EQ((convert_channel<CF::U8, CF::U16>(255)), 65535);
    // Shifting 32768 right by 7 gives 256, one more than 8 bits hold, so the result is limited to
    // 255. The step from 255 to 254 lies between 32640 = 255 × 128 and 32639.
    EXPECT_EQ((convert_channel<CF::U15, CF::U8>(32768)), 255);
    EXPECT_EQ((convert_channel<CF::U15, CF::U8>(32767)), 255);
    EXPECT_EQ((convert_channel<CF::U15, CF::U8>(32640)), 255);
    EXPECT_EQ((convert_channel<CF::U15, CF::U8>(32639)), 254);
    // Doubling 32768 gives 65536, which is limited to 65535; 16384 doubles to 32768 without a
    // limit.
    EXPECT_EQ((convert_channel<CF::U15, CF::U16>(32768)), 65535);
    EXPECT_EQ((convert_channel<CF::U15, CF::U16>(16384)), 32768);
    // Halving drops the last bit, so 65535 ends at 32767, one below full scale in 15 bits.
    EXPECT_EQ((convert_channel<CF::U16, CF::U15>(65535)), 32767);
    // Whole division by 257 rounds down: 65534 / 257 is 254.996 and gives 254, and 256 / 257 gives
    // 0.
    EXPECT_EQ((convert_channel<CF::U16, CF::U8>(65534)), 254);
    EXPECT_EQ((convert_channel<CF::U16, CF::U8>(257)), 1);
    EXPECT_EQ((convert_channel<CF::U16, CF::U8>(256)), 0);
    // The division by 257 is exact for every 16-bit value.
    for (uint32_t v = 0; v <= 65535; ++v)
        ASSERT_EQ((convert_channel<CF::U16, CF::U8>(static_cast<uint16_t>(v))), v / 257) << v;
}

TEST(ChannelConversion, RealToIntegerRoundsHalvesToEven)
{
    EXPECT_EQ((convert_channel<CF::F64, CF::U8>(0.5)), 128);
    EXPECT_EQ((convert_channel<CF::F64, CF::U16>(0.5)), 32768);
    EXPECT_EQ((convert_channel<CF::F32, CF::U8>(0.5f)), 128);
    // These two tell the rounding rules apart: 2.5 goes down to the even 2 and 3.5 up to the even
    // 4, where rounding halves up would give 3 and 4. The 127.5 above gives 128 under both rules.
    EXPECT_EQ((convert_channel<CF::F64, CF::U8>(2.5 / 255.0)), 2);
    EXPECT_EQ((convert_channel<CF::F64, CF::U8>(3.5 / 255.0)), 4);
    EXPECT_EQ((convert_channel<CF::F16, CF::U15>(half(1.0f))), 32768);
}

// Every half value, NaN and infinities included, against the rule: the single
// precision product rounded as a double to the nearest (halves to even),
// then limited to the channel's range.
TEST(ChannelConversion, EveryHalfValueIntoIntegerChannels)
{
    const auto reference = [](half h, float full) -> long {
        // The product is formed in single precision and widened afterwards. Multiplying as double
        // could land on the other side of a half and give a different integer.
        const double product = static_cast<double>(static_cast<float>(h) * full);
        // NaN has to be asked for by name, as it fails the comparison with 0 and would otherwise
        // reach lrint.
        if (std::isnan(product) || product <= 0)
            return 0;
        // The limit comes before lrint, so infinity is never passed to it. lrint follows the
        // current rounding mode, which by default is nearest with halves to even.
        return product >= full ? static_cast<long>(full) : std::lrint(product);
    };
    // The counter is wider than 16 bits; a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (uint32_t bits = 0; bits <= 0xFFFF; ++bits)
    {
        half h;
        h.setBits(static_cast<uint16_t>(bits));
        ASSERT_EQ((convert_channel<CF::F16, CF::U8>(h)), reference(h, 255.0f)) << bits;
        ASSERT_EQ((convert_channel<CF::F16, CF::U15>(h)), reference(h, 32768.0f)) << bits;
        ASSERT_EQ((convert_channel<CF::F16, CF::U16>(h)), reference(h, 65535.0f)) << bits;
        // A float holds each half value exactly, so the single-precision source must satisfy the
        // same reference.
        ASSERT_EQ((convert_channel<CF::F32, CF::U16>(static_cast<float>(h))), reference(h, 65535.0f)) << bits;
    }
}

// Out-of-range reals and 15-bit values saturate instead of keeping low bits:
// 1.0 in the 15-bit scale must not arrive as 0 in 8 bits, 2.0 not as 254.
TEST(ChannelConversion, IntegerTargetsSaturate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ((convert_channel<CF::F64, CF::U8>(2.0)), 255);
    EXPECT_EQ((convert_channel<CF::F64, CF::U8>(-0.5)), 0);
    // NaN compares false with both limits, so a plain clamp could let it through; the result is
    // fixed at 0.
    EXPECT_EQ((convert_channel<CF::F64, CF::U8>(nan)), 0);
    EXPECT_EQ((convert_channel<CF::F64, CF::U16>(inf)), 65535);
    EXPECT_EQ((convert_channel<CF::F64, CF::U15>(1.5)), 32768);
    EXPECT_EQ((convert_channel<CF::F32, CF::U16>(1e30f)), 65535);
    EXPECT_EQ((convert_channel<CF::F32, CF::U8>(std::numeric_limits<float>::quiet_NaN())), 0);
    EXPECT_EQ((convert_channel<CF::F16, CF::U8>(half(-3.0f))), 0);
    // 40000 >> 7 is 312, whose low eight bits would be 56; the next line doubles to 80000, whose
    // low sixteen bits would be 14464.
    EXPECT_EQ((convert_channel<CF::U15, CF::U8>(40000)), 255);
    EXPECT_EQ((convert_channel<CF::U15, CF::U16>(40000)), 65535);
    EXPECT_EQ(channel_from_unit<CF::U8>(nan), 0);
    // 1.25 × 32768 is 40960, and the limit is 32768 rather than the 65535 that the storage type
    // could hold.
    EXPECT_EQ(channel_from_unit<CF::U15>(1.25), 32768);
}

TEST(ChannelConversion, IntegerToReal)
{
    EXPECT_FLOAT_EQ((convert_channel<CF::U8, CF::F32>(255)), 255 * 0.003921569f);
    EXPECT_DOUBLE_EQ((convert_channel<CF::U8, CF::F64>(255)), 255 * 0.00392156862745098);
    // 32768 is a power of two, so 15-bit values divide without rounding and the results can be
    // compared exactly.
    EXPECT_EQ((convert_channel<CF::U15, CF::F32>(32768)), 1.0f);
    EXPECT_EQ(float(convert_channel<CF::U15, CF::F16>(16384)), 0.5f);
    EXPECT_EQ(float(convert_channel<CF::F64, CF::F16>(1.0)), 1.0f);
}

TEST(PixelConversion, LayoutRules)
{
    using BGR8 = PixelOfFormat<PixelFormat::BGR_U8>;
    using RGBA8 = PixelOfFormat<PixelFormat::RGBA_U8>;
    using GREY8 = PixelOfFormat<PixelFormat::GREY_U8>;
    using RGBX32 = PixelOfFormat<PixelFormat::RGBX_F32>;
    using RGBA16F = PixelOfFormat<PixelFormat::RGBA_F16>;
    using RGBA15 = PixelOfFormat<PixelFormat::RGBA_U15>;

    RGBA8 rgba;
    // The braces list channels in memory order, blue first, so red is 3. The source has no alpha,
    // and the target's is filled with full opacity.
    convert_pixel(BGR8{{1, 2, 3}}, rgba);
    EXPECT_EQ(rgba.get<PixelInfo::Red>(), 3);
    EXPECT_EQ(rgba.get<PixelInfo::Green>(), 2);
    EXPECT_EQ(rgba.get<PixelInfo::Blue>(), 1);
    EXPECT_EQ(rgba.get<PixelInfo::Alpha>(), 255);

    // Colour to grey: alpha × (r + g + b) / 3.
    struct GreyCase
    {
        RGBA8 source;
        int grey;
    };
    // Worked through: alpha 0 gives 0 whatever the colour, 255 / 3 = 85, (30 + 60 + 90) / 3 = 60,
    // and white at alpha 128 gives 255 × 128 / 255 = 128.
    const GreyCase grey_cases[] = {{{{255, 255, 255, 0}}, 0},
                                   {{{255, 0, 0, 255}}, 85},
                                   {{{30, 60, 90, 255}}, 60},
                                   {{{255, 255, 255, 128}}, 128},
                                   {{{10, 20, 30, 0}}, 0}};
    for (const GreyCase& c : grey_cases)
    {
        GREY8 grey;
        convert_pixel(c.source, grey);
        EXPECT_EQ(grey.get<PixelInfo::Grey>(), c.grey);
    }

    // Grey converts like a colour channel: 8-bit 1 is shifted to 128 from a grey as from a colour channel; by
    // level (a grey bitmap's store) it gives 129 (128.50 rounded).
    RGBA15 from_grey, from_colour, by_level;
    convert_pixel(GREY8{{1}}, from_grey);
    convert_pixel(PixelOfFormat<PixelFormat::RGB_U8>{{1, 1, 1}}, from_colour);
    convert_pixel<GREY8, RGBA15, Detail::GreyExpansion::LEVEL>(GREY8{{1}}, by_level);
    EXPECT_EQ(from_grey.get<PixelInfo::Red>(), 128);
    EXPECT_EQ(from_colour.get<PixelInfo::Red>(), 128);
    EXPECT_EQ(by_level.get<PixelInfo::Red>(), 129);
    // The alpha filled in is the 15-bit full scale, 32768, and not the 32640 that a shifted 255
    // would give.
    EXPECT_EQ(from_grey.get<PixelInfo::Alpha>(), 32768);

    RGBA16F f16;
    convert_pixel(PixelOfFormat<PixelFormat::RGB_F32>{{0.25f, 0.5f, 1.0f}}, f16);
    // 0x3C00 is the bit pattern of 1.0 as a half, so the missing alpha becomes exactly one.
    EXPECT_EQ(f16.get<PixelInfo::Alpha>().bits(), 0x3C00);
    // Starting from 9 in all four places shows that the conversion really writes the padding as 0
    // and does not skip it.
    RGBX32 x32{{9.0f, 9.0f, 9.0f, 9.0f}};
    convert_pixel(f16, x32);
    EXPECT_EQ(x32.get<PixelInfo::Padding>(), 0.0f);
    EXPECT_EQ(x32.get<PixelInfo::Green>(), 0.5f);

    // A grey row fetched into a colour bitmap converts like a colour channel: the 8-bit bitmap takes a 16-bit
    // grey by integer division by 257 and a 15-bit grey by a shift; reals are rounded.
    struct GreyToColourCase
    {
        int format;
        double grey;
        double red;
    };
    // The values are chosen where rounding would differ: 32768 / 257 = 127.5 gives 127 and 400 /
    // 257 = 1.56 gives 1, not 128 and 2. The real 0.5 is rounded, 127.5 to 128.
    const GreyToColourCase to_colour_cases[] = {
        {PixelFormat::GREY_U16, 32768, 127}, {PixelFormat::GREY_U16, 400, 1},     {PixelFormat::GREY_U16, 65535, 255},
        {PixelFormat::GREY_U15, 32640, 255}, {PixelFormat::GREY_U15, 32767, 255}, {PixelFormat::GREY_F32, 0.5, 128},
    };
    for (const GreyToColourCase& c : to_colour_cases)
    {
        // Four bytes hold the largest source used here, one float; the 16-bit formats fill the
        // first two.
        unsigned char source[4] = {};
        if (c.format == PixelFormat::GREY_F32)
        {
            const float value = static_cast<float>(c.grey);
            std::memcpy(source, &value, sizeof(value));
        }
        else
        {
            const auto value = static_cast<uint16_t>(c.grey);
            std::memcpy(source, &value, sizeof(value));
        }
        RGBA8 colour{};
        // The target format is fixed at compile time and the source format is looked up at run
        // time. The function returned takes source, target and a pixel count.
        row_converter_from<PixelFormat::RGBA_U8>(c.format)(source, &colour, 1);
        EXPECT_EQ(colour.get<PixelInfo::Red>(), c.red) << c.format << " " << c.grey;
        EXPECT_EQ(colour.get<PixelInfo::Blue>(), c.red) << c.format << " " << c.grey;
        EXPECT_EQ(colour.get<PixelInfo::Alpha>(), 255);
    }
    PixelOfFormat<PixelFormat::RGBA_F32> float_from_grey;
    convert_pixel(GREY8{{255}}, float_from_grey);
    EXPECT_EQ(float_from_grey.get<PixelInfo::Green>(), 255 * 0.003921569f); // the single-precision 1/255
    // Both pixels come in by value: the second one names the target type and also receives the
    // result. The word template is needed because the type of to depends on the lambda's
    // parameter.
    const auto grey = [](auto from, auto to) {
        convert_pixel(from, to);
        return static_cast<double>(to.template get<PixelInfo::Grey>());
    };
    using G8 = PixelOfFormat<PixelFormat::GREY_U8>;
    using G15 = PixelOfFormat<PixelFormat::GREY_U15>;
    using G16 = PixelOfFormat<PixelFormat::GREY_U16>;
    // The same scales as for single channels, now from grey to grey: division by 257, shift by 7,
    // factor 257 and so on.
    EXPECT_EQ(grey(G16{{32768}}, G8{}), 127);
    EXPECT_EQ(grey(G8{{255}}, G15{}), 32640);
    EXPECT_EQ(grey(G8{{1}}, G15{}), 128);
    EXPECT_EQ(grey(G8{{255}}, G16{}), 65535);
    EXPECT_EQ(grey(G15{{32768}}, G8{}), 255);
    EXPECT_EQ(grey(G15{{16384}}, G16{}), 32768);
    EXPECT_EQ(grey(G16{{65535}}, G15{}), 32767);
    EXPECT_EQ(grey(PixelOfFormat<PixelFormat::GREY_F64>{{0.5}}, G8{}), 128);
    EXPECT_EQ(grey(G15{{16384}}, PixelOfFormat<PixelFormat::GREY_F32>{}), 0.5);
}

// A row of three-byte pixels widened to four bytes: the row path gives what converting each pixel gives, for
// every length around its groups of four and from an odd start.
TEST(PixelConversion, ThreeByteRowsWidenAsEachPixelDoes)
{
    // The formats arrive as integral_constant types, so their numbers can be read with decltype
    // and used as template arguments; ordinary parameters would not be constant expressions.
    const auto check = [](auto source_tag, auto target_tag) {
        constexpr int32_t src_format = decltype(source_tag)::value;
        constexpr int32_t dst_format = decltype(target_tag)::value;
        using Src = PixelOfFormat<src_format>;
        using Dst = PixelOfFormat<dst_format>;
        // Twelve pixels of three bytes and one byte in front, which moves the start of the row off
        // the vector's alignment.
        std::vector<unsigned char> bytes(3 * 12 + 1);
        // 37 is odd, so the 37 byte values all differ modulo 256, and a swapped channel or a
        // shifted read shows up.
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<unsigned char>(37 * k + 11);
        // Lengths 0 to 12 cover zero to three full groups of four with each possible remainder.
        for (int32_t count = 0; count <= 12; ++count)
        {
            // The row is prefilled with 0xAB and has room beyond its last pixel, so a write past
            // the end changes a known value instead of leaving the buffer.
            std::vector<unsigned char> row(4 * std::size_t(count) + 4, 0xAB);
            convert_pixels<src_format, dst_format>(bytes.data() + 1, row.data(), count);
            for (int32_t i = 0; i < count; ++i)
            {
                Src s;
                // Copied bytewise, since the source address need not suit the pixel type; this
                // counts on the type being exactly three bytes.
                std::memcpy(&s, bytes.data() + 1 + 3 * i, sizeof s);
                Dst expected;
                convert_pixel(s, expected);
                EXPECT_EQ(std::memcmp(row.data() + 4 * i, &expected, sizeof expected), 0)
                    << "pixel " << i << " of " << count;
            }
            EXPECT_EQ(row[4 * std::size_t(count)], 0xAB) << "written past the row of " << count;
        }
    };
    check(std::integral_constant<int32_t, PixelFormat::RGB_U8>{},
          std::integral_constant<int32_t, PixelFormat::RGBA_U8>{});
    check(std::integral_constant<int32_t, PixelFormat::BGR_U8>{},
          std::integral_constant<int32_t, PixelFormat::BGRA_U8>{});
}
