// Hostile picture files: each must end in its documented error (or read
// cleanly where the format tolerates the damage), quickly and without
// allocating for pixels the file does not hold; a file that claims billions
// of pixels must be refused before any bitmap is sized for it. The files are
// made by fuzz/make_corpus.sh.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatJPG.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"
#include "support/ThreadWaits.h"

using namespace Zelk::Graphics;

namespace
{

std::vector<std::uint8_t> read_hostile(const std::string& name)
{
    std::ifstream in(std::string(PARVANE_TEST_DATA_DIR) + "/Zelk_Graphics/hostile/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Peak virtual memory of the process in kB: it grows when a reader allocates
// for pixels, even for memory it never touches.
long peak_virtual_kb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key)
    {
        if (key == "VmPeak:")
        {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

struct Outcome
{
    bool read = false;
    std::string error_class;
    std::wstring message;
    int width = 0, height = 0;
    double seconds = 0;
    long peak_growth_kb = 0;
    ImageMetaDataPtr extra;
};

Outcome load(const std::vector<std::uint8_t>& bytes, int storage_format)
{
    Outcome outcome;
    std::vector<std::uint8_t> copy = bytes;
    Zelk::IO::MemoryStream stream(copy.data(), static_cast<std::int64_t>(copy.size()));
    BitmapRGBA_F32 bitmap;
    const long peak_before = peak_virtual_kb();
    const double start = ParvaneTest::thread_processor_seconds();
    try
    {
        outcome.extra = load_bitmap(bitmap, stream, false, storage_format);
        outcome.read = true;
        outcome.width = bitmap.get_width();
        outcome.height = bitmap.get_height();
    }
    catch (const Zelk::Exception& e)
    {
        outcome.error_class = Zelk::Strings::to_utf8(e.get_type_name());
        outcome.message = e.get_message();
    }
    outcome.seconds = ParvaneTest::thread_processor_seconds() - start;
    outcome.peak_growth_kb = peak_virtual_kb() - peak_before;
    stream.release();
    return outcome;
}

struct HostileImage
{
    const char* file;
    int storage_format;
    int read_width; // 0: must be refused
    int read_height;
    // For a refused file that its reader knows by its signature: the start of the reason that follows
    // "The <format> picture in <stream> cannot be read: "; null for a file no reader knows.
    const wchar_t* reason = nullptr;
    const wchar_t* format_name = nullptr;
    // For a file whose reader raises rather than refuses: the class raised; its message holds `reason`.
    const char* raised_class = nullptr;
};

// A bitmap that only records whether a reader gave it a size: the files that
// claim billions of pixels must be refused before any bitmap is sized for them.
class ResetRecorder : public BitmapBase
{
public:
    int get_channel_format() const override { return 0; }
    int get_channel_size() const override { return 1; }
    bool has_alpha() const override { return true; }
    bool has_pixel_format(int pixel_format) const override { return pixel_format == PixelFormat::RGBA_U8; }
    void reset(int width, int height, int, bool) override
    {
        reached = true;
        throw Zelk::RuntimeError(L"Pixels of " + std::to_wstring(width) + L"x" + std::to_wstring(height) +
                                 L" were asked for.");
    }
    void fetch_scanline(const void*, int, int, bool) override {}
    void store_scanline(void*, int, int, bool) override {}

    bool reached = false;
};

struct ClaimingImage
{
    const char* file;
    int storage_format;
};

// Each claims far more pixels than its few bytes could hold.
const ClaimingImage claiming_images[] = {
    {"bmp_claims_46340x46340.bmp", storage_bmp},     {"png_claims_46340x46340.png", storage_png},
    {"jpeg_claims_65000x65000.jpg", storage_jpeg},   {"tiff_claims_65000x65000.tif", storage_tiff},
    {"exr_claims_65000x65000.exr", storage_openexr},
};

class HostileClaimTest : public ::testing::TestWithParam<ClaimingImage>
{
};

TEST_P(HostileClaimTest, RefusedBeforeABitmapIsSized)
{
    const ClaimingImage& c = GetParam();
    std::vector<std::uint8_t> bytes = read_hostile(c.file);
    ASSERT_FALSE(bytes.empty());
    for (int format : {c.storage_format, static_cast<int>(storage_any)})
    {
        SCOPED_TRACE(std::string(c.file) + " as storage format " + std::to_string(format));
        Zelk::IO::MemoryStream stream(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        ResetRecorder bitmap;
        std::wstring message;
        const double start = ParvaneTest::thread_processor_seconds();
        try
        {
            load_bitmap(bitmap, stream, false, format);
        }
        catch (const Zelk::Exception& e)
        {
            message = e.get_message();
        }
        const double seconds = ParvaneTest::thread_processor_seconds() - start;
        stream.release();
        EXPECT_FALSE(bitmap.reached) << Zelk::Strings::to_utf8(message);
        EXPECT_EQ(message.rfind(L"Unknown bitmap storage format in ", 0), 0u) << Zelk::Strings::to_utf8(message);
        EXPECT_LT(seconds, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileClaimTest, ::testing::ValuesIn(claiming_images),
                         [](const ::testing::TestParamInfo<ClaimingImage>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Damage that no reader may accept ends in UnknownBitmapStorageFormat: a file
// whose reader knows it by its signature is named with that reader's reason,
// any other names the format that was asked for; damage inside the compressed
// data of a JPEG scan is tolerated by the format and the picture is read.
const HostileImage hostile_images[] = {
    {"bmp_one_byte_short.bmp", storage_bmp, 0, 0},
    {"bmp_truncated_header.bmp", storage_bmp, 0, 0},
    {"tga_rle_run_past_row.tga", storage_tga, 0, 0},
    {"tga_colormap_index_out_of_range.tga", storage_tga, 0, 0},
    {"tga_truncated.tga", storage_tga, 0, 0},
    {"pfm_zero_scale.pfm", storage_pfm, 0, 0},
    {"pfm_nan_scale.pfm", storage_pfm, 0, 0},
    {"pfm_short_data.pfm", storage_pfm, 0, 0},
    {"pfm_huge_dimensions.pfm", storage_pfm, 0, 0},
    {"png_truncated.png", storage_png, 0, 0, L"damaged: Read Error.", L"PNG"},
    {"jpeg_soi_only.jpg", storage_jpeg, 0, 0, L"damaged: JPEG datastream contains no image.", L"JPEG"},
    {"jpeg_header_only.jpg", storage_jpeg, 0, 0, L"damaged: JPEG datastream contains no image.", L"JPEG"},
    {"jpeg_truncated_scan.jpg", storage_jpeg, 0, 0, L"damaged: Premature end of JPEG file.", L"JPEG"},
    {"jpeg_exif_looping_directory.jpg", storage_jpeg, 16, 8},
    {"tiff_truncated.tif", storage_tiff, 0, 0, L"damaged: TIFF TIFFFetchDirectory: ", L"TIFF"},
    {"exr_truncated.exr", storage_openexr, 0, 0, L"damaged: Error reading pixel data ", L"OpenEXR"},
    // The library would read these from its buffers as they were, and the file's bytes are no help: its data window
    // needs more than they hold.
    {"exr_piz_13569x1_chunk_of_no_bytes.exr", storage_openexr, 0, 0,
     L"damaged: the pixel data of line 0 hold 0 bytes, too few for 81414 bytes of pixels", L"OpenEXR"},
    {"exr_uncompressed_chunk_of_half_its_bytes.exr", storage_openexr, 0, 0,
     L"damaged: the pixel data of line 0 hold 40707 bytes, too few for 81414 bytes of pixels", L"OpenEXR"},
    // A failure of the library other than unreadable data is raised, named by its class and its text.
    {"exr_inverted_data_window.exr", storage_openexr, 0, 0, L"Cannot read image file \"memory stream ", L"OpenEXR",
     "Zelk::Graphics::ImfError"},
};

class HostileImageTest : public ::testing::TestWithParam<HostileImage>
{
};

TEST_P(HostileImageTest, GivesItsErrorQuicklyWithoutAllocatingForClaimedPixels)
{
    const HostileImage& c = GetParam();
    const std::vector<std::uint8_t> bytes = read_hostile(c.file);
    ASSERT_FALSE(bytes.empty());
    // Named format first, then the probing of every reader.
    for (int format : {c.storage_format, static_cast<int>(storage_any)})
    {
        SCOPED_TRACE(std::string(c.file) + " as storage format " + std::to_string(format));
        const Outcome outcome = load(bytes, format);
        if (c.read_width != 0)
        {
            ASSERT_TRUE(outcome.read) << outcome.error_class << " " << Zelk::Strings::to_utf8(outcome.message);
            EXPECT_EQ(outcome.width, c.read_width);
            EXPECT_EQ(outcome.height, c.read_height);
        }
        else if (c.raised_class != nullptr)
        {
            ASSERT_FALSE(outcome.read) << "read as " << outcome.width << "x" << outcome.height;
            EXPECT_EQ(outcome.error_class, c.raised_class);
            EXPECT_EQ(outcome.message.rfind(L"(", 0), 0u) << Zelk::Strings::to_utf8(outcome.message);
            EXPECT_NE(outcome.message.find(L") " + std::wstring(c.reason)), std::wstring::npos)
                << Zelk::Strings::to_utf8(outcome.message);
        }
        else
        {
            ASSERT_FALSE(outcome.read) << "read as " << outcome.width << "x" << outcome.height;
            EXPECT_EQ(outcome.error_class, "Zelk::Graphics::UnknownBitmapStorageFormat");
            if (c.reason != nullptr)
            {
                const std::wstring start = L").\nThe " + std::wstring(c.format_name) + L" picture in memory stream ";
                EXPECT_EQ(outcome.message.rfind(L"Unknown bitmap storage format in ", 0), 0u);
                EXPECT_NE(outcome.message.find(start), std::wstring::npos) << Zelk::Strings::to_utf8(outcome.message);
                const std::size_t at = outcome.message.find(L" cannot be read: ");
                ASSERT_NE(at, std::wstring::npos) << Zelk::Strings::to_utf8(outcome.message);
                EXPECT_EQ(outcome.message.compare(at + 17, std::wcslen(c.reason), c.reason), 0)
                    << Zelk::Strings::to_utf8(outcome.message);
            }
            else
            {
                EXPECT_EQ(outcome.message.rfind(L"Unknown bitmap storage format in ", 0), 0u);
                const std::wstring tail = L" (" + std::to_wstring(format) + L" was expected).";
                EXPECT_TRUE(outcome.message.ends_with(tail)) << Zelk::Strings::to_utf8(outcome.message);
            }
        }
        EXPECT_LT(outcome.seconds, 1.0);
        EXPECT_LT(outcome.peak_growth_kb, 512 * 1024)
            << "virtual memory peak grew by " << outcome.peak_growth_kb << " kB";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileImageTest, ::testing::ValuesIn(hostile_images),
                         [](const ::testing::TestParamInfo<HostileImage>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A directory chain that leads back to its first directory ends; the picture
// is read and every directory is kept once.
TEST(HostileImageTest, ExifDirectoryLoopEnds)
{
    const Outcome outcome = load(read_hostile("jpeg_exif_looping_directory.jpg"), storage_jpeg);
    ASSERT_TRUE(outcome.read);
    const auto* exif = dynamic_cast<const JPEGMetaData*>(outcome.extra.get());
    ASSERT_NE(exif, nullptr);
    EXPECT_TRUE(exif->little_endian);
    EXPECT_LE(exif->directories.size(), 4u);
    ASSERT_EQ(exif->directories.count(0), 1u);
    EXPECT_EQ(exif->directories.count(JPEGMetaData::exif_directory), 1u);
    EXPECT_EQ(exif->directories.at(0).size(), 5u);
}

} // namespace
