#include "Zelk_Graphics/Bitmap.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Zelk::Graphics;
using Zelk::Strings::format;

namespace
{

template <class E, class F>
std::wstring message_of(F&& call)
{
    try
    {
        call();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

// Exposes the storage size computation.
struct SizedBitmap : BitmapRGBA_F64
{
    using BitmapBase::get_storage_size;
};

} // namespace

TEST(BitmapBase, SetDimensionsAcceptsOnlyOneTo65536)
{
    BitmapRGBA_U8 bitmap(3, 4);
    bitmap.set_dimensions(1, 1);
    bitmap.set_dimensions(65536, 65536);
    EXPECT_EQ(bitmap.get_width(), 65536);
    for (auto [w, h] : {std::pair{0, 5}, {-1, 5}, {65537, 5}, {5, 0}, {5, -1}, {5, 65537}})
    {
        EXPECT_EQ(message_of<InvalidBitmapDimensions>([&] { bitmap.set_dimensions(w, h); }),
                  format(L"Invalid bitmap dimensions %ix%i.", w, h));
        EXPECT_EQ(bitmap.get_width(), 65536);
        EXPECT_EQ(bitmap.get_height(), 65536);
    }
}

TEST(BitmapBase, StorageSizeDoesNotWrapAt32Bits)
{
    EXPECT_EQ(SizedBitmap::get_storage_size(65536, 65536, 32), uint64_t(1) << 37);
    EXPECT_EQ(SizedBitmap::get_storage_size(65536, 65536, 4), uint64_t(1) << 34);
    EXPECT_THROW(SizedBitmap::get_storage_size(65537, 1, 4), InvalidBitmapDimensions);
}

TEST(BitmapBase, FetchTargetChecks)
{
    BitmapRGBA_U8 bitmap(10, 8);
    const void* self = &bitmap;
    EXPECT_TRUE(bitmap.check_fetch_target({0, 0, 10, 8}));
    EXPECT_TRUE(bitmap.check_fetch_target({9, 7, 10, 8}));
    // Empty rectangles answer false without raising, even outside the bitmap.
    EXPECT_FALSE(bitmap.check_fetch_target({5, 2, 5, 6}));
    EXPECT_FALSE(bitmap.check_fetch_target({-50, 100, 70, 100}));
    constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    for (IntRect r : {IntRect{-1, 0, 10, 8}, IntRect{0, 0, 11, 8}, IntRect{0, -1, 3, 3}, IntRect{0, 0, 3, 9},
                      IntRect{lowest, 0, highest, 8}})
        EXPECT_EQ(message_of<InvalidBlitParameters>([&] { bitmap.check_fetch_target(r); }),
                  format(L"Invalid target fetch rectangle (%i;%i %i;%i) for bitmap %p (dimensions %ix%i).", r.left,
                         r.top, r.right, r.bottom, self, 10, 8));
}

TEST(BitmapBase, FetchSourceChecks)
{
    BitmapRGBA_U8 target(10, 8);
    BitmapGREY_U8 same(10, 8), small(4, 3);
    const void* t = &target;
    const void* s = &small;

    // Self before any size test.
    BitmapRGBA_U8 empty;
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { empty.check_fetch(empty); }),
              format(L"Cannot fetch bitmap %p to itself.", static_cast<const void*>(&empty)));
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  target.check_fetch_region(target, {0, 0, 0, 0}, 0, 0);
              }),
              format(L"Cannot fetch bitmap %p to itself.", t));

    target.check_fetch(same);
    EXPECT_EQ(message_of<InvalidBlitParameters>([&] { target.check_fetch(small); }),
              format(L"Cannot fetch bitmap %p (dimensions %ix%i) to bitmap %p (dimensions %ux%u).", s, 4, 3, t, 10, 8));

    EXPECT_TRUE(target.check_fetch_region_at_origin(small, {6, 5, 10, 8}));
    EXPECT_FALSE(target.check_fetch_region_at_origin(small, {6, 5, 6, 8}));
    EXPECT_EQ(
        message_of<InvalidBlitParameters>([&] {
            target.check_fetch_region_at_origin(small, {0, 0, 5, 3});
        }),
        format(L"Invalid source fetch rectangle (%i;%i %i;%i) for bitmap %p (dimensions %ux%u).", 0, 0, 5, 3, s, 4, 3));

    EXPECT_TRUE(target.check_fetch_region(small, {0, 0, 2, 2}, 2, 1));
    for (auto [x, y] : {std::pair{3, 1}, {2, 2}, {-1, 0}, {0, -1}, {2147483647, 0}})
        EXPECT_EQ(message_of<InvalidBlitParameters>([&] {
                      target.check_fetch_region(small, {0, 0, 2, 2}, x, y);
                  }),
                  format(L"Invalid source fetch rectangle/origin (%i;%i %i;%i/%i;%i) for bitmap %p (dimensions %ux%u).",
                         0, 0, 2, 2, x, y, s, 4, 3));
}

