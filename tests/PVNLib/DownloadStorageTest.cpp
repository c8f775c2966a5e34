// The library client's storage: categories and records, the download queue's rules, results of queued
// downloads, requests running on the storage's thread against the TLS test service, abort and the
// usage statistics' due time.
#include "PVNLib/DownloadStorage.h"

#include "PVNLib/CurvePresets.h"
#include "PVNLib/LibraryStructure.h"
#include "ScratchTemporaryFolder.h"
#include "StorageTestFolder.h"
#include "support/LibraryService/TestLibraryService.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace PVNLib;
using LibraryServiceTest::ServiceBehaviour;
using LibraryServiceTest::TestCertificates;
using LibraryServiceTest::TestLibraryService;
using Zelk::OS::Environment;
using Zelk::OS::MethodEventHandler;

namespace
{

// Stops the environment that runs it.
class StopEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(StopEvent)
public:
    StopEvent() = default;
};

// Fixture that joins a local TLS service, a storage on a scratch folder and a reply environment
// run by the test's own thread. The storage does its requests on another thread and reports back
// through reply; the handlers below turn each report into a short string in results, in arrival
// order, so that a test can check both the status and the order.
class DownloadStorageTls : public ::testing::Test
{
protected:
    // The certificates are made once for the suite and shared by its tests. They must exist before
    // a fixture is constructed, since the service is built from them and the client gets its
    // certificate authorities from the same object.
    static void SetUpTestSuite() { s_certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { s_certificates.reset(); }

    DownloadStorageTls()
        : service(*s_certificates),
          curves(Zelk::Strings::from_utf8(std::string(PARVANE_TEST_DATA_DIR) + "/PVNLib/curves")),
          store(folder.file(L"LibraryStructure.xml"), folder.file(L"Library.xml"))
    {
        // The storage is created in the body, when the environment, curves and store that it is
        // given exist. The service's address and the certificate authority have to be set before
        // the first request, because the service presents a certificate from s_certificates.
        storage = std::make_unique<DownloadStorage>(reply, curves, store, folder.path(), 77);
        storage->set_library_url(Zelk::Strings::from_utf8(service.url()));
        storage->get_client().set_certificate_authorities(s_certificates->ca_file());
        reply.add_handler(MethodEventHandler<HandshakeEvent, DownloadStorageTls>(&DownloadStorageTls::on_handshake, this));
        reply.add_handler(
            MethodEventHandler<UsageStatsSentEvent, DownloadStorageTls>(&DownloadStorageTls::on_usage_stats, this));
        reply.add_handler(
            MethodEventHandler<DownloadExceptionEvent, DownloadStorageTls>(&DownloadStorageTls::on_exception, this));
        reply.add_handler(MethodEventHandler<StopEvent, DownloadStorageTls>(&DownloadStorageTls::on_stop, this));
        // Versions 1 to 4 of family 100 get required client version 2, author anna and category 5.
        // The assertions on a record's author, category and client version read these values back,
        // so change them together.
        for (int version = 1; version <= 4; ++version)
            store.set_filter_info(100, version, 2, Zelk::LocalizedString(L"Glow"), L"anna", 5);
    }
    ~DownloadStorageTls() override
    {
        // Done in the destructor's body while all members still exist. Left to member destruction,
        // results and handshakes would go before the storage, as they are declared after it.
        storage->release();
        storage.reset();
    }

    // Runs the reply environment on this thread until the count of results is reached, at most twenty
    // seconds.
    void run_until(std::size_t count)
    {
        // The count is a total since the fixture was made, not a number of new results:
        // run_until(3) after run_until(2) waits for one more. If the total is already there the
        // call returns without running, since no further event might come to stop the loop.
        m_expected = count;
        if (results.size() >= count)
            return;
        // The promise tells the watchdog that run() has ended. If that does not happen in time,
        // the watchdog posts a StopEvent, and on_stop then stops the environment from inside its
        // own loop. Without it a result that never arrives would hang the whole test program.
        std::promise<void> done;
        auto finished = done.get_future();
        std::thread watchdog([&] {
            if (finished.wait_for(std::chrono::seconds(20)) == std::future_status::timeout)
                reply.post_event(StopEvent());
        });
        reply.run();
        // Must come before join(). In the other order this thread would wait for the watchdog,
        // which would sit out the rest of its twenty seconds.
        done.set_value();
        watchdog.join();
        // Tells the two ways out of run() apart: stopped by settle the count is reached, stopped
        // by the watchdog it is short and the test fails here.
        ASSERT_GE(results.size(), count);
    }

    bool on_handshake(Environment& environment, HandshakeEvent& event)
    {
        // The number is the result's status. In the tests below 1 is a success, 2 a canceled
        // request, 3 an error and 4 a failed connection.
        results.push_back("handshake " + std::to_string(event.m_result.m_status));
        // Copied, because the tests look at the event's fields after the handler has returned.
        handshakes.emplace_back(event);
        return settle(environment);
    }
    bool on_usage_stats(Environment& environment, UsageStatsSentEvent& event)
    {
        results.push_back("usage " + std::to_string(event.m_result.m_status));
        return settle(environment);
    }
    // An exception counts as a result like the others, so a wait ends on it instead of running
    // into the time limit.
    bool on_exception(Environment& environment, DownloadExceptionEvent&)
    {
        results.push_back("exception");
        return settle(environment);
    }
    bool on_stop(Environment& environment, StopEvent&)
    {
        environment.stop();
        return true;
    }
    // Called by a handler after it has added its result, so the size includes the current event.
    // Reaching or passing the expected total stops the loop.
    bool settle(Environment& environment)
    {
        if (results.size() >= m_expected)
            environment.stop();
        return true;
    }

    // A library category with one record of each version of family 100.
    DownloadCategory& add_records()
    {
        DownloadCategory& category = storage->add_library_category(L"Glows", 1, 5);
        for (int version = 1; version <= 4; ++version)
        {
            // Versions go in ascending order, so version n is found at begin() + n - 1; the tests
            // rely on that. Listing the record in the category and indexing it in the storage are
            // separate steps, and find_filter(100, 2) is later expected to return this category's
            // second record.
            auto* record = new FilterUpdateInfo(FilterUpdateInfo::STATE_NEW, 100, version, store);
            category.push_back(record);
            storage->index_record(*record);
        }
        return category;
    }

    static std::unique_ptr<TestCertificates> s_certificates;
    TestLibraryService service;
    ParvaneTests::StorageTestFolder folder;
    CurvePresetsCache curves;
    LibraryStructure store;
    Environment reply;
    std::unique_ptr<DownloadStorage> storage;
    std::vector<std::string> results;
    std::vector<HandshakeEvent> handshakes;

private:
    // Total number of results at which settle stops the environment. run_until sets it before the
    // loop starts.
    std::size_t m_expected = 0;
};

std::unique_ptr<TestCertificates> DownloadStorageTls::s_certificates;

// The family and version of each queue item, in queue order.
std::vector<int> versions_of(const std::list<DownloadQueueItem>& queue)
{
    // Only the version id is collected. The records of add_records share family 100, so the
    // version alone identifies one of them.
    std::vector<int> versions;
    for (const DownloadQueueItem& item : queue)
        versions.push_back(item.get_filter_record().get_version_id());
    return versions;
}

TEST_F(DownloadStorageTls, CategoriesAndDownloadsKeepTheirRecordsOnce)
{
    // A new storage already has its three views, and index 3 is the first one out of range.
    EXPECT_EQ(storage->get_categories_count(), 3u);
    EXPECT_EQ(storage->get_category(0).get_name(), L"Downloads");
    EXPECT_EQ(storage->get_category(1).get_name(), L"Search");
    EXPECT_EQ(storage->get_category(2).get_name(), L"Updates");
    EXPECT_THROW(storage->get_category(3), Zelk::ArgumentError);
    EXPECT_FALSE(storage->is_last_in_group(0));

    DownloadCategory& glows = add_records();
    storage->add_library_category(L"Tiles", 1, 6);
    storage->add_library_category(L"Bricks", 2, 7);
    // Library categories are placed before the views, so Downloads moves from index 0 to index 3.
    EXPECT_EQ(storage->get_categories_count(), 6u);
    EXPECT_EQ(storage->get_category(3).get_name(), L"Downloads");
    // Glows and Tiles share group 1 and Bricks is in group 2. Index 0 is followed by its own
    // group, index 1 by another group, and index 2 is the last library category. A view such as
    // index 3 does not count as the end of a group.
    EXPECT_FALSE(storage->is_last_in_group(0));
    EXPECT_TRUE(storage->is_last_in_group(1));
    EXPECT_TRUE(storage->is_last_in_group(2));
    EXPECT_FALSE(storage->is_last_in_group(3));

    FilterUpdateInfo& record = **glows.begin();
    EXPECT_TRUE(storage->add_to_downloads(record));
    // A second request for the same record is refused and leaves the count at 1.
    EXPECT_FALSE(storage->add_to_downloads(record));
    EXPECT_EQ(storage->get_downloads_count(), 1u);
    FilterUpdateInfo& installed = **std::next(glows.begin());
    installed.set_state(FilterUpdateInfo::STATE_INSTALLED);
    // An installed record is refused as well, so there is nothing to remove for it afterwards.
    EXPECT_FALSE(storage->add_to_downloads(installed));
    EXPECT_FALSE(storage->remove_from_downloads(installed));
    EXPECT_TRUE(storage->remove_from_downloads(record));
    EXPECT_EQ(storage->get_downloads_count(), 0u);
    EXPECT_EQ(glows.get_count(), 4u) << "removing from a view leaves the record";
    EXPECT_EQ(&storage->find_filter(100, 2), &installed);
    EXPECT_THROW(storage->find_filter(100, 9), Zelk::ArgumentError);
    EXPECT_THROW(storage->get_relevancy(record), Zelk::ArgumentError);
    // Downloads is empty again by now. The category's own remove throws for a record it does not
    // hold, where remove_from_downloads just returns false.
    EXPECT_THROW(storage->get_category(3).remove(&record), Zelk::ArgumentError);

    // The record's data.
    EXPECT_EQ(record.get_category_id(), 5);
    EXPECT_EQ(record.get_author_stamp(), L"anna");
    // The version is appended only when it is not 0: version 1 gives Library_100-1, while version
    // 0 below gives Library_100.
    EXPECT_EQ(record.get_file_name(), L"Library_100-1");
    EXPECT_THROW(record.get_preview(), Zelk::StateError);
    store.set_filter_info(100, 0, 1000, Zelk::LocalizedString(L"Glow"), L"", 5);
    store.set_filter_info(101, 0, -1, Zelk::LocalizedString(L"Blur"), L"", 5);
    store.set_filter_info(102, 0, 999, Zelk::LocalizedString(L"Rays"), L"", 5);
    EXPECT_EQ(FilterUpdateInfo(2, 100, 0, store).get_file_name(), L"Library_100");
    // The stored client version has to lie within limits: 1000 and -1 throw, while 999 and 2 are
    // returned as they are.
    EXPECT_THROW(FilterUpdateInfo(2, 100, 0, store).get_required_client_version(), Zelk::StateError);
    EXPECT_THROW(FilterUpdateInfo(2, 101, 0, store).get_required_client_version(), Zelk::StateError);
    EXPECT_EQ(FilterUpdateInfo(2, 102, 0, store).get_required_client_version(), 999);
    EXPECT_EQ(FilterUpdateInfo(2, 100, 1, store).get_required_client_version(), 2);
}

TEST_F(DownloadStorageTls, TheDownloadQueueOrdersByPriorityAndTakesEachFilterOnce)
{
    DownloadCategory& glows = add_records();
    // Gives the position of a version in the category, relying on the ascending order of
    // add_records: at(3) is begin() + 2.
    const auto at = [&](int version) { return std::next(glows.begin(), version - 1); };
    // The first item starts at once and becomes the current download.
    storage->add_preview_to_download_queue(at(1), 3);
    EXPECT_EQ(storage->get_current_item().get_filter_record().get_version_id(), 1);
    // The item skipped the waiting state because nothing was running, so its background priority
    // left no trace in the queue.
    EXPECT_TRUE(storage->get_background_queue().empty());

    // Background, then urgent: one item, at the front of the urgent queue.
    storage->add_preview_to_download_queue(at(2), 3);
    storage->add_preview_to_download_queue(at(2), 1);
    EXPECT_TRUE(storage->get_background_queue().empty());
    EXPECT_EQ(versions_of(storage->get_urgent_queue()), (std::vector<int>{2}));
    // High after urgent, and background after urgent, change nothing.
    storage->add_preview_to_download_queue(at(2), 2);
    storage->add_preview_to_download_queue(at(2), 3);
    EXPECT_EQ(storage->get_urgent_queue().front().get_priority(), 1);
    EXPECT_TRUE(storage->get_background_queue().empty());
    // Urgent items run latest first, before high items in request order; another kind is another item.
    storage->add_preview_to_download_queue(at(4), 2);
    storage->add_preview_to_download_queue(at(3), 1);
    storage->add_xml_to_download_queue(at(3), 3);
    storage->add_preview_to_download_queue(at(1), 1);
    // Step by step: the urgent queue starts as 2; version 4 at priority 2 goes to the end, giving
    // 2, 4; version 3 at priority 1 goes to the front, giving 3, 2, 4; version 1 goes before that,
    // although its first preview is still the current download. The XML of version 3 is a separate
    // item and waits in the background.
    EXPECT_EQ(versions_of(storage->get_urgent_queue()), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(versions_of(storage->get_background_queue()), (std::vector<int>{3}));
    // A priority outside 1 to 3 is not queued.
    storage->add_small_preview_to_download_queue(at(4), 7);
    // Four urgent items and one background item, the same as before the call.
    EXPECT_EQ(storage->get_urgent_queue().size() + storage->get_background_queue().size(), 5u);

    // An error result starts the next item; a canceled one empties the queues.
    std::vector<FilterDataReadyEventArgs> raised;
    struct Window
    {
        std::vector<FilterDataReadyEventArgs>* raised;
        void on_ready(FilterDataReadyEventArgs& arguments) { raised->push_back(arguments); }
    } window{&raised};
    storage->m_filter_data_ready.subscribe(Zelk::Events::make_invoke_adapter(&window, &Window::on_ready));
    // A result event has to carry the generation of the download it belongs to, so the test takes
    // it from the current item to build events that the storage accepts.
    const std::uint32_t generation = storage->get_current_item().get_generation();
    FilterPreviewReadyEvent failed(DownloadResult(3, L"get_filter_preview(100, 1) failed."), at(1), generation);
    reply.send_event(failed);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].m_data_kind, FilterDataReadyEventArgs::DATA_PREVIEW);
    EXPECT_EQ(raised[0].m_result.m_status, 3);
    // This is the second request for version 1, taken from the front of the urgent queue. The
    // version looks unchanged, but the queue went from four items to three.
    EXPECT_EQ(storage->get_current_item().get_filter_record().get_version_id(), 1);
    EXPECT_EQ(storage->get_urgent_queue().size(), 3u);
    FilterPreviewReadyEvent canceled(DownloadResult(2, L""), at(1), generation);
    reply.send_event(canceled);
    EXPECT_TRUE(storage->get_current_item().is_empty());
    EXPECT_TRUE(storage->get_urgent_queue().empty());
    EXPECT_TRUE(storage->get_background_queue().empty());

