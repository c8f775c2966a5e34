// The image data of RGB and RGBA PNGs: the checksum, and files made by hand around their image data.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/PNGImageData.h"

#include <zlib.h>

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace
{

// Runs the same input through both implementations, so zlib serves as the reference and no
// expected values are stored.
TEST(PNGImageDataTest, TheChecksumIsZlibsForEveryLengthOffsetAndStart)
{
    Bytes data(70000);
    std::uint32_t seed = 99;
    for (auto& byte : data)
    {
        // The top byte is taken because the low bits of such a generator repeat quickly: its
        // lowest byte has a period of only 256.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    const Bytes full(70000, 0xFF); // the largest sums before each reduction
    // The cast gives both list elements one type, which the braced list needs. The lengths step
    // across 32 and 5536 by one on either side, and 11073 is 2 x 5536 + 1. The longest one at
    // offset 3 ends at 69993, inside the 70000 bytes. Start 0xFFF0FFF0 holds 65520 in both halves,
    // the largest remainder modulo 65521.
    for (const Bytes* bytes : {static_cast<const Bytes*>(&data), &full})
        for (std::size_t length : {0, 1, 31, 32, 33, 5535, 5536, 5537, 11073, 69990})
            for (std::size_t offset : {0, 1, 3})
                for (std::uint32_t start : {1u, 0xFFF0FFF0u, 0x00010000u})
                {
                    SCOPED_TRACE(testing::Message() << length << " at " << offset << " from " << start);
                    const auto* at = bytes->data() + offset;
                    EXPECT_EQ(PNGImageData::adler32(start, at, length),
                              static_cast<std::uint32_t>(adler32(start, at, static_cast<uInt>(length))));
                }
}

// Appends the most significant byte first, as PNG stores its integers: 13 becomes 0, 0, 0, 13. The
// shift is signed so that the loop can end below zero.
void put32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The type must have at least four characters. The CRC covers type and data but not the length,
// hence the start taken after the length is written. A nonzero crc_change is XORed in, so the
// stored CRC is certain to be wrong.
void chunk(Bytes& out, const char* type, const Bytes& data, std::uint32_t crc_change = 0)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out,
          static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))) ^ crc_change);
}

// The defaults describe an undamaged file, so a case sets the rows and then only what it wants to
// differ.
struct HandMade
{
    Bytes scanlines;                 // the rows as stored: a filter type before each
    std::size_t idat_pieces = 1;     // IDAT chunks the zlib stream is cut into
    std::size_t cut_from_stream = 0; // bytes left off the end of the zlib stream
    std::uint32_t iend_crc_change = 0;
    const char* after_image = nullptr; // a chunk between the image data and IEND
    std::uint32_t after_crc_change = 0;
};

// A 3 x 2 8-bit RGB PNG around the given image data.
Bytes hand_made(const HandMade& made)
{
    Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes header;
    put32(header, 3);
    put32(header, 2);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk(file, "IHDR", header);
    Bytes stream(compressBound(static_cast<uLong>(made.scanlines.size())));
    // Holds the buffer's capacity going in and the compressed size coming out.
    uLongf length = static_cast<uLongf>(stream.size());
    compress2(stream.data(), &length, made.scanlines.data(), static_cast<uLong>(made.scanlines.size()), 9);
    // The zlib stream ends in its four-byte Adler-32, so a cut of 4 removes exactly the checksum
    // and keeps all deflate data.
    stream.resize(length - made.cut_from_stream);
    // Rounded up, so no more than idat_pieces chunks result: 28 bytes in 3 pieces give 10, 10 and
    // 8. With 64 pieces the size is 1, one byte per chunk. idat_pieces must not be 0.
    const std::size_t piece = (stream.size() + made.idat_pieces - 1) / made.idat_pieces;
    for (std::size_t at = 0; at < stream.size(); at += piece)
        chunk(file, "IDAT",
              Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                    stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + piece))));
    if (made.after_image != nullptr)
        chunk(file, made.after_image, Bytes{1, 2, 3}, made.after_crc_change);
    chunk(file, "IEND", Bytes(), made.iend_crc_change);
    return file;
}

