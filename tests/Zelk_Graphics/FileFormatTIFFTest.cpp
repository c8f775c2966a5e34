// TIFF reader and writer.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatTIFF.h"

#include <tiffio.h>

#include <unistd.h>

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace
{

// A 2x2 RGBA picture of 8 bits made directly with libtiff, tiled when asked.
Bytes libtiff_file(std::uint16_t extra_type, bool tiled, std::uint16_t photometric, const Bytes& pixels)
{
    // mkstemp replaces the X's in place, so the path has to be a writable array. Its descriptor is
    // closed at once because libtiff opens the file again by name.
    char path[] = "/tmp/parvane-tiff-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    TIFF* tiff = TIFFOpen(path, "w");
    const std::uint16_t samples = photometric == PHOTOMETRIC_PALETTE ? 1 : 4;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Only the four-sample layout has an extra channel to describe; for a palette picture
    // extra_type is ignored.
    if (samples == 4)
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra_type);
    // One entry for each 8-bit index. The same table serves red, green and blue, so index 1 is
    // white and every other index black.
    std::vector<std::uint16_t> map(256, 0);
    map[1] = 65535;
    if (photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    if (tiled)
    {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        // Tile sides must be multiples of 16, so one tile covers the whole picture and the rest of
        // it stays zero. Rows are 16 pixels apart in the tile but 2 apart in the source: with four
        // samples, row 1 moves from byte 8 to byte 64.
        Bytes tile(16 * 16 * samples, 0);
        for (int y = 0; y < 2; ++y)
            std::memcpy(tile.data() + y * 16 * samples, pixels.data() + y * 2 * samples, 2 * samples);
        TIFFWriteTile(tiff, tile.data(), 0, 0, 0, 0);
    }
    else
    {
        for (std::uint32_t y = 0; y < 2; ++y)
            TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(pixels.data() + y * 2 * samples), y, 0);
    }
    // Closing writes out the directory, so the file can be read back only after this.
    TIFFClose(tiff);
    const Bytes bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    unlink(path);
    return bytes;
}

// Reads the metadata and then the picture from one stream, without a seek between them. The pixel
// format goes out through the reference, so callers check it in a statement after the call.
Bytes first_pixel(const Bytes& file, int& pixel_format)
{
    ViewStream view(file);
    pixel_format = BitmapMetadata(view.stream, storage_tiff).get_pixel_format();
    BitmapRGBA_U8 read;
    load_bitmap(read, view.stream, false, storage_tiff);
    return Bytes(read.get_row_data(0), read.get_row_data(0) + 4);
}

TEST(FileFormatTIFFTest, RoundTripInEveryChannelFormat)
{
    BitmapRGBA_F32 source;
    fill_pattern(source, 7, 5);
    // Indexed by channel format; the first two entries are never used, as the loop starts at 2.
    // The check allows four times the entry plus 1e-6, about 0.0157 for 8 bits, because dividing
    // by alpha enlarges the rounding error of the stored colour.
    const double tolerances[] = {0, 0, 1.0 / 255, 2.0 / 65535, 2e-3, 1e-6, 1e-6};
    for (int channel_format = 2; channel_format <= 6; ++channel_format)
        for (int format : {1, 2})
            for (int compression : {0, 1, 2})
            {
                SCOPED_TRACE(testing::Message() << channel_format << " " << format << " " << compression);
                const Bytes file =
                    write_bytes([&](auto& s) { write_tiff(source, s, false, format, channel_format, compression); });
                ViewStream view(file);
                const BitmapMetadata metadata(view.stream, storage_tiff);
                // Channel format 2 gives 3, or 5 with alpha. From 3 on the numbers go up in steps
                // of four: 11 or 13 for channel format 3, 23 or 25 for 6.
                const int expected = (channel_format == 2 ? 3 : 7 + 4 * (channel_format - 2)) + (format == 2 ? 2 : 0);
                EXPECT_EQ(metadata.get_pixel_format(), expected);
                EXPECT_EQ(metadata.is_floating_point(), channel_format >= 4);
                BitmapRGBA_F32 read;
                load_bitmap(read, view.stream, false, storage_tiff);
                // Colours go premultiplied into the file and are divided on reading.
                EXPECT_LE(max_difference(source, read, format == 2), tolerances[channel_format] * 4 + 1e-6);
            }
}

