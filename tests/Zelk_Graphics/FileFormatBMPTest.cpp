// Windows bitmap reader and writer.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatBMP.h"

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace
{

void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A BMP of `rows` (each already padded) with the given header fields.
Bytes make_bmp(bool file_header, std::uint32_t data_offset, std::int32_t width, std::int32_t height, int bits,
               std::uint32_t compression, const std::vector<std::uint32_t>& masks, const Bytes& pixels)
{
    Bytes b;
    if (file_header)
    {
        b.push_back('B');
        b.push_back('M');
        put32(b, data_offset + static_cast<std::uint32_t>(pixels.size()));
        put32(b, 0);
        put32(b, data_offset);
    }
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    put16(b, 1);
    put16(b, static_cast<std::uint16_t>(bits));
    put32(b, compression);
    for (int i = 0; i < 5; ++i)
        put32(b, 0);
    for (std::uint32_t m : masks)
        put32(b, m);
    if (file_header)
        b.resize(data_offset, 0);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The first pixel of each row as red, green, blue bytes.
std::vector<std::uint32_t> first_pixels(const Bytes& file)
{
    ViewStream view(file);
    BitmapRGB_U8 bitmap;
    load_bitmap(bitmap, view.stream, false, storage_bmp);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < bitmap.get_height(); ++y)
    {
        const std::uint8_t* p = bitmap.get_row_data(y);
        out.push_back(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    }
    return out;
}

TEST(FileFormatBMPTest, RoundTripInEveryLayout)
{
    BitmapBGRA_U8 source;
    fill_pattern(source, 7, 5);
    for (int format : {0, 1, 2})
        for (bool bottom_up : {false, true})
            for (bool header : {false, true})
            {
                SCOPED_TRACE(testing::Message() << format << bottom_up << header);
                const Bytes file = write_bytes([&](auto& s) { write_bmp(source, s, format, bottom_up, header); });
                EXPECT_EQ(file.size(), get_bmp_size(source, format, header));
                ViewStream view(file);
                const BitmapMetadata metadata(view.stream, storage_bmp);
                EXPECT_EQ(metadata.get_pixel_format(), format == 2 ? 1 : 0);
                BitmapBGRA_U8 read;
                load_bitmap(read, view.stream, false, storage_bmp);
                EXPECT_EQ(max_difference(source, read, false), 0.0);
            }
}

TEST(FileFormatBMPTest, RowOrderFollowsTheSignOfTheHeight)
{
    // Two rows of one pixel: blue, green, red bytes plus one padding byte.
    const Bytes pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_EQ(first_pixels(make_bmp(true, 54, 1, -2, 24, 0, {}, pixels)),
              (std::vector<std::uint32_t>{0x030201, 0x060504}));
    EXPECT_EQ(first_pixels(make_bmp(true, 54, 1, 2, 24, 0, {}, pixels)),
              (std::vector<std::uint32_t>{0x060504, 0x030201}));
    // A bare information header followed by pixels.
    EXPECT_EQ(first_pixels(make_bmp(false, 0, 1, -2, 24, 0, {}, pixels)),
              (std::vector<std::uint32_t>{0x030201, 0x060504}));
}

TEST(FileFormatBMPTest, BitFieldsChooseTheLayoutAndTheDataOffset)
{
    const Bytes pixel = {10, 20, 30, 0};
    struct Case
    {
        std::vector<std::uint32_t> masks;
        int pixel_format; // -1: not read
    } cases[] = {{{0xFF, 0xFF00, 0xFF0000}, 4}, {{0xFF0000, 0xFF00, 0xFF}, 1}, {{0xFF00, 0xFF, 0xFF0000}, -1}};
    for (const Case& c : cases)
    {
        for (bool header : {true, false})
        {
            // With the file header the pixels start at byte 66, without at 52.
            const Bytes file = make_bmp(header, 66, 1, 1, 32, 3, c.masks, pixel);
            ViewStream view(file);
            if (c.pixel_format < 0)
            {
                EXPECT_THROW(BitmapMetadata(view.stream, storage_bmp), UnknownBitmapStorageFormat);
                continue;
            }
            EXPECT_EQ(BitmapMetadata(view.stream, storage_bmp).get_pixel_format(), c.pixel_format);
            BitmapRGBA_U8 read;
            load_bitmap(read, view.stream, false, storage_bmp);
            const std::uint8_t* p = read.get_row_data(0);
            if (c.pixel_format == 4)
                EXPECT_EQ((Bytes{p[0], p[1], p[2]}), (Bytes{10, 20, 30}));
            else
                EXPECT_EQ((Bytes{p[0], p[1], p[2]}), (Bytes{30, 20, 10}));
        }
    }
}

TEST(FileFormatBMPTest, RowsArePaddedWithBytesOf255)
{
    BitmapRGB_U8 source(3, 1);
    std::memset(source.get_row_data(0), 7, 9);
    const Bytes file = write_bytes([&](auto& s) { write_bmp(source, s, 1, true, true); });
    ASSERT_EQ(file.size(), 54u + 12u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 63), Bytes(9, 7));
    EXPECT_EQ(Bytes(file.begin() + 63, file.end()), Bytes(3, 255));
}

TEST(FileFormatBMPTest, ErrorsOfTheWriter)
{
    BitmapRGB_U8 source(2, 2);
    OwnedStream out;
    try
    {
        write_bmp(source, out.stream, 3, false, true);
        FAIL();
    }
    catch (const InvalidWindowsBitmapFormat& error)
    {
        EXPECT_EQ(error.get_message().rfind(L"Invalid Windows BitMaP format 3 (memory stream ", 0), 0u);
    }
    EXPECT_EQ(out.stream.get_size(), 0u);
    try
    {
        get_bmp_size(source, -1, true);
        FAIL();
    }
    catch (const InvalidWindowsBitmapFormat& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid Windows BitMaP format -1.");
    }
}

// A picture of a given size whose rows are never asked for: the writer must refuse it first.
class SizeOnlyBitmap : public BitmapBase
{
public:
    SizeOnlyBitmap(int width, int height) { set_dimensions(width, height); }
    int get_channel_format() const override { return 0; }
    int get_channel_size() const override { return 1; }
    bool has_alpha() const override { return false; }
    bool has_pixel_format(int pixel_format) const override { return pixel_format == 1; }
    void reset(int width, int height, int, bool) override { set_dimensions(width, height); }
    void fetch_scanline(const void*, int, int, bool) override {}
    void store_scanline(void*, int, int, bool) override { ++rows_stored; }
    int rows_stored = 0;
};

// The size fields are 32 bits wide: a picture of 2^32 bytes or more is refused before anything is written, rather
// than written with sizes that wrapped.
TEST(FileFormatBMPTest, APictureTooLargeForTheSizeFieldsIsRefused)
{
    SizeOnlyBitmap huge(65536, 16384); // 65536 x 4 bytes x 16384 rows = 2^32 bytes
    OwnedStream out;
    EXPECT_THROW(write_bmp(huge, out.stream, 2, true, true), InvalidBitmapDimensions);
    EXPECT_EQ(out.stream.get_size(), 0u);
    EXPECT_EQ(huge.rows_stored, 0);
}

TEST(FileFormatBMPTest, DamagedFilesEndInExceptions)
{
    BitmapRGB_U8 source;
    fill_pattern(source, 9, 6);
    const Bytes file = write_bytes([&](auto& s) { write_bmp(source, s, 2, true, true); });
    expect_damage_handled(file, storage_bmp, file.size());

    // A bare bit-field header cut inside its masks is read as far as it goes: the stream's error passes on.
    const Bytes cut = make_bmp(false, 0, 1, 1, 32, 3, {0xFF, 0xFF00}, {});
    ViewStream view(cut);
    EXPECT_THROW(load_bitmap(source, view.stream, false, storage_bmp), Zelk::IO::IOError);
    EXPECT_EQ(view.stream.get_position(), 0);
}

} // namespace
