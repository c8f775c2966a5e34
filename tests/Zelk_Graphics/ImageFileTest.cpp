// The picture format dispatcher and the size-only bitmap.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_Graphics/FileFormatPNG.h"

#include <zlib.h>

#include <cstring>
#include <functional>

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace
{

Bytes png_picture()
{
    BitmapRGB_U8 source;
    fill_pattern(source, 5, 4);
    return write_bytes([&](auto& s) { write_png(source, s, 0, 0, 0); });
}

TEST(ImageFileTest, MetadataLeavesTheStreamWhereItWasAndHoldsNoPixels)
{
    Bytes file(100, 0xAB);
    const Bytes png = png_picture();
    file.insert(file.end(), png.begin(), png.end());
    ViewStream view(file);
    view.stream.seek(100, Zelk::IO::Stream::seek_from_start);
    BitmapMetadata metadata(view.stream, storage_any);
    EXPECT_EQ(view.stream.get_position(), 100);
    EXPECT_EQ(metadata.get_width(), 5);
    EXPECT_EQ(metadata.get_height(), 4);
    EXPECT_EQ(metadata.get_pixel_format(), 3);
    EXPECT_TRUE(metadata.has_pixel_format(3));
    EXPECT_FALSE(metadata.has_alpha());
    std::uint8_t row[16];
    EXPECT_THROW(metadata.fetch_scanline(row, 3, 0, false), Zelk::LogicError);
    EXPECT_THROW(metadata.store_scanline(row, 3, 0, false), Zelk::LogicError);
}

TEST(ImageFileTest, ProbingFindsTheReaderFromTheStartPosition)
{
    Bytes file(7, 0x11);
    const Bytes png = png_picture();
    file.insert(file.end(), png.begin(), png.end());
    ViewStream view(file);
    view.stream.seek(7, Zelk::IO::Stream::seek_from_start);
    BitmapRGB_U8 read;
    bool hdr_applied = true;
    EXPECT_EQ(load_bitmap(read, view.stream, true, storage_any, false, &hdr_applied), nullptr);
    EXPECT_FALSE(hdr_applied); // only TIFF, PFM and OpenEXR apply the flag
    EXPECT_EQ(read.get_width(), 5);
}

TEST(ImageFileTest, StorageFormatErrorsRestoreThePosition)
{
    const Bytes png = png_picture();
    ViewStream view(png);
    view.stream.seek(3, Zelk::IO::Stream::seek_from_start);
    BitmapRGB_U8 read;
    try
    {
        load_bitmap(read, view.stream, false, 8);
        FAIL();
    }
    catch (const InvalidBitmapStorageFormat& error)
    {
        EXPECT_EQ(error.get_message().rfind(L"Invalid bitmap storage format 8 in memory stream ", 0), 0u);
    }
    EXPECT_EQ(view.stream.get_position(), 3);
    view.stream.seek(0, Zelk::IO::Stream::seek_from_start);
    EXPECT_THROW(load_bitmap(read, view.stream, false, storage_bmp), UnknownBitmapStorageFormat);
    EXPECT_EQ(view.stream.get_position(), 0);
    EXPECT_EQ(read.get_width(), 0); // a reader that declines leaves the bitmap untouched
}

// The offset of a chunk of the type in a PNG file: its length field.
std::size_t png_chunk(const Bytes& file, const char* type)
{
    for (std::size_t at = 8; at + 8 <= file.size();)
    {
        const std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                                   std::size_t(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(file.data() + at + 4, type, 4) == 0)
            return at;
        at += 12 + length;
    }
    return file.size();
}

// Data that a reader knows by their signature but cannot read are reported with its reason: "damaged: " and the
// codec's words, or the property it does not support; data no reader knows keep the unknown format.
TEST(ImageFileTest, AReaderThatKnowsTheDataSaysWhyItDidNotReadThem)
{
    BitmapRGB_U8 source;
    fill_pattern(source, 40, 30);
    const Bytes png = write_bytes([&](auto& s) { write_png(source, s, 1, 1, 1); });
    const std::size_t idat = png_chunk(png, "IDAT");
    ASSERT_LT(idat, png.size());
    const std::size_t idat_length = std::size_t(png[idat]) << 24 | std::size_t(png[idat + 1]) << 16 |
                                    std::size_t(png[idat + 2]) << 8 | png[idat + 3];
    Bytes bad_crc = png;
    bad_crc[idat + 8 + idat_length] ^= 0x5A;
    const Bytes truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(idat + 8 + idat_length / 2));
    Bytes bad_data = png; // the deflate stream's last bytes, its check value among them, with a good chunk CRC
    for (std::size_t i = idat + 8 + idat_length - 4; i < idat + 8 + idat_length; ++i)
        bad_data[i] ^= 0xFF;
    {
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, bad_data.data() + idat + 4, static_cast<uInt>(idat_length + 4)));
        for (int k = 0; k < 4; ++k)
            bad_data[idat + 8 + idat_length + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    }
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::wstring reason; // what follows "cannot be read: "
    };
    const Case cases[] = {
        {"a PNG whose IDAT fails its CRC", bad_crc, L"damaged: IDAT: CRC error."},
        {"a PNG cut in its IDAT", truncated, L"damaged: Read Error."},
        {"a PNG whose deflate data fail their check", bad_data, L"damaged: "},
    };
    for (const Case& c : cases)
        for (int format : {static_cast<int>(storage_any), static_cast<int>(storage_png)})
        {
            SCOPED_TRACE(std::string(c.name) + " as format " + std::to_string(format));
            const std::wstring message = load_message(c.bytes, format);
            // The dispatcher's message, then the reader's reason on a line of its own.
            EXPECT_EQ(message.rfind(L"Unknown bitmap storage format in memory stream ", 0), 0u)
                << Zelk::Strings::to_utf8(message);
            EXPECT_NE(message.find(L" was expected).\nThe PNG picture in memory stream "), std::wstring::npos)
                << Zelk::Strings::to_utf8(message);
            const std::size_t reason = message.find(L" cannot be read: ");
            ASSERT_NE(reason, std::wstring::npos) << Zelk::Strings::to_utf8(message);
            EXPECT_EQ(message.substr(reason + 17, c.reason.size()), c.reason) << Zelk::Strings::to_utf8(message);
        }
    const std::wstring unknown = load_message(Bytes(64, 'x'), storage_any);
    EXPECT_EQ(unknown.rfind(L"Unknown bitmap storage format in memory stream ", 0), 0u);
    EXPECT_TRUE(unknown.ends_with(L" (0 was expected).")) << Zelk::Strings::to_utf8(unknown);
}

