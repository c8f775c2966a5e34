// OpenEXR reader and writer.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatEXR.h"
#include "Zelk_IO/File.h"

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfMultiPartOutputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfOutputPart.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfTiledOutputFile.h>

#include <cstring>
#include <utility>

#include <unistd.h>

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace
{

// A file made directly with the library: channels with their types, every
// sample of channel i holding i + 1 (+ x / 10 for the first).
Bytes imf_file(const Imath::Box2i& window, const std::vector<std::pair<const char*, Imf::PixelType>>& channels)
{
    OwnedStream out;
    {
        Imf::Header header(window, window);
        for (const auto& [name, type] : channels)
            header.channels().insert(name, Imf::Channel(type));
        StreamImfOStream adapter(out.stream);
        Imf::OutputFile file(adapter, header);
        const int width = window.max.x - window.min.x + 1;
        const int height = window.max.y - window.min.y + 1;
        std::vector<std::vector<float>> planes(channels.size(), std::vector<float>(std::size_t(width) * height));
        std::vector<std::vector<Imath::half>> halves(channels.size(),
                                                     std::vector<Imath::half>(std::size_t(width) * height));
        Imf::FrameBuffer frame;
        for (std::size_t c = 0; c < channels.size(); ++c)
        {
            for (int i = 0; i < width * height; ++i)
            {
                const float v = float(c + 1) + (c == 0 ? float(i % width) / 10.0f : 0.0f);
                planes[c][i] = v;
                halves[c][i] = Imath::half(v);
            }
            const bool half = channels[c].second == Imf::HALF;
            char* base = half ? reinterpret_cast<char*>(halves[c].data()) : reinterpret_cast<char*>(planes[c].data());
            const std::size_t size = half ? 2 : 4;
            base -= (std::ptrdiff_t(window.min.x) + std::ptrdiff_t(window.min.y) * width) * std::ptrdiff_t(size);
            frame.insert(channels[c].first, Imf::Slice(channels[c].second, base, size, size * width));
        }
        file.setFrameBuffer(frame);
        file.writePixels(height);
    }
    return out.bytes();
}

// A picture as the library writes it in one of the layouts whose chunks the reader checks: red, green and blue
// halves, flat (every compression at its largest ratio) or not, and a float channel "Z" sampled every second
// pixel and line when `sampled`.
struct Layout
{
    const char* name;
    Imf::Compression compression = Imf::NO_COMPRESSION;
    bool flat = false;
    bool sampled = false;
    bool tiled = false;
    Imf::LevelMode levels = Imf::ONE_LEVEL;
    bool multipart = false;
    Imf::LineOrder order = Imf::INCREASING_Y;
};

Bytes layout_file(const Layout& layout)
{
    const Imath::Box2i window(Imath::V2i(-6, 4), Imath::V2i(33, 39)); // 40 x 36
    const int width = 40, height = 36;
    Imf::Header header(window, window);
    header.compression() = layout.compression;
    header.lineOrder() = layout.order;
    for (const char* name : {"R", "G", "B"})
        header.channels().insert(name, Imf::Channel(Imf::HALF));
    if (layout.sampled)
        header.channels().insert("Z", Imf::Channel(Imf::FLOAT, 2, 2));
    if (layout.tiled)
        header.setTileDescription(Imf::TileDescription(16, 16, layout.levels));
    std::vector<Imath::half> halves(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < halves.size(); ++i)
        halves[i] = layout.flat ? 0.0f : float(i % 97) / 97.0f;
    std::vector<float> depth(std::size_t(width / 2) * (height / 2), 0.5f);
    Imf::FrameBuffer frame;
    char* base = reinterpret_cast<char*>(halves.data()) - (std::ptrdiff_t(-6) + std::ptrdiff_t(4) * width) * 6;
    for (int c = 0; c < 3; ++c)
        frame.insert(c == 0 ? "R" : c == 1 ? "G" : "B", Imf::Slice(Imf::HALF, base + 2 * c, 6, 6 * width));
    if (layout.sampled)
        frame.insert("Z", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(depth.data()) - (-3 + 2 * (width / 2)) * 4, 4,
                                     4 * (width / 2), 2, 2));
    OwnedStream out;
    StreamImfOStream adapter(out.stream);
    if (layout.multipart)
    {
        Imf::Header second = header;
        header.setName("first");
        header.setType(Imf::SCANLINEIMAGE);
        second.setName("second");
        second.setType(Imf::SCANLINEIMAGE);
        Imf::MultiPartOutputFile file(adapter, std::vector<Imf::Header>{header, second}.data(), 2);
        for (int part = 0; part < 2; ++part)
        {
            Imf::OutputPart output(file, part);
            output.setFrameBuffer(frame);
            output.writePixels(height);
        }
    }
    else if (layout.tiled)
    {
        Imf::TiledOutputFile file(adapter, header);
        file.setFrameBuffer(frame);
        for (int level = 0; level < file.numLevels(); ++level)
            file.writeTiles(0, file.numXTiles(level) - 1, 0, file.numYTiles(level) - 1, level);
    }
    else
    {
        Imf::OutputFile file(adapter, header);
        file.setFrameBuffer(frame);
        file.writePixels(height);
    }
    return out.bytes();
}