TEST(TypedBitmap, OwnFormatConstants)
{
    BitmapRGBA_U8 rgba8;
    BitmapGREY_F16 grey16;
    BitmapRGBA_F64 rgba64;
    EXPECT_TRUE(rgba8.has_pixel_format(5));
    EXPECT_FALSE(rgba8.has_pixel_format(21));
    EXPECT_EQ(message_of<InvalidBitmapPixelFormat>([&] { rgba8.has_pixel_format(27); }),
              L"Invalid bitmap pixel format 27.");
    EXPECT_THROW(rgba8.has_pixel_format(-1), InvalidBitmapPixelFormat);
    EXPECT_TRUE(grey16.has_pixel_format(18));
    EXPECT_EQ(grey16.get_channel_format(), 3);
    EXPECT_EQ(grey16.get_channel_size(), 2);
    EXPECT_FALSE(grey16.has_alpha());
    EXPECT_EQ(rgba64.get_channel_format(), 5);
    EXPECT_EQ(rgba64.get_channel_size(), 8);
    EXPECT_TRUE(rgba64.has_alpha());
}

TEST(TypedBitmap, ResetAllocatesOnlyForANewSize)
{
    BitmapRGB_F32 bitmap;
    EXPECT_EQ(bitmap.get_width(), 0);
    bitmap.reset(5, 3, PixelFormat::BGR_U8, false);
    EXPECT_EQ(bitmap.get_pitch(), 5 * 12);
    EXPECT_TRUE(bitmap.owns_data());
    const uint8_t* rows = bitmap.get_data();
    bitmap.reset(5, 3, PixelFormat::RGBA_F64, true);
    EXPECT_EQ(bitmap.get_data(), rows);
    // A refused size leaves the bitmap and its rows as they were.
    EXPECT_THROW(bitmap.reset(0, 5, 0, false), InvalidBitmapDimensions);
    EXPECT_EQ(bitmap.get_width(), 5);
    EXPECT_EQ(bitmap.get_data(), rows);
    bitmap.reset(7, 2, 0, false);
    EXPECT_EQ(bitmap.get_pitch(), 7 * 12);
}

TEST(TypedBitmap, ScanlineChecks)
{
    BitmapRGBA_U8 bitmap(2, 3);
    std::vector<uint8_t> row(2 * 32);
    const void* self = &bitmap;
    EXPECT_EQ(message_of<InvalidBlitParameters>([&] { bitmap.fetch_scanline(row.data(), 5, 3, false); }),
              format(L"Invalid scanline %u (must be 0-%i) for bitmap %p.", 3u, 3, self));
    EXPECT_EQ(message_of<InvalidBlitParameters>([&] { bitmap.store_scanline(row.data(), 5, -1, false); }),
              format(L"Invalid scanline %u (must be 0-%i) for bitmap %p.", 4294967295u, 3, self));
    // The row is checked before the format.
    EXPECT_THROW(bitmap.fetch_scanline(row.data(), 27, 3, false), InvalidBlitParameters);
    EXPECT_THROW(bitmap.fetch_scanline(row.data(), 27, 0, false), InvalidBitmapPixelFormat);
    EXPECT_THROW(bitmap.store_scanline(row.data(), -1, 0, false), InvalidBitmapPixelFormat);
}

// Fills a format-5 row with every 8-bit value pattern, sends it through every
// pixel format and back, and expects the 8-bit values unchanged where the
// format keeps them.
TEST(TypedBitmap, RowsSurviveEveryFormat)
{
    constexpr int width = 256;
    BitmapRGBA_U8 source(width, 1);
    for (int x = 0; x < width; ++x)
        source.get_row(0)[x] = {{uint8_t(x), uint8_t(255 - x), uint8_t(x * 7), 255}};

    std::vector<uint8_t> buffer(width * 32);
    for (int format = 0; format < PixelFormat::count; ++format)
    {
        SCOPED_TRACE(format);
        const bool grey = format == PixelFormat::GREY_U8 || (format > PixelFormat::GREY_U8 && (format - 7) % 4 == 3);
        if (grey)
            continue;
        source.store_scanline(buffer.data(), format, 0, false);
        BitmapRGBA_U8 back(width, 1);
        back.fetch_scanline(buffer.data(), format, 0, false);
        EXPECT_EQ(std::memcmp(back.get_data(), source.get_data(), width * 4), 0);
    }
}

