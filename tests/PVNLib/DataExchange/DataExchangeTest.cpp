/*
 * Checks DataExchange and the classes around it: pictures and masks read from memory, proxies,
 * histograms, pictures served by a host process, and results written back to it. Local tests
 * encode a small bitmap into a PictureFile and feed it through a memory stream; remote ones start
 * a HostProcess and connect an exchange to its location. The exchanges keep their pixels in a
 * CacheStorage, mostly the fixture's, so they are released before that storage is. In the remote
 * tests that use an exchange, it is released first, then the host is closed and waited for, and
 * only then is the host's log read. The last tests cover the map that owns exchanges by identifier
 * and the release of its entries.
 */
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/ImageBitmap.h"
#include "PVNLib/DataExchange/MaskBitmap.h"
#include "PVNLib/DataExchange/ResultBitmap.h"
#include "PVNLib/DataExchange/ReleaseEntries.h"
#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"

#include "../HostExchange/TestHostProcess.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;
using PVNLibTest::HostProcess;

namespace
{

// Gives the message if the call throws E or a type derived from it. Another Zelk exception gets
// the prefix "<other> " and a call that returns gives "<no exception>", so a comparison with the
// plain message fails and shows what happened instead. Exceptions outside the Zelk hierarchy pass
// through.
template <class E>
std::wstring message_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        return L"<other> " + error.get_message();
    }
    return L"<no exception>";
}

// A picture file in memory.
struct PictureFile
{
    std::vector<std::uint8_t> bytes;

    static PictureFile png(const G::BitmapRGBA_U8& bitmap)
    {
        Zelk::IO::MemoryStream stream;
        // The writer works on a copy, so the caller's const bitmap stays as it is.
        G::BitmapRGBA_U8 copy(bitmap);
        G::write_png(copy, stream, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
        // The bytes are copied out while the stream still holds them; the release comes after.
        PictureFile file{std::vector<std::uint8_t>(stream.get_data(), stream.get_data() + stream.get_size())};
        stream.release();
        return file;
    }

    static PictureFile pfm(const G::BitmapRGB_F32& bitmap)
    {
        Zelk::IO::MemoryStream stream;
        G::BitmapRGB_F32 copy(bitmap);
        G::write_pfm(copy, stream, false);
        PictureFile file{std::vector<std::uint8_t>(stream.get_data(), stream.get_data() + stream.get_size())};
        stream.release();
        return file;
    }

    // Opens a new stream over the stored bytes on each call, so one PictureFile can be read
    // several times from its start. The stream is released on failure too, and the exception is
    // passed on so that EXPECT_THROW around read() sees the error of the operation.
    template <class Operation>
    void read(Operation&& operation)
    {
        Zelk::IO::MemoryStream stream(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        try
        {
            operation(stream);
        }
        catch (...)
        {
            stream.release();
            throw;
        }
        stream.release();
    }
};

// Red is 10 times the column and green 20 times the row, so a pixel's colour tells its position:
// (3, 2) holds 30, 40, 200. The values wrap from column 26 and row 13 on.
G::BitmapRGBA_U8 make_picture(int width, int height)
{
    G::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(20 * y), 200, 255}};
    return bitmap;
}

struct DataExchangeTest : ::testing::Test
{
    CacheStorage storage{64u << 20, std::filesystem::temp_directory_path().wstring()};
    // Runs after the test body, in which the exchanges using this storage have been released.
    ~DataExchangeTest() override { storage.release(); }
};

TEST_F(DataExchangeTest, SettingsAreChecked)
{
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { DataExchange exchange(&storage, true, 0); }),
              L"Invalid data exchange gamma 0.");
    DataExchange exchange(&storage, true, 2.2);
    DataExchange::Shade shade;
    // Only the horizontal offset is invalid, yet the vertical 5 must not be stored either; the
    // check below still finds 0.
    shade.m_offset_x = -1;
    shade.m_offset_y = 5;
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { exchange.set_shade(shade); }),
              L"Invalid data exchange shade offset -1x5.");
    EXPECT_EQ(exchange.get_shade().m_offset_y, 0);
    std::int32_t width, height;
    // A local exchange without a picture reports a state error for size and histogram, and it has
    // no host client to hand out.
    EXPECT_NE(message_of<Zelk::StateError>([&] {
                  exchange.get_image_size(width, height);
              }).find(L"No image cache for data exchange"),
              std::wstring::npos);
    EXPECT_THROW(exchange.get_histogram(nullptr), Zelk::StateError);
    EXPECT_THROW(exchange.get_host_client(), Zelk::StateError);
    EXPECT_THROW(exchange.start_remote_writing(3), Zelk::StateError);
    exchange.release();
}

