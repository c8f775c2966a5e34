// JPEG reader and writer with EXIF data.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatJPG.h"
#include "support/CmykJpeg.h"
#include "support/ThreadWaits.h"

#include <chrono>
#include <cstdio>

using namespace Zelk::Graphics;
using namespace ImageFileTest;

namespace
{

JPEGMetaData::Entry entry(std::uint16_t tag, std::uint16_t type, std::vector<std::uint64_t> values)
{
    return JPEGMetaData::Entry{tag, type, std::move(values)};
}

std::shared_ptr<JPEGMetaData> sample_exif(bool little_endian)
{
    auto exif = std::make_shared<JPEGMetaData>();
    exif->little_endian = little_endian;
    auto& main = exif->directories[0];
    main[0x010F] = entry(0x010F, 2, {'A', 'c', 'm', 'e', 0});
    main[0x0112] = entry(0x0112, 3, {1});
    main[0x011A] = entry(0x011A, 5, {72 | (std::uint64_t(1) << 32)});
    main[0x0001] = entry(0x0001, 3, {7, 8});    // two 16-bit values: in the value field
    main[0x0002] = entry(0x0002, 3, {7, 8, 9}); // three: at an offset
    main[JPEGMetaData::exif_directory] = entry(JPEGMetaData::exif_directory, 4, {0});
    exif->directories[JPEGMetaData::exif_directory][0x9000] = entry(0x9000, 7, {'0', '2', '3', '0'});
    exif->directories[1][0x0201] = entry(0x0201, 4, {1234}); // thumbnail: not written
    return exif;
}

Bytes write_jpeg_bytes(BitmapBase& source, const ImageMetaDataPtr& extra, int quality = 90, bool full = false)
{
    return write_bytes([&](auto& s) { write_jpeg(source, s, extra, quality, full); });
}

std::shared_ptr<JPEGMetaData> read_exif(const Bytes& file)
{
    ViewStream view(file);
    BitmapRGB_U8 read;
    auto extra = load_bitmap(read, view.stream, false, storage_jpeg);
    return std::dynamic_pointer_cast<JPEGMetaData>(extra);
}

TEST(FileFormatJPGTest, RoundTripKeepsThePicture)
{
    BitmapRGB_U8 source;
    fill_pattern(source, 32, 24);
    const Bytes file = write_jpeg_bytes(source, nullptr, 100, true);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ((Bytes{file[file.size() - 2], file[file.size() - 1]}), (Bytes{0xFF, 0xD9}));
    ViewStream view(file);
    EXPECT_EQ(BitmapMetadata(view.stream, storage_jpeg).get_pixel_format(), 3);
    BitmapRGB_U8 read;
    const auto extra = load_bitmap(read, view.stream, false, storage_jpeg);
    EXPECT_NE(std::dynamic_pointer_cast<JPEGMetaData>(extra), nullptr);
    EXPECT_LT(max_difference(source, read, false), 0.05);
}

TEST(FileFormatJPGTest, ExifIsCarriedWithoutTheThumbnail)
{
    BitmapRGB_U8 source(8, 8);
    std::memset(source.get_data(), 100, 8 * 8 * 3);
    for (bool little : {true, false})
    {
        const Bytes file = write_jpeg_bytes(source, sample_exif(little));
        // SOI, the 18-byte JFIF segment, then the APP1 segment.
        ASSERT_GT(file.size(), 30u);
        EXPECT_EQ((Bytes{file[20], file[21]}), (Bytes{0xFF, 0xE1}));
        EXPECT_EQ(std::string(file.begin() + 24, file.begin() + 28), "Exif");
        const auto exif = read_exif(file);
        ASSERT_NE(exif, nullptr);
        EXPECT_EQ(exif->little_endian, little);
        EXPECT_EQ(exif->directories.count(1), 0u);
        ASSERT_EQ(exif->directories.count(0), 1u);
        ASSERT_EQ(exif->directories.count(JPEGMetaData::exif_directory), 1u);
        const auto& main = exif->directories.at(0);
        EXPECT_EQ(main.at(0x010F).values, (std::vector<std::uint64_t>{'A', 'c', 'm', 'e', 0}));
        EXPECT_EQ(main.at(0x011A).values, (std::vector<std::uint64_t>{72 | (std::uint64_t(1) << 32)}));
        EXPECT_EQ(main.at(0x0001).values, (std::vector<std::uint64_t>{7, 8}));
        EXPECT_EQ(main.at(0x0002).values, (std::vector<std::uint64_t>{7, 8, 9}));
        EXPECT_EQ(exif->directories.at(JPEGMetaData::exif_directory).at(0x9000).values.size(), 4u);
    }
    // Without a directory 0 no segment is written.
    auto empty = std::make_shared<JPEGMetaData>();
    empty->directories[JPEGMetaData::exif_directory][1] = entry(1, 3, {1});
    const Bytes plain = write_jpeg_bytes(source, empty);
    EXPECT_NE((Bytes{plain[20], plain[21]}), (Bytes{0xFF, 0xE1}));
}

TEST(FileFormatJPGTest, ExifTooLongForOneSegmentIsLeftOut)
{
    BitmapRGB_U8 source(8, 8);
    std::memset(source.get_data(), 50, 8 * 8 * 3);
    auto exif = std::make_shared<JPEGMetaData>();
    exif->directories[0][0x9286] = entry(0x9286, 7, std::vector<std::uint64_t>(70000, 'x'));
    const Bytes file = write_jpeg_bytes(source, exif);
    EXPECT_NE((Bytes{file[20], file[21]}), (Bytes{0xFF, 0xE1}));
    const auto read = read_exif(file);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->directories.empty());
}

