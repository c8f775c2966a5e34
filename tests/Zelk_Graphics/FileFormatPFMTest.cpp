// Portable float map reader and writer.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatPFM.h"

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace
{

// The header goes in verbatim, so a test can pass a malformed one. Samples follow in the machine's
// own byte order, and reversing them gives big-endian data on a little-endian machine.
Bytes pfm_file(const std::string& header, const std::vector<float>& samples, bool big_endian)
{
    Bytes b(header.begin(), header.end());
    for (float v : samples)
    {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        if (big_endian)
            std::reverse(bytes, bytes + 4);
        b.insert(b.end(), bytes, bytes + 4);
    }
    return b;
}

TEST(FileFormatPFMTest, WritesItsHeaderAndReadsBackUnchanged)
{
    BitmapRGB_F32 source;
    fill_pattern(source, 5, 3);
    const Bytes file = write_bytes([&](auto& s) { write_pfm(source, s, false); });
    const std::string header = "PF\n5 3\n-1\n";
    ASSERT_GE(file.size(), header.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    // Each pixel is three 4-byte floats and rows have no padding: 10 header bytes and 180 sample
    // bytes make 190.
    EXPECT_EQ(file.size(), header.size() + 5 * 3 * 12);
    ViewStream view(file);
    BitmapRGB_F32 read;
    bool hdr_applied = false;
    load_bitmap(read, view.stream, true, storage_any, false, &hdr_applied);
    EXPECT_TRUE(hdr_applied);
    EXPECT_EQ(max_difference(source, read, false), 0.0);
}

TEST(FileFormatPFMTest, ScaleGivesByteOrderAndFactor)
{
    struct Case
    {
        std::string header;
        bool big_endian;
        // The sign of the scale picks the byte order and its magnitude multiplies the samples:
        // -2.0 means little-endian, and 0.5 * 2 gives 1.0.
        float expected;
    } cases[] = {{"PF\n1 1\n1.0\n", true, 0.5f}, {"PF\n1 1\r\n-2.0\n", false, 1.0f}};
    for (const Case& c : cases)
    {
        ViewStream view(pfm_file(c.header, {0.5f, 0.5f, 0.5f}, c.big_endian));
        BitmapRGB_F32 read;
        load_bitmap(read, view.stream, false, storage_pfm);
        EXPECT_EQ(reinterpret_cast<const float*>(read.get_row_data(0))[1], c.expected) << c.header;
    }
    // Every file carries samples for one pixel, so the refusal comes from the header: the grey
    // magic, a zero width, a zero scale, a NaN scale and a height that is no number.
    for (const char* header : {"Pf\n1 1\n-1\n", "PF\n0 1\n-1\n", "PF\n1 1\n0\n", "PF\n1 1\nnan\n", "PF\n1 x\n-1\n"})
    {
        EXPECT_EQ(load_error(pfm_file(header, {0.5f, 0.5f, 0.5f}, false), storage_pfm),
                  "Zelk::Graphics::UnknownBitmapStorageFormat")
            << header;
    }
}

TEST(FileFormatPFMTest, DamagedFilesEndInExceptions)
{
    BitmapRGB_F32 source;
    fill_pattern(source, 9, 6);
    const Bytes file = write_bytes([&](auto& s) { write_pfm(source, s, false); });
    // Samples are uncompressed, so every prefix shorter than the file lacks part of the picture
    // and must fail.
    expect_damage_handled(file, storage_pfm, file.size());
}

} // namespace
