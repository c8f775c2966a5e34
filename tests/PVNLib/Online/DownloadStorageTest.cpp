// The library client's storage: categories and records, the download queue's rules, results of queued
// downloads, requests running on the storage's thread against the TLS test service, abort and the
// usage statistics' due time.
#include "PVNLib/Online/DownloadStorage.h"

#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PreviewPictures.h"
#include "ScratchTemporaryFolder.h"
#include "../Filters/StorageTestFolder.h"
#include "support/LibraryService/TestLibraryService.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategory.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <filesystem>
#include <fstream>
#include <future>
#include <new>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace PVNLib;
using LibraryServiceTest::bytes_of;
using LibraryServiceTest::ServiceBehaviour;
using LibraryServiceTest::TestCertificates;
using LibraryServiceTest::TestLibraryService;
using ParvaneTests::png_bytes;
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

// Fixture for the tests below. The storage under test talks to a local TLS service and posts its
// results to the environment reply, which run_until runs on the test's thread. Handlers registered
// here turn result events into short texts in results, so a test starts requests, calls run_until
// and then compares texts in order of arrival.
class DownloadStorageTls : public ::testing::Test
{
protected:
    // One set of certificates serves the whole suite and is created before its first test; every
    // test starts its own service with it.
    static void SetUpTestSuite() { s_certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { s_certificates.reset(); }

    // Members are built in declaration order, whatever the order written here: folder must exist
    // before curves and library use its path, cache_storage before library gets its address, and
    // library before store refers to its structure.
    DownloadStorageTls()
        : service(*s_certificates), curves(empty_curves_folder(folder)),
          cache_storage(1u << 24, std::filesystem::temp_directory_path().wstring()),
          library(std::make_unique<FilterStorage>(library_environment, folder.path(), L"", &cache_storage, false)),
          store(library->get_library_structure())
    {
        storage = std::make_unique<DownloadStorage>(reply, curves, *library, 77);
        storage->set_library_url(Zelk::Strings::from_utf8(service.url()));
        // The service's certificate comes from the suite's own set, so the client is given that
        // set's CA file to verify it against.
        storage->get_client().set_certificate_authorities(s_certificates->ca_file());
        reply.add_handler(
            MethodEventHandler<HandshakeEvent, DownloadStorageTls>(&DownloadStorageTls::on_handshake, this));
        reply.add_handler(
            MethodEventHandler<UsageStatsSentEvent, DownloadStorageTls>(&DownloadStorageTls::on_usage_stats, this));
        reply.add_handler(
            MethodEventHandler<DownloadExceptionEvent, DownloadStorageTls>(&DownloadStorageTls::on_exception, this));
        reply.add_handler(MethodEventHandler<StopEvent, DownloadStorageTls>(&DownloadStorageTls::on_stop, this));
        // The collected values pack several fields into the decimal digits of one number, so a
        // test can compare them as one text. Here "check 13" is status 1 with code 3.
        collect<CheckUpdatesReadyEvent>("check", [this](const CheckUpdatesReadyEvent& event) {
            return event.m_result.m_status * 10 + event.m_code;
        });
        // Three digits: status, categories changed, filters removed. "prolog 101" is status 1 with
        // unchanged categories and a removed filter. The epilog uses the same layout.
        collect<InitialDownloadPrologReadyEvent>("prolog", [this](const InitialDownloadPrologReadyEvent& event) {
            return event.m_result.m_status * 100 + event.m_categories_changed * 10 + event.m_filters_removed;
        });
        collect<InitialDownloadEpilogReadyEvent>("epilog", [this](const InitialDownloadEpilogReadyEvent& event) {
            return event.m_result.m_status * 100 + event.m_categories_changed * 10 + event.m_filters_removed;
        });
        collect<SearchReadyEvent>("search", [](const SearchReadyEvent& event) { return event.m_result.m_status; });
        // Hundreds hold the status, tens whether submission is closed, units whether the user is
        // known. "presubmit 300" is status 3 with both flags clear.
        collect<PreSubmitDataReadyEvent>("presubmit", [](const PreSubmitDataReadyEvent& event) {
            return event.m_result.m_status * 100 + event.m_submission_closed * 10 + event.m_user_known;
        });
        // Submissions and installations also append their message to messages, which therefore has
        // its own numbering: messages[0] belongs to the first of these two kinds of event, not to
        // results[0].
        collect<SubmitReadyEvent>("submit", [this](const SubmitReadyEvent& event) {
            messages.push_back(event.m_result.m_message);
            return event.m_result.m_status * 10 + event.m_limit_reached;
        });
        collect<SelectedToDownloadPrologReadyEvent>("install", [this](const SelectedToDownloadPrologReadyEvent& event) {
            messages.push_back(event.m_result.m_message);
            return event.m_result.m_status;
        });
        collect<SelectedToDownloadEpilogReadyEvent>(
            "installed", [](const SelectedToDownloadEpilogReadyEvent& event) { return event.m_result.m_status; });
        // The records on which most tests build: family 100 in versions 1 to 4, each requiring
        // client version 2, by author anna, in category 5.
        for (int version = 1; version <= 4; ++version)
            store.set_filter_info(100, version, 2, Zelk::LocalizedString(L"Glow"), L"anna", 5);
    }
    ~DownloadStorageTls() override
    {
        // Teardown goes against the order of dependence: the storage refers to the library, and
        // the library holds the address of cache_storage, so each is released before what it uses.
        storage->release();
        storage.reset();
        library->release();
        library.reset();
        cache_storage.release();
    }

    // Runs the reply environment on this thread until the count of results is reached, at most twenty
    // seconds.
    void run_until(std::size_t count)
    {
        // The count is the total since the test began, not the number of further results. A test
        // that has two results and waits for one more passes 3.
        m_expected = count;
        // Results may have been collected already by an earlier run or by events sent directly.
        // Running the environment then would wait for an event that need not come.
        if (results.size() >= count)
            return;
        // The promise lets the watchdog end as soon as the results are in, instead of sleeping out
        // its twenty seconds. On a timeout it posts StopEvent, which makes run() return so that
        // the count check below reports the failure rather than the test hanging.
        std::promise<void> done;
        auto finished = done.get_future();
        std::thread watchdog([&] {
            if (finished.wait_for(std::chrono::seconds(20)) == std::future_status::timeout)
                reply.post_event(StopEvent());
        });
        reply.run();
        // The promise is fulfilled before the join; the other way round the join would last until
        // the watchdog's timeout.
        done.set_value();
        watchdog.join();
        // A fatal assertion in a helper leaves the helper and not the test that called it, so
        // after a timeout the test goes on to its own checks with fewer results.
        ASSERT_GE(results.size(), count);
    }

    bool on_handshake(Environment& environment, const HandshakeEvent& event)
    {
        results.push_back("handshake " + std::to_string(event.m_result.m_status));
        // The whole event is copied, because the tests look at the version, the offline notice and
        // the message long after the handler has returned.
        handshakes.emplace_back(event);
        return settle(environment);
    }
    bool on_usage_stats(Environment& environment, const UsageStatsSentEvent& event)
    {
        results.push_back("usage " + std::to_string(event.m_result.m_status));
        return settle(environment);
    }
    // An exception in a download task counts as a result too. A request that dies this way shows
    // up as "exception" in the comparison instead of running into the watchdog.
    bool on_exception(Environment& environment, const DownloadExceptionEvent&)
    {
        results.push_back("exception");
        return settle(environment);
    }
    // Records each event of the type as "<name> <value>".
    template <class Event>
    void collect(const std::string& name, std::function<int(const Event&)> value)
    {
        // The handler registered below keeps a plain pointer to the collector. Holding each one
        // through a unique_ptr keeps that address fixed when the vector grows.
        m_collectors.push_back(std::make_unique<Collector<Event>>(this, name, std::move(value)));
        auto* collector = static_cast<Collector<Event>*>(m_collectors.back().get());
        reply.add_handler(MethodEventHandler<Event, Collector<Event>>(&Collector<Event>::on_event, collector));
    }
    // Common base without the event type, so that collectors of different events can be owned by
    // one vector and destroyed through it.
    struct CollectorBase
    {
        virtual ~CollectorBase() = default;
    };
    // Receives one type of event, converts it with the given function and appends the text to the
    // test's results. It then calls settle, so collected events end run_until just as the
    // fixture's own handlers do.
    template <class Event>
    struct Collector : CollectorBase
    {
        Collector(DownloadStorageTls* test, std::string name, std::function<int(const Event&)> value)
            : test(test), name(std::move(name)), value(std::move(value))
        {
        }
        bool on_event(Environment& environment, const Event& event)
        {
            test->results.push_back(name + " " + std::to_string(value(event)));
            return test->settle(environment);
        }
        DownloadStorageTls* test;
        std::string name;
        std::function<int(const Event&)> value;
    };

    // Reached when the watchdog has posted its event; it ends run() without adding a result.
    bool on_stop(Environment& environment, const StopEvent&)
    {
        environment.stop();
        return true;
    }
    // Called after each recorded result: stops the environment once the total that run_until waits
    // for is reached. Events still queued at that moment are left for the next run.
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
            // Pushing the record puts it into the category; indexing it is a separate step, after
            // which find_filter(100, version) returns this same object. The fixture never deletes
            // the record itself.
            auto* record = new FilterUpdateInfo(FilterUpdateInfo::STATE_NEW, 100, version, store);
            category.push_back(record);
            storage->index_record(*record);
        }
        return category;
    }

    // A folder with a curve presets file that lists no presets.
    static std::wstring empty_curves_folder(const ParvaneTests::StorageTestFolder& folder)
    {
        // Static and given the folder as a parameter, because it runs in the constructor's
        // initializer list while most members do not exist yet.
        const std::wstring curves = folder.file(L"Curves");
        Zelk::IO::create_directories(curves);
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CurvePresets>\n\t<Index/>\n</CurvePresets>\n";
        Zelk::IO::replace_file_contents(curves + L"/CurvePresets.xml", text.data(), text.size());
        return curves;
    }

    // The service offers exactly these (family, version) pairs; ratings and short information answer empty.
    void offer(const std::vector<std::pair<int, int>>& pairs)
    {
        // Answering an action again replaces its earlier answer, so a test can call this and then
        // override single actions. The list is captured by value since the answer is used after
        // this method has returned.
        service.answer<_ns1__GetFamiliesVersions, _ns1__GetFamiliesVersionsResponse>(
            "GetFamiliesVersions", [pairs](struct soap* soap, const auto&, auto& response) {
                response.GetFamiliesVersionsResult = true;
                // Objects from the soap_new functions belong to the soap context and are released
                // with it, so nothing is deleted here.
                response.filters = soap_new_ns1__ArrayOfFamilyVersion(soap);
                for (const auto& [family, version] : pairs)
                {
                    auto* item = soap_new_ns1__FamilyVersion(soap);
                    item->id = family;
                    item->version = version;
                    response.filters->FamilyVersion.push_back(item);
                }
            });
        // Ratings and short information succeed with an empty array that is present, rather than
        // with no array.
        service.answer<_ns1__GetRatingInfo, _ns1__GetRatingInfoResponse>(
            "GetRatingInfo", [](struct soap* soap, const auto&, auto& response) {
                response.GetRatingInfoResult = true;
                response.ratings = soap_new_ns1__ArrayOfRatingInfo(soap);
            });
        service.answer<_ns1__GetFiltersShortInfo, _ns1__GetFiltersShortInfoResponse>(
            "GetFiltersShortInfo", [](struct soap* soap, const auto&, auto& response) {
                response.GetFiltersShortInfoResult = true;
                response.filters = soap_new_ns1__ArrayOfFilterShortInfo(soap);
            });
    }

    // An installed library filter of the family and version, made from the minimal filter.
    void install(int family, int version)
    {
        // The file is written into the library folder first and then registered with the library,
        // so the folder must exist. Repeated calls find it there already.
        Zelk::IO::create_directories(folder.file(L"System/Library"));
        library->add_library_filter(
            LibraryFilterInfo::save_as_library_file(*minimal_filter(), family, version, folder.file(L"System/Library")),
            nullptr);
    }
    // Loads a new object on each call, so a test may change the filter, as the search test does
    // with the description, without affecting others.
    static std::unique_ptr<FilterInfo> minimal_filter()
    {
        auto filter = std::make_unique<FilterInfo>();
        Version version;
        filter->load(ParvaneTests::MINIMAL_FILTER_PATH, version);
        return filter;
    }

    // "<state>:<family>-<version>" of each record of the category.
    static std::vector<std::string> records_of(DownloadCategory& category)
    {
        // The state comes first as its number. In the update check "2:102-4" is a new filter,
        // family 102 in version 4, and "1:100-2" an installed one.
        std::vector<std::string> records;
        for (auto entry = category.begin(); entry != category.end(); ++entry)
            records.push_back(std::to_string((*entry)->get_state()) + ":" + std::to_string((*entry)->get_family_id()) +
                              "-" + std::to_string((*entry)->get_version_id()));
        return records;
    }

    static std::unique_ptr<TestCertificates> s_certificates;
    TestLibraryService service;
    ParvaneTests::StorageTestFolder folder;
    CurvePresetsCache curves;
    // The library has an environment of its own. The storage's results go to reply, the one that
    // run_until runs.
    Environment library_environment;
    CacheStorage cache_storage;
    std::unique_ptr<FilterStorage> library;
    // Refers into library and must not be used once that is gone. The tests edit the structure
    // through it directly, without the service.
    LibraryStructure& store;
    // Declared before storage and therefore destroyed after it, as the storage is built on it and
    // posts its events there.
    Environment reply;
    std::unique_ptr<DownloadStorage> storage;
    std::vector<std::string> results;
    std::vector<HandshakeEvent> handshakes;
    std::vector<std::wstring> messages;
    std::vector<std::unique_ptr<CollectorBase>> m_collectors;