TEST_F(DataExchangeTest, ReadsImagesAndMasks)
{
    DataExchange exchange(&storage, true, 2.2);
    PictureFile image = PictureFile::png(make_picture(4, 3));
    std::vector<int> rows;
    // The same exchange is taken through image, mask, refused mask and new image, and the revision
    // counts only the changes that succeed: 1, 2, 2, 3.
    image.read([&](Zelk::IO::Stream& stream) {
        exchange.set_image(
            stream,
            [](void* data, std::int32_t row, std::int32_t total) {
                // Packs both arguments into one number: with 3 rows in total, rows 0, 1 and 2 give
                // 3, 13 and 23. The lambda captures nothing and gets the vector through the data
                // pointer.
                static_cast<std::vector<int>*>(data)->push_back(row * 10 + total);
            },
            &rows);
    });
    EXPECT_EQ(rows, (std::vector<int>{3, 13, 23}));
    EXPECT_FALSE(exchange.is_image_gamma_corrected());
    std::int32_t width, height;
    exchange.get_image_size(width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    double color[4];
    // Pixel (3, 2) was written as red 10 × 3 = 30 and green 20 × 2 = 40. The cell that the read
    // made current is released right after.
    exchange.get_image_cache()->get_color(color, 3, 2, false);
    exchange.get_image_cache()->release_current_cell();
    EXPECT_NEAR(color[0], 30 / 255.0, 1e-12);
    EXPECT_NEAR(color[1], 40 / 255.0, 1e-12);
    // One count for each of the 4 × 3 pixels.
    EXPECT_EQ(exchange.get_histogram(nullptr).get_red_count(), 12.0);
    EXPECT_EQ(exchange.get_image_revision(), 1);
    EXPECT_FALSE(exchange.has_selection());

    PictureFile mask = PictureFile::png(make_picture(4, 3));
    mask.read([&](Zelk::IO::Stream& stream) { exchange.set_mask(stream); });
    EXPECT_TRUE(exchange.has_mask());
    EXPECT_TRUE(exchange.has_selection());
    EXPECT_EQ(exchange.get_image_revision(), 2);
    // Colour rows become grey: (r + g + b) / 3 times alpha.
    EXPECT_NEAR(exchange.get_mask_cache()->get_value(1, 1), 77 / 255.0, 1e-12); // 76.67 rounded in 8 bits
    exchange.get_mask_cache()->release_current_cell();

    PictureFile wrong = PictureFile::png(make_picture(4, 4));
    // The mask is one row higher than the picture. It is refused and the revision stays at 2.
    EXPECT_THROW(wrong.read([&](Zelk::IO::Stream& stream) { exchange.set_mask(stream); }),
                 Zelk::MaskBitmapSizeMismatch);
    EXPECT_EQ(exchange.get_image_revision(), 2);

    // A new picture drops the mask and with it the selection, even though it has the same size as
    // before.
    image.read([&](Zelk::IO::Stream& stream) { exchange.set_image(stream); });
    EXPECT_FALSE(exchange.has_mask());
    EXPECT_FALSE(exchange.has_selection());
    EXPECT_EQ(exchange.get_image_revision(), 3);

    // A copy keeps its picture and its own settings.
    DataExchange copy(exchange);
    // Replaces the original's picture by a solid 8 × 8 one; the copy must still report the width 4
    // of the picture it shared.
    exchange.create_image(8, 8, std::vector<double>{1, 0, 0, 1}.data());
    copy.get_image_size(width, height);
    EXPECT_EQ(width, 4);
    copy.set_proxy_sampling_rate(2);
    EXPECT_EQ(exchange.get_proxy_sampling_rate(), 1u);
    copy.release();

    exchange.remove_image_and_mask();
    EXPECT_THROW(exchange.get_image_cache(), Zelk::StateError);
    exchange.release();
}

// A flat picture's histogram is that of its colour counted once, also in a copy made before it was asked for; a
// picture read or removed afterwards leaves no trace of it.
// A mask row handed over with the gamma flag set goes through the mask block's row conversion with 1 / the
// exchange's gamma as its factor; with the flag clear (how the readers hand over mask rows) it is stored as it is.
TEST_F(DataExchangeTest, MaskRowsFollowTheGammaFlagOfTheReader)
{
    DataExchange exchange(&storage, true, 2.0);
    // The exchange needs a picture of the mask's size, because a mask bitmap of another size is
    // refused.
    PictureFile::png(make_picture(2, 1)).read([&](Zelk::IO::Stream& stream) { exchange.set_image(stream); });
    for (const bool gamma : {false, true})
    {
        MaskBitmap bitmap(&exchange, nullptr, nullptr);
        bitmap.reset(2, 1, G::PixelFormat::GREY_F64, true);
        const double row[2] = {0.25, 1.0};
        bitmap.fetch_scanline(row, G::PixelFormat::GREY_F64, 0, gamma);
        Zelk::SharedObjectRef<MaskBitmapCache> cache = bitmap.take_cache();
        // The factor 1 / 2.0 multiplies the value: 0.25 becomes 0.125 and 1.0 becomes 0.5. Taken
        // as an exponent it would leave 1.0 unchanged.
        EXPECT_DOUBLE_EQ(cache->get_value(0, 0), gamma ? 0.125 : 0.25) << gamma;
        EXPECT_DOUBLE_EQ(cache->get_value(1, 0), gamma ? 0.5 : 1.0) << gamma;
        cache->release_current_cell();
    }
    exchange.release();
}

TEST_F(DataExchangeTest, AFlatPictureHasTheHistogramOfItsColour)
{
    const double color[4] = {0.25, 0.5, 0.75, 1.0};
    Histogram expected(5);
    // One pixel only: the 256 pixels of the 16 × 16 picture below must not show up in the counts.
    expected.add_rgba_pixels(color, 1);
    DataExchange exchange(&storage, true, 2.2);
    exchange.create_image(16, 16, color);
    // Copied before either exchange has been asked for a histogram, so the copy has to arrive at
    // the flat one by itself.
    DataExchange copy(exchange);
    for (DataExchange* each : {&exchange, &copy})
    {
        const Histogram& flat = each->get_histogram(nullptr);
        EXPECT_EQ(flat.get_format(), 5);
        EXPECT_EQ(flat.get_red_count(), expected.get_red_count());
        EXPECT_EQ(flat.get_red_mean(), expected.get_red_mean());
        EXPECT_EQ(flat.get_blue_mean(), expected.get_blue_mean());
        EXPECT_EQ(flat.get_red(), expected.get_red());
        EXPECT_EQ(flat.get_gray(), expected.get_gray());
    }
    copy.release();

    PictureFile::png(make_picture(4, 3)).read([&](Zelk::IO::Stream& stream) { exchange.set_image(stream); });
    // The loaded picture's histogram has another format and 4 × 3 = 12 counts, so nothing of the
    // flat picture's single count remains.
    EXPECT_EQ(exchange.get_histogram(nullptr).get_format(), 0);
    EXPECT_EQ(exchange.get_histogram(nullptr).get_red_count(), 12.0);
    // Asking after a removal must fail and not return a histogram derived from the colour set just
    // before.
    exchange.create_image(2, 2, color);
    exchange.remove_image_and_mask();
    EXPECT_THROW(exchange.get_histogram(nullptr), Zelk::StateError);
    exchange.release();
}

// The histogram built while a picture loads holds the sums of its rows added one after the other: running
// means and bins equal those of a histogram fed the same rows in order.
TEST_F(DataExchangeTest, ALoadedPictureHasTheHistogramOfItsRowsInOrder)
{
    // The channels vary in different ways and wrap within 8 bits, which spreads the values over
    // the bins and makes the three channels differ.
    G::BitmapRGBA_U8 picture(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            picture.get_row(y)[x] = {{static_cast<std::uint8_t>(x * 37 + y * 101),
                                      static_cast<std::uint8_t>(x * y % 251), static_cast<std::uint8_t>((x ^ y) * 3),
                                      255}};
    Histogram expected(0);
    // Rows are added one at a time from top to bottom. The means below are compared exactly, and
    // floating-point running means depend on the order of addition, so the loader has to keep to
    // this order.
    for (int y = 0; y < 200; ++y)
        expected.add_rgba_pixels(picture.get_row(y), 300);
    DataExchange exchange(&storage, true, 2.2);
    PictureFile::png(picture).read([&](Zelk::IO::Stream& stream) { exchange.set_image(stream); });
    const Histogram& loaded = exchange.get_histogram(nullptr);
    EXPECT_EQ(loaded.get_format(), 0);
    EXPECT_EQ(loaded.get_red_mean(), expected.get_red_mean());
    EXPECT_EQ(loaded.get_green_mean(), expected.get_green_mean());
    EXPECT_EQ(loaded.get_blue_mean(), expected.get_blue_mean());
    EXPECT_EQ(loaded.get_gray_count(), expected.get_gray_count());
    EXPECT_EQ(loaded.get_red(), expected.get_red());
    EXPECT_EQ(loaded.get_green(), expected.get_green());
    EXPECT_EQ(loaded.get_blue(), expected.get_blue());
    EXPECT_EQ(loaded.get_gray(), expected.get_gray());
    exchange.release();
}

// With gamma 2 the float picture's values are raised to 1 / 2: 0.25 becomes 0.5 and 4.0 becomes
// 2.0, so values above 1 are kept and not clipped.
TEST_F(DataExchangeTest, HighDynamicRangePicturesAreGammaCorrected)
{
    DataExchange exchange(&storage, true, 2.0);
    G::BitmapRGB_F32 pixels(2, 1);
    pixels.get_row(0)[0] = {{0.25f, 1.0f, 4.0f}};
    pixels.get_row(0)[1] = {{0.0f, 0.0f, 0.0f}};
    PictureFile::pfm(pixels).read([&](Zelk::IO::Stream& stream) { exchange.set_image(stream); });
    EXPECT_TRUE(exchange.is_image_gamma_corrected());
    double color[4];
    exchange.get_image_cache()->get_color(color, 0, 0, false);
    exchange.get_image_cache()->release_current_cell();
    EXPECT_NEAR(color[0], 0.5, 1e-6);
    EXPECT_NEAR(color[2], 2.0, 1e-6);
    // The flag belongs to the picture and not to the exchange: reading an 8-bit PNG clears it
    // again.
    PictureFile::png(make_picture(2, 2)).read([&](Zelk::IO::Stream& stream) { exchange.set_image(stream); });
    EXPECT_FALSE(exchange.is_image_gamma_corrected());
    exchange.release();
}

TEST_F(DataExchangeTest, Proxies)
{
    std::int32_t pw, ph;
    // The proxy keeps the exact proportion. 300 / 7 gives 42 rows, and 3 : 1 then asks for 126
    // columns where plain division would give 128. For 1000 × 10 at rate 16 the width 62 has no
    // room for 100 : 1, and the result is 1 × 1.
    DataExchange::get_proxy_image_size(900, 300, 7, pw, ph);
    EXPECT_EQ(pw, 126);
    EXPECT_EQ(ph, 42);
    DataExchange::get_proxy_image_size(1000, 10, 16, pw, ph);
    EXPECT_EQ(pw, 1);
    EXPECT_EQ(ph, 1);
    // The proxy mask takes no proportion rule: each side divided by the rate, at least 1.
    DataExchange::get_proxy_mask_size(900, 300, 7, pw, ph);
    // 900 / 7 and 300 / 7 are rounded down separately; in the second case 1000 / 16 gives 62, and
    // 10 / 16 is raised from 0 to 1.
    EXPECT_EQ(pw, 128);
    EXPECT_EQ(ph, 42);
    DataExchange::get_proxy_mask_size(1000, 10, 16, pw, ph);
    EXPECT_EQ(pw, 62);
    EXPECT_EQ(ph, 1);

    DataExchange exchange(&storage, false, 1.0);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { exchange.set_proxy_sampling_rate(0); }),
              L"Zero proxy sampling rate.");
    // The sampling rate is still 1, and proxy mode needs a larger one, so the rate has to be set
    // first.
    EXPECT_THROW(exchange.set_proxy_mode(true), Zelk::StateError);
    exchange.set_proxy_sampling_rate(4);
    exchange.set_proxy_mode(true);
    EXPECT_NE(message_of<Zelk::StateError>([&] { exchange.get_working_image_cache(); }).find(L"No proxy image cache"),
              std::wstring::npos);

    // 8-bit proxy pixel over 0, 0, 255, 255 stores 128 (127.5 rounds to even).
    G::BitmapRGBA_U8 picture(4, 2);
    // Columns alternate between 0 and 255, so a 2 × 2 square under one proxy pixel holds two of
    // each.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            picture.get_row(y)[x] = {{static_cast<std::uint8_t>(x % 2 == 0 ? 0 : 255), 0, 0, 255}};
    // Going from rate 4 to 2 leaves proxy mode on; the working sizes below are therefore those of
    // the proxy, 4 / 2 by 2 / 2.
    exchange.set_proxy_sampling_rate(2);
    PictureFile::png(picture).read([&](Zelk::IO::Stream& stream) { exchange.set_image(stream); });
    std::int32_t width, height;
    exchange.get_working_image_size(width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_DOUBLE_EQ(exchange.get_proxy_scale(), 2.0);
    auto proxy = exchange.get_working_image_cache();
    const ImageBlock& block = proxy->get_image_block(0, 0);
    EXPECT_EQ(block.get_row(0)[0], 128);
    proxy->release_current_cell();
    const auto rect = exchange.get_image_rect();
    // The rectangle is given in proxy pixels while the mode is on.
    EXPECT_EQ(rect.right, 2);

    // Masks above full scale and below zero are clamped in the proxy.
    G::BitmapRGB_F32 values(4, 2);
    // The left half is 3.0 and the right half -1.0, so each of the two proxy pixels lies over a
    // single value and shows one end of the clamping.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            values.get_row(y)[x] = {{x < 2 ? 3.0f : -1.0f, x < 2 ? 3.0f : -1.0f, x < 2 ? 3.0f : -1.0f}};
    PictureFile::pfm(values).read([&](Zelk::IO::Stream& stream) { exchange.set_mask(stream); });
    auto mask = exchange.get_working_mask_cache();
    EXPECT_EQ(mask->get_wrap_size().width, 2);
    EXPECT_EQ(mask->get_wrap_size().height, 1);
    EXPECT_DOUBLE_EQ(mask->get_value(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(mask->get_value(1, 0), 0.0);
    mask->release_current_cell();

    // Rate 1 also ends proxy mode, and the working size is the full one again. Setting rate 3
    // below does not bring the mode back, which is why it is switched on once more.
    exchange.set_proxy_sampling_rate(1);
    EXPECT_FALSE(exchange.is_proxy_mode());
    exchange.get_working_image_size(width, height);
    EXPECT_EQ(width, 4);

    // A solid image has a solid proxy.
    exchange.set_proxy_sampling_rate(3);
    const double red[4] = {1, 0, 0, 1};
    exchange.create_image(30, 30, red);
    exchange.set_proxy_mode(true);
    EXPECT_TRUE(exchange.get_working_image_cache()->is_solid_color());
    exchange.release();
}

// Takes one remote exchange through reading, proxy mode, the refusal of local edits and several
// writing runs. The order matters: the writing runs change the exchange's state, and the last one
// is still open when the exchange is released.
TEST_F(DataExchangeTest, RemoteExchangeReadsTheHost)
{
    HostProcess host({"--size", "100", "80", "--format", "1", "--selection", "10", "21", "99", "60", "--additional",
                      "kept", "--gamma", "2.0"},
                     false);
    DataExchange exchange(L"42/42", host.location(), &storage, true, 1.0);
    EXPECT_FALSE(exchange.is_local());
    EXPECT_TRUE(exchange.has_mask());
    EXPECT_TRUE(exchange.has_selection());
    // The rectangle follows the selection passed to the host, whose top is 21.
    EXPECT_EQ(exchange.get_full_image_rect().top, 21);
    EXPECT_DOUBLE_EQ(exchange.get_image_resolution(), 72.0);
    double color[4];
    auto image = exchange.get_image_cache();
    image->get_color(color, 51, 3, false);
    image->release_current_cell();
    // Host gamma 2 over working gamma 1: values squared on the way in.
    EXPECT_NEAR(color[0], std::pow(51 / 255.0, 2.0), 1e-4);
    EXPECT_NEAR(exchange.get_mask_cache()->get_value(5, 5), 20 / 255.0, 1e-12);
    exchange.get_mask_cache()->release_current_cell();
    EXPECT_EQ(exchange.get_histogram(nullptr).get_format(), 1);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(exchange.get_additional_data(data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "kept");

    exchange.set_proxy_sampling_rate(4);
    exchange.set_proxy_mode(true);
    const auto rect = exchange.get_image_rect();
    // All four edges are divided by 4 and rounded down: 10, 21, 99 and 60 become 2, 5, 24 and 15.
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 5);
    EXPECT_EQ(rect.right, 24);
    EXPECT_EQ(rect.bottom, 15);
    // Only checks that a proxy pixel of a remote picture can be read; its value is not compared.
    exchange.get_working_image_cache()->get_color(color, 3, 1, false);
    exchange.get_working_image_cache()->release_current_cell();
    exchange.set_proxy_sampling_rate(1);

    // The picture comes from the host, so local creation and removal are refused and the revision
    // stays at 0.
    EXPECT_THROW(exchange.create_image(2, 2, color), Zelk::StateError);
    EXPECT_THROW(exchange.remove_mask(), Zelk::StateError);
    EXPECT_EQ(exchange.get_image_revision(), 0);

    // Remote writing runs.
    EXPECT_NE(message_of<Zelk::StateError>([&] { exchange.start_remote_writing(0); }).find(L"Zero total block count"),
              std::wstring::npos);
    // From here a run is open: a second start and the cancelling of remote processing are both
    // refused until the run is finished.
    ASSERT_TRUE(exchange.start_remote_writing(12));
    EXPECT_NE(message_of<Zelk::StateError>([&] { exchange.start_remote_writing(12); }).find(L"already started"),
              std::wstring::npos);
    EXPECT_THROW(exchange.cancel_remote_processing(), Zelk::StateError);
    EXPECT_FALSE(exchange.finish_remote_writing(nullptr)); // nothing written: cancelled
    EXPECT_FALSE(exchange.get_host_client().is_processing());
    // A finished run makes room for a new one. The exchange is released with this run still open,
    // and the host must nevertheless exit with 0.
    ASSERT_TRUE(exchange.start_remote_writing(1));
    exchange.release();
    host.close();
    EXPECT_EQ(host.wait(), 0);
}

// A declined block has to fail again on each attempt, with or without an execution context. If the
// first failure left the block marked as loaded, the later reads would return pixels the host
// never sent.
TEST_F(DataExchangeTest, HostDeclinesAreNeverCachedAsPixels)
{
    HostProcess host({"--decline", "image,mask,histogram"}, false);
    DataExchange exchange(L"42/42", host.location(), &storage, false, 1.0);
    auto image = exchange.get_image_cache();
    double color[4];
    EXPECT_THROW(image->get_color(color, 0, 0, false), Zelk::RuntimeError);
    Zelk::Threading::ExecutionContext context;
    // With a context set, the same refusal arrives as Aborted instead of RuntimeError and leaves
    // the context inactive.
    image->set_execution_context(&context);
    EXPECT_THROW(image->get_color(color, 0, 0, false), Zelk::Threading::ExecutionContext::Aborted);
    EXPECT_FALSE(context.is_active());
    // Takes the context away again, so the next read reports the plain error.
    image->reset_execution_context();
    // Still declined: the block was never marked loaded.
    EXPECT_THROW(image->get_color(color, 0, 0, false), Zelk::RuntimeError);
    EXPECT_THROW(exchange.get_mask_cache()->get_value(0, 0), Zelk::RuntimeError);
    // A new context is needed, since the first one has already been made inactive.
    Zelk::Threading::ExecutionContext histogram_context;
    EXPECT_THROW(exchange.get_histogram(&histogram_context), Zelk::Threading::ExecutionContext::Aborted);
    EXPECT_FALSE(histogram_context.is_active());
    exchange.release();
    host.close();
    EXPECT_EQ(host.wait(), 0);
}

TEST_F(DataExchangeTest, CancelsAWaitingHostExchange)
{
    PVNLibTest::PipeFolder results;
    const std::string log = (results.path / "r").string();
    HostProcess host({"--result", log}, false);
    // A static call: no exchange object exists, only the host's identifier and location. The
    // cancellation lets the host exit by itself, so close() is not called here.
    DataExchange::cancel_host_exchange(L"42/42", host.location());
    // Waiting first means the host has ended before its log is opened.
    EXPECT_EQ(host.wait(), 0);
    std::ifstream file(log + ".log");
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "cancel");
}

// Every cell of a result cache rendered in one colour.
void fill_result(ResultBitmapCache& cache, const double (&color)[4])
{
    // Steps by whole cells over the picture's size. A picture of 300 × 40 with cells of 37 × 128
    // is visited at x = 0, 37, up to 296 and at y = 0, nine cells, the last of which reaches
    // beyond the right edge.
    const auto size = cache.get_wrap_size();
    const auto cell = cache.get_cell_size();
    for (int y = 0; y < size.height; y += cell.height)
        for (int x = 0; x < size.width; x += cell.width)
        {
            auto& block = *static_cast<RenderingBlock*>(cache.get_data_for_writing(cache.get_cell(x, y)));
            block.fill(color);
            // A block counts as fully rendered only with this flag; the test of partly rendered
            // blocks clears it again.
            block.set_complete(true);
        }
    cache.release_current_cell();
}

// Returns the whole file as one string; a file that cannot be opened gives an empty one.
std::string read_log(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(DataExchangeTest, ResultCachesGoBackToTheHost)
{
    PVNLibTest::PipeFolder results;
    const std::string result = (results.path / "r").string();
    {
        HostProcess host({"--size", "300", "40", "--format", "0", "--result", result}, false);
        DataExchange exchange(L"42/42", host.location(), &storage, false, 1.0);
        auto cache = exchange.create_result_cache(false);
        // Red lies inside the range, green above and blue below it, so one colour shows rounding
        // and both clamps in what the host receives.
        const double color[4] = {0.5, 1.5, -1, 1};
        fill_result(*cache, color);
        const std::vector<std::uint8_t> settings = {'o', 'k'};
        EXPECT_TRUE(exchange.write_result_cache(*cache, &settings));
        EXPECT_EQ(storage.get_lock_count(&cache->get_cell(0, 0)), 1); // the writer gave its cell back
        cache->release_current_cell();
        // The cache is given up before the exchange is released, and the exchange before the host
        // is closed.
        cache.reset();
        exchange.release();
        host.close();
        ASSERT_EQ(host.wait(), 0);
        const std::string log = read_log(result + ".log");
        // rfind with position 0 matches only at the beginning, so the log has to open with the
        // announced block count.
        EXPECT_EQ(log.rfind("start 9\n", 0), 0u) << log; // cells of 37 × 128: nine columns, one row
        EXPECT_NE(log.find("finish ok"), std::string::npos);
        std::ifstream pixels(result, std::ios::binary);
        // The host's result file holds four doubles for each pixel, 300 × 40 × 4 values of 8
        // bytes.
        std::vector<double> values(300 * 40 * 4);
        pixels.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * 8));
        // 0.5 × 255 is 127.5, stored as 128.
        EXPECT_NEAR(values[0], 128 / 255.0, 1e-12); // 0.5 in 8 bits
        EXPECT_DOUBLE_EQ(values[1], 1.0);           // clamped
        EXPECT_DOUBLE_EQ(values[2], 0.0);
        // Index (39 × 300 + 299) × 4 = 47996 is the red value of the last pixel, so the partly
        // filled ninth cell has arrived too.
        EXPECT_NEAR(values[(39 * 300 + 299) * 4], 128 / 255.0, 1e-12);
    }
    // Declined blocks are not counted: the run is then cancelled.
    {
        HostProcess host({"--size", "300", "40", "--decline", "write", "--result", result}, false);
        DataExchange exchange(L"42/42", host.location(), &storage, false, 1.0);
        auto cache = exchange.create_result_cache(false);
        const double color[4] = {0, 0, 0, 1};
        fill_result(*cache, color);
        // The refusal of single blocks is no exception: the call returns false, and the log shows
        // a cancel without an update.
        EXPECT_FALSE(exchange.write_result_cache(*cache, nullptr));
        cache.reset();
        exchange.release();
        host.close();
        ASSERT_EQ(host.wait(), 0);
        const std::string log = read_log(result + ".log");
        EXPECT_EQ(log.find("update"), std::string::npos) << log;
        EXPECT_NE(log.find("cancel"), std::string::npos) << log;
    }
    DataExchange local(&storage, false, 1.0);
    local.create_image(10, 10, std::vector<double>{0, 0, 0, 1}.data());
    auto cache = local.create_result_cache(false);
    // A local exchange has no host to write to, so this is a state error even for a result cache
    // of its own.
    EXPECT_THROW(local.write_result_cache(*cache, nullptr), Zelk::StateError);
    cache.reset();
    local.release();
}

// A run that writes a result cache ends itself: after a declined start the first block finds no run (nothing is
// written), and an error of the host cancels the run before it passes on, so the exchange can start again.
TEST_F(DataExchangeTest, ResultCacheRunsEndOnDeclinesAndErrors)
{
    PVNLibTest::PipeFolder results;
    const std::string result = (results.path / "r").string();
    // The two refusals strike at different moments: "start" before a run exists, "write-fails" in
    // the middle of one.
    for (const char* refusal : {"start", "write-fails"})
    {
        SCOPED_TRACE(refusal);
        HostProcess host({"--size", "300", "40", "--decline", refusal, "--result", result}, false);
        DataExchange exchange(L"42/42", host.location(), &storage, false, 1.0);
        auto cache = exchange.create_result_cache(false);
        const double color[4] = {0, 0, 0, 1};
        fill_result(*cache, color);
        const bool declined_start = std::string(refusal) == "start";
        if (declined_start)
            EXPECT_NE(message_of<Zelk::StateError>([&] {
                          exchange.write_result_cache(*cache, nullptr);
                      }).find(L"Remote writing not started for data exchange"),
                      std::wstring::npos);
        else
            EXPECT_THROW(exchange.write_result_cache(*cache, nullptr), Zelk::RuntimeError);
        // Shows whether the exchange can start again. After the failed write the cancelled run no
        // longer blocks a new one, while a host that declines starts declines this one as well.
        EXPECT_EQ(exchange.start_remote_writing(1), !declined_start);
        cache.reset();
        exchange.release();
        host.close();
        ASSERT_EQ(host.wait(), 0);
        const std::string log = read_log(result + ".log");
        // "start 9" is the run of write_result_cache and "start 1" the attempt above. A cancel
        // stands between them only where a run had begun, and releasing the exchange with the
        // second run open adds no line.
        EXPECT_EQ(log, declined_start ? "start 9\nstart 1\n" : "start 9\ncancel\nstart 1\n");
    }
}

// Collects the rows that write_result delivers. The function is static and takes its object
// through the data pointer, as the callback has no other way to reach it; it pulls the rows from
// the bitmap in order and converts them to four bytes a pixel.
struct RowCollector
{
    std::vector<std::vector<std::uint8_t>> rows;
    static void write(void* data, G::BitmapBase& bitmap)
    {
        auto* self = static_cast<RowCollector*>(data);
        for (int y = 0; y < bitmap.get_height(); ++y)
        {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.get_width()) * 4);
            bitmap.store_scanline(row.data(), G::PixelFormat::RGBA_U8, y, false);
            self->rows.push_back(row);
        }
    }
};

