// The picture format dispatcher and the size-only bitmap.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_Graphics/FileFormatPNG.h"

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace {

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
    try {
        load_bitmap(read, view.stream, false, 8);
        FAIL();
    } catch (const InvalidBitmapStorageFormat& error) {
        EXPECT_EQ(error.get_message().rfind(L"Invalid bitmap storage format 8 in memory stream ", 0), 0u);
    }
    EXPECT_EQ(view.stream.get_position(), 3);
    view.stream.seek(0, Zelk::IO::Stream::seek_from_start);
    EXPECT_THROW(load_bitmap(read, view.stream, false, storage_bmp), UnknownBitmapStorageFormat);
    EXPECT_EQ(view.stream.get_position(), 0);
    EXPECT_EQ(read.get_width(), 0); // a reader that declines leaves the bitmap untouched
}

TEST(ImageFileTest, EmptyAndTinyStreamsAreRefusedByEveryReader)
{
    for (const Bytes& bytes : {Bytes{}, Bytes{0}, Bytes{'B', 'M'}, Bytes{0xFF, 0xD8, 0xFF}, Bytes{'I', 'I', 42, 0}})
        for (int format = 0; format <= 7; ++format)
            EXPECT_EQ(load_error(bytes, format), "Zelk::Graphics::UnknownBitmapStorageFormat")
                << format << " " << bytes.size();
}

} // namespace