private:
    // The total that settle compares against; zero until the first run_until.
    std::size_t m_expected = 0;
};

std::unique_ptr<TestCertificates> DownloadStorageTls::s_certificates;

// The family and version of each queue item, in queue order.
std::vector<int> versions_of(const std::list<DownloadQueueItem>& queue)
{
    // Returns the version numbers alone, which identifies the items here because the queue test
    // uses family 100 throughout.
    std::vector<int> versions;
    for (const DownloadQueueItem& item : queue)
        versions.push_back(item.get_filter_record().get_version_id());
    return versions;
}

// Checks the three built-in views, the grouping of library categories, the rules for adding to and
// removing from the downloads, and the data a record takes from the structure.
TEST_F(DownloadStorageTls, CategoriesAndDownloadsKeepTheirRecordsOnce)
{
    // With no library categories the storage has just its three views, at indices 0 to 2.
    EXPECT_EQ(storage->get_categories_count(), 3u);
    EXPECT_EQ(storage->get_category(0).get_name(), L"Downloads");
    EXPECT_EQ(storage->get_category(1).get_name(), L"Search");
    EXPECT_EQ(storage->get_category(2).get_name(), L"Updates");
    EXPECT_THROW(storage->get_category(3), Zelk::ArgumentError);
    EXPECT_FALSE(storage->is_last_in_group(0));

    DownloadCategory& glows = add_records();
    storage->add_library_category(L"Tiles", 1, 6);
    storage->add_library_category(L"Bricks", 2, 7);
    EXPECT_EQ(storage->get_categories_count(), 6u);
    // Library categories come before the views and push them back: after three additions
    // "Downloads" is at index 3 instead of 0. An index into the list therefore has to be worked
    // out again after each change.
    EXPECT_EQ(storage->get_category(3).get_name(), L"Downloads");
    // The categories belong to groups 1, 1 and 2. Index 0 is followed by another of its group, 1
    // ends group 1 and 2 ends group 2. Index 3 is a view and ends no group.
    EXPECT_FALSE(storage->is_last_in_group(0));
    EXPECT_TRUE(storage->is_last_in_group(1));
    EXPECT_TRUE(storage->is_last_in_group(2));
    EXPECT_FALSE(storage->is_last_in_group(3));

    FilterUpdateInfo& record = **glows.begin();
    EXPECT_TRUE(storage->add_to_downloads(record));
    // A second request for a record already in the downloads is refused, and the count stays at
    // one.
    EXPECT_FALSE(storage->add_to_downloads(record));
    EXPECT_EQ(storage->get_downloads_count(), 1u);
    FilterUpdateInfo& installed = **std::next(glows.begin());
    // An installed filter is not accepted for download, so removing it afterwards finds nothing
    // and returns false as well.
    installed.set_state(FilterUpdateInfo::STATE_INSTALLED);
    EXPECT_FALSE(storage->add_to_downloads(installed));
    EXPECT_FALSE(storage->remove_from_downloads(installed));
    EXPECT_TRUE(storage->remove_from_downloads(record));
    EXPECT_EQ(storage->get_downloads_count(), 0u);
    EXPECT_EQ(glows.get_count(), 4u) << "removing from a view leaves the record";
    EXPECT_EQ(&storage->find_filter(100, 2), &installed);
    EXPECT_THROW(storage->find_filter(100, 9), Zelk::ArgumentError);
    // No search has run, so the record has no relevancy and asking for it throws. After a search,
    // filters without a match answer 0 instead.
    EXPECT_THROW(storage->get_relevancy(record), Zelk::ArgumentError);
    // Index 3 is the downloads view, which the record has just left. The category's own remove
    // throws for a missing record, where remove_from_downloads returns false.
    EXPECT_THROW(storage->get_category(3).remove(&record), Zelk::ArgumentError);

    // The record's data.
    EXPECT_EQ(record.get_category_id(), 5);
    EXPECT_EQ(record.get_author_stamp(), L"anna");
    EXPECT_EQ(record.get_file_name(), L"Library_100-1");
    EXPECT_THROW(record.get_preview(), Zelk::StateError);
    // Entries with version 0 test the limits of the required client version: 999 is accepted,
    // while 1000 and -1 throw when it is read.
    store.set_filter_info(100, 0, 1000, Zelk::LocalizedString(L"Glow"), L"", 5);
    store.set_filter_info(101, 0, -1, Zelk::LocalizedString(L"Blur"), L"", 5);
    store.set_filter_info(102, 0, 999, Zelk::LocalizedString(L"Rays"), L"", 5);
    // Version 0 leaves the version out of the file name, giving "Library_100" where version 1
    // gives "Library_100-1".
    EXPECT_EQ(FilterUpdateInfo(2, 100, 0, store).get_file_name(), L"Library_100");
    EXPECT_THROW(FilterUpdateInfo(2, 100, 0, store).get_required_client_version(), Zelk::StateError);
    EXPECT_THROW(FilterUpdateInfo(2, 101, 0, store).get_required_client_version(), Zelk::StateError);
    EXPECT_EQ(FilterUpdateInfo(2, 102, 0, store).get_required_client_version(), 999);
    // Version 1 still answers with its own requirement, 2, although the family's version 0 entry
    // now says 1000.
    EXPECT_EQ(FilterUpdateInfo(2, 100, 1, store).get_required_client_version(), 2);
}