TEST(FileFormatJPGTest, ExifParsingStaysInsideItsBytes)
{
    // First directory offset 0: no directories.
    JPEGMetaData none;
    const std::uint8_t header[] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    none.parse(header, sizeof(header));
    EXPECT_TRUE(none.directories.empty());
    // Counts and offsets pointing far outside the structure keep no values.
    JPEGMetaData wild;
    const std::uint8_t data[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2, 1, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                                 0,   0,   0, 1,  1, 0, 3, 0, 0, 0, 1, 0, 5, 0, 0,    0,    0,    0,    8};
    wild.parse(data, sizeof(data));
    ASSERT_EQ(wild.directories.count(0), 1u);
    EXPECT_TRUE(wild.directories.at(0).at(0x0100).values.empty());
    EXPECT_EQ(wild.directories.at(0).at(0x0101).values, (std::vector<std::uint64_t>{5}));
    EXPECT_EQ(wild.directories.size(), 1u); // the chain leading back to offset 8 ends
}

TEST(FileFormatJPGTest, QualityIsChecked)
{
    BitmapRGB_U8 source(4, 4);
    std::memset(source.get_data(), 0, 4 * 4 * 3);
    EXPECT_NO_THROW(write_jpeg_bytes(source, nullptr, -1));
    EXPECT_NO_THROW(write_jpeg_bytes(source, nullptr, 100));
    for (int quality : {101, -2})
    {
        try
        {
            write_jpeg_bytes(source, nullptr, quality);
            FAIL();
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), Zelk::Strings::format(L"Invalid JPEG quality %i.", quality));
        }
    }
}

TEST(FileFormatJPGTest, DataThatCannotBeDecodedToRGBIsNotRead)
{
    EXPECT_EQ(load_error({0xFF, 0xD8}, storage_jpeg), "Zelk::Graphics::UnknownBitmapStorageFormat");
    const std::string picture = ParvaneTest::cmyk_jpeg(2, 2, 7);
    const Bytes cmyk(picture.begin(), picture.end());
    EXPECT_EQ(load_error(cmyk, storage_jpeg), "Zelk::Graphics::UnknownBitmapStorageFormat");
}

TEST(FileFormatJPGTest, DamagedFilesEndInExceptionsOrAreRead)
{
    BitmapRGB_U8 source;
    fill_pattern(source, 24, 16);
    const Bytes file = write_jpeg_bytes(source, sample_exif(true));
    // Every prefix without a complete header must fail; data ending inside the scan are damaged too (below).
    expect_damage_handled(file, storage_jpeg, 200);
}

// Data that end before the decoder has the whole picture are damaged, in the codec's words, rather than read
// with the rest made up; data that lack only the end-of-image marker hold the whole picture and are read.
TEST(FileFormatJPGTest, DataCutShortAreDamagedAndOnlyTheEndMarkerMissingIsRead)
{
    BitmapRGB_U8 source;
    fill_pattern(source, 96, 64);
    const Bytes file = write_jpeg_bytes(source, nullptr, 95);
    for (const std::size_t length : {file.size() / 2, file.size() - 40})
    {
        SCOPED_TRACE(length);
        const std::wstring message = load_message(Bytes(file.begin(), file.begin() + length), storage_jpeg);
        EXPECT_NE(message.find(L"cannot be read: damaged: Premature end of JPEG file."), std::wstring::npos)
            << Zelk::Strings::to_utf8(message);
    }
    BitmapRGB_U8 whole;
    {
        ViewStream view(file);
        load_bitmap(whole, view.stream, false, storage_jpeg);
    }
    ViewStream view(Bytes(file.begin(), file.end() - 2));
    BitmapRGB_U8 read;
    load_bitmap(read, view.stream, false, storage_jpeg);
    EXPECT_EQ(max_difference(whole, read, false), 0.0);
}

