/*
 * Loads real PNG files through a DataExchangeLoader and checks which events it raises, in what
 * order, and what reaches the DataExchange target. A test starts a loading and waits for it; by
 * the time the wait returns, the callbacks have run. The fixture turns each callback into a short
 * text in events, which the tests compare, and owns the storage, target and loader that depend on
 * one another.
 */
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeLoader.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;
namespace fs = std::filesystem;

namespace
{

void write_png(const fs::path& path, int width, int height)
{
    G::BitmapRGBA_U8 bitmap(width, height);
    // A pixel holds its own column and row; the casts wrap at 256, which matters for the
    // 1024-pixel image.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255}};
    Zelk::IO::File file(path.wstring(), 1);
    G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
    file.release();
}

struct DataExchangeLoaderTest : ::testing::Test
{
    fs::path folder;
    // The order of these members counts: target takes the address of cache_storage and the loader
    // that of owner, so both must be constructed first.
    CacheStorage cache_storage{256u << 20, fs::temp_directory_path().wstring()};
    Zelk::OS::Environment owner;
    DataExchange target{&cache_storage, false, 1.0};
    std::unique_ptr<DataExchangeLoader> loader;
    std::vector<std::string> events;

    DataExchangeLoaderTest()
    {
        // A writable array, not a pointer to a literal, because mkdtemp puts the final name over
        // the six X characters.
        char name[] = "/tmp/pvn-loader-XXXXXX";
        folder = ::mkdtemp(name);
        loader = std::make_unique<DataExchangeLoader>(&owner);
        loader->on_progress = [this](const DataExchangeLoader::ProgressEventArgs& args) {
            // Only the opening report is kept, as later ones would make the list depend on the
            // image's size. For the 6 by 3 image the total is 3, its number of rows.
            if (args.done == 0)
                events.push_back("progress " + std::to_string(args.total));
        };
        loader->on_complete = [this](const DataExchangeLoader::EventArgs& args) {
            // Reduced to the file name, since the folder differs from run to run.
            events.push_back("complete " + fs::path(args.text).filename().string());
        };
        loader->on_cancelled = [this](const DataExchangeLoader::EventArgs& args) {
            // No space is added, so a cancellation without text reads just "cancelled".
            events.push_back("cancelled" + Zelk::Strings::narrow(args.text));
        };
        loader->on_error = [this](const DataExchangeLoader::ExceptionEventArgs& args) {
            // The type name comes in the compiler's encoded form; the tests search it for the
            // class name and do not compare it whole.
            events.push_back(std::string("error ") + typeid(*args.exception).name() + " [" +
                             Zelk::Strings::narrow(args.source) + "]");
        };
        loader->on_exception = [this](const DataExchangeLoader::ExceptionEventArgs&) { events.push_back("exception"); };
    }

    ~DataExchangeLoaderTest() override
    {
        // Users go before what they use: the loader before its target, the target before the cache
        // storage, the files last.
        loader->release();
        loader.reset();
        target.release();
        cache_storage.release();
        fs::remove_all(folder);
    }

    DataExchangeLoader::LoadingData data(const std::string& file, bool as_mask = false)
    {
        DataExchangeLoader::LoadingData result;
        result.target = &target;
        result.path = (folder / file).wstring();
        result.as_mask = as_mask;
        return result;
    }
};

TEST_F(DataExchangeLoaderTest, LoadsAndReportsOnTheOwnerThread)
{
    write_png(folder / "a.png", 6, 3);
    loader->wait_loading(); // nothing running: returns at once
    EXPECT_THROW(loader->cancel_loading(), Zelk::StateError);
    EXPECT_THROW(loader->get_current_loading(), Zelk::StateError);
    loader->start_loading(data("a.png"), true);
    // The loading stays current until the wait below, so a second start is refused however quickly
    // the file is read.
    EXPECT_EQ(loader->get_current_loading().path, (folder / "a.png").wstring());
    EXPECT_THROW(loader->start_loading(data("a.png"), true), Zelk::StateError);
    loader->wait_loading();
    EXPECT_FALSE(loader->is_loading());
    EXPECT_EQ(events, (std::vector<std::string>{"progress 3", "complete a.png"}));
    std::int32_t width, height;
    target.get_image_size(width, height);
    EXPECT_EQ(width, 6);
}

// A suppressed event is not raised; the loading still ends as usual.
TEST_F(DataExchangeLoaderTest, SuppressedEventsAreNotRaised)
{
    write_png(folder / "a.png", 6, 3);
    loader->on_progress_suppressed = true;
    loader->on_complete_suppressed = true;
    loader->start_loading(data("a.png"), true);
    loader->wait_loading();
    EXPECT_FALSE(loader->is_loading());
    EXPECT_TRUE(events.empty());

    loader->on_error_suppressed = true;
    // Completion is still suppressed from above, and has to be: with false, a failed loading
    // raises complete after its error.
    loader->start_loading(data("missing.png"), false);
    loader->wait_loading();
    EXPECT_FALSE(loader->is_loading());
    EXPECT_TRUE(events.empty());
}

TEST_F(DataExchangeLoaderTest, PerSourceErrors)
{
    // With true the error is the last event; the same file with false adds a complete.
    loader->start_loading(data("missing.png"), true);
    loader->wait_loading();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("FileNotFound"), std::string::npos);
    EXPECT_NE(events[0].find("[]"), std::string::npos); // failed while opening: no source name

    events.clear();
    loader->start_loading(data("missing.png"), false);
    loader->wait_loading();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "complete missing.png");

    // A mask that does not fit the image.
    write_png(folder / "a.png", 6, 3);
    write_png(folder / "m.png", 5, 3);
    // The image comes first, because the mask is measured against it: 5 by 3 does not fit 6 by 3.
    loader->start_loading(data("a.png"), true);
    loader->wait_loading();
    // Drops the image's own events, so that the count below concerns the mask alone.
    events.clear();
    loader->start_loading(data("m.png", true), true);
    loader->wait_loading();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("MaskBitmapSizeMismatch"), std::string::npos);
    EXPECT_FALSE(target.has_mask());
}

TEST_F(DataExchangeLoaderTest, CancellingLeavesTheTargetUntouched)
{
    // Large enough for the cancellation to arrive while the loading still runs.
    write_png(folder / "big.png", 1024, 1024);
    loader->start_loading(data("big.png"), true);
    loader->cancel_loading();
    loader->wait_loading();
    // Checked first because back() on an empty vector is undefined. A progress event may come
    // before the cancellation, so only the last one is compared.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "cancelled");
    EXPECT_FALSE(loader->is_loading());
    // The target never received an image, so asking for its cache throws.
    EXPECT_THROW(target.get_image_cache(), Zelk::StateError);
}

} // namespace
