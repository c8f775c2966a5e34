// OpenEXR reader and writer.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatEXR.h"

#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace {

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
        std::vector<std::vector<Imath::half>> halves(channels.size(), std::vector<Imath::half>(std::size_t(width) * height));
        Imf::FrameBuffer frame;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            for (int i = 0; i < width * height; ++i) {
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

TEST(FileFormatEXRTest, RoundTripInEveryLayout)
{
    BitmapRGBA_F32 source;
    fill_pattern(source, 9, 7);
    for (int channel_format : {1, 2})
        for (int format : {1, 2})
            for (int compression = 0; compression <= 4; ++compression)
                for (bool decreasing : {false, true}) {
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
    for (const Case& c : cases) {
        const Bytes file = imf_file(window, c.channels);
        if (c.pixel_format < 0) {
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
}

TEST(FileFormatEXRTest, DamagedFilesEndInExceptions)
{
    BitmapRGBA_F32 source;
    fill_pattern(source, 16, 12);
    for (int compression : {0, 2, 3}) {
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
    for (int format : {static_cast<int>(storage_openexr), static_cast<int>(storage_any)}) {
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