// Priorities are 1 for urgent, 2 for high and 3 for background. Urgent and high items share one
// queue and background items have another. The test first builds both queues, then feeds result
// events in by hand to see what each does to them.
TEST_F(DownloadStorageTls, TheDownloadQueueOrdersByPriorityAndTakesEachFilterOnce)
{
    DownloadCategory& glows = add_records();
    // Records were added in version order, so version n stands n - 1 steps after the first one.
    const auto at = [&](int version) { return std::next(glows.begin(), version - 1); };
    // The first item starts at once and becomes the current download.
    storage->add_preview_to_download_queue(at(1), 3);
    // The item left the queue when it started, which is why the background queue is empty although
    // its priority was 3.
    EXPECT_EQ(storage->get_current_item().get_filter_record().get_version_id(), 1);
    EXPECT_TRUE(storage->get_background_queue().empty());

    // Background, then urgent: one item, at the front of the urgent queue.
    storage->add_preview_to_download_queue(at(2), 3);
    storage->add_preview_to_download_queue(at(2), 1);
    EXPECT_TRUE(storage->get_background_queue().empty());
    EXPECT_EQ(versions_of(storage->get_urgent_queue()), (std::vector<int>{2}));
    // High after urgent, and background after urgent, change nothing.
    storage->add_preview_to_download_queue(at(2), 2);
    storage->add_preview_to_download_queue(at(2), 3);
    // A later request can raise an item's priority but not lower it: version 2 stays urgent after
    // requests with 2 and 3.
    EXPECT_EQ(storage->get_urgent_queue().front().get_priority(), 1);
    EXPECT_TRUE(storage->get_background_queue().empty());
    // Urgent items run latest first, before high items in request order; another kind is another item.
    storage->add_preview_to_download_queue(at(4), 2);
    storage->add_preview_to_download_queue(at(3), 1);
    storage->add_xml_to_download_queue(at(3), 3);
    storage->add_preview_to_download_queue(at(1), 1);
    // The queue starts as 2. Version 4 is high and goes behind it, giving 2, 4. Version 3 is
    // urgent and goes to the front, giving 3, 2, 4, and then version 1 does the same. Its preview
    // is queued although it is also the current download.
    EXPECT_EQ(versions_of(storage->get_urgent_queue()), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(versions_of(storage->get_background_queue()), (std::vector<int>{3}));
    // A priority outside 1 to 3 is not queued.
    storage->add_small_preview_to_download_queue(at(4), 7);
    // Four items in the urgent queue and one in the background queue; the request with priority 7
    // added nothing.
    EXPECT_EQ(storage->get_urgent_queue().size() + storage->get_background_queue().size(), 5u);

    // An error result starts the next item, as a failed task does; a canceled one empties the queues.
    std::vector<FilterDataReadyEventArgs> raised;
    struct Window
    {
        // Points to the test's vector, so the arguments of each raised result can be checked after
        // the event has been handled.
        std::vector<FilterDataReadyEventArgs>* raised;
        void on_ready(const FilterDataReadyEventArgs& arguments) { raised->push_back(arguments); }
    } window{&raised};
    storage->m_filter_data_ready.subscribe(Zelk::Events::make_invoke_adapter(&window, &Window::on_ready));
    // Each item carries a generation number and its result must bring it back. A result with the
    // number of an earlier generation is ignored, as the end of this test shows.
    const std::uint32_t generation = storage->get_current_item().get_generation();
    FilterPreviewReadyEvent failed(DownloadResult(3, L"get_filter_preview(100, 1) failed."), at(1), generation);
    // The event is sent directly and has been handled when the call returns, so the checks can
    // follow without running the environment.
    reply.send_event(failed);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].m_data_kind, FilterDataReadyEventArgs::DATA_PREVIEW);
    EXPECT_EQ(raised[0].m_result.m_status, 3);
    // The front of the urgent queue, version 1, has become the current download, leaving 3, 2 and
    // 4 waiting.
    EXPECT_EQ(storage->get_current_item().get_filter_record().get_version_id(), 1);
    EXPECT_EQ(storage->get_urgent_queue().size(), 3u);
    // A download whose task failed with an exception has ended too: the next item starts, with no result raised.
    DownloadExceptionEvent thrown(9, storage->get_current_item());
    reply.send_event(thrown);
    EXPECT_EQ(raised.size(), 1u);
    // Version 3 has moved up in the same way, leaving 2 and 4. The number of raised results is
    // still one.
    EXPECT_EQ(storage->get_current_item().get_filter_record().get_version_id(), 3);
    EXPECT_EQ(storage->get_urgent_queue().size(), 2u);
    FilterPreviewReadyEvent canceled(DownloadResult(2, L""), at(1), generation);
    reply.send_event(canceled);
    // Status 2 means canceled. Instead of starting the next item it drops versions 2 and 4, the
    // background item and the current download.
    EXPECT_TRUE(storage->get_current_item().is_empty());
    EXPECT_TRUE(storage->get_urgent_queue().empty());
    EXPECT_TRUE(storage->get_background_queue().empty());

    // After a reset for new records the result of an earlier download is dropped.
    const auto stale_position = at(2);
    // Position and generation are taken before the reset, because the handshake drops the library
    // categories and glows can no longer be used to find them.
    storage->add_xml_to_download_queue(stale_position, 1);
    const std::uint32_t stale_generation = storage->get_current_item().get_generation();
    storage->handshake(true);
    EXPECT_TRUE(storage->get_current_item().is_empty());
    EXPECT_EQ(storage->get_library_categories_count(), 0u);
    FilterXmlReadyEvent stale(DownloadResult(1, L""), stale_position, stale_generation);
    reply.send_event(stale);
    // The two results are the error and the canceled one. The stale result has status 1 and still
    // is not raised.
    EXPECT_EQ(raised.size(), 2u);
    // The subscription points to window, a local of this test, while the storage lives on until
    // the fixture is destroyed. It has to end before window does.
    storage->m_filter_data_ready.subscribe(nullptr);
    run_until(1); // the handshake; the downloads queued before it end as stale results
}