TEST_F(DataExchangeTest, ResultRowsWithShadeAndPartlyRenderedBlocks)
{
    DataExchange exchange(&storage, false, 1.0);
    exchange.create_image(40, 20, std::vector<double>{0, 0, 0, 1}.data());
    auto cache = exchange.create_result_cache(true);
    const double grey[4] = {0.25, 0.25, 0.25, 1};
    fill_result(*cache, grey);
    // A block whose coarsest pass is done: its (0, 0) pixel stands for the 8 × 8 square.
    auto& block = *static_cast<RenderingBlock*>(cache->get_data_for_writing(cache->get_cell(0, 0)));
    // Undoes what fill_result set for this block and starts its passes over, so that only the
    // first pass counts as rendered.
    block.set_complete(false);
    block.reset();
    block.initialize_passes(4, 0);
    block.set_current_pass_complete(true);
    // Red is written to this one pixel only; the other pixels of its square must take it over in
    // the output.
    block.get_low_precision_bitmap().get_row(0)[0] = {{1.0f, 0, 0, 1}};
    cache->release_current_cell();

    DataExchange::Shade shade;
    // The shade is red plus blue, so its blue channel sets it apart from the grey (64) and from
    // the red square (0).
    shade.m_color[0] = 1;
    shade.m_color[2] = 1;
    shade.m_offset_x = 30;
    shade.m_offset_y = 15;
    exchange.set_shade(shade);
    RowCollector collector;
    exchange.write_result(*cache, &RowCollector::write, &collector);
    ASSERT_EQ(collector.rows.size(), 20u);
    // Index column × 4 + channel: this is the red of pixel (7, 7), the far corner of the square.
    EXPECT_EQ(collector.rows[7][7 * 4], 255); // inside the 8 × 8 square of pixel (0, 0)
    EXPECT_EQ(collector.rows[0][0 * 4 + 1], 0);
    // Pixel (29, 14) is the last one before the shade in both directions; 0.25 × 255 = 63.75 is
    // stored as 64.
    EXPECT_EQ(collector.rows[14][29 * 4], 64);      // rendered grey
    EXPECT_EQ(collector.rows[14][30 * 4 + 2], 255); // shade from column 30
    EXPECT_EQ(collector.rows[15][0 * 4 + 2], 255);  // shade on every column from row 15
    EXPECT_EQ(storage.get_lock_count(&cache->get_cell(0, 0)), 1);
    cache->release_current_cell();
    cache.reset();
    exchange.release();
}

