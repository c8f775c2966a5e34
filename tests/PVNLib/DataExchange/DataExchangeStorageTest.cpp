/*
 * Runs a real DataExchangeStorage against PNG files in a temporary folder and compares what its
 * requesters hear with exact lists of event texts. A test queues or cancels requests first and
 * then calls run(), which executes the owner environment on the test's own thread. The recorder's
 * handlers turn the delivered events into strings and stop the environment once the expected
 * number of request ends has come. A second thread posts a StopEvent after ten seconds, so a lost
 * event shows up as a failed comparison instead of a hang.
 */
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;
namespace fs = std::filesystem;

namespace
{

class StopEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(StopEvent)
public:
    StopEvent() = default;
    // Starts both bases afresh instead of copying them, so a copied event takes over no base
    // state.
    StopEvent(const StopEvent&) : Zelk::OS::Event(), Zelk::Features::NonAssignable() {}
};

// Records the events that reach the owner environment and stops it after the expected number of request ends.
struct Recorder
{
    // Texts in order of delivery; the tests compare this list, so changing a handler's wording
    // changes the expectations too.
    std::vector<std::string> events;
    // The ids and files of each completed request.
    std::vector<std::map<std::wstring, std::wstring>> completed_files;
    // Must be set before run() when more than one request is to end in a loaded or cancelled
    // event. Requests that end as incomplete do not count towards it.
    int ends_expected = 1;
    int ends = 0;

    // Shared by the loaded and cancelled handlers only. The text is stored before the stop, so the
    // last event is in the list when run() returns.
    bool end(Zelk::OS::Environment& environment, const std::string& text)
    {
        events.push_back(text);
        if (++ends >= ends_expected)
            environment.stop();
        return true;
    }
    // Only step 0 is recorded, so a file gives one line however many further steps are reported
    // for it.
    bool on_process(Zelk::OS::Environment&, const FileProcessingProcessEvent& event)
    {
        if (event.m_step == 0)
            events.push_back("progress " + std::to_string(event.m_tag) + " " + Zelk::Strings::narrow(event.m_id));
        return true;
    }
    bool on_error(Zelk::OS::Environment&, const FileProcessingErrorEvent& event)
    {
        events.push_back("error " + std::to_string(event.m_tag) + " " + Zelk::Strings::narrow(event.m_id));
        return true;
    }
    // Does not count as an end: for a request that succeeds, the loaded event follows this one and
    // is what may stop the environment.
    bool on_complete(Zelk::OS::Environment&, const FileProcessingCompleteEvent& event)
    {
        events.push_back((event.m_succeeded ? "complete " : "incomplete ") + std::to_string(event.m_tag) + " failed " +
                         std::to_string(event.m_names.size()));
        completed_files.push_back(event.m_files);
        return true;
    }
    bool on_loading_complete(Zelk::OS::Environment& environment, const DataExchangeStorage::LoadingCompleteEvent& event)
    {
        return end(environment, "loaded " + std::to_string(event.m_start.m_serial));
    }
    bool on_loading_cancelled(Zelk::OS::Environment& environment,
                              const DataExchangeStorage::LoadingCancelledEvent& event)
    {
        return end(environment, "cancelled " + std::to_string(event.m_start.m_serial));
    }
    bool on_canceled(Zelk::OS::Environment&, const FileProcessingCanceledEvent&)
    {
        events.push_back("canceled");
        return true;
    }
    // Leaves "timeout" as the last entry, which no expected list contains.
    bool on_stop(Zelk::OS::Environment& environment, const StopEvent&)
    {
        events.push_back("timeout");
        environment.stop();
        return true;
    }
};

// Maps an id to a path without looking at the disk: "a" becomes folder/a.png whether or not that
// file exists. An id without a file therefore fails during loading, while "bad" fails already in
// the conversion.
class FolderConverter : public DataExchangeStorageBase::ImageIDConverter
{
public:
    explicit FolderConverter(fs::path folder) : m_folder(std::move(folder)) {}
    std::wstring convert(const std::wstring& id) override
    {
        if (id == L"bad")
            throw Zelk::RuntimeError(L"No file for image id 'bad'.");
        return (m_folder / (id + L".png")).wstring();
    }

private:
    fs::path m_folder;
};

// Red and green hold the column and row modulo 256, so a picture wider or higher than 256 pixels
// repeats its pattern.
void write_png(const fs::path& path, int width, int height)
{
    G::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255}};
    Zelk::IO::File file(path.wstring(), 1);
    G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
    file.release();
}