TEST(TypedBitmap, BufferOrderAndPadding)
{
    BitmapRGBA_U8 bitmap(2, 1);
    const uint8_t bgrx[] = {1, 2, 3, 99, 4, 5, 6, 99};
    bitmap.fetch_scanline(bgrx, PixelFormat::BGRX_U8, 0, false);
    const uint8_t expected[] = {3, 2, 1, 255, 6, 5, 4, 255};
    EXPECT_EQ(std::memcmp(bitmap.get_data(), expected, 8), 0);

    uint8_t rgbx[8];
    std::memset(rgbx, 77, sizeof rgbx);
    bitmap.store_scanline(rgbx, PixelFormat::RGBX_U8, 0, false);
    const uint8_t padded[] = {3, 2, 1, 0, 6, 5, 4, 0};
    EXPECT_EQ(std::memcmp(rgbx, padded, 8), 0);

    float grey[2];
    BitmapGREY_F32 grey_bitmap(2, 1);
    grey_bitmap.fetch_scanline(bitmap.get_data(), PixelFormat::RGBA_U8, 0, false);
    grey_bitmap.store_scanline(grey, PixelFormat::GREY_F32, 0, false);
    EXPECT_FLOAT_EQ(grey[0], float(6 * 0.00392156862745098 / 3));
    EXPECT_FLOAT_EQ(grey[1], float(15 * 0.00392156862745098 / 3));
}

// A grey row that a colour bitmap fetches converts like a colour channel (shifts and integer division by 257
// between the integer depths, the rounding of reals); a grey bitmap that stores as colour goes through its
// 0..1 level, scaled and rounded, so the two directions differ.
TEST(TypedBitmap, GreyRowsExpandByChannelGreyBitmapsByLevel)
{
    BitmapRGBA_U8 u8(1, 1);
    struct U8Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int format;
        int red;
    };
    const auto bytes_of = [](const auto& value) {
        std::vector<uint8_t> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    };
    const U8Case u8_cases[] = {
        {"16-bit grey 32768 div 257", bytes_of(uint16_t{32768}), PixelFormat::GREY_U16, 127},
        {"16-bit grey 400 div 257", bytes_of(uint16_t{400}), PixelFormat::GREY_U16, 1},
        {"16-bit grey full", bytes_of(uint16_t{65535}), PixelFormat::GREY_U16, 255},
        {"15-bit grey 32640 shifted", bytes_of(uint16_t{32640}), PixelFormat::GREY_U15, 255},
        {"float grey 0.5 to the even neighbour", bytes_of(0.5f), PixelFormat::GREY_F32, 128},
        {"own depth copied", bytes_of(uint8_t{200}), PixelFormat::GREY_U8, 200},
    };
    for (const U8Case& c : u8_cases)
    {
        SCOPED_TRACE(c.what);
        u8.fetch_scanline(c.bytes.data(), c.format, 0, false);
        const PixelOfFormat<PixelFormat::RGBA_U8> pixel = u8.get_row(0)[0];
        EXPECT_EQ(pixel.get<PixelInfo::Red>(), c.red);
        EXPECT_EQ(pixel.get<PixelInfo::Green>(), c.red);
        EXPECT_EQ(pixel.get<PixelInfo::Blue>(), c.red);
        EXPECT_EQ(pixel.get<PixelInfo::Alpha>(), 255);
    }

    const uint8_t grey_u8[] = {1};
    const uint8_t full_u8[] = {255};
    BitmapRGBA_U15 u15(1, 1);
    u15.fetch_scanline(grey_u8, PixelFormat::GREY_U8, 0, false);
    EXPECT_EQ(u15.get_row(0)[0].get<PixelInfo::Green>(), 128); // 1 shifted left by 7
    EXPECT_EQ(u15.get_row(0)[0].get<PixelInfo::Alpha>(), 32768);
    u15.fetch_scanline(full_u8, PixelFormat::GREY_U8, 0, false);
    EXPECT_EQ(u15.get_row(0)[0].get<PixelInfo::Red>(), 32640); // 255 shifted left by 7

    // A grey bitmap stored as RGBA scales: 255 is full white of the 15-bit convention.
    BitmapGREY_U8 grey(1, 1);
    grey.get_row(0)[0] = {{255}};
    uint16_t rgba_u15[4] = {};
    grey.store_scanline(rgba_u15, PixelFormat::RGBA_U15, 0, false);
    for (const uint16_t channel : rgba_u15)
        EXPECT_EQ(channel, 32768);
    BitmapGREY_U16 grey16(1, 1);
    grey16.get_row(0)[0] = {{32768}};
    uint8_t rgba_u8[4] = {};
    grey16.store_scanline(rgba_u8, PixelFormat::RGBA_U8, 0, false);
    EXPECT_EQ(rgba_u8[0], 128); // 127.50 rounded
    EXPECT_EQ(rgba_u8[3], 255);
}