// Handshake and usage statistics are requested back to back and must answer in that order. Further
// handshakes then cover a different version, an offline library and a service that cannot be
// reached.
TEST_F(DownloadStorageTls, RequestsRunOneAfterTheOtherOnTheStorageThread)
{
    service.answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
        "GetServiceVersionEx", [](struct soap*, const auto&, auto& response) {
            response.GetServiceVersionExResult = true;
            // The service reports the application's own version, so the handshake finds no
            // mismatch and ends with status 1.
            response.major = get_application_version().get_major();
            response.minor = get_application_version().get_minor();
        });
    storage->handshake(false);
    storage->send_usage_stats();
    run_until(2);
    EXPECT_EQ(results, (std::vector<std::string>{"handshake 1", "usage 1"}));
    EXPECT_EQ(handshakes[0].m_service_version, get_application_version());
    EXPECT_FALSE(handshakes[0].m_version_mismatch);
    EXPECT_EQ(storage->get_service_version(), get_application_version());
    // Sending the statistics also recorded the time, from which the next due time is counted.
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
    // A version mismatch has status 3 and its own flag. The service's version is still handed on,
    // as 2.1.
    EXPECT_EQ(results[2], "handshake 3");
    EXPECT_TRUE(handshakes[1].m_version_mismatch);
    // The argument of handshake comes back in the event as its silent flag.
    EXPECT_EQ(handshakes[1].m_silent, 1);
    EXPECT_EQ(handshakes[1].m_service_version, Version(2, 1));

    service.answer<_ns1__IsFilterLibraryOnline, _ns1__IsFilterLibraryOnlineResponse>(
        "IsFilterLibraryOnline", [](struct soap* soap, const auto&, auto& response) {
            // A status message in the answer is what makes the library offline. The notice holds
            // one text per language and is looked up by language code.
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
    EXPECT_EQ(results[4], "handshake 4");
    EXPECT_EQ(handshakes[3].m_result.m_status, DownloadResult::STATUS_TCP_ERROR);
    // The message names the online check: that call failed, so the handshake did not get as far as
    // comparing versions.
    EXPECT_EQ(handshakes[3].m_result.m_message, L"is_filter_library_online() failed.");
}

TEST_F(DownloadStorageTls, AbortCancelsTheRunningRequestAndLaterRequestsRunNormally)
{
    // With nothing running, abort returns once the storage's thread has handled it.
    storage->abort();
    // Aborting an idle storage leaves no mark behind. If the client stayed aborted, the handshake
    // below would never reach the service and the loop waiting for it would not end.
    EXPECT_FALSE(storage->get_client().is_aborted());

    service.set_behaviour(ServiceBehaviour::Stall);
    storage->handshake(false);
    // The request must have arrived before abort is called; otherwise the test could cancel a
    // request that is still waiting for its turn.
    while (service.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    storage->abort();
    run_until(1);
    // Status 2, canceled, with an empty message: a cancellation does not carry the text of a
    // failed operation.
    EXPECT_EQ(results[0], "handshake 2");
    EXPECT_EQ(handshakes[0].m_result.m_message, L"");
}

// Niceness of this process's thread whose name starts with the prefix; -100 when there is none.
static int niceness_of_thread_named(const std::string& prefix)
{
    // On Linux each thread of the process has a directory here, named by its thread id, and its
    // comm file holds the thread's name. The kernel cuts names to 15 characters, which is one
    // reason to compare a prefix.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // On Linux PRIO_PROCESS with a thread id addresses that single thread, so the result is
        // the niceness of the thread found.
        if (name.rfind(prefix, 0) == 0)
            return getpriority(PRIO_PROCESS, static_cast<id_t>(std::stoi(entry.path().filename().string())));
    }
    // Lies outside the range of niceness, -20 to 19, and cannot be taken for a real value.
    return -100;
}

// Whether a thread of this process may lower its niceness again once it raised it.
static bool can_lower_niceness()
{
    bool allowed = false;
    // Tried on a thread of its own, because niceness belongs to the thread on Linux. If it cannot
    // be lowered again, it is the probe that is left with the higher value and not the test's
    // thread.
    std::thread probe([&allowed] {
        const id_t self = static_cast<id_t>(gettid());
        const int start = getpriority(PRIO_PROCESS, self);
        // A thread already at 19 cannot go up a step, so the answer stays false.
        if (start < 19 && setpriority(PRIO_PROCESS, self, start + 1) == 0)
            allowed = setpriority(PRIO_PROCESS, self, start) == 0;
    });
    probe.join();
    return allowed;
}

// The storage's thread runs at the framework's lowest level (19 above the test's niceness, at most 19), while
// it waits for a request and while the update's prolog waits for the service.
TEST_F(DownloadStorageTls, TheStorageThreadRunsAtTheLowestLevel)
{
    // The value is relative to the test's own niceness and capped: started at 0 it is 19, at 5
    // also 19, at -5 it is 14.
    const int lowest = std::min(19, getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())) + 19);
    EXPECT_EQ(niceness_of_thread_named("DownloadStg"), lowest);

    service.set_behaviour(ServiceBehaviour::Stall);
    storage->initiate_update_prolog();
    // The niceness has to be read while the prolog is really waiting for the service, so the
    // request must have arrived first.
    while (service.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(niceness_of_thread_named("DownloadStg"), lowest);
    storage->abort();
    run_until(1);
    // Status 2 for the abort, with no changed categories and no removed filters.
    EXPECT_EQ(results[0], "prolog 200");
    EXPECT_EQ(niceness_of_thread_named("DownloadStg"), lowest);
}