    // After a reset for new records the result of an earlier download is dropped.
    const auto stale_position = at(2);
    storage->add_xml_to_download_queue(stale_position, 1);
    // Read before handshake(true), which clears the current item. The event made from it below
    // therefore belongs to the time before the reset.
    const std::uint32_t stale_generation = storage->get_current_item().get_generation();
    storage->handshake(true);
    EXPECT_TRUE(storage->get_current_item().is_empty());
    EXPECT_EQ(storage->get_library_categories_count(), 0u);
    FilterXmlReadyEvent stale(DownloadResult(1, L""), stale_position, stale_generation);
    reply.send_event(stale);
    // One entry from the failed result and one from the canceled one; the stale result added none.
    EXPECT_EQ(raised.size(), 2u);
    // The window and its vector are locals of this test, while the storage lives until the fixture
    // is destroyed. Results that arrive in the following wait must not reach them once the test
    // body has ended.
    storage->m_filter_data_ready.subscribe(nullptr);
    // Three items became the current download above: the preview of version 1, its second request
    // after the error, and the XML of version 2.
    run_until(4); // the three download bodies that are not built yet, and the handshake
}

TEST_F(DownloadStorageTls, RequestsRunOneAfterTheOtherOnTheStorageThread)
{
    service.answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
        "GetServiceVersionEx", [](struct soap*, const auto&, auto& response) {
            response.GetServiceVersionExResult = true;
            response.major = get_application_version().get_major();
            response.minor = get_application_version().get_minor();
        });
    storage->handshake(false);
    storage->send_usage_stats();
    run_until(2);
    // Both requests were issued before the loop ran, so the order of the strings shows that the
    // handshake finished first. It succeeds because the service reports the application's own
    // version.
    EXPECT_EQ(results, (std::vector<std::string>{"handshake 1", "usage 1"}));
    EXPECT_EQ(handshakes[0].m_service_version, get_application_version());
    EXPECT_FALSE(handshakes[0].m_version_mismatch);
    EXPECT_EQ(storage->get_service_version(), get_application_version());
    EXPECT_NE(store.get_last_vote_sync_time(), 0u);

    // Another service version is a mismatch; an offline library sends its notice.
    service.answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
        "GetServiceVersionEx", [](struct soap*, const auto&, auto& response) {
            response.GetServiceVersionExResult = true;
            response.major = 2;
            response.minor = 1;
        });
    storage->handshake(true);
    run_until(3);
    // The new answer replaces the earlier one for the same operation. The status is that of an
    // error, and m_version_mismatch gives the reason.
    EXPECT_EQ(results[2], "handshake 3");
    EXPECT_TRUE(handshakes[1].m_version_mismatch);
    // The argument of handshake comes back in the event as m_silent, so the receiver can tell the
    // two forms of the call apart.
    EXPECT_EQ(handshakes[1].m_silent, 1);
    EXPECT_EQ(handshakes[1].m_service_version, Version(2, 1));

    service.answer<_ns1__IsFilterLibraryOnline, _ns1__IsFilterLibraryOnlineResponse>(
        "IsFilterLibraryOnline", [](struct soap* soap, const auto&, auto& response) {
            // Both objects are allocated through the request's soap context, which owns them. The
            // response only holds pointers, so locals of this lambda would be gone before the
            // reply is written.
            response.StatusMessage = soap_new_ns1__ArrayOfLanguageStringPair(soap);
            auto* pair = soap_new_ns1__LanguageStringPair(soap);
            pair->Language = L"en";
            pair->Message = L"Maintenance";
            response.StatusMessage->LanguageStringPair.push_back(pair);
        });
    storage->handshake(false);
    run_until(4);
    EXPECT_TRUE(handshakes[2].m_offline);
    EXPECT_EQ(handshakes[2].m_offline_messages.get_value("en"), L"Maintenance");

    // An unreachable service is a connection failure.
    storage->set_library_url(L"https://127.0.0.1:1");
    storage->handshake(false);
    run_until(5);
    // The usage result takes a place in results but none in handshakes, so entry 4 here matches
    // handshake 3. The message shows that the handshake failed at the online check.
    EXPECT_EQ(results[4], "handshake 4");
    EXPECT_EQ(handshakes[3].m_result.m_message, L"is_filter_library_online() failed.");
}