// The reader's bitmaps count their rows: an extra row and a cache taken early are refused with the counts, the
// writer's bitmap refuses reading and the readers refuse writing; a restart whose new cache cannot be made keeps
// the histogram of the rows read before.
TEST_F(DataExchangeTest, BitmapAdaptersCountTheirRows)
{
    DataExchange exchange(&storage, false, 1.0);
    // One row of four pixels with four floats each, reused for all rows since only their number
    // matters here.
    const std::vector<float> row(4 * 4, 0.5f);
    ImageBitmap image(&exchange, nullptr, nullptr);
    // Builds the end of the expected messages from the addresses of the bitmap and the exchange;
    // it takes a plain pointer, so it serves the three bitmap types.
    const auto names = [&](const void* bitmap) {
        return Zelk::Strings::format(L"%p, data exchange %p.", bitmap, static_cast<const void*>(&exchange));
    };
    image.reset(4, 3, G::PixelFormat::RGBA_F32, false);
    for (int y = 0; y < 2; ++y)
        image.fetch_scanline(row.data(), G::PixelFormat::RGBA_F32, y, false);
    // Two of three rows are in, so the cache is refused, but the bitmap remains usable and accepts
    // the third row afterwards.
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { image.take_cache(); }),
              L"Read 2 image scanlines while expected 3 for image bitmap " + names(&image));
    image.fetch_scanline(row.data(), G::PixelFormat::RGBA_F32, 2, false);
    // The number in the message is the count of rows already read, 3 of 3, and not the row index 2
    // that is passed.
    EXPECT_EQ(
        message_of<Zelk::LogicError>([&] { image.fetch_scanline(row.data(), G::PixelFormat::RGBA_F32, 2, false); }),
        L"Cannot read extra image scanline 3 (total 3) for image bitmap " + names(&image));
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { image.store_scanline(nullptr, G::PixelFormat::RGBA_F32, 0, false); }),
              L"Scanline storing is not implemented for image bitmap " + names(&image));
    image.take_cache().reset();
    image.take_histogram();

    // Gives the exchange the size 4 × 3, against which the mask's height of 2 is then refused.
    exchange.create_image(4, 3, std::vector<double>{0, 0, 0, 1}.data());
    MaskBitmap mask(&exchange, nullptr, nullptr);
    EXPECT_THROW(mask.reset(4, 2, G::PixelFormat::RGBA_F64, false), Zelk::MaskBitmapSizeMismatch);
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { mask.store_scanline(nullptr, G::PixelFormat::RGBA_F64, 0, false); }),
              L"Scanline storing is not implemented for mask bitmap " + names(&mask));
    auto cache = exchange.create_result_cache(true);
    ResultBitmap result(&exchange, cache.get(), nullptr, nullptr);
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { result.reset(4, 3, G::PixelFormat::RGBA_F32, false); }),
              L"Data initialization is not implemented for result bitmap " + names(&result));
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { result.fetch_scanline(nullptr, G::PixelFormat::RGBA_F32, 0, false); }),
              L"Scanline fetching is not implemented for result bitmap " + names(&result));
    cache.reset();
    exchange.release();

    // A restart whose scratch file cannot be made: the cache is gone, the histogram of the first rows stays.
    const ParvaneTest::TempFolder parent;
    // A folder inside the temporary one, so it can be deleted in the middle of the test without
    // touching the parent.
    const std::filesystem::path folder = parent.path() / "scratch";
    std::filesystem::create_directories(folder);
    CacheStorage scratch_storage{64u << 20, folder.wstring()};
    {
        DataExchange scratch_exchange(&scratch_storage, false, 1.0);
        ImageBitmap restarted(&scratch_exchange, nullptr, nullptr);
        restarted.reset(4, 3, G::PixelFormat::RGBA_F32, false);
        restarted.fetch_scanline(row.data(), G::PixelFormat::RGBA_F32, 0, false);
        // The first reset worked with the folder in place; once it is gone, the second reset fails
        // when it needs a new cache.
        std::filesystem::remove_all(folder);
        EXPECT_THROW(restarted.reset(4, 3, G::PixelFormat::RGBA_F32, false), Zelk::SystemCallError);
        EXPECT_THROW(restarted.get_cache(), Zelk::StateError);
        // The one row read before the failed restart had four pixels, and their counts are still
        // there.
        EXPECT_EQ(restarted.get_histogram().get_red_count(), 4.0);
        scratch_exchange.release();
    }
    // The inner block has ended, so the bitmap and the exchange using this storage are gone by
    // now.
    scratch_storage.release();
}