// Every other request runs at the normal level where the system lets the thread come back up (the test may run
// without that privilege), and the thread drops to the lowest level after it.
TEST_F(DownloadStorageTls, OtherRequestsRunAtTheNormalLevelAndTheThreadDropsAfterThem)
{
    const int lowest = std::min(19, getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())) + 19);
    // Without permission to lower its niceness the thread cannot leave the lowest level. The same
    // value is then expected during the request as after it.
    const int normal = can_lower_niceness()
                           ? Zelk::Threading::Detail::level_niceness(2, Zelk::Threading::Detail::get_start_niceness())
                           : lowest;
    service.set_behaviour(ServiceBehaviour::Stall);
    storage->handshake(false);
    while (service.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Read while the service holds the handshake's answer back, which keeps the request running
    // until the abort below.
    EXPECT_EQ(niceness_of_thread_named("DownloadStg"), normal);
    storage->abort();
    run_until(1);
    EXPECT_EQ(results[0], "handshake 2");
    // The result is posted before the thread drops back: wait for the drop (a generous guard against a hang).
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (niceness_of_thread_named("DownloadStg") != lowest && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(niceness_of_thread_named("DownloadStg"), lowest);
}


// Compares the complete log text, so an additional line or a password anywhere in it makes the
// test fail.
TEST_F(DownloadStorageTls, TheRequestLogHasALinePerRequestAndNoPassword)
{
    // Must exist before open_logs, because the log is created in the temporary folder that this
    // object sets up.
    ParvaneTests::ScratchTemporaryFolder temporary;
    storage->open_logs();
    // The empty search is refused with an exception before it becomes a request. It leaves no line
    // in the log, and run_until(1) below waits for the other request alone.
    EXPECT_THROW(storage->initiate_search_filters(L""), Zelk::ArgumentError);
    storage->get_pre_submit_info(L"anna", L"pw-4711");
    run_until(1);
    // The service of the test answers the filters' names with nothing: the failure's fixed text follows.
    EXPECT_EQ(ParvaneTests::file_text(temporary.path() / "pv_download.log"),
              "request: get_pre_submit_info\nfailure: Server report broken data. get_filters_short_info() failed.\n");
}

// A failed request's result carries the operation's fixed text, which also goes to the request log.
TEST_F(DownloadStorageTls, AFailedRequestCarriesItsFixedTextAndLogsIt)
{
    ParvaneTests::ScratchTemporaryFolder temporary;
    storage->open_logs();
    // The fixture does not collect this event itself. The message is stored as well, because the
    // fixed text is what the test is about.
    collect<FilterXmlReadyEvent>("xml", [this](const FilterXmlReadyEvent& event) {
        messages.push_back(event.m_result.m_message);
        return event.m_result.m_status;
    });
    DownloadCategory& glows = add_records();
    const auto at = [&](int version) { return std::next(glows.begin(), version - 1); };
    const struct
    {
        // Run at the start of its row and not while the table is built. Each setting replaces the
        // one before, so they must be applied one at a time.
        std::function<void()> serve;
        std::wstring message;
    } rows[] = {
        {[&] {
             service.answer<_ns1__GetFilterXml, _ns1__GetFilterXmlResponse>(
                 "GetFilterXml",
                 [](struct soap*, const auto&, auto& response) { response.GetFilterXmlResult = false; });
         },
         L"get_filter_xml(100, 1) failed."},
        {[&] {
             service.answer<_ns1__GetFilterXml, _ns1__GetFilterXmlResponse>(
                 "GetFilterXml", [](struct soap*, const auto&, auto& response) { response.GetFilterXmlResult = true; });
         },
         L"Server report broken data. get_filter_xml(100, 2) failed."},
        {[&] { service.set_behaviour(ServiceBehaviour::Fault); }, L"get_filter_xml(100, 3) failed."},
    };
    // Counts rows, versions and results together: row 1 asks for version 1 and waits for one
    // result, and its expected text contains "(100, 1)". A new version per row also keeps an
    // earlier download from answering the request.
    int version = 1;
    for (const auto& row : rows)
    {
        row.serve();
        storage->add_xml_to_download_queue(at(version), 1);
        run_until(static_cast<std::size_t>(version));
        // The three causes share status 3. What tells them apart is the text: a success without a
        // file has the broken data sentence in front, while a refusal and a service fault do not.
        EXPECT_EQ(results.back(), "xml 3");
        EXPECT_EQ(messages.back(), row.message);
        const std::string logged = "failure: " + Zelk::Strings::to_utf8(row.message) + "\n";
        EXPECT_NE(ParvaneTests::file_text(temporary.path() / "pv_download.log").find(logged), std::string::npos)
            << logged;
        ++version;
    }
}

TEST_F(DownloadStorageTls, UsageStatisticsAreDueAfterSevenDays)
{

    // Times are in units of 100 nanoseconds, ten million to the second.
    const std::uint64_t second = 10000000;
    const std::uint64_t last = 130000000000000000ull;
    store.set_last_vote_sync_time(last);
    // 700000 seconds is more than eight days, yet without collected data there is nothing due. The
    // search request added next is enough data.
    EXPECT_FALSE(storage->is_usage_stats_due(last + 700000 * second)) << "nothing to send";
    store.add_search_request(L"tile");
    // Seven days are 7 * 86400 = 604800 seconds. Exactly that long is not yet enough; one more
    // second is.
    EXPECT_FALSE(storage->is_usage_stats_due(last + 604800 * second));
    EXPECT_TRUE(storage->is_usage_stats_due(last + 604801 * second));
    // A last time that lies in the future counts as due, so a clock that was once set ahead does
    // not hold the statistics back until it is reached again.
    EXPECT_TRUE(storage->is_usage_stats_due(last - second)) << "a clock set back";

    // Any two download tasks are one task for an environment.
    const DownloadTask handshake_task(DownloadStartEvent(5, *storage, reply));
    // The two events have different request types, 5 and 8. Equality goes by the kind of task and
    // not by the request it carries.
    const DownloadTask download_task(DownloadStartEvent(8, *storage, reply));
    EXPECT_TRUE(handshake_task.equals(download_task));
    EXPECT_FALSE(handshake_task.equals(Zelk::OS::EnvironmentTask(&reply)));
    EXPECT_EQ(DownloadStorage::get_connection_error_text(),
              L"Unable to connect to the server. Please make sure you are connected to the Internet.");
}


// Prepares one family for each outcome of a check: an update, a new filter, filters for newer
// clients, a category whose group is unknown, and a filter no longer offered.
TEST_F(DownloadStorageTls, TheUpdateCheckOffersNewUpdatedAndUnavailableFiltersByCategory)
{
    const int major = get_application_version().get_major();
    store.put_group({Zelk::LocalizedString(L"Effects"), 1, FilterType(1), 3});
    store.put_category({Zelk::LocalizedString(L"Beta"), 5, 1});
    store.put_category({Zelk::LocalizedString(L"alpha"), 6, 1});
    // Group 99 is not in the structure, so this category and its family 103 appear nowhere in the
    // result.
    store.put_category({Zelk::LocalizedString(L"Lost"), 7, 99});
    // The revision at which the check goes on to build categories. The next test shows that 12
    // ends the check early with code 1.
    store.set_categories_list_revision(13);
    // Family 100 (versions 1 to 4, all runnable) has version 2 installed and a version 5 for a newer client.
    store.set_filter_info(100, 5, major + 1, Zelk::LocalizedString(L"Glow"), L"", 5);
    install(100, 2);
    // Only newer clients can run family 101; family 104 too, and it is installed.
    store.set_filter_info(101, 1, major + 1, Zelk::LocalizedString(L"Rays"), L"", 6);
    store.set_filter_info(101, 2, major + 2, Zelk::LocalizedString(L"Rays"), L"", 6);
    store.set_filter_info(102, 4, major, Zelk::LocalizedString(L"Blur"), L"", 6);
    store.set_filter_info(103, 1, major, Zelk::LocalizedString(L"Void"), L"", 7);
    store.set_filter_info(104, 1, major + 1, Zelk::LocalizedString(L"Wood"), L"", 5);
    store.set_filter_info(104, 2, major + 1, Zelk::LocalizedString(L"Wood"), L"", 5);
    install(104, 1);
    // Family 105 is no longer offered and not installed.
    store.set_filter_info(105, 1, major, Zelk::LocalizedString(L"Gone"), L"", 6);
    offer(
        {{100, 1}, {100, 2}, {100, 3}, {100, 4}, {100, 5}, {101, 1}, {101, 2}, {102, 4}, {103, 1}, {104, 1}, {104, 2}});

    storage->check_filter_updates(false);
    run_until(1);
    EXPECT_EQ(results[0], "check 13");
    ASSERT_EQ(storage->get_library_categories_count(), 2u) << "the category of an unknown group is left out";
    // Categories are sorted by name without regard to case; by character codes "Beta" would come
    // before "alpha".
    EXPECT_EQ(storage->get_category(0).get_name(), L"alpha");
    EXPECT_EQ(storage->get_category(1).get_name(), L"Beta");
    // Both versions of family 101 need a newer client, so its latest one is listed with state 4,
    // unavailable. Version 4 of family 102 can run and is new, state 2.
    EXPECT_EQ(records_of(storage->get_category(0)), (std::vector<std::string>{"4:101-2", "2:102-4"}));
    // The library category lists the installed version with state 1. The newer version of the same
    // family is listed among the updates.
    EXPECT_EQ(records_of(storage->get_category(1)), (std::vector<std::string>{"1:100-2", "1:104-1"}));
    // Two library categories put the updates view at index 4. Family 100 is offered version 4, the
    // highest this client can run, and not 5. For family 104 the newer version needs a newer
    // client and is shown with state 4.
    EXPECT_EQ(records_of(storage->get_category(4)), (std::vector<std::string>{"3:100-4", "4:104-2"}));
    // The view and the index hold the same object, not a copy, so a change of state is seen
    // through both.
    EXPECT_EQ(&storage->find_filter(100, 4), *storage->get_category(4).begin());
    // The check also tidies the structure: a filter neither offered nor installed loses its entry.
    EXPECT_FALSE(store.has_filter(105, 1));
    EXPECT_TRUE(DownloadStorage::compare_categories(storage->get_category(0), storage->get_category(1)));

    // Records in window order: by group order, category id, then the higher family first.
    std::vector<DownloadCategory::Position> positions;
    for (std::uint32_t index = 0; index < 2; ++index)
        for (auto entry = storage->get_category(index).begin(); entry != storage->get_category(index).end(); ++entry)
            positions.push_back(entry);
    std::sort(positions.begin(), positions.end(), FilterOrderByCategory(store));
    // Category 5 has the lower id and comes first, with its families as 104, 100. Category 6
    // follows with 102, 101.
    EXPECT_EQ((*positions.front())->get_family_id(), 104);
    EXPECT_EQ((*positions.back())->get_family_id(), 101);
}

// The quick check reports without changing the structure, and the full update acts on what it
// found. The prolog and epilog must be run in that order.
TEST_F(DownloadStorageTls, ChecksReportAChangedRevisionAndAWithdrawnInstalledFilterWhichTheFullUpdateRemoves)
{
    store.put_group({Zelk::LocalizedString(L"Effects"), 1, FilterType(1), 3});
    store.put_category({Zelk::LocalizedString(L"Glows"), 5, 1});
    install(100, 2);
    offer({{100, 2}, {100, 3}, {100, 4}});
    store.set_categories_list_revision(12);
    storage->check_filter_updates(true);
    run_until(1);
    // Code 1: the revision differs from the service's. The check stops there and builds no
    // categories.
    EXPECT_EQ(results[0], "check 11");
    EXPECT_EQ(storage->get_library_categories_count(), 0u);

    // Version 1 is withdrawn while the family is installed: the check keeps it and builds nothing.
    store.set_categories_list_revision(13);
    storage->check_filter_updates(true);
    run_until(2);
    // Code 2: the revision agrees, but version 1 is in the structure and no longer offered while
    // the family is installed. The caller learns of it and the entry stays.
    EXPECT_EQ(results[1], "check 12");
    EXPECT_TRUE(store.has_filter(100, 1));
    // Without library categories index 0 is the downloads view.
    EXPECT_TRUE(storage->get_category(0).is_empty());

    storage->initiate_update_prolog();
    run_until(3);
    // The last digit reports the removed filter and the middle one that the categories themselves
    // did not change.
    EXPECT_EQ(results[2], "prolog 101");
    EXPECT_FALSE(store.has_filter(100, 1));
    storage->initiate_update_epilog();
    run_until(4);
    EXPECT_EQ(results[3], "epilog 101");
    ASSERT_EQ(storage->get_library_categories_count(), 1u);
    EXPECT_EQ(records_of(storage->get_category(0)), (std::vector<std::string>{"1:100-2"}));
    // One library category puts the updates view at index 3.
    EXPECT_EQ(records_of(storage->get_category(3)), (std::vector<std::string>{"3:100-4"}));

    // A later check finds nothing withdrawn.
    storage->check_filter_updates(true);
    run_until(5);
    // With version 1 gone from the structure the check runs through and ends with code 3.
    EXPECT_EQ(results[4], "check 13");
}

// A structure update that no longer lists an installed filter moves it to the custom filters, the user's presets
// included, as the notice says; so does one whose family the service placed in a category it did not send (the
// structure file stays readable). The filters it still lists stay in the library, in their new categories. None
// disappears while its file is there.
TEST_F(DownloadStorageTls, AFilterTheNewStructureDropsMovesToTheCustomFilters)
{
    // The instance is shared by the whole process, so another test may have installed it already.
    if (!ComponentDefaults::has_instance())
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L""));
    (void)RootComponent::get_class_info_static();
    store.put_group({Zelk::LocalizedString(L"Effects"), 1, FilterType(1), 3});
    store.put_category({Zelk::LocalizedString(L"Glows"), 5, 1});
    store.set_filter_info(200, 1, 2, Zelk::LocalizedString(L"Shine"), L"", 5);
    store.set_filter_info(300, 1, 2, Zelk::LocalizedString(L"Haze"), L"", 5);
    store.set_filter_info(400, 1, 2, Zelk::LocalizedString(L"Mist"), L"", 5);
    // Group, category and records are on disk before the library loads, and the filters are
    // installed after that load.
    store.save_structure();
    library->load(true);
    for (const int family : {100, 200, 300, 400})
        install(family, 1);
    LibraryFilterInfo* withdrawn = library->get_library_filter(200);
    ASSERT_NE(withdrawn, nullptr);
    // The filter's contents are loaded before a preset is added. The count taken afterwards
    // identifies this filter when it turns up among the custom ones.
    ensure_filter_loaded(*withdrawn);
    withdrawn->add_preset();
    const std::uint32_t presets = withdrawn->get_presets_count();
    ASSERT_TRUE(library->get_user_filters().empty());

    // The service's own structure: another group and category; family 200 is no longer offered, and family 400
    // is placed in a category the answer does not hold.
    service.answer<_ns1__GetCategoriesListEx, _ns1__GetCategoriesListExResponse>(
        "GetCategoriesListEx", [](struct soap* soap, const auto&, auto& response) {
            response.GetCategoriesListExResult = true;
            response.serverRevision = 21;
            response.serverContentRevision = 5;
            response.groups = soap_new_ns1__ArrayOfGroupInfo(soap);
            response.categories = soap_new_ns1__ArrayOfCategoryInfo(soap);
            response.families = soap_new_ns1__ArrayOfFamilyInfo(soap);
            auto* group = soap_new_ns1__GroupInfo(soap);
            group->id = 2;
            group->language = L"en";
            group->name = L"Looks";
            group->filterType = ns1__FilterType__Texture;
            group->order = 2;
            response.groups->GroupInfo.push_back(group);
            auto* category = soap_new_ns1__CategoryInfo(soap);
            category->id = 7;
            category->group = 2;
            category->language = L"en";
            category->name = L"Lights";
            response.categories->CategoryInfo.push_back(category);
            // Families 100 and 300 go to the new category 7, family 400 to category 99, which the
            // answer does not contain, and family 200 is missing.
            for (const auto& [id, placed] : {std::pair{100, 7}, std::pair{300, 7}, std::pair{400, 99}})
            {
                auto* family = soap_new_ns1__FamilyInfo(soap);
                family->id = id;
                family->category = placed;
                response.families->FamilyInfo.push_back(family);
            }
        });
    // Family 400 is still offered here, so what moves it out of the library is its missing
    // category and not a withdrawal.
    offer({{100, 1}, {300, 1}, {400, 1}});
    storage->initiate_update_prolog();
    run_until(1);
    // Status 1 with both flags set: the categories changed and a filter was removed.
    EXPECT_EQ(results[0], "prolog 111");
    storage->initiate_update_epilog();
    run_until(2);
    EXPECT_EQ(results[1], "epilog 111");

    const FilterCategory* lights = library->find_library_category(7);
    ASSERT_NE(lights, nullptr);
    for (const int family : {100, 300})
    {
        LibraryFilterInfo* kept = library->get_library_filter(family);
        ASSERT_NE(kept, nullptr) << family;
        // Counts rather than searches, so that a filter listed twice in its new category would
        // fail as well.
        EXPECT_EQ(std::count(lights->get_filters().begin(), lights->get_filters().end(), kept), 1) << family;
    }
    EXPECT_EQ(library->get_library_filter(200), nullptr);
    EXPECT_EQ(library->get_library_filter(400), nullptr);
    // The files of families 200 and 400 have left the library folder; their new places are checked
    // below.
    EXPECT_EQ(folder.list(L"System/Library"),
              (std::vector<std::wstring>{L"Library_100-1.pvxml", L"Library_300-1.pvxml"}));
    // No ".bad" file beside the structure file: the saved structure was not rejected on reading,
    // in spite of family 400's unknown category.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.file(L"System/LibraryStructure.xml.bad"))));
    ASSERT_EQ(library->get_user_filters().size(), 2u);
    const FilterCategory* custom = library->get_default_user_category();
    std::vector<std::uint32_t> counts;
    for (const auto& moved : library->get_user_filters())
    {
        EXPECT_EQ(std::count(custom->get_filters().begin(), custom->get_filters().end(), moved.get()), 1);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(moved->get_path())));
        ensure_filter_loaded(*moved);
        counts.push_back(moved->get_presets_count());
    }
    // Exactly one of the two has the count noted above. Both came from the same minimal filter,
    // and the preset was added to family 200 alone.
    EXPECT_EQ(std::count(counts.begin(), counts.end(), presets), 1) << "the user's preset comes along";

    // The next load shows them where they went.
    library->reload(true);
    EXPECT_EQ(library->get_user_filters().size(), 2u);
    EXPECT_NE(library->get_library_filter(100), nullptr);
    EXPECT_NE(library->get_library_filter(300), nullptr);
}