// A JPEG whose frame header claims far more blocks than its entropy-coded
// data could hold (at least one bit per 8x8 block) is refused before the
// codec decodes filler for it; a small claim is read from the filler.
TEST(FileFormatJPGTest, ClaimsTheDataCannotHoldAreRefused)
{
    BitmapRGB_U8 source;
    fill_pattern(source, 32, 32);
    const Bytes file = write_bytes([&](auto& s) { write_jpeg(source, s, nullptr, 75, false); });
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 9 < file.size() && sof == 0; ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0)
            sof = i;
    ASSERT_NE(sof, 0u);
    const auto claiming = [&](unsigned width, unsigned height) {
        Bytes patched = file;
        patched[sof + 5] = static_cast<std::uint8_t>(height >> 8);
        patched[sof + 6] = static_cast<std::uint8_t>(height);
        patched[sof + 7] = static_cast<std::uint8_t>(width >> 8);
        patched[sof + 8] = static_cast<std::uint8_t>(width);
        return patched;
    };

    // 4000x3000 with 4:2:0 sampling: 281250 blocks, more than 35 kB of data.
    ViewStream large(claiming(4000, 3000));
    BitmapRGB_U8 refused;
    const double start = ParvaneTest::thread_processor_seconds();
    EXPECT_THROW(load_bitmap(refused, large.stream, false, storage_jpeg), UnknownBitmapStorageFormat);
    EXPECT_LT(ParvaneTest::thread_processor_seconds() - start, 0.5);
    EXPECT_EQ(refused.get_width(), 0);

    ViewStream small(claiming(300, 200));
    BitmapRGB_U8 read;
    load_bitmap(read, small.stream, false, storage_jpeg);
    EXPECT_EQ(read.get_width(), 300);
    EXPECT_EQ(read.get_height(), 200);
}

} // namespace

namespace
{

// A bitmap whose rows cannot be taken: each row handed over raises the given failure.
template <class Failure>
struct RefusingBitmap : BitmapRGB_U8
{
    void fetch_scanline(const void*, int, int, bool) override { throw Failure(L"row refused"); }
};

// What reading the file into the bitmap gives: "read", "not read" or the class name of what
// came through; and what went to standard error (the log before it is started).
template <class BitmapType>
std::pair<std::string, std::string> read_reporting(const Bytes& file)
{
    ViewStream view(file);
    BitmapType bitmap;
    ImageMetaDataPtr extra;
    std::string outcome;
    ::testing::internal::CaptureStderr();
    try
    {
        outcome = read_jpeg(bitmap, view.stream, extra, false) ? "read" : "not read";
    }
    catch (const Zelk::Exception& error)
    {
        outcome = Zelk::Strings::to_utf8(error.get_type_name());
    }
    return {outcome, ::testing::internal::GetCapturedStderr()};
}

} // namespace

// Codec errors quietly mean "not read"; any other failure is reported to the log first, and a
// mask size mismatch or a cancel goes on to the caller.
TEST(FileFormatJPGTest, FailuresOtherThanCodecErrorsAreReported)
{
    BitmapRGB_U8 source;
    fill_pattern(source, 16, 16);
    const Bytes file = write_jpeg_bytes(source, nullptr);
    const Bytes damaged(file.begin(), file.begin() + 40);

    const auto read = read_reporting<BitmapRGB_U8>(file);
    EXPECT_EQ(read.first, "read");
    EXPECT_EQ(read.second, "");
    const auto codec_error = read_reporting<BitmapRGB_U8>(damaged);
    EXPECT_EQ(codec_error.first, "not read");
    EXPECT_EQ(codec_error.second, "");

    const auto other = read_reporting<RefusingBitmap<Zelk::StateError>>(file);
    EXPECT_EQ(other.first, "not read");
    EXPECT_EQ(other.second.rfind("Exception reported at thread 0x", 0), 0u) << other.second;
    EXPECT_NE(other.second.find("':\n<Zelk::StateError> row refused\n"), std::string::npos) << other.second;

    const auto mismatch = read_reporting<RefusingBitmap<Zelk::MaskBitmapSizeMismatch>>(file);
    EXPECT_EQ(mismatch.first, "Zelk::MaskBitmapSizeMismatch");
    EXPECT_NE(mismatch.second.find("<Zelk::MaskBitmapSizeMismatch> row refused"), std::string::npos);
    const auto canceled = read_reporting<RefusingBitmap<Zelk::FileProcessingCanceled>>(file);
    EXPECT_EQ(canceled.first, "Zelk::FileProcessingCanceled");
}