TEST(FileFormatTIFFTest, AlphaIsDividedOutOnEveryPath)
{
    // Starts at a value that no check expects, so a call that failed to set it would show.
    int pixel_format = -1;
    // Stored premultiplied: (90, 50, 0) at alpha 200 is (114.75, 63.75, 0) straight.
    const Bytes associated = {90, 50, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(first_pixel(libtiff_file(EXTRASAMPLE_ASSOCALPHA, false, PHOTOMETRIC_RGB, associated), pixel_format),
              (Bytes{115, 64, 0, 200}));
    // Pixel format 5 is 8 bits with alpha, the 3 + 2 of the round trip's formula.
    EXPECT_EQ(pixel_format, 5);
    EXPECT_EQ(first_pixel(libtiff_file(EXTRASAMPLE_ASSOCALPHA, true, PHOTOMETRIC_RGB, associated), pixel_format),
              (Bytes{115, 64, 0, 200}));
    // Unassociated alpha is straight in the file and stays so, also through
    // the RGBA interface, which premultiplies it.
    const Bytes straight = {200, 100, 40, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (bool tiled : {false, true})
    {
        const Bytes got =
            first_pixel(libtiff_file(EXTRASAMPLE_UNASSALPHA, tiled, PHOTOMETRIC_RGB, straight), pixel_format);
        EXPECT_EQ(pixel_format, 5);
        // Premultiplying and dividing again may lose one step: 200 at alpha 128 is stored as 100,
        // which comes back as 199.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[c], straight[c], 1) << "tiled " << tiled << " channel " << c;
    }
}

TEST(FileFormatTIFFTest, PaletteIsReadThroughTheRGBAInterface)
{
    int pixel_format = -1;
    // Index 1 leads to the map's 65535 in all three colours, which becomes 255 in 8 bits. The file
    // has no alpha, so the reader fills in 255 and the metadata reports format 3.
    EXPECT_EQ(first_pixel(libtiff_file(0, false, PHOTOMETRIC_PALETTE, {1, 0, 0, 1}), pixel_format),
              (Bytes{255, 255, 255, 255}));
    EXPECT_EQ(pixel_format, 3);
}

TEST(FileFormatTIFFTest, ErrorsOfTheWriter)
{
    BitmapRGB_U8 source(2, 2);
    OwnedStream out;
    // Each of the three calls has a single bad argument, one above the highest value used
    // elsewhere in these tests, so each exception can be traced to its own check.
    EXPECT_THROW(write_tiff(source, out.stream, false, 3, 0, 0), InvalidTIFFBitmapFormat);
    try
    {
        write_tiff(source, out.stream, false, 0, 7, 0);
        FAIL();
    }
    catch (const InvalidTIFFChannelFormat& error)
    {
        // rfind at position 0 tests for a prefix; the rest of the message names the stream and is
        // not compared.
        EXPECT_EQ(error.get_message().rfind(L"Invalid TIFF channel format 7 (memory stream ", 0), 0u);
    }
    EXPECT_THROW(write_tiff(source, out.stream, false, 0, 0, 3), InvalidTIFFCompression);
    // All three refusals must come before the first byte is written.
    EXPECT_EQ(out.stream.get_size(), 0u);
}

// The codec's seeks over TIFF data that begin 10 bytes into a stream of 100 bytes, the stream standing at 50:
// positions answered from the data's start. An end-relative seek lands at size + offset on a memory stream too,
// whose own end-relative method counts the offset the other way (size - offset).
TEST(FileFormatTIFFTest, ClientSeeksFromTheDataStartTheCurrentPositionAndTheEnd)
{
    const struct
    {
        int whence;
        std::int64_t offset;
        std::uint64_t expected;
    } cases[] = {
        {SEEK_SET, 5, 5},
        {SEEK_CUR, -20, 20},
        {SEEK_END, 0, 90},
        {SEEK_END, -4, 86},
    };
    // With the data at 10, the stream itself goes to 15, 30, 100 and 96; taking 10 off each gives
    // the expected answers.
    for (const auto& each : cases)
    {
        SCOPED_TRACE(testing::Message() << "whence " << each.whence << ", offset " << each.offset);
        ViewStream view(Bytes(100, 0));
        view.stream.seek(50, Zelk::IO::Stream::seek_from_start);
        // The offset travels as an unsigned 64-bit number, as in libtiff's seek callback. A value
        // such as -20 wraps round to 2^64 - 20 and has to be taken as signed again to move
        // backwards.
        EXPECT_EQ(seek_tiff_client(view.stream, 10, static_cast<std::uint64_t>(each.offset), each.whence),
                  each.expected);
        EXPECT_EQ(view.stream.get_position(), static_cast<std::int64_t>(each.expected) + 10);
    }
    ViewStream view(Bytes(100, 0));
    try
    {
        seek_tiff_client(view.stream, 10, 0, 3);
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message().rfind(L"Invalid seek whence 3 (TIFF memory stream ", 0), 0u);
    }
    // An unknown whence must leave the stream unmoved.
    EXPECT_EQ(view.stream.get_position(), 0);
}

// A picture of several megabytes, written after bytes the stream already holds, is the file libtiff writes
// by itself from the same rows and tags; compressed, its strips read back as the picture.
TEST(FileFormatTIFFTest, ALargePictureAfterOtherBytesIsTheFileLibtiffWrites)
{
    const std::uint32_t width = 700, height = 600;
    std::vector<std::uint16_t> rows(std::size_t(3) * width * height);
    // 2100 samples make a row, so k / 2100 is the row number and rows differ from each other. The
    // cast keeps the low 16 bits of the mix.
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k] = static_cast<std::uint16_t>((k * 977) ^ (k / 2100 * 7919) ^ (k * k >> 7));
    const auto row_of = [&](std::uint32_t y) { return rows.data() + std::size_t(3) * width * y; };
    BitmapRGBA_U16 source(static_cast<int>(width), static_cast<int>(height));
    // The rows carry no alpha and the file is written as RGB, so the comparisons below leave alpha
    // out.
    for (std::uint32_t y = 0; y < height; ++y)
        source.fetch_scanline(row_of(y), PixelFormat::RGB_U16, static_cast<int>(y), false);

    char path[] = "/tmp/parvane-tiff-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    // In libtiff's mode string the b selects the byte order, not binary access as in fopen;
    // without it the file would take the machine's own order.
    TIFF* tiff = TIFFOpen(path, "wb"); // big-endian, as the writer's files
    // The result is compared byte for byte, so these tags must stay the same set, with the same
    // values, as the writer's own.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    // The default is worked out from the size of a row, 700 * 3 * 2 = 4200 bytes, so width,
    // samples and bits must be set before it.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    for (std::uint32_t y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, row_of(y), y, 0);
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    const Bytes expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    unlink(path);
    // The pixels alone take 2,520,000 bytes, above the 2,097,152 asked for here.
    ASSERT_GT(expected.size(), std::size_t(2) << 20);

    for (int compression : {tiff_compression_none, tiff_compression_deflate})
    {
        SCOPED_TRACE(testing::Message() << "compression " << compression);
        // File offsets in a TIFF count from its own first byte. With five bytes in front, offsets
        // counted from the start of the stream would all be 5 too large.
        const Bytes prefix = {'s', 't', 'a', 'r', 't'};
        OwnedStream out;
        out.stream.write(prefix.size(), prefix.data());
        write_tiff(source, out.stream, false, tiff_rgb, tiff_channel_16_bits, compression);
        const Bytes written = out.bytes();
        ASSERT_GT(written.size(), std::size_t(1) << 20);
        EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), written.begin()));
        const Bytes file(written.begin() + std::ptrdiff_t(prefix.size()), written.end());
        // The reference file is uncompressed, so the deflate pass is checked only by reading it
        // back.
        if (compression == tiff_compression_none)
        {
            EXPECT_TRUE(file == expected) << file.size() << " bytes written, libtiff's file " << expected.size();
        }
        ViewStream view(file);
        BitmapRGBA_U16 read;
        load_bitmap(read, view.stream, false, storage_tiff);
        EXPECT_EQ(max_difference(source, read, false), 0.0);
        // Read where it lies, after the other bytes: the same picture.
        ViewStream whole(written);
        // The picture is looked for at the stream's current position, so the seek past the prefix
        // has to come first.
        whole.stream.seek(static_cast<std::int64_t>(prefix.size()), Zelk::IO::Stream::seek_from_start);
        BitmapRGBA_U16 after;
        load_bitmap(after, whole.stream, false, storage_tiff);
        EXPECT_EQ(max_difference(source, after, false), 0.0);
    }
}