// Seven names cover one match, a match with a full stop, a repeated word, two longer words that
// merely begin with the word, and two without it. The expected relevancies are worked out by hand
// below.
TEST_F(DownloadStorageTls, TheLibrarySearchWeighsWholeWordsByFieldAndRarity)
{
    const int major = get_application_version().get_major();
    DownloadCategory& category = storage->add_library_category(L"Tiles", 1, 5);
    const std::vector<std::pair<int, std::wstring>> names{
        {200, L"Seamless Tile"}, {201, L"seamless tile."}, {202, L"Tiles"}, {203, L"Tilework"},
        {204, L"Tile tile"},     {205, L"Glow"},           {206, L"Blur"}};
    for (const auto& [family, name] : names)
    {
        // Only the first can run here: the others are searched by name and author alone.
        store.set_filter_info(family, 1, family == 200 ? major : major + 1, Zelk::LocalizedString(name), L"", 5);
        auto* record = new FilterUpdateInfo(FilterUpdateInfo::STATE_NEW, family, 1, store);
        category.push_back(record);
        storage->index_record(*record);
    }
    // The first one's filter file is cached, with the word in its description.
    auto source = minimal_filter();
    // The word directly follows a line break tag, so it is found as a whole word only if the tag
    // separates words.
    source->set_description(Zelk::LocalizedString(L"A[br]Tile pattern."));
    // The cache folder is where the storage keeps downloaded filter files, so the search can read
    // this description without a request.
    LibraryFilterInfo::save_as_library_file(*source, 200, 1, folder.file(L"System/Cache"));

    storage->initiate_search_filters(L"Tile");
    run_until(1);
    EXPECT_EQ(results[0], "search 1");
    // Families 200, 201 and 204 match. With one library category the search view is at index 2.
    EXPECT_EQ(storage->get_category(2).get_count(), 3u);
    const auto relevancy = [&](int family) { return storage->get_relevancy(storage->find_filter(family, 1)); };
    // Three of seven names hold the word (7 / 3 = 2 in whole numbers); the one description of one filter
    // with information holds it (1 / 1 = 1).
    EXPECT_NEAR(relevancy(201), 10.0 * std::log(7.0 / 3.0), 1e-9);
    // The word occurs twice in this name, which multiplies the weight by 1.5, to about 12.71. The
    // second occurrence adds half of the first.
    EXPECT_NEAR(relevancy(204), 10.0 * 1.5 * std::log(7.0 / 3.0), 1e-9);
    // A description weighs 5. Its rarity 1 / 1 has the logarithm 0, for which 0.001 is counted, so
    // the match adds 0.005 instead of nothing.
    EXPECT_NEAR(relevancy(200), 10.0 * std::log(7.0 / 3.0) + 5.0 * 0.001, 1e-9)
        << "a match in the description adds to the match in the name";
    EXPECT_EQ(relevancy(202), 0.0);
    EXPECT_EQ(relevancy(203), 0.0);
    // Search words are kept in lower case for the statistics, although the request was written
    // "Tile".
    EXPECT_EQ(store.get_search_requests().count(L"tile"), 1u);
    EXPECT_EQ(DownloadStorage::split_search_words(L"hello, world!"), (std::vector<std::wstring>{L"hello", L"world"}));
    // Punctuation ends a word, so "tile." counts, while "tiles" is another word.
    EXPECT_EQ(DownloadStorage::count_whole_words(L"tile tile tile. tiles", L"tile"), 3u);
}