// The position of the first table of offsets: the table is followed by the chunks, and its first entry points
// just past it (the tables of all levels and parts lie before the chunks). Returns the position of the table and
// the first entry, or 0 and 0.
std::pair<std::size_t, std::uint64_t> first_offset_table(const Bytes& file)
{
    const auto entry = [&](std::size_t at) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, file.data() + at, sizeof(offset));
        return offset;
    };
    for (std::size_t at = 8; at + 8 <= file.size(); ++at)
    {
        const std::uint64_t first = entry(at);
        if (first <= at || first >= file.size() || (first - at) % 8 != 0)
            continue;
        bool table = true;
        for (std::size_t next = at; next < first && table; next += 8)
            table = entry(next) >= first && entry(next) < file.size();
        if (table)
            return {at, first};
    }
    return {0, 0};
}

// The position of the size field of the first chunk.
std::size_t first_chunk_size_field(const Bytes& file, const Layout& layout)
{
    const std::uint64_t first = first_offset_table(file).second;
    if (first == 0)
    {
        ADD_FAILURE() << "no table of offsets in " << layout.name;
        return 0;
    }
    return first + (layout.multipart ? 4 : 0) + (layout.tiled ? 16 : 4);
}

// Every layout reads whole, also at the largest ratio of its compression; the same file with its first chunk
// holding no bytes is refused with the reason (the library itself refuses such DWA data), never read from the
// library's buffers as they were.
TEST(FileFormatEXRTest, WholeChunksReadInEveryLayoutAndAChunkOfNoBytesIsRefused)
{
    std::vector<Layout> layouts;
    for (int compression = 0; compression < Imf::NUM_COMPRESSION_METHODS; ++compression)
        for (bool flat : {true, false})
            layouts.push_back({"scanline", Imf::Compression(compression), flat});
    layouts.push_back({"uncompressed, a sampled channel", Imf::NO_COMPRESSION, false, true});
    layouts.push_back({"RLE, a sampled channel, decreasing lines", Imf::RLE_COMPRESSION, false, true, false,
                       Imf::ONE_LEVEL, false, Imf::DECREASING_Y});
    layouts.push_back({"tiled, uncompressed", Imf::NO_COMPRESSION, false, false, true});
    layouts.push_back({"tiled, PIZ, flat", Imf::PIZ_COMPRESSION, true, false, true});
    layouts.push_back({"tiled, levels, ZIP", Imf::ZIP_COMPRESSION, false, false, true, Imf::MIPMAP_LEVELS});
    layouts.push_back({"two parts, PIZ", Imf::PIZ_COMPRESSION, false, false, false, Imf::ONE_LEVEL, true});
    layouts.push_back(
        {"two parts, uncompressed, a sampled channel", Imf::NO_COMPRESSION, false, true, false, Imf::ONE_LEVEL, true});
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(testing::Message() << layout.name << ", compression " << layout.compression
                                        << (layout.flat ? ", flat" : ""));
        const Bytes file = layout_file(layout);
        ViewStream view(file);
        BitmapRGB_F32 read;
        ASSERT_NO_THROW(load_bitmap(read, view.stream, false, storage_openexr))
            << Zelk::Strings::to_utf8(load_message(file, storage_openexr));
        EXPECT_EQ(read.get_width(), 40);
        EXPECT_EQ(read.get_height(), 36);

        Bytes damaged = file;
        const std::size_t size_field = first_chunk_size_field(damaged, layout);
        ASSERT_NE(size_field, 0u);
        std::memset(damaged.data() + size_field, 0, 4);
        const std::wstring message = load_message(damaged, storage_openexr);
        EXPECT_NE(message.find(L" was expected).\nThe OpenEXR picture in memory stream "), std::wstring::npos)
            << Zelk::Strings::to_utf8(message);
        const bool dwa = layout.compression == Imf::DWAA_COMPRESSION || layout.compression == Imf::DWAB_COMPRESSION;
        EXPECT_NE(message.find(dwa ? L"cannot be read: damaged: " : L" hold 0 bytes, too few for "), std::wstring::npos)
            << Zelk::Strings::to_utf8(message);
    }
}

