// PNG reader and writer.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatPNG.h"

#include <png.h>

#include <algorithm>
#include <functional>

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace
{

// The bytes libpng writes when `write` has set up the file and written it.
Bytes libpng_written(const std::function<void(png_structp, png_infop)>& write)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands back the pointer to out through png_get_io_ptr, so each piece of output is
    // appended to the vector in file order.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* b = static_cast<Bytes*>(png_get_io_ptr(p));
            b->insert(b->end(), data, data + n);
        },
        nullptr);
    // The callback has to write the header chunks and every row, because png_write_end only closes
    // the file with IEND.
    write(png, info);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A 2x2 PNG made directly with libpng.
Bytes libpng_file(int colour_type, int depth, int interlace, const Bytes& pixels, bool palette = false)
{
    return libpng_written([&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, 2, 2, depth, colour_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Index 0 is red and index 1 is blue; the palette test relies on this order.
        png_color colours[2] = {{255, 0, 0}, {0, 0, 255}};
        if (palette)
            png_set_PLTE(png, info, colours, 2);
        png_write_info(png, info);
        // With interlace handling on, libpng expects the full set of rows once per pass and picks
        // out the pixels that belong to the pass itself. Adam7 has seven passes, hence the loop
        // below.
        png_set_interlace_handling(png);
        // The picture has two rows, so the caller's byte count sets the row length: 4 bytes of
        // grey give 2 per row, 8 bytes of grey with alpha give 4.
        const std::size_t row = pixels.size() / 2;
        for (int pass = 0; pass < (interlace ? 7 : 1); ++pass)
            for (int y = 0; y < 2; ++y)
                png_write_row(png, pixels.data() + y * row);
    });
}

// A PNG of `pixels` (rows of `width` pixels, 16-bit samples big-endian) made directly with libpng, every row with
// the `filters` allowed, the image data in IDAT chunks of `idat_bytes`.
Bytes libpng_rows_file(int width, int height, int colour_type, int depth, int filters, std::size_t idat_bytes,
                       const Bytes& pixels)
{
    return libpng_written([&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colour_type,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The filter mask and the chunk size must be set before the first row is written. The
        // compression buffer is what libpng flushes as one IDAT chunk, so its size bounds the data
        // in each chunk.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
        png_set_compression_buffer_size(png, idat_bytes);
        png_write_info(png, info);
        const std::size_t row = pixels.size() / static_cast<std::size_t>(height);
        for (int y = 0; y < height; ++y)
            png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * row);
    });
}

