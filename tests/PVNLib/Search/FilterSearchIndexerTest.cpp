#include "../Library/FilterStorageFixture.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Search/FilterSearch.h"
#include "PVNLib/Search/FilterSearchIndex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace PVNLib;
using namespace PVNLib::FilterSearch;
using namespace ParvaneTests;

namespace
{

using BrowserStart = SearchingStartEvent<SearchTargetType::Browser>;
using BrowserComplete = SearchCompleteEvent<SearchTargetType::Browser>;

// The answers of the indexer, collected on an environment of their own.
class Replies
{
public:
    struct Answer
    {
        std::wstring query;
        std::vector<std::wstring> keys;
        std::uint8_t flag;
    };

    Replies()
    {
        environment.add_handler(Zelk::OS::MethodEventHandler<BrowserComplete, Replies>(&Replies::on_complete, this));
        environment.start(1, "Replies");
    }
    ~Replies() { environment.stop(); }

    // Posts one browser search and waits for its answer.
    Answer search(FilterSearchIndexer& indexer, const std::wstring& query, std::int32_t flag = 0)
    {
        const std::size_t before = count();
        post(indexer, query, flag);
        return wait(before + 1);
    }
    void post(FilterSearchIndexer& indexer, const std::wstring& query, std::int32_t flag = 0)
    {
        indexer.get_environment()->post_event(BrowserStart({query}, &environment, flag));
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers.size();
    }
    // The last answer once there are at least count of them.
    Answer wait(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_arrived.wait_for(lock, std::chrono::seconds(20), [&] { return m_answers.size() >= count; }))
            return {L"<no answer>", {}, 0};
        return m_answers.back();
    }

    Zelk::OS::Environment environment;

private:
    bool on_complete(Zelk::OS::Environment&, const BrowserComplete& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.push_back({event.get_query(), event.get_results(), event.get_flag()});
        m_arrived.notify_all();
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Answer> m_answers;
};

struct IndexerFixture
{
    IndexerFixture()
    {
        FilterCategoryLibGroup* group = storage().get_library_root()->obtain_group(L"Textures", 1);
        category = new FilterCategoryLib(&storage(), L"Stone", 7, 1, group);
        group->add_subcategory(category);
    }

    FilterStorage& storage() { return *fixture.storage; }

    LibraryFilterInfo* add_filter(int id, const std::wstring& name, const std::wstring& description, std::uint64_t time,
                                  bool editor_pick = false)
    {
        LibraryStructure::Family family;
        family.m_id = id;
        family.m_category = 7;
        family.m_editor_pick = editor_pick;
        storage().get_library_structure().add_family(family);
        CachedFilterInfo cached;
        cached.m_name = Zelk::LocalizedString(name);
        cached.m_description = Zelk::LocalizedString(description);
        cached.m_time = time;
        const std::wstring path = fixture.folder.file(L"System/Library/Library_" + std::to_wstring(id) + L"-1.pvxml");
        storage().add_library_filter(LibraryFilterInfo::create_from_cached_info(path, cached, true), category);
        return storage().get_library_filter(id);
    }

    std::wstring index_folder() const { return fixture.folder.file(L"Search Index"); }