TEST(FileFormatTIFFTest, DamagedFilesEndInExceptions)
{
    BitmapRGBA_U8 source;
    fill_pattern(source, 16, 12);
    // Format 2 with channel format 2 stores 8-bit colour with alpha.
    const Bytes file = write_bytes([&](auto& s) { write_tiff(source, s, false, 2, 2, 1); });
    // The writer puts the directory after the strips.
    expect_damage_handled(file, storage_tiff, file.size());
}

} // namespace

namespace
{

// A tiled picture of 8-bit RGB that spans several 16x16 tiles in both
// directions, each pixel (x, y) holding (x, y, x + y).
Bytes tiled_rgb_file(int width, int height, std::uint16_t orientation, std::uint16_t compression)
{
    char path[] = "/tmp/parvane-tiff-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    TIFF* tiff = TIFFOpen(path, "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The tag only declares how rows are to be shown. The tiles below are filled in stored order
    // whatever it says, so with bottom-left orientation stored row 0 is the lowest row of the
    // picture.
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    // A 37x21 picture takes three tiles across and two down, six in all.
    for (int ty = 0; ty < height; ty += 16)
        for (int tx = 0; tx < width; tx += 16)
        {
            Bytes tile(16 * 16 * 3, 0);
            // Edge tiles are filled beyond the picture with coordinates that simply run on. For
            // 37x21 the largest sum is 47 + 31 = 78, so no value wraps at 256.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                {
                    std::uint8_t* p = tile.data() + (y * 16 + x) * 3;
                    p[0] = static_cast<std::uint8_t>(tx + x);
                    p[1] = static_cast<std::uint8_t>(ty + y);
                    p[2] = static_cast<std::uint8_t>(tx + x + ty + y);
                }
            // libtiff finds the tile from the pixel coordinates of its corner, not from a tile
            // number.
            TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 0, 0);
        }
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    unlink(path);
    return bytes;
}