TEST(TypedBitmap, ConvertingCopy)
{
    BitmapRGBA_F32 source(3, 2);
    source.set_display_scale(2);
    source.set_transparency_flag(1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.get_row(y)[x] = {{0.5f, 1.0f, 2.0f, -1.0f}};

    const BitmapRGBA_U16 copy(source);
    EXPECT_EQ(copy.get_width(), 3);
    EXPECT_EQ(copy.get_height(), 2);
    EXPECT_EQ(copy.get_display_scale(), 2);
    EXPECT_EQ(copy.get_transparency_flag(), 1);
    const auto& p = copy.get_row(1)[2];
    EXPECT_EQ(p.get<PixelInfo::Red>(), 32768); // 32767.5 to the even neighbour
    EXPECT_EQ(p.get<PixelInfo::Green>(), 65535);
    EXPECT_EQ(p.get<PixelInfo::Blue>(), 65535); // saturated
    EXPECT_EQ(p.get<PixelInfo::Alpha>(), 0);    // saturated

    const BitmapRGBA_U16 same(copy);
    EXPECT_NE(same.get_data(), copy.get_data());
    EXPECT_EQ(std::memcmp(same.get_data(), copy.get_data(), 3 * 2 * 8), 0);

    const BitmapRGBA_U8 from_empty{BitmapRGBA_F64()};
    EXPECT_EQ(from_empty.get_width(), 0);
}

TEST(TypedBitmap, ExternalRows)
{
    uint8_t memory[2][8] = {};
    {
        BitmapGREY_U8 bitmap(3, 2, memory, 8);
        EXPECT_FALSE(bitmap.owns_data());
        const uint8_t row[] = {10, 20, 30};
        bitmap.fetch_scanline(row, PixelFormat::GREY_U8, 1, false);
    }
    EXPECT_EQ(memory[1][2], 30);
}

TEST(ScaledImagePath, PicksTheDoubleResolutionFileWhenPresent)
{
    char folder_template[] = "/tmp/bitmap_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::wstring folder = Zelk::Strings::widen(folder_template);
    const auto touch = [&](const std::wstring& name) {
        std::FILE* file = std::fopen(Zelk::Strings::narrow(folder + L"/" + name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    };
    touch(L"Button@2x.tga");
    touch(L"Plain@2x");

    int scale = 2;
    EXPECT_EQ(get_scaled_image_path(folder + L"/Button.tga", scale), folder + L"/Button@2x.tga");
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(get_scaled_image_path(folder + L"/Plain", scale), folder + L"/Plain@2x");
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(get_scaled_image_path(folder + L"/Missing.tga", scale), folder + L"/Missing.tga");
    EXPECT_EQ(scale, 1);
    scale = 1;
    EXPECT_EQ(get_scaled_image_path(folder + L"/Button.tga", scale), folder + L"/Button.tga");
    EXPECT_EQ(scale, 1);

    for (const wchar_t* name : {L"Button@2x.tga", L"Plain@2x"})
        std::remove(Zelk::Strings::narrow(folder + L"/" + name).c_str());
    rmdir(folder_template);
}

TEST(TypedBitmap, LoadsFromAStream)
{
    // A 2 × 1 portable float map, little-endian samples.
    std::string pfm = "PF\n2 1\n-1\n";
    const float samples[] = {1.0f, 0.5f, 0.0f, 0.25f, 2.0f, -1.0f};
    pfm.append(reinterpret_cast<const char*>(samples), sizeof samples);
    Zelk::IO::MemoryStream stream(pfm.data(), static_cast<int64_t>(pfm.size()));

    const BitmapRGBA_U8 bitmap(stream, 2, 0);
    EXPECT_EQ(bitmap.get_width(), 2);
    EXPECT_EQ(bitmap.get_display_scale(), 2);
    EXPECT_EQ(bitmap.get_transparency_flag(), 0);
    const uint8_t expected[] = {255, 128, 0, 255, 64, 255, 0, 255};
    EXPECT_EQ(std::memcmp(bitmap.get_data(), expected, 8), 0);

    std::string junk(64, 'x');
    Zelk::IO::MemoryStream junk_stream(junk.data(), static_cast<int64_t>(junk.size()));
    EXPECT_THROW(BitmapRGBA_U8(junk_stream, 1, 0), UnknownBitmapStorageFormat);
    stream.release();
    junk_stream.release();
}