struct DataExchangeStorageTest : ::testing::Test
{
    fs::path folder;
    CacheStorage cache_storage{256u << 20, fs::temp_directory_path().wstring()};
    Zelk::OS::Environment owner;
    Recorder recorder;
    // Given its real folder in the constructor body, since the folder is created only there. The
    // assignment keeps the object's address, which is what the storage receives.
    FolderConverter converter{""};
    std::unique_ptr<DataExchangeStorage> storage;

    DataExchangeStorageTest()
    {
        // mkdtemp writes the unique name over the X characters in place, so this has to be a
        // writable array and not a string literal.
        char name[] = "/tmp/pvn-images-XXXXXX";
        folder = ::mkdtemp(name);
        converter = FolderConverter(folder);
        storage = std::make_unique<DataExchangeStorage>(&owner, &cache_storage, &converter, false, 1.0);
        using Zelk::OS::MethodEventHandler;
        owner.add_handler(MethodEventHandler<FileProcessingProcessEvent, Recorder>(&Recorder::on_process, &recorder));
        owner.add_handler(MethodEventHandler<FileProcessingErrorEvent, Recorder>(&Recorder::on_error, &recorder));
        owner.add_handler(MethodEventHandler<FileProcessingCompleteEvent, Recorder>(&Recorder::on_complete, &recorder));
        owner.add_handler(MethodEventHandler<DataExchangeStorage::LoadingCompleteEvent, Recorder>(
            &Recorder::on_loading_complete, &recorder));
        owner.add_handler(MethodEventHandler<DataExchangeStorage::LoadingCancelledEvent, Recorder>(
            &Recorder::on_loading_cancelled, &recorder));
        owner.add_handler(MethodEventHandler<FileProcessingCanceledEvent, Recorder>(&Recorder::on_canceled, &recorder));
        owner.add_handler(MethodEventHandler<StopEvent, Recorder>(&Recorder::on_stop, &recorder));
    }

    ~DataExchangeStorageTest() override
    {
        // The storage was built on the cache storage's address, so it is released and destroyed
        // first. The folder goes last, when nothing loads from it any more.
        storage->release();
        storage.reset();
        cache_storage.release();
        fs::remove_all(folder);
    }

    // Runs the owner environment on this thread until the recorder stops it, at most ten seconds.
    void run()
    {
        // Fulfilled as soon as the owner stops, which wakes the watchdog at once; a quick test
        // does not wait out the ten seconds.
        std::promise<void> done;
        auto finished = done.get_future();
        std::thread watchdog([&] {
            if (finished.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
                owner.post_event(StopEvent());
        });
        owner.run();
        done.set_value();
        // The lambda refers to locals of this function, and destroying a thread that is still
        // joinable would terminate the program.
        watchdog.join();
    }

    // Two calls with equal ids and serial build separate objects that the storage treats as the
    // same request; the has_request and cancel_request checks rely on this.
    DataExchangeStorage::ImageRequest request(std::set<std::wstring> ids, std::int32_t serial)
    {
        DataExchangeStorage::ImageRequest r;
        r.ids = std::move(ids);
        r.notification_environment = &owner;
        r.requester = this;
        r.serial = serial;
        return r;
    }
};

TEST_F(DataExchangeStorageTest, LoadsRequestsInOrderWithTheirEvents)
{
    write_png(folder / "a.png", 5, 4);
    write_png(folder / "b.png", 3, 2);
    recorder.ends_expected = 2;
    // The ids are a std::set, so they are worked through as a, b, missing, whatever order is
    // written here.
    storage->add_request(request({L"b", L"missing", L"a"}, 1));
    storage->add_request(request({L"a"}, 2)); // already present: no progress
    EXPECT_TRUE(storage->has_request(request({L"a"}, 2)));
    run();
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"progress 1 a", "progress 1 b", "error 1 missing", "complete 1 failed 1",
                                        "loaded 1", "complete 2 failed 0", "loaded 2"}));
    ASSERT_EQ(recorder.completed_files.size(), 2u);
    // The file that failed is listed as well: a, b and missing make three entries, although only
    // two pictures were loaded.
    EXPECT_EQ(recorder.completed_files[0].size(), 3u);
    EXPECT_EQ(recorder.completed_files[1], (std::map<std::wstring, std::wstring>{{L"a", converter.convert(L"a")}}));
    EXPECT_TRUE(storage->has_image(L"a"));
    EXPECT_FALSE(storage->has_image(L"missing"));
    EXPECT_EQ(storage->get_missing_images({L"a", L"missing"}), std::set<std::wstring>{L"missing"});
    std::int32_t width, height;
    storage->get_data_exchange(L"a")->get_image_size(width, height);
    EXPECT_EQ(width, 5);
    EXPECT_FALSE(storage->is_busy());
    EXPECT_THROW(storage->get_data_exchange(L""), Zelk::ArgumentError);
    EXPECT_THROW(storage->get_data_exchange(L"zzz"), Zelk::ArgumentError);
}