// Follows the user through the submission: a successful pre-submit request makes the user known to
// the storage, a failed one takes that away, and submissions depend on it.
TEST_F(DownloadStorageTls, PreSubmitListsTheUsersFiltersAndSubmissionReportsUnknownUsersAndTheLimit)
{
    service.answer<_ns1__GetFiltersShortInfo, _ns1__GetFiltersShortInfoResponse>(
        "GetFiltersShortInfo", [](struct soap* soap, const auto&, auto& response) {
            response.GetFiltersShortInfoResult = true;
            response.filters = soap_new_ns1__ArrayOfFilterShortInfo(soap);
            auto* info = soap_new_ns1__FilterShortInfo(soap);
            info->familyId = 205;
            info->version = 7;
            info->clientVersion = 2;
            info->categoryId = 9;
            info->name = soap_new_ns1__ArrayOfLocalizedName(soap);
            auto* name = soap_new_ns1__LocalizedName(soap);
            name->language = L"en";
            name->name = L"Bricks";
            info->name->LocalizedName.push_back(name);
            response.filters->FilterShortInfo.push_back(info);
        });
    storage->get_pre_submit_info(L"anna", L"pw");
    run_until(1);
    EXPECT_EQ(results[0], "presubmit 100");
    ASSERT_EQ(storage->get_user_filters().size(), 1u);
    EXPECT_EQ(storage->get_user_filters()[0].m_name, L"Bricks");
    // The service sends just a major number. The storage completes it to version 2.1.
    EXPECT_EQ(storage->get_user_filters()[0].m_client_version, Version(2, 1));
    // With an empty name the request fails, and the user accepted before is forgotten: the
    // submission that follows is refused as unauthorized.
    storage->get_pre_submit_info(L"", L"");
    run_until(2);
    EXPECT_EQ(results[1], "presubmit 300");

    const auto filter = minimal_filter();
    const SubmitParams::RenderedImages images;
    storage->submit_new_filter(*filter, 5, 0, images, 1, 2, 3, 4, {});
    run_until(3);
    EXPECT_EQ(results[2], "submit 30");
    EXPECT_EQ(messages[0], L"Unexpected unauthorized user.");
    // The limit is reported through its own digit, as "submit 31" with an empty message, so the
    // caller can tell it from an ordinary failure.
    service.answer<_ns1__SubmitFilterEx, _ns1__SubmitFilterExResponse>(
        "SubmitFilterEx",
        [](struct soap*, const auto&, auto& response) { response.SubmitFilterExResult = ns1__Result__LimitReached; });
    storage->get_pre_submit_info(L"anna", L"pw");
    storage->submit_new_filter(*filter, 5, 0, images, 1, 2, 3, 4, {});
    // Two requests were queued, so results[3] is the pre-submit answer and results[4] the
    // submission.
    run_until(5);
    EXPECT_EQ(results[4], "submit 31");
    EXPECT_EQ(messages[1], L"");
    // A submission that reached the service gave its record up: without parameters the submission fails as a
    // whole.
    DownloadStartEvent again(DownloadRequestType::SUBMIT, *storage, reply);
    // The request is run directly on the test's thread, without the queue, so its exception can be
    // observed here.
    EXPECT_THROW(storage->run_request(again), Zelk::StateError);
    // A refused submission keeps its record until the next submission replaces it: run again, it is sent again.
    service.answer<_ns1__SubmitFilterEx, _ns1__SubmitFilterExResponse>(
        "SubmitFilterEx",
        [](struct soap*, const auto&, auto& response) { response.SubmitFilterExResult = ns1__Result__Error; });
    storage->submit_new_filter(*filter, 5, 0, images, 1, 2, 3, 4, {});
    run_until(6);
    EXPECT_EQ(results[5].rfind("submit ", 0), 0u) << results[5];
    // The exact status is left open; what matters is that the error answer ends as a submission
    // result other than 0.
    EXPECT_NE(results[5], "submit 0") << "a refusal is not reported as success";
    EXPECT_NO_THROW(storage->run_request(again));
    run_until(7);
    // The repeated request found its record again and got the same refusal from the service.
    EXPECT_EQ(results[6], results[5]);
}

TEST_F(DownloadStorageTls, DownloadsFillTheCachesAndAFilterFileThatDoesNotReadIsRefused)
{
    collect<FilterXmlReadyEvent>("xml", [](const FilterXmlReadyEvent& event) { return event.m_result.m_status; });
    collect<FilterPreviewReadyEvent>("preview",
                                     [](const FilterPreviewReadyEvent& event) { return event.m_result.m_status; });
    const std::string filter_file = ParvaneTests::file_text(std::filesystem::path(ParvaneTests::MINIMAL_FILTER_PATH));
    // Version 3 gets a short XML text that is no complete filter; the other versions get the real
    // file.
    service.answer<_ns1__GetFilterXml, _ns1__GetFilterXmlResponse>(
        "GetFilterXml", [filter_file](struct soap* soap, const auto& request, auto& response) {
            response.GetFilterXmlResult = true;
            response.filterXml = bytes_of(soap, request.version == 3 ? "<Filter Name=\"Glow\"/>" : filter_file);
        });
    const std::string preview = png_bytes(128, 128);
    service.answer<_ns1__GetFilterPreview, _ns1__GetFilterPreviewResponse>(
        "GetFilterPreview", [preview](struct soap* soap, const auto&, auto& response) {
            response.GetFilterPreviewResult = true;
            response.preview = bytes_of(soap, preview);
        });
    DownloadCategory& glows = add_records();
    const auto at = [&](int version) { return std::next(glows.begin(), version - 1); };

    storage->add_xml_to_download_queue(at(1), 1);
    run_until(1);
    EXPECT_EQ(results[0], "xml 1");
    EXPECT_TRUE((*at(1))->has_info());
    // The file that came with the answer has been stored under the filter's file name.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.file(L"System/Cache/Library_100-1.pvxml"))));

    storage->add_preview_to_download_queue(at(1), 1);
    run_until(2);
    EXPECT_EQ(results[1], "preview 1");
    EXPECT_EQ((*at(1))->get_preview().get_width(), 128);
    // A second record for the same filter has no preview of its own, so it can get one from
    // nowhere but the cache. The small preview was never downloaded and is not found.
    FilterUpdateInfo again(FilterUpdateInfo::STATE_NEW, 100, 1, store);
    EXPECT_TRUE(storage->load_cached_preview(again)) << "the preview is kept in the cache";
    EXPECT_FALSE(storage->load_cached_small_preview(again));

    // The service's file for version 3 is no filter: it is not taken, nor kept in the cache; the request ends
    // with its record saying why, and the file is not asked for again.
    storage->add_xml_to_download_queue(at(3), 1);
    run_until(3);
    // Refusing the file is not a failed request: the status is 1 and the reason is kept in the
    // record. Code that relies on the filter's data has to look at has_info.
    EXPECT_EQ(results[2], "xml 1");
    EXPECT_FALSE((*at(3))->has_info());
    EXPECT_FALSE((*at(3))->get_load_failure().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.file(L"System/Cache/Library_100-3.pvxml"))));
    // Counts the requests the service has seen so far, so that a comparison before and after shows
    // whether another one was sent.
    const auto xml_requests = [&] {
        std::size_t count = 0;
        for (const auto& request : service.requests())
            count += request.action.find("GetFilterXml") != std::string::npos ? 1 : 0;
        return count;
    };
    const std::size_t asked = xml_requests();
    storage->add_xml_to_download_queue(at(3), 1);
    run_until(4);
    EXPECT_EQ(results[3], "xml 1");
    // The download ended with a result, but the service was not asked: the failure noted in the
    // record answered it.
    EXPECT_EQ(xml_requests(), asked);
    // The queue goes on after the failure.
    storage->add_xml_to_download_queue(at(2), 1);
    run_until(5);
    EXPECT_EQ(results[4], "xml 1");
}