// A tiled or two-part file whose first chunk lies at 2^62 (past the end, and past what a file can seek to), read
// from a file on disk: refused as damaged, never with the failed seek's system call.
TEST(FileFormatEXRTest, AChunkOffsetPastTheEndOfAFileIsDamage)
{
    const Layout layouts[] = {{"tiled, uncompressed", Imf::NO_COMPRESSION, false, false, true},
                              {"two parts, PIZ", Imf::PIZ_COMPRESSION, false, false, false, Imf::ONE_LEVEL, true}};
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        Bytes file = layout_file(layout);
        const std::size_t table = first_offset_table(file).first;
        ASSERT_NE(table, 0u);
        const std::uint64_t far = std::uint64_t(1) << 62;
        std::memcpy(file.data() + table, &far, sizeof(far));
        char path[] = "/tmp/parvane-exr-XXXXXX";
        const int descriptor = mkstemp(path);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, file.data(), file.size()), static_cast<ssize_t>(file.size()));
        ::close(descriptor);
        std::wstring message;
        {
            Zelk::IO::File disk(Zelk::Strings::widen(path), Zelk::IO::File::mode_read);
            Zelk::IO::StreamCloser closer(disk);
            BitmapRGB_F32 read;
            try
            {
                load_bitmap(read, disk, false, storage_openexr);
                ADD_FAILURE() << "read";
            }
            catch (const UnknownBitmapStorageFormat& error)
            {
                message = error.get_message();
            }
            closer.close();
        }
        ::unlink(path);
        EXPECT_NE(message.find(L"cannot be read: damaged: "), std::wstring::npos) << Zelk::Strings::to_utf8(message);
        EXPECT_EQ(message.find(L"::"), std::wstring::npos) << Zelk::Strings::to_utf8(message);
    }
}

TEST(FileFormatEXRTest, RoundTripInEveryLayout)
{
    BitmapRGBA_F32 source;
    fill_pattern(source, 9, 7);
    for (int channel_format : {1, 2})
        for (int format : {1, 2})
            for (int compression = 0; compression <= 4; ++compression)
                for (bool decreasing : {false, true})
                {
                    SCOPED_TRACE(testing::Message() << channel_format << format << compression << decreasing);
                    const Bytes file = write_bytes([&](auto& s) {
                        write_openexr(source, s, false, format, channel_format, compression, decreasing);
                    });
                    ViewStream view(file);
                    const int expected = (channel_format == 1 ? 15 : 19) + (format == 2 ? 2 : 0);
                    EXPECT_EQ(BitmapMetadata(view.stream, storage_openexr).get_pixel_format(), expected);
                    BitmapRGBA_F32 read;
                    bool hdr_applied = false;
                    load_bitmap(read, view.stream, true, storage_openexr, false, &hdr_applied);
                    EXPECT_TRUE(hdr_applied);
                    // PXR24 keeps 24 bits of a float; half keeps 11 bits.
                    const double tolerance = channel_format == 1 ? 1e-3 : compression == 4 ? 1e-4 : 0;
                    EXPECT_LE(max_difference(source, read, format == 2), tolerance);
                }
}

TEST(FileFormatEXRTest, ChannelsDecideThePixelFormat)
{
    const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(2, 1));
    struct Case
    {
        std::vector<std::pair<const char*, Imf::PixelType>> channels;
        int pixel_format; // -1: not read
    } cases[] = {
        {{{"Y", Imf::HALF}}, -1},
        {{{"R", Imf::HALF}, {"G", Imf::HALF}}, -1},
        {{{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}}, 15},
        {{{"R", Imf::HALF}, {"G", Imf::HALF}, {"B", Imf::HALF}, {"A", Imf::FLOAT}}, 21},
        {{{"R", Imf::UINT}, {"G", Imf::FLOAT}, {"B", Imf::HALF}}, 19},
    };
    for (const Case& c : cases)
    {
        const Bytes file = imf_file(window, c.channels);
        if (c.pixel_format < 0)
        {
            EXPECT_EQ(load_error(file, storage_openexr), "Zelk::Graphics::UnknownBitmapStorageFormat");
            continue;
        }
        ViewStream view(file);
        EXPECT_EQ(BitmapMetadata(view.stream, storage_openexr).get_pixel_format(), c.pixel_format);
    }
}