// Tiled files go through the RGBA interface, edge tiles cut to the picture
// and rows stored bottom first turned over; uncompressed tiles of a size that
// is no whole number of kilobytes (16x16x3 bytes) included.
TEST(FileFormatTIFFTest, TiledFilesAreRead)
{
    for (std::uint16_t compression : {COMPRESSION_NONE, COMPRESSION_ADOBE_DEFLATE})
        for (std::uint16_t orientation : {ORIENTATION_TOPLEFT, ORIENTATION_BOTLEFT})
        {
            SCOPED_TRACE(testing::Message() << "compression " << compression << " orientation " << orientation);
            const int width = 37, height = 21;
            ViewStream view(tiled_rgb_file(width, height, orientation, compression));
            const BitmapMetadata metadata(view.stream, storage_tiff);
            EXPECT_EQ(metadata.get_pixel_format(), PixelFormat::RGB_U8);
            BitmapRGB_U8 read;
            load_bitmap(read, view.stream, false, storage_tiff);
            // The loops below index by the expected size, so a wrong size has to end the test
            // before they run.
            ASSERT_EQ(read.get_width(), width);
            ASSERT_EQ(read.get_height(), height);
            // Counting gives one failure for the whole picture instead of up to 777, one for each
            // pixel.
            int wrong = 0;
            for (int y = 0; y < height; ++y)
            {
                // In a bottom-left file of 21 rows, the top row shown, y = 0, is stored row 20.
                const int stored = orientation == ORIENTATION_TOPLEFT ? y : height - 1 - y;
                for (int x = 0; x < width; ++x)
                {
                    const std::uint8_t* p = read.get_row_data(y) + x * 3;
                    wrong += p[0] != x || p[1] != stored || p[2] != x + stored;
                }
            }
            EXPECT_EQ(wrong, 0);

            // The RGBA interface keeps to the image memory budget as well.
            set_image_memory_budget(std::uint64_t(width) * height * 3 - 1);
            // The budget is now 2330 bytes, one less than the 2331 that 37x21 pixels of three
            // bytes need.
            BitmapRGB_U8 refused;
            EXPECT_THROW(load_bitmap(refused, view.stream, false, storage_tiff), UnknownBitmapStorageFormat);
            // The budget outlasts this call, so it is put back before the next pass loads its
            // picture. EXPECT_THROW does not leave the test when it fails, so this line is still
            // reached.
            set_image_memory_budget(default_image_memory_budget);
            // The refusal must come before the bitmap is given a size.
            EXPECT_EQ(refused.get_width(), 0);
        }
}

} // namespace
