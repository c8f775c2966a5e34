// Truevision TGA reader and writer.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatTGA.h"

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace
{

// Header of an uncompressed 24-bit picture; colour map fields as given.
Bytes tga_header(unsigned id_length, unsigned map_type, unsigned map_length, unsigned entry_bits, unsigned width,
                 unsigned height, unsigned image_type, unsigned descriptor)
{
    // Width and height fill only their low bytes, so both must stay below 256. The map length is
    // split low byte first: 256 entries become 0 and 1.
    return {static_cast<std::uint8_t>(id_length),
            static_cast<std::uint8_t>(map_type),
            static_cast<std::uint8_t>(image_type),
            0,
            0,
            static_cast<std::uint8_t>(map_length),
            static_cast<std::uint8_t>(map_length >> 8),
            static_cast<std::uint8_t>(entry_bits),
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(width),
            0,
            static_cast<std::uint8_t>(height),
            0,
            24,
            static_cast<std::uint8_t>(descriptor)};
}

TEST(FileFormatTGATest, RoundTripInEveryLayout)
{
    BitmapBGRA_U8 source;
    fill_pattern(source, 6, 4);
    // Indexed by the format argument: 0 and 3 both give pixel format 2, the one whose alpha is
    // compared below. For formats 1 and 2 the alpha is left out of the comparison.
    const int expected_formats[] = {2, 0, 1, 2}; // automatic picks alpha for an alpha bitmap
    for (int format : {0, 1, 2, 3})
        for (bool bottom_up : {false, true})
        {
            SCOPED_TRACE(testing::Message() << format << bottom_up);
            const Bytes file = write_bytes([&](auto& s) { write_tga(source, s, format, bottom_up); });
            // Bit 0x20 of the descriptor, the last of the 18 header bytes, marks rows stored top
            // first, so it must be clear for a bottom-up file.
            EXPECT_EQ(file[17] & 0x20, bottom_up ? 0 : 0x20);
            ViewStream view(file);
            EXPECT_EQ(BitmapMetadata(view.stream, storage_tga).get_pixel_format(), expected_formats[format]);
            BitmapBGRA_U8 read;
            load_bitmap(read, view.stream, false, storage_tga);
            EXPECT_EQ(max_difference(source, read, expected_formats[format] == 2), 0.0);
        }
}

TEST(FileFormatTGATest, PixelsFollowIdAndColourMapAndMayBeMirrored)
{
    // 256 entries of 24 bits: 768 bytes, plus an ID of 3 bytes.
    Bytes file = tga_header(3, 1, 256, 24, 2, 1, 2, 0x20);
    // The filler differs from every pixel byte, so a reader that skips too little, say only the
    // ID, returns 0xEE instead of 1 to 6.
    file.resize(file.size() + 3 + 768, 0xEE);
    const Bytes pixels = {1, 2, 3, 4, 5, 6};
    file.insert(file.end(), pixels.begin(), pixels.end());
    BitmapBGR_U8 read;
    {
        ViewStream view(file);
        load_bitmap(read, view.stream, false, storage_tga);
        EXPECT_EQ(Bytes(read.get_row_data(0), read.get_row_data(0) + 6), pixels);
    }
    // The descriptor becomes 0x30. Whole pixels change places while the bytes within each keep
    // their order, hence 4, 5, 6 before 1, 2, 3.
    file[17] |= 0x10; // right to left
    ViewStream view(file);
    load_bitmap(read, view.stream, false, storage_tga);
    EXPECT_EQ(Bytes(read.get_row_data(0), read.get_row_data(0) + 6), (Bytes{4, 5, 6, 1, 2, 3}));
}

TEST(FileFormatTGATest, RunLengthPicturesAreNotRead)
{
    // Image type 10 is run-length true colour. The packet appended below is well formed, a raw run
    // of one pixel, so the type alone is the cause of the refusal.
    Bytes file = tga_header(0, 0, 0, 0, 1, 1, 10, 0);
    file.insert(file.end(), {0, 1, 2, 3});
    ViewStream view(file);
    BitmapBGR_U8 read;
    try
    {
        load_bitmap(read, view.stream, false, storage_any);
        FAIL();
    }
    catch (const UnknownBitmapStorageFormat& error)
    {
        EXPECT_TRUE(error.get_message().ends_with(L" (0 was expected)."));
    }
    // A failed probe must put the stream back where it stood, so that a caller can still try
    // something else with it.
    EXPECT_EQ(view.stream.get_position(), 0);
}

TEST(FileFormatTGATest, ErrorsOfTheWriter)
{
    BitmapBGR_U8 source(2, 2);
    OwnedStream out;
    EXPECT_THROW(write_tga(source, out.stream, 4, false), InvalidTruevisionTargaBitmapFormat);
    // One more than the 16-bit width field can hold, whose largest value is 65535. The size check
    // at the end shows that both refusals come before any byte is written.
    BitmapBGR_U8 wide(65536, 1);
    EXPECT_THROW(write_tga(wide, out.stream, 1, false), InvalidBitmapDimensions);
    EXPECT_EQ(out.stream.get_size(), 0u);
}

TEST(FileFormatTGATest, DamagedFilesEndInExceptions)
{
    BitmapBGRA_U8 source;
    fill_pattern(source, 9, 6);
    const Bytes file = write_bytes([&](auto& s) { write_tga(source, s, 3, false); });
    expect_damage_handled(file, storage_tga, file.size());
}

} // namespace