// Two rows of three pixels: the first unfiltered, the second by Paeth from it.
const Bytes rows = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(PNGImageDataTest, HandMadeFilesAreReadOrReportedWithTheirDamage)
{
    // Each case changes its own fresh copy of the rows and defaults, so no change carries over to
    // another case.
    const auto with = [](auto change) {
        HandMade made{rows};
        change(made);
        return hand_made(made);
    };
    struct Case
    {
        const char* name;
        Bytes file;
        std::wstring reason; // empty: the picture is read
    };
    Bytes unknown_filter = rows;
    // A stored row is a filter byte and 9 colour bytes, so index 10 is the second row's filter
    // type. PNG defines 0 to 4.
    unknown_filter[10] = 5;
    Bytes more_rows = rows;
    more_rows.insert(more_rows.end(), rows.begin(), rows.end());
    const Case cases[] = {
        {"the stream in one IDAT", with([](HandMade&) {}), L""},
        {"the stream in an IDAT per byte", with([](HandMade& m) { m.idat_pieces = 64; }), L""},
        {"more rows than the picture has", with([&](HandMade& m) { m.scanlines = more_rows; }), L""},
        {"an ancillary chunk after the image failing its CRC",
         with([](HandMade& m) { m.after_image = "tEXt", m.after_crc_change = 1; }), L""},
        {"a filter type out of range", with([&](HandMade& m) { m.scanlines = unknown_filter; }),
         L"damaged: bad adaptive filter value."},
        {"fewer rows than the picture has", with([](HandMade& m) { m.scanlines.resize(m.scanlines.size() - 10); }),
         L"damaged: Not enough image data."},
        {"the stream without its checksum", with([](HandMade& m) { m.cut_from_stream = 4; }),
         L"damaged: Not enough image data."},
        {"IEND failing its CRC", with([](HandMade& m) { m.iend_crc_change = 1; }), L"damaged: IEND: CRC error."},
        {"an unknown critical chunk after the image", with([](HandMade& m) { m.after_image = "QUUX"; }),
         L"damaged: QUUX: unknown critical chunk."},
        {"a second header after the image", with([](HandMade& m) { m.after_image = "IHDR"; }),
         L"damaged: IHDR: out of place."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::wstring message = load_message(c.file, storage_png);
        if (c.reason.empty())
        {
            EXPECT_EQ(message, L"") << Zelk::Strings::to_utf8(message);
            // load_message keeps its bitmap to itself, so the file is loaded again to look at the
            // pixels.
            ViewStream view(c.file);
            BitmapRGBA_U16 read;
            load_bitmap(read, view.stream, false, storage_png);
            const auto* second = reinterpret_cast<const std::uint16_t*>(read.get_row_data(1));
            // Paeth: the first pixel from the one above (1 + 10); the next, left 11, above 40, upper left 10,
            // nearest 11 + 40 - 10 is the one above (4 + 40).
            EXPECT_EQ(second[0] >> 8, 11);
            // Four channels per pixel put the second pixel's red at index 4. The high byte gives
            // back the 8-bit value: 44 x 257 = 11308, and 11308 >> 8 = 44.
            EXPECT_EQ(second[4] >> 8, 44);
            continue;
        }
        const std::size_t reason = message.find(L" cannot be read: ");
        ASSERT_NE(reason, std::wstring::npos) << Zelk::Strings::to_utf8(message);
        // 17 is the length of the text searched for. The whole rest of the message is compared, so
        // anything after the reason fails too.
        EXPECT_EQ(message.substr(reason + 17), c.reason) << Zelk::Strings::to_utf8(message);
    }
}

} // namespace