TEST_F(DataExchangeStorageTest, RefusesBadRequests)
{
    // One empty id refuses the whole request; nothing of it is queued, as the idle check shows.
    EXPECT_THROW(storage->add_request(request({L"x", L""}, 1)), Zelk::ArgumentError);
    EXPECT_FALSE(storage->is_busy());
    EXPECT_THROW(storage->cancel_request(request({L"x"}, 1)), Zelk::ArgumentError);
    // A failing converter leaves the storage idle; the next request is served.
    EXPECT_THROW(storage->add_request(request({L"bad"}, 1)), Zelk::RuntimeError);
    EXPECT_FALSE(storage->is_busy());
    // An empty set of ids is a valid request: it ends successfully without any progress event.
    storage->add_request(request({}, 2));
    run();
    // The requests refused above carried serial 1 and leave no event at all.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"complete 2 failed 0", "loaded 2"}));
}

TEST_F(DataExchangeStorageTest, RequestsEndedByUnexpectedErrorsAreAnsweredIncomplete)
{
    // A folder is no image file and no per-file error either: the loading ends with an exception. A queued
    // request whose ids cannot be converted ends when it comes up. Both requesters still hear of the end.
    write_png(folder / "a.png", 2, 2);
    // The converter turns the id "folder" into this path, so the loader is handed a directory.
    fs::create_directory(folder / "folder.png");
    std::vector<std::wstring> exceptions;
    storage->on_loading_exception = [&](const DataExchangeStorage::LoadingExceptionEventArgs& arguments) {
        exceptions.push_back(arguments.exception->get_message());
    };
    // "a" sorts before "folder", so it is loaded and stays available although its request ends
    // incomplete.
    storage->add_request(request({L"a", L"folder"}, 1));
    // The storage is busy with request 1, so the conversion is put off and its error is reported
    // later. On an idle storage the same ids make add_request throw.
    storage->add_request(request({L"bad"}, 2));
    storage->add_request(request({}, 3));
    run();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"progress 1 a", "incomplete 1 failed 1",
                                                         "incomplete 2 failed 0", "complete 3 failed 0", "loaded 3"}));
    // One exception comes from the directory, the other from the conversion of "bad".
    EXPECT_EQ(exceptions.size(), 2u);
    EXPECT_TRUE(storage->has_image(L"a"));
}

// The forty pictures give the first request enough work to be still loading when it is cancelled.
// The checks depend on that: part of the ids must be missing at the end.
TEST_F(DataExchangeStorageTest, CancellingAQueuedRequestKeepsThePendingCancellation)
{
    std::set<std::wstring> ids;
    for (int i = 0; i < 40; ++i)
    {
        // Starting at 100 keeps the numbers at three digits, big100 to big139, so the set's text
        // order is also the numeric order.
        const std::wstring id = L"big" + std::to_wstring(100 + i);
        write_png(folder / (id + L".png"), 512, 512);
        ids.insert(id);
    }
    storage->add_request(request(ids, 1));
    storage->add_request(request({L"big100"}, 2));
    // The same request is queued twice on purpose; one cancel_request below has to remove both
    // entries.
    storage->add_request(request({L"big100"}, 2));
    storage->cancel_request(request(ids, 1));
    storage->cancel_request(request({L"big100"}, 2)); // every queued copy goes
    EXPECT_FALSE(storage->has_request(request({L"big100"}, 2)));
    run();
    // The requester hears of the cancellation, once, before the storage goes on.
    ASSERT_GE(recorder.events.size(), 2u);
    // The size is asserted first because the subtraction is unsigned and would wrap around on a
    // shorter list.
    EXPECT_EQ(recorder.events[recorder.events.size() - 2], "canceled");
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "canceled"), 1);
    EXPECT_EQ(recorder.events.back(), "cancelled 1");
    // Event texts carry the serial after a space, so " 2" would reveal an event of the second
    // request. The ids begin with "big" and cannot match.
    for (const auto& event : recorder.events)
        EXPECT_EQ(event.find(" 2"), std::string::npos) << event;
    EXPECT_FALSE(storage->is_busy());
    // The cancellation took effect before all forty pictures were in.
    EXPECT_GT(storage->get_missing_images(ids).size(), 0u);
}

} // namespace