TEST_F(DownloadStorageTls, AbortCancelsTheRunningRequestAndLaterRequestsRunNormally)
{
    // With nothing running, abort returns once the storage's thread has handled it.
    storage->abort();
    EXPECT_FALSE(storage->get_client().is_aborted());

    service.set_behaviour(ServiceBehaviour::Stall);
    storage->handshake(false);
    // Waits until the service has seen the request. An abort sent earlier could find the request
    // still waiting instead of running.
    while (service.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    storage->abort();
    run_until(1);
    // Status 2 with an empty message marks a cancellation, as opposed to the failures above, which
    // carry a text.
    EXPECT_EQ(results[0], "handshake 2");
    EXPECT_EQ(handshakes[0].m_result.m_message, L"");
}

TEST_F(DownloadStorageTls, TheRequestLogHasALinePerRequestAndNoPassword)
{
    // Has to exist before open_logs(), so that the log is created in this scratch folder, where it
    // is read at the end.
    ParvaneTests::ScratchTemporaryFolder temporary;
    storage->open_logs();
    // Empty search text is rejected in the call itself and leaves no line in the log, as the final
    // comparison shows.
    EXPECT_THROW(storage->initiate_search_filters(L""), Zelk::ArgumentError);
    storage->get_pre_submit_info(L"anna", L"pw-4711");
    run_until(1); // the pre-submit body is not built yet
    // The whole file is compared, so a user name, a password or a second line would fail the test.
    // The wait above ensures that the request has been handled before the file is read.
    EXPECT_EQ(ParvaneTests::file_text(temporary.path() / "pv_download.log"), "request: get_pre_submit_info\n");
}

TEST_F(DownloadStorageTls, UsageStatisticsAreDueAfterSevenDays)
{

    // Times are counted in steps of 100 ns, ten million to the second.
    const std::uint64_t second = 10000000;
    const std::uint64_t last = 130000000000000000ull;
    store.set_last_vote_sync_time(last);
    EXPECT_FALSE(storage->is_usage_stats_due(last + 700000 * second)) << "nothing to send";
    store.add_search_request(L"tile");
    // Seven days are 604800 seconds, and that exact distance is not yet due; one second more is.
    // The search request added above is what gives the statistics something to send.
    EXPECT_FALSE(storage->is_usage_stats_due(last + 604800 * second));
    EXPECT_TRUE(storage->is_usage_stats_due(last + 604801 * second));
    // A current time before the last one counts as due, so a wrong clock cannot hold the
    // statistics back until it catches up.
    EXPECT_TRUE(storage->is_usage_stats_due(last - second)) << "a clock set back";

    // Any two download tasks are one task for an environment.
    const DownloadTask handshake_task(DownloadStartEvent(5, *storage, reply));
    const DownloadTask download_task(DownloadStartEvent(8, *storage, reply));
    // The tasks differ in the first argument of their start events, 5 and 8, and still compare
    // equal. A plain environment task on the same reply environment does not.
    EXPECT_TRUE(handshake_task.equals(download_task));
    EXPECT_FALSE(handshake_task.equals(Zelk::OS::EnvironmentTask(&reply)));
    EXPECT_EQ(DownloadStorage::get_connection_error_text(),
              L"Unable to connect to the server. Please make sure you are connected to the Internet.");
}

} // namespace