    StorageFixture fixture;
    FilterCategoryLib* category = nullptr;
    Replies replies;
};

TEST(FilterSearchIndexer, SynchronisesUpdatesAndStoresTheIndex)
{
    IndexerFixture f;
    f.add_filter(5, L"Seamless Bark", L"Tree bark.", 10);
    LibraryFilterInfo* stone = f.add_filter(6, L"Stone Wall", L"Grey bricks.", 10);
    {
        FilterSearchIndexer indexer(&f.fixture.environment, f.index_folder(), &f.storage());
        indexer.synchronize();
        EXPECT_EQ(f.replies.search(indexer, L"bark").keys, std::vector<std::wstring>{L"5"});
        const auto answer = f.replies.search(indexer, L"  bricks  ", 300);
        EXPECT_EQ(answer.query, L"  bricks  ");
        EXPECT_EQ(answer.keys, std::vector<std::wstring>{L"6"});
        EXPECT_EQ(answer.flag, 300 % 256);
        EXPECT_TRUE(f.replies.search(indexer, L" ").keys.empty());

        indexer.remove_filter(*stone);
        EXPECT_TRUE(f.replies.search(indexer, L"bricks").keys.empty());
        indexer.update_filter(*stone);
        EXPECT_EQ(f.replies.search(indexer, L"bricks").keys, std::vector<std::wstring>{L"6"});
    }
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(f.index_folder())));

    // The stored index comes back; a full synchronisation re-adds only the changed filter and drops
    // the vanished one.
    f.storage().remove_item(f.storage().get_library_filter(5), f.category, false, false);
    stone->set_description(Zelk::LocalizedString(L"Red bricks."));
    FilterSearchIndexer indexer(&f.fixture.environment, f.index_folder(), &f.storage());
    EXPECT_EQ(f.replies.search(indexer, L"bark").keys, std::vector<std::wstring>{L"5"});
    indexer.synchronize();
    EXPECT_TRUE(f.replies.search(indexer, L"bark").keys.empty());
    EXPECT_TRUE(f.replies.search(indexer, L"red").keys.empty()); // same stamp: left alone
    EXPECT_EQ(indexer.get_directory().get_document_count(), 1u);
}

// The library belongs to the application's thread: a request indexes the library as it was when it
// was made, whatever the application does to it meanwhile.
TEST(FilterSearchIndexer, IndexesTheLibraryAsItWasWhenAsked)
{
    IndexerFixture f;
    f.add_filter(5, L"Seamless Bark", L"", 1);
    FilterSearchIndexer indexer(&f.fixture.environment, std::wstring(), &f.storage());
    indexer.synchronize();
    f.storage().remove_item(f.storage().get_library_filter(5), f.category, false, false);
    EXPECT_EQ(f.replies.search(indexer, L"bark").keys, std::vector<std::wstring>{L"5"});
    indexer.synchronize();
    EXPECT_TRUE(f.replies.search(indexer, L"bark").keys.empty());
}

// A browser search waiting while the index is busy survives the re-run of the stored searches that
// follows every indexing request.
TEST(FilterSearchIndexer, AWaitingBrowserSearchIsNotDroppedByIndexing)
{
    IndexerFixture f;
    for (int id = 1; id <= 1500; ++id)
        f.add_filter(id, L"Filter " + std::to_wstring(id), L"Some words to index for a while.", 1);
    FilterSearchIndexer indexer(&f.fixture.environment, std::wstring(), &f.storage());
    indexer.synchronize();
    const std::size_t before = f.replies.count();
    f.replies.post(indexer, L"1234");
    f.storage().start_search(*indexer.get_environment());
    const auto answer = f.replies.wait(before + 1);
    EXPECT_EQ(answer.query, L"1234");
    EXPECT_EQ(answer.keys, std::vector<std::wstring>{L"1234"});
}

TEST(FilterSearchIndexer, LongQueriesAreCutButAnsweredWithTheFullText)
{
    IndexerFixture f;
    f.add_filter(9, L"Plasma", L"", 1);
    FilterSearchIndexer indexer(&f.fixture.environment, std::wstring(), &f.storage());
    indexer.synchronize();
    const std::wstring query = L"plasma " + std::wstring(121, L'z') + L" x";
    ASSERT_EQ(query.size(), 130u);
    const auto answer = f.replies.search(indexer, query);
    EXPECT_EQ(answer.query, query);
    EXPECT_EQ(answer.keys, std::vector<std::wstring>{L"9"});
}

TEST(FilterSearchIndexer, EditorsPickRanksFirst)
{
    IndexerFixture f;
    f.add_filter(1, L"Marble", L"", 1);
    f.add_filter(2, L"Marble", L"", 1, true);
    f.add_filter(3, L"Marble", L"", 1);
    FilterSearchIndexer indexer(&f.fixture.environment, std::wstring(), &f.storage());
    indexer.synchronize();
    const auto keys = f.replies.search(indexer, L"marble").keys;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.front(), L"2");
}