// Installs an update and a new filter together. The prolog downloads the files and raises the
// events; after the epilog the library objects show the new state.
TEST_F(DownloadStorageTls, InstallationAddsNewFiltersAndReplacesOlderVersionsKeepingTheirPresets)
{
    // Carrying presets over builds the new version's components.
    if (!ComponentDefaults::has_instance())
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L""));
    (void)RootComponent::get_class_info_static();
    store.put_group({Zelk::LocalizedString(L"Effects"), 1, FilterType(1), 3});
    store.put_category({Zelk::LocalizedString(L"Glows"), 5, 1});
    store.set_filter_info(101, 1, 2, Zelk::LocalizedString(L"Blur"), L"", 5);
    install(100, 1);
    ensure_filter_loaded(*library->get_library_filter(100));
    // The user's preset in version 1, which must be found again in version 2 at the end.
    library->get_library_filter(100)->add_preset();
    const std::string filter_file = ParvaneTests::file_text(std::filesystem::path(ParvaneTests::MINIMAL_FILTER_PATH));
    service.answer<_ns1__GetFilterXml, _ns1__GetFilterXmlResponse>(
        "GetFilterXml", [filter_file](struct soap* soap, const auto&, auto& response) {
            response.GetFilterXmlResult = true;
            response.filterXml = bytes_of(soap, filter_file);
        });
    const std::string thumbnail = png_bytes(48, 48);
    service.answer<_ns1__GetFilterSmallPreview, _ns1__GetFilterSmallPreviewResponse>(
        "GetFilterSmallPreview", [thumbnail](struct soap* soap, const auto&, auto& response) {
            response.GetFilterSmallPreviewResult = true;
            response.preview = bytes_of(soap, thumbnail);
        });
    // An empty list: the filter has no preset pictures, and the installation has to succeed
    // without them.
    service.answer<_ns1__GetFilterPresetPreview, _ns1__GetFilterPresetPreviewResponse>(
        "GetFilterPresetPreview", [](struct soap* soap, const auto&, auto& response) {
            response.GetFilterPresetPreviewResult = true;
            response.previews = soap_new_ns1__ArrayOfPresetImage(soap);
        });
    // Atomic, so the counts are right whichever thread raises the events.
    std::atomic<int> updated{0};
    std::atomic<int> added{0};
    struct Window
    {
        std::atomic<int>* updated;
        std::atomic<int>* added;
        void on_updated(const DownloadUpdateFilterEventArgs& arguments)
        {
            // Counts the event only if it names version 1 as the old filter and 2 as the new one;
            // a wrong pair leaves the counter at zero.
            if (arguments.m_old_info->get_version() == 1 && arguments.m_new_info->get_version() == 2)
                ++*updated;
        }
        void on_added(const DownloadNewFilterEventArgs&) { ++*added; }
    } window{&updated, &added};
    storage->m_filter_updated.subscribe(Zelk::Events::make_invoke_adapter(&window, &Window::on_updated));
    storage->m_new_filter_installed.subscribe(Zelk::Events::make_invoke_adapter(&window, &Window::on_added));

    DownloadCategory& glows = storage->add_library_category(L"Glows", 3, 5);
    auto* update = new FilterUpdateInfo(FilterUpdateInfo::STATE_UPDATE, 100, 2, store);
    auto* fresh = new FilterUpdateInfo(FilterUpdateInfo::STATE_NEW, 101, 1, store);
    for (FilterUpdateInfo* record : {update, fresh})
    {
        glows.push_back(record);
        storage->index_record(*record);
        // Filters are installed from the downloads view, so both records have to be in it before
        // the prolog starts.
        ASSERT_TRUE(storage->add_to_downloads(*record));
    }
    storage->download_selected_filters_prolog();
    run_until(1);
    EXPECT_EQ(results[0], "install 1") << Zelk::Strings::narrow(messages.empty() ? L"" : messages[0]);
    EXPECT_EQ(updated.load(), 1);
    EXPECT_EQ(added.load(), 1);
    const auto library_file = [&](const wchar_t* name) {
        return std::filesystem::exists(std::filesystem::path(folder.file(std::wstring(L"System/Library/") + name)));
    };
    EXPECT_FALSE(library_file(L"Library_100-1.pvxml")) << "the older version is removed";
    EXPECT_TRUE(library_file(L"Library_100-2.pvxml"));
    EXPECT_TRUE(library_file(L"Library_101-1.pvxml"));
    EXPECT_TRUE(std::filesystem::exists(
        std::filesystem::path(library->get_library_thumbnails().get_file_path(L"Library_101-1"))));
    // Two filters were installed, but the update of family 100 is not counted as a download.
    EXPECT_EQ(store.get_download_filter_count(), 1u) << "only the new family counts";
    EXPECT_NE(store.get_download_filter_first_day(), 0u);
    // The notification is the last request, sent after the files themselves were fetched.
    EXPECT_EQ(service.requests().back().action.find("DownloadNotify") != std::string::npos, true);

    storage->download_selected_filters_epilog();
    run_until(2);
    EXPECT_EQ(results[1], "installed 1");
    ASSERT_NE(library->get_library_filter(101), nullptr);
    EXPECT_EQ(library->get_library_filter(100)->get_version(), 2);
    // The new version's file holds no preset of the user, so this one was carried over from
    // version 1.
    EXPECT_EQ(library->get_library_filter(100)->get_my_presets_count(), 1u) << "the user's preset is kept";
    EXPECT_TRUE(library->is_new_filter(library->get_library_filter(100)));
    EXPECT_TRUE(library->is_new_filter(library->get_library_filter(101)));
    // Both subscriptions point to window, which ends with this test, before the fixture destroys
    // the storage.
    storage->m_filter_updated.subscribe(nullptr);
    storage->m_new_filter_installed.subscribe(nullptr);
}

TEST_F(DownloadStorageTls, AResetWaitsForTheRunningDownloadBeforeItDropsTheRecords)
{
    // Set on the service's side and read by the test's thread, hence atomic.
    std::atomic<bool> answered{false};
    service.answer<_ns1__GetFilterPreview, _ns1__GetFilterPreviewResponse>(
        "GetFilterPreview", [&answered](struct soap* soap, const auto&, auto& response) {
            // The delay keeps the download running long enough for the reset below to begin while
            // it is in progress.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            response.GetFilterPreviewResult = true;
            response.preview = bytes_of(soap, png_bytes(128, 128));
            answered = true;
        });
    DownloadCategory& glows = add_records();
    storage->add_preview_to_download_queue(glows.begin(), 1);
    // Once the service has the request, the download is running and holds its record.
    while (service.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Returns only after the running download has ended. If it dropped the records at once, the
    // download would go on working with a deleted one.
    storage->handshake(true);
    EXPECT_TRUE(answered.load()) << "the download's body ended before its record was deleted";
    EXPECT_EQ(storage->get_library_categories_count(), 0u);
    run_until(1);
    EXPECT_EQ(results[0], "handshake 3");
}

// Stands in for a handler the environment already holds: it equals every handler of its event class,
// so registering the storage's handler of that class fails.
template <class E>
class ClaimingHandler : public Zelk::OS::EventHandler
{
public:
    // Compares the event class alone and ignores which object or method the other handler is bound
    // to.
    bool equals(const Zelk::OS::EventHandler& other) const override
    {
        return other.get_class_identifier() == get_class_identifier();
    }
    bool handle(Environment&, Zelk::OS::Event&) override { return true; }
    Zelk::OS::EventIdentifier get_class_identifier() const override { return E::get_class_identifier_static(); }
    ClaimingHandler* clone() const override { return new ClaimingHandler(*this); }
};

TEST_F(DownloadStorageTls, AConstructionFailingMidwayLeavesNoHandlerBehind)
{
    // The storage is built twice at the same address: handlers left bound to the first, failed one would
    // refuse the second's registrations (and would be called on a destroyed object).
    struct Slot
    {
        // Raw memory with the size and alignment of the storage, so that both objects can be built
        // at exactly the same address.
        alignas(DownloadStorage) std::byte bytes[sizeof(DownloadStorage)];
    };
    const auto slot = std::make_unique<Slot>();
    const ClaimingHandler<DownloadExceptionEvent> claim;
    reply.add_handler(claim);
    // The three filter data handlers are registered before the one that fails.
    EXPECT_THROW((void)new (slot->bytes) DownloadStorage(reply, curves, *library, 78), Zelk::OS::HandlerAlreadyPresent);
    // The claim has to go before the second attempt, which would otherwise fail at the same
    // registration.
    if (reply.has_handler(claim))
        reply.remove_handler(claim);

    DownloadStorage* second = nullptr;
    // Succeeds only if the first three registrations are gone: the new handlers have the same
    // address and methods and would equal the old ones.
    ASSERT_NO_THROW(second = new (slot->bytes) DownloadStorage(reply, curves, *library, 78));
    second->release();
    // An object built in given memory is destroyed by an explicit call, here after release as in
    // the fixture. The slot then frees nothing but its bytes.
    second->~DownloadStorage();
}

} // namespace