TEST(ImageFileTest, EmptyAndTinyStreamsAreRefusedByEveryReader)
{
    for (const Bytes& bytes : {Bytes{}, Bytes{0}, Bytes{'B', 'M'}, Bytes{0xFF, 0xD8, 0xFF}, Bytes{'I', 'I', 42, 0}})
        for (int format = 0; format <= 7; ++format)
            EXPECT_EQ(load_error(bytes, format), "Zelk::Graphics::UnknownBitmapStorageFormat")
                << format << " " << bytes.size();
}

// Restores the default image memory budget at the end of a test.
struct BudgetGuard
{
    ~BudgetGuard() { set_image_memory_budget(default_image_memory_budget); }
};

struct BudgetCase
{
    const char* name;
    int storage_format;
    std::function<void(BitmapBase&, Zelk::IO::Stream&)> write;
};

// Every reader refuses a picture one byte over the budget before the bitmap
// is sized, with the answer that the data are not a picture it reads, and
// reads it at exactly the budget: width x height x the bytes per pixel of the
// format it hands to reset.
TEST(ImageFileTest, EveryReaderKeepsToTheImageMemoryBudget)
{
    EXPECT_EQ(get_image_memory_budget(), default_image_memory_budget);
    const BudgetCase cases[] = {
        {"BMP", storage_bmp, [](BitmapBase& b, Zelk::IO::Stream& s) { write_bmp(b, s, 2, true, true); }},
        {"TGA", storage_tga, [](BitmapBase& b, Zelk::IO::Stream& s) { write_tga(b, s, 3, false); }},
        {"PFM", storage_pfm, [](BitmapBase& b, Zelk::IO::Stream& s) { write_pfm(b, s, false); }},
        {"JPEG", storage_jpeg, [](BitmapBase& b, Zelk::IO::Stream& s) { write_jpeg(b, s, nullptr, 90, false); }},
        {"PNG", storage_png, [](BitmapBase& b, Zelk::IO::Stream& s) { write_png(b, s, 2, 2, 0); }},
        {"TIFF", storage_tiff, [](BitmapBase& b, Zelk::IO::Stream& s) { write_tiff(b, s, false, 2, 2, 1); }},
        {"OpenEXR", storage_openexr,
         [](BitmapBase& b, Zelk::IO::Stream& s) { write_openexr(b, s, false, 2, 2, 0, false); }},
    };
    BudgetGuard guard;
    BitmapRGBA_F32 source;
    fill_pattern(source, 37, 23);
    for (const BudgetCase& c : cases)
        try
        {
            SCOPED_TRACE(c.name);
            const Bytes file = write_bytes([&](Zelk::IO::Stream& s) { c.write(source, s); });
            ViewStream view(file);
            const int pixel_format = BitmapMetadata(view.stream, c.storage_format).get_pixel_format();
            const std::uint64_t needed = 37 * 23 * std::uint64_t(pixel_format_size(pixel_format));
            EXPECT_TRUE(fits_image_memory_budget(37, 23, pixel_format));

            set_image_memory_budget(needed - 1);
            EXPECT_FALSE(fits_image_memory_budget(37, 23, pixel_format));
            for (int format : {c.storage_format, int(storage_any)})
            {
                BitmapRGBA_F32 refused;
                EXPECT_THROW(load_bitmap(refused, view.stream, false, format), UnknownBitmapStorageFormat);
                EXPECT_EQ(refused.get_width(), 0);
                EXPECT_EQ(view.stream.get_position(), 0);
            }
            set_image_memory_budget(needed);
            BitmapRGBA_F32 read;
            load_bitmap(read, view.stream, false, c.storage_format);
            EXPECT_EQ(read.get_width(), 37);
            set_image_memory_budget(default_image_memory_budget);
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << c.name << ": " << Zelk::Strings::to_utf8(error.get_message());
        }
}