// Rows written with each of the five filters, and all of them, in IDAT chunks small enough to split the zlib
// header and checksum, read back sample for sample; the large picture takes several of the reader's batches.
TEST(FileFormatPNGTest, EveryFilterReadsBackExactlyInEveryDepthAndAcrossChunks)
{
    struct Case
    {
        int width, height, colour_type, depth;
        // Upper bound for the data in one IDAT chunk. At 6 bytes the compressed stream is spread
        // over very many chunks, so the reader has to carry its state across their boundaries.
        std::size_t idat_bytes;
    } cases[] = {{37, 23, PNG_COLOR_TYPE_RGB, 8, 64},      {37, 23, PNG_COLOR_TYPE_RGB_ALPHA, 8, 6},
                 {37, 23, PNG_COLOR_TYPE_RGB, 16, 64},     {37, 23, PNG_COLOR_TYPE_RGB_ALPHA, 16, 8192},
                 {1500, 700, PNG_COLOR_TYPE_RGB, 8, 8192}, {700, 500, PNG_COLOR_TYPE_RGB_ALPHA, 16, 8192}};
    for (const Case& c : cases)
    {
        const int channels = c.colour_type == PNG_COLOR_TYPE_RGB ? 3 : 4;
        const std::size_t samples = std::size_t(c.width) * std::size_t(c.height) * std::size_t(channels);
        // Smooth ramps with noise on them, which every filter predicts differently.
        Bytes pixels(samples * std::size_t(c.depth / 8));
        // A fixed seed makes the noise the same in every run; the generator relies on unsigned
        // arithmetic wrapping at 32 bits.
        std::uint32_t seed = 7;
        for (std::size_t i = 0; i < samples; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            // Recovers the pixel position from the running sample index. With 3 channels and width
            // 37, i = 112 is pixel 37, channel 1, so x = 0 and y = 1.
            const std::size_t x = i / std::size_t(channels) % std::size_t(c.width),
                              y = i / std::size_t(channels) / std::size_t(c.width);
            // Each channel is offset by 9000 and the ramp wraps at 65536. For x = 1, y = 0,
            // channel 1 it is 613 + 9000 = 9613, whose low four bits are then mixed with the top
            // four bits of the seed.
            const unsigned value =
                static_cast<unsigned>((x * 613 + y * 1231 + (i % std::size_t(channels)) * 9000) % 65536) ^ (seed >> 28);
            if (c.depth == 8)
            {
                pixels[i] = static_cast<std::uint8_t>(value >> 8);
            }
            else
            {
                // PNG stores 16-bit samples high byte first, and libpng writes the rows as given
                // unless told to swap.
                pixels[2 * i] = static_cast<std::uint8_t>(value >> 8);
                pixels[2 * i + 1] = static_cast<std::uint8_t>(value);
            }
        }
        // A single flag forces that filter, while PNG_ALL_FILTERS lets libpng choose one for each
        // row.
        for (int filters :
             {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS})
        {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " type " << c.colour_type << " depth "
                                            << c.depth << " filters " << filters);
            const Bytes file =
                libpng_rows_file(c.width, c.height, c.colour_type, c.depth, filters, c.idat_bytes, pixels);
            ViewStream view(file);
            // Reading every file into 16-bit RGBA lets one comparison serve both depths and both
            // channel counts.
            BitmapRGBA_U16 read;
            load_bitmap(read, view.stream, false, storage_png);
            ASSERT_EQ(read.get_width(), c.width);
            ASSERT_EQ(read.get_height(), c.height);
            // Mismatches are counted and checked once, since the largest picture has 4.2 million
            // samples and a failure in each would flood the output.
            std::size_t wrong = 0;
            for (int y = 0; y < c.height; ++y)
            {
                const auto* row = reinterpret_cast<const std::uint16_t*>(read.get_row_data(y));
                for (int x = 0; x < c.width; ++x)
                    for (int k = 0; k < 4; ++k)
                    {
                        const std::size_t i =
                            (std::size_t(y) * std::size_t(c.width) + std::size_t(x)) * std::size_t(channels) +
                            std::size_t(k);
                        // An RGB file has no alpha, so the fourth sample must come back fully
                        // opaque.
                        unsigned expected = 65535;
                        // For k = 3 of an RGB file, i already points at the next pixel and past
                        // the end after the last one, so this check must precede the read. An
                        // 8-bit value widens by 257, which repeats the byte: 0x25 becomes 0x2525
                        // and 255 becomes 65535.
                        if (k < channels)
                            expected =
                                c.depth == 8 ? pixels[i] * 257u : unsigned(pixels[2 * i]) << 8 | pixels[2 * i + 1];
                        wrong += row[4 * x + k] != expected;
                    }
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// Writes one 16-bit RGBA picture in each layout and compression, then checks both the layout
// reported from the file and the samples read back.
TEST(FileFormatPNGTest, RoundTripInEveryLayout)
{
    BitmapRGBA_U16 source;
    fill_pattern(source, 7, 5);
    struct Case
    {
        // Format 1 drops alpha and 2 keeps it; channel format 1 means 8 bits and 2 means 16. Zero
        // follows the source bitmap, so 0, 0 gives 13 here, the same as 2, 2.
        int format, channel_format, pixel_format;
        // Going through 8 bits may cost up to one step of 1/255, while 16-bit files must match
        // exactly.
        double tolerance;
    } cases[] = {{1, 1, 3, 1.0 / 255}, {2, 1, 5, 1.0 / 255}, {1, 2, 11, 0}, {2, 2, 13, 0}, {0, 0, 13, 0}};
    for (const Case& c : cases)
        for (int compression : {0, 1, 2, 3})
        {
            SCOPED_TRACE(testing::Message() << c.pixel_format << " " << compression);
            const Bytes file =
                write_bytes([&](auto& s) { write_png(source, s, c.format, c.channel_format, compression); });
            ViewStream view(file);
            // The metadata and the picture are read from the same stream, so reading the metadata
            // must leave the stream ready for load_bitmap.
            EXPECT_EQ(BitmapMetadata(view.stream, storage_png).get_pixel_format(), c.pixel_format);
            BitmapRGBA_U16 read;
            load_bitmap(read, view.stream, false, storage_png);
            // Alpha is compared only for the layouts that store it, 5 and 13.
            EXPECT_LE(max_difference(source, read, c.pixel_format == 5 || c.pixel_format == 13), c.tolerance);
        }
    // A float bitmap writes 16 bits per sample.
    BitmapRGB_F32 real;
    fill_pattern(real, 3, 3);
    const Bytes file = write_bytes([&](auto& s) { write_png(real, s, 0, 0, 3); });
    ViewStream view(file);
    EXPECT_EQ(BitmapMetadata(view.stream, storage_png).get_pixel_format(), 11);
}

// A picture of many IDAT chunks reads back in every compression, its zlib stream made at the level that the
// compression names (the level in the stream header: 0 and 1 the fastest, 6 the default, 9 the best).
TEST(FileFormatPNGTest, LargePicturesReadBackAndCompressAtTheNamedLevel)
{
    BitmapRGBA_U16 source;
    fill_pattern(source, 300, 301);
    for (int y = 0; y < source.get_height(); ++y)
    {
        auto* row = reinterpret_cast<std::uint16_t*>(source.get_row_data(y));
        // The pattern changes each sample by a value below 4099, which makes the picture compress
        // poorly and so fill many chunks. In row 0, sample 1 is mixed with 104729 % 4099 = 2254.
        for (int i = 0; i < 4 * source.get_width(); ++i)
            row[i] = static_cast<std::uint16_t>(
                row[i] ^ ((static_cast<unsigned>(y) * 7919u + static_cast<unsigned>(i) * 104729u) % 4099u));
    }
    struct Case
    {
        int compression;
        // 0x78 means deflate with a 32 KB window. The top two bits of the second byte tell the
        // level class: 0 in 0x01, 2 in 0x9C and 3 in 0xDA.
        std::uint8_t zlib_header[2];
    } cases[] = {{0, {0x78, 0x9C}}, {1, {0x78, 0x01}}, {2, {0x78, 0x01}}, {3, {0x78, 0xDA}}};
    for (const Case& c : cases)
        for (int format : {1, 2})
        {
            SCOPED_TRACE(testing::Message() << format << " " << c.compression);
            // The same number serves as format and channel format, so 1 writes 8-bit RGB and 2
            // writes 16-bit RGBA.
            const Bytes file = write_bytes([&](auto& s) { write_png(source, s, format, format, c.compression); });
            const auto idat = std::search(file.begin(), file.end(), std::begin("IDAT"), std::end("IDAT") - 1);
            ASSERT_LT(idat + 6, file.end());
            // The chunk type takes four bytes and the data follow directly, so the first IDAT
            // chunk begins with the two zlib header bytes.
            EXPECT_EQ(Bytes(idat + 4, idat + 6), Bytes(c.zlib_header, c.zlib_header + 2));
            ViewStream view(file);
            BitmapRGBA_U16 read;
            load_bitmap(read, view.stream, false, storage_png);
            EXPECT_LE(max_difference(source, read, format == 2), format == 1 ? 1.0 / 255 : 0);
        }
}

// The reader takes its file in large reads: a file followed by other bytes leaves the stream at its own end
// (the bytes read ahead given back), and one that ends inside a chunk still fails as a damaged file.
TEST(FileFormatPNGTest, ReadsAheadAndGivesBackWhatFollowsTheFile)
{
    BitmapRGBA_U16 source;
    fill_pattern(source, 300, 301);
    const Bytes file = write_bytes([&](auto& s) { write_png(source, s, 2, 1, 1); });
    Bytes followed = file;
    followed.insert(followed.end(), 70000, 0x5A);
    ViewStream view(followed);
    BitmapRGBA_U16 read;
    load_bitmap(read, view.stream, false, storage_png);
    // Without giving back what was read ahead, the position would lie somewhere in the 70000
    // filler bytes.
    EXPECT_EQ(view.stream.get_position(), static_cast<std::int64_t>(file.size()));
    EXPECT_LE(max_difference(source, read, false), 1.0 / 255);

    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 2 / 3));
    ViewStream short_view(cut);
    EXPECT_ANY_THROW(load_bitmap(read, short_view.stream, false, storage_png));
}

// Checks that palette and grey pictures arrive as RGB or RGBA, and that an interlaced one is
// refused with its reason in the message.
TEST(FileFormatPNGTest, PaletteAndGreyAreExpandedAndInterlacedIsNotRead)
{
    struct Case
    {
        Bytes file;
        // The layout after expansion, not the one stored: palette and grey count as RGB (3), grey
        // with alpha as RGBA (5).
        int pixel_format;
        // The first pixel as RGBA. Palette index 1 gives blue, grey 9 is repeated over three
        // channels with alpha 255, and the stored alpha 80 is kept.
        std::uint8_t first[4];
    } cases[] = {
        {libpng_file(PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {1, 0, 0, 1}, true), 3, {0, 0, 255, 255}},
        {libpng_file(PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, {9, 0, 0, 0}), 3, {9, 9, 9, 255}},
        {libpng_file(PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, {9, 80, 0, 0, 0, 0, 0, 0}), 5, {9, 9, 9, 80}},
    };
    for (const Case& c : cases)
    {
        ViewStream view(c.file);
        EXPECT_EQ(BitmapMetadata(view.stream, storage_png).get_pixel_format(), c.pixel_format);
        BitmapRGBA_U8 read;
        load_bitmap(read, view.stream, false, storage_png);
        EXPECT_EQ(Bytes(read.get_row_data(0), read.get_row_data(0) + 4), Bytes(c.first, c.first + 4));
    }
    const Bytes interlaced = libpng_file(PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_ADAM7, {1, 2, 3, 4});
    EXPECT_EQ(load_error(interlaced, storage_png), "Zelk::Graphics::UnknownBitmapStorageFormat");
    // The reason must reach the caller both when PNG is asked for by name and when any format is
    // allowed.
    for (int format : {static_cast<int>(storage_png), static_cast<int>(storage_any)})
        EXPECT_TRUE(load_message(interlaced, format).ends_with(L" cannot be read: Interlaced PNG is not supported."))
            << Zelk::Strings::to_utf8(load_message(interlaced, format));
}

// Each call passes one argument just past its accepted range, with the others valid, so each
// exception can be traced to one argument.
TEST(FileFormatPNGTest, ErrorsOfTheWriter)
{
    BitmapRGB_U8 source(2, 2);
    OwnedStream out;
    EXPECT_THROW(write_png(source, out.stream, 3, 0, 0), InvalidPNGBitmapFormat);
    EXPECT_THROW(write_png(source, out.stream, 0, 3, 0), InvalidPNGChannelFormat);
    EXPECT_THROW(write_png(source, out.stream, 0, 0, 4), InvalidPNGCompression);
    // The arguments must be checked before any output, so a refused call leaves the stream empty.
    EXPECT_EQ(out.stream.get_size(), 0u);
}

TEST(FileFormatPNGTest, DamagedFilesEndInExceptions)
{
    BitmapRGBA_U8 source;
    fill_pattern(source, 16, 12);
    const Bytes file = write_bytes([&](auto& s) { write_png(source, s, 2, 1, 0); });
    // IEND is 12 bytes: a length of 4, a type of 4, no data and a checksum of 4. Every prefix that
    // ends before it must fail.
    expect_damage_handled(file, storage_png, file.size() - 12); // the last chunk, IEND, is not needed
}

} // namespace