TEST(FileFormatEXRTest, DataWindowAwayFromTheOriginStaysInsideTheRow)
{
    const Bytes file = imf_file(Imath::Box2i(Imath::V2i(10, 20), Imath::V2i(13, 22)),
                                {{"R", Imf::FLOAT}, {"G", Imf::FLOAT}, {"B", Imf::FLOAT}});
    ViewStream view(file);
    BitmapRGB_F32 read;
    load_bitmap(read, view.stream, false, storage_openexr);
    ASSERT_EQ(read.get_width(), 4);
    ASSERT_EQ(read.get_height(), 3);
    const float* row = reinterpret_cast<const float*>(read.get_row_data(2));
    EXPECT_FLOAT_EQ(row[0], 1.0f);
    EXPECT_FLOAT_EQ(row[3 * 3], 1.3f);
    EXPECT_FLOAT_EQ(row[3 * 3 + 2], 3.0f);
}

TEST(FileFormatEXRTest, ErrorsOfTheWriter)
{
    BitmapRGB_F32 source(2, 2);
    OwnedStream out;
    EXPECT_THROW(write_openexr(source, out.stream, false, 3, 0, 0, false), InvalidOpenEXRBitmapFormat);
    EXPECT_THROW(write_openexr(source, out.stream, false, 0, 3, 0, false), InvalidOpenEXRChannelFormat);
    EXPECT_THROW(write_openexr(source, out.stream, false, 0, 0, 5, false), InvalidOpenEXRCompression);
    EXPECT_EQ(out.stream.get_size(), 0u);

    // What the library refuses is raised with the library exception's class and its text.
    BitmapRGB_F32 empty;
    std::wstring message;
    try
    {
        write_openexr(empty, out.stream, false, 0, 0, 0, false);
    }
    catch (const ImfError& error)
    {
        message = error.get_message();
    }
    EXPECT_EQ(message.rfind(L"(Iex", 0), 0u) << Zelk::Strings::to_utf8(message);
    EXPECT_NE(message.find(L"ArgExc) "), std::wstring::npos) << Zelk::Strings::to_utf8(message);
}

TEST(FileFormatEXRTest, DamagedFilesEndInExceptions)
{
    BitmapRGBA_F32 source;
    fill_pattern(source, 16, 12);
    for (int compression : {0, 2, 3})
    {
        const Bytes file = write_bytes([&](auto& s) { write_openexr(source, s, false, 2, 1, compression, false); });
        expect_damage_handled(file, storage_openexr, file.size());
    }
}

// A panorama whose header claims 60000 x 30000 pixels (the library's own header and an empty table of line
// offsets, no pixels): its header is read for its size; the image memory budget holds when it is decoded.
TEST(FileFormatEXRTest, AHeaderClaimingAHugePictureIsReadAndOnlyItsDecodingIsRefused)
{
    OwnedStream out;
    {
        const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(59999, 29999));
        Imf::Header header(window, window);
        for (const char* name : {"R", "G", "B"})
            header.channels().insert(name, Imf::Channel(Imf::HALF));
        StreamImfOStream adapter(out.stream);
        Imf::OutputFile file(adapter, header);
    }
    const Bytes claim = out.bytes();
    ASSERT_LT(claim.size(), 1u << 20);
    for (int format : {static_cast<int>(storage_openexr), static_cast<int>(storage_any)})
    {
        ViewStream view(claim);
        const BitmapMetadata metadata(view.stream, format);
        EXPECT_EQ(metadata.get_width(), 60000);
        EXPECT_EQ(metadata.get_height(), 30000);
        EXPECT_EQ(metadata.get_pixel_format(), PixelFormat::RGB_F16);
        BitmapRGB_F32 decoded;
        EXPECT_THROW(load_bitmap(decoded, view.stream, true, format), UnknownBitmapStorageFormat);
        EXPECT_EQ(decoded.get_width(), 0);
    }
}

} // namespace