// The budget arithmetic cannot overflow: sizes whose byte count passes 2^64
// are refused, whatever the budget.
TEST(ImageFileTest, ImageMemoryBudgetArithmetic)
{
    BudgetGuard guard;
    set_image_memory_budget(~std::uint64_t(0));
    EXPECT_TRUE(fits_image_memory_budget(0x7FFFFFFF, 0x7FFFFFFF, PixelFormat::RGB_U8));
    EXPECT_FALSE(fits_image_memory_budget(0x7FFFFFFF, 0x7FFFFFFF, PixelFormat::RGBA_F64));
    EXPECT_FALSE(fits_image_memory_budget(std::int64_t(1) << 62, 8, PixelFormat::RGB_U8));
    EXPECT_FALSE(fits_image_memory_budget(-1, 1, PixelFormat::RGB_U8));
    EXPECT_FALSE(fits_image_memory_budget(1, 1, PixelFormat::count));
    set_image_memory_budget(0);
    EXPECT_FALSE(fits_image_memory_budget(1, 1, PixelFormat::BGR_U8));
    EXPECT_TRUE(fits_image_memory_budget(0, 1, PixelFormat::BGR_U8));
    EXPECT_EQ(image_memory_budget_message(3, 4), L"Image of 3x4 pixels exceeds the image memory budget of 0 bytes.");
}

} // namespace