TEST_F(DataExchangeTest, MapOwnsExchangesByIdentifier)
{
    DataExchangeMap map;
    DataExchange& first = map.create_data_exchange(L"a", &storage, true, 2.2);
    first.set_proxy_sampling_rate(3);
    // Creating under an identifier already in use replaces the entry: the rate 3 set on the first
    // exchange is back at 1. The reference to the first exchange is not used from here on.
    DataExchange& second = map.create_data_exchange(L"a", &storage, true, 2.2);
    EXPECT_EQ(second.get_proxy_sampling_rate(), 1u);
    EXPECT_EQ(&map.get_data_exchange(L"a"), &second);
    map.create_data_exchange(L"b", &storage, true, 2.2);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { map.get_data_exchange(L"zzz"); }),
              L"The map doesn't contain a data exchange with id = 'zzz'");
    // Removing an unknown identifier does nothing, whereas looking one up throws.
    map.remove_data_exchange(L"zzz");
    map.remove_data_exchange(L"b");
    EXPECT_THROW(map.get_data_exchange(L"b"), Zelk::ArgumentError);
    map.release();
}

// The map's release goes on past an exchange whose release fails: every object is released in identifier order
// and deleted, and the first failure is passed on. Stopping at the failure would leave the later ones unreleased,
// and the map's destruction would end the program over them.
TEST(DataExchangeMapRelease, AFailingReleaseLeavesNoLaterObjectUnreleased)
{
    // Stands in for an exchange: it notes its name before anything can fail, completes the base
    // release and only then throws, so a failing probe is itself fully released.
    struct Probe : public Zelk::Object
    {
        Probe(std::vector<std::wstring>& log, std::wstring name, bool fails) : log(log), name(name), fails(fails) {}
        ~Probe() override { prepare_destruction(); }
        // As an exchange's release: its own steps run to their end, then their failure is passed on.
        void release() override
        {
            log.push_back(name);
            Zelk::Object::release();
            if (fails)
                throw Zelk::RuntimeError(L"release of " + name + L" failed");
        }
        // A reference to the test's vector, which therefore outlives the probes and receives the
        // names of all of them in one sequence.
        std::vector<std::wstring>& log;
        std::wstring name;
        bool fails;
    };
    std::vector<std::wstring> released;
    std::map<std::wstring, std::unique_ptr<Probe>> entries;
    // Inserted out of order, so the sorted result below proves that the release follows the map's
    // order. The failing b and c are placed so that an object follows after each failure.
    for (const auto& [name, fails] :
         {std::pair<std::wstring, bool>{L"d", false}, {L"b", true}, {L"a", false}, {L"c", true}})
        entries[name] = std::make_unique<Probe>(released, name, fails);
    // An entry without an object must be passed over; it adds no name to the log.
    entries[L"empty"] = nullptr;
    Zelk::DeferredException failures;
    release_entries(entries, failures);
    EXPECT_EQ(released, (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
    for (const auto& [name, probe] : entries)
        EXPECT_EQ(probe, nullptr) << Zelk::Strings::to_utf8(name);
    ASSERT_TRUE(failures.has_exception());
    // Both b and c fail, and b comes first in identifier order; the later failure of c does not
    // take its place.
    EXPECT_EQ(failures.get()->get_message(), L"release of b failed");
}

} // namespace