// A library filter whose family the structure lacks ends the run; the requester hears of it.
TEST(FilterSearchIndexer, AFailedRunIsReportedToTheRequester)
{
    IndexerFixture f;
    f.add_filter(1, L"Marble", L"", 1);
    CachedFilterInfo cached;
    cached.m_name = Zelk::LocalizedString(L"Orphan");
    f.storage().add_library_filter(LibraryFilterInfo::create_from_cached_info(
                                       f.fixture.folder.file(L"System/Library/Library_40-1.pvxml"), cached, true),
                                   f.category);

    std::mutex mutex;
    std::condition_variable arrived;
    std::wstring message;
    struct Owner
    {
        std::mutex* mutex;
        std::condition_variable* arrived;
        std::wstring* message;
        bool on_failure(Zelk::OS::Environment&, const IndexingExceptionEvent& event)
        {
            std::lock_guard<std::mutex> lock(*mutex);
            *message = event.get_exception().get_message();
            arrived->notify_all();
            return true;
        }
    } owner{&mutex, &arrived, &message};
    Zelk::OS::Environment owner_environment;
    owner_environment.add_handler(
        Zelk::OS::MethodEventHandler<IndexingExceptionEvent, Owner>(&Owner::on_failure, &owner));
    owner_environment.start(1, "IndexingOwner");
    FilterSearchIndexer indexer(&owner_environment, std::wstring(), &f.storage());
    indexer.synchronize();
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !message.empty(); }));
    EXPECT_EQ(message, L"Filter family (40) could not be found.");
    lock.unlock();
    // The run failed at key "40": the filter added before it is in the index.
    EXPECT_EQ(f.replies.search(indexer, L"marble").keys, std::vector<std::wstring>{L"1"});
    owner_environment.stop();
}

TEST(FilterSearchIndexer, AbortStopsIndexingButNotSearching)
{
    IndexerFixture f;
    f.add_filter(3, L"Clouds", L"", 1);
    FilterSearchIndexer indexer(&f.fixture.environment, std::wstring(), &f.storage());
    indexer.synchronize();
    EXPECT_EQ(f.replies.search(indexer, L"clouds").keys, std::vector<std::wstring>{L"3"});
    f.add_filter(4, L"Clouds Two", L"", 1);
    indexer.abort_indexing();
    indexer.update_filter(L"4");
    EXPECT_EQ(f.replies.search(indexer, L"clouds").keys, std::vector<std::wstring>{L"3"});
}

TEST(FilterSearchIndexer, FilterKeysAndTheirLookup)
{
    IndexerFixture f;
    LibraryFilterInfo* library_filter = f.add_filter(12, L"Marble", L"", 1);
    EXPECT_EQ(FilterSearchIndexer::get_filter_key(*library_filter), L"12");
    EXPECT_EQ(FilterSearchIndexer::find_filter_by_key(f.storage(), L"12"), library_filter);
    EXPECT_EQ(FilterSearchIndexer::find_filter_by_key(f.storage(), std::wstring(L"Library_12-1")), library_filter);
    EXPECT_EQ(FilterSearchIndexer::find_filter_by_key(f.storage(), L"13"), nullptr);
    // 2^32 + 12 would wrap to 12 in 32 bits: out of range, it names no filter.
    EXPECT_EQ(FilterSearchIndexer::find_filter_by_key(f.storage(), L"4294967308"), nullptr);
    EXPECT_EQ(FilterSearchIndexer::find_filter_by_key(f.storage(), L"Mine"), nullptr);
    auto user_filter = make_named_filter(L"Mine");
    user_filter->init_from_cached_info(f.fixture.folder.file(L"Mine.pvxml"), CachedFilterInfo(), false);
    user_filter->set_offline_id(L"Mine");
    EXPECT_EQ(FilterSearchIndexer::get_filter_key(*user_filter), L"Mine");
}

} // namespace
