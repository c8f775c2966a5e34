// The filter storage: its events and the saved-search request, the version stamp of the "System" folder and
// the factory copy, the load order guard, the load problem record and the removal of items.
#include "FilterStorageFixture.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterCategorySearch.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

std::string stamp(int32_t major, int32_t minor)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 4; ++i)
    {
        bytes[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(major) >> (8 * i));
        bytes[static_cast<size_t>(4 + i)] = static_cast<char>(static_cast<uint32_t>(minor) >> (8 * i));
    }
    return bytes;
}

std::string current_stamp()
{
    return stamp(get_application_version().get_major(), get_application_version().get_minor());
}

class SearchRequests
{
public:
    bool on_request(Zelk::OS::Environment&, const FilterStorageBase::SearchingStartEvent& event)
    {
        texts.push_back(event.get_queries());
        return true;
    }
    std::vector<std::vector<std::wstring>> texts;
};

} // namespace

TEST(FilterStorageTest, EventsCallTheirHandlerUnlessBlocked)
{
    StorageFixture fixture;
    fixture.storage->show_message(L"one");
    fixture.storage->get_show_message_event().set_blocked(true);
    fixture.storage->show_message(L"two");
    fixture.storage->get_show_message_event().set_blocked(false);
    MessageLog other;
    fixture.storage->get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&other, &MessageLog::on_message));
    fixture.storage->show_message(L"three");
    EXPECT_EQ(fixture.log.messages, std::vector<std::wstring>{L"one"});
    EXPECT_EQ(other.messages, std::vector<std::wstring>{L"three"});
}

TEST(FilterStorageTest, SavedSearchesAreRequestedFromTheIndexerAndTheAnswerHandlerIsRegistered)
{
    StorageFixture fixture;
    Zelk::OS::Environment indexer(&fixture.environment);
    SearchRequests requests;
    indexer.add_handler(Zelk::OS::MethodEventHandler<FilterStorageBase::SearchingStartEvent, SearchRequests>(
        &SearchRequests::on_request, &requests));
    fixture.storage->start_search(indexer);
    indexer.process_slave_pass(&fixture.environment);
    // No saved searches: the request still goes out, with no texts.
    ASSERT_EQ(requests.texts.size(), 1u);
    EXPECT_TRUE(requests.texts[0].empty());

    // A saved search is requested by its bare text (its name is the text in quotes) and answered by it.
    auto* searches = dynamic_cast<FilterCategorySearchRoot*>(fixture.storage->get_search_root());
    ASSERT_NE(searches, nullptr);
    FilterCategorySearchResult* saved = searches->open_search(L"wood grain", true);
    fixture.storage->start_search(indexer);
    indexer.process_slave_pass(&fixture.environment);
    ASSERT_EQ(requests.texts.size(), 2u);
    EXPECT_EQ(requests.texts[1], std::vector<std::wstring>{L"wood grain"});
    fixture.storage->on_search_complete(L"'wood grain'", {});
    fixture.storage->on_search_complete(L"wood grain", {});
    EXPECT_EQ(saved->get_filters().size(), 0u);
    // The text must match exactly: a difference of letter case fills nothing.
    fixture.storage->add_library_filter(
        LibraryFilterInfo::create_from_cached_info(L"/x/Library_42-1.pvxml", CachedFilterInfo(), false), nullptr);
    fixture.storage->on_search_complete(L"Wood Grain", {L"42"});
    EXPECT_EQ(saved->get_filters().size(), 0u);
    fixture.storage->on_search_complete(L"wood grain", {L"42"});
    EXPECT_EQ(saved->get_filters().size(), 1u);

    // An answer for a search that no longer exists changes nothing.
    FilterStorageBase::SearchCompleteEvent answer(L"Wood", {L"42"}, 0);
    EXPECT_TRUE(fixture.environment.send_event(answer));
    // Released, the storage takes no more answers (a handler left behind would call a deleted storage).
    fixture.storage->release();
    fixture.storage.reset();
    fixture.environment.send_event(answer);
}

TEST(FilterStorageTest, VersionStampDecidesTheFactoryCopy)
{
    StorageTestFolder factory;
    std::filesystem::create_directories(std::filesystem::path(factory.file(L"System/Library")));
    StorageTestFolder::write(factory.file(L"System/Factory.txt"), "factory");

    struct Case
    {
        const char* name;
        bool make_system;
        std::string stamp_bytes;
        bool copied;
        bool up_to_date;
    };
    const int32_t major = get_application_version().get_major();
    const int32_t minor = get_application_version().get_minor();
    const Case cases[] = {
        {"empty library folder", false, "", true, false},
        {"same version", true, current_stamp(), false, true},
        {"other minor", true, stamp(major, minor + 1), false, true},
        {"other major", true, stamp(major + 1, minor), true, false},
        {"seven bytes", true, current_stamp().substr(0, 7), true, false},
        {"nine bytes", true, current_stamp() + "x", true, false},
    };
    for (const Case& test : cases)
    {
        StorageTestFolder library;
        if (test.make_system)
        {
            std::filesystem::create_directories(std::filesystem::path(library.file(L"System")));
            StorageTestFolder::write(library.file(L"System/Version"), test.stamp_bytes);
            StorageTestFolder::write(library.file(L"System/Mine.txt"), "mine");
        }
        EXPECT_EQ(FilterStorage::check_system_version(library.path(), factory.path(), nullptr), test.up_to_date)
            << test.name;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::path(library.file(L"System/Factory.txt"))), test.copied)
            << test.name;
        EXPECT_EQ(StorageTestFolder::read(library.file(L"System/Version")), current_stamp()) << test.name;
        if (test.make_system)
        {
            EXPECT_EQ(StorageTestFolder::read(library.file(L"System/Mine.txt")), "mine") << test.name;
        }
    }

    // Without a factory folder nothing is checked or written.
    StorageTestFolder library;
    EXPECT_TRUE(FilterStorage::check_system_version(library.path(), L"", nullptr));
    EXPECT_TRUE(library.list().empty());
}

// A factory copy that fails for another reason than a refusing disk (here a file in the place of a folder that the
// copy makes) fails the construction; a refusing disk is told after the load (AFullDiskStartsTheStorage...).
TEST(FilterStorageTest, AFactoryCopyThatFailsOtherwiseThanForADiskFailsTheConstruction)
{
    StorageTestFolder factory;
    std::filesystem::create_directories(std::filesystem::path(factory.file(L"System/Library")));
    StorageTestFolder::write(factory.file(L"System/Library/Library_5-1.pvxml"), "filter");
    StorageTestFolder library;
    std::filesystem::create_directories(std::filesystem::path(library.file(L"System")));
    StorageTestFolder::write(library.file(L"System/Library"), "a file, not a folder");

    Zelk::OS::Environment environment;
    CacheStorage cache_storage(1u << 24, std::filesystem::temp_directory_path().wstring());
    EXPECT_THROW(FilterStorage(environment, library.path(), factory.path(), &cache_storage, true),
                 Zelk::SystemCallError);
    cache_storage.release();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(library.file(L"System/Version"))));
}

TEST(FilterStorageTest, LoadNeedsTheRootsAndTheProblemRecordKeepsTheWorst)
{
    StorageFixture fixture(L"", true);
    try
    {
        fixture.storage->load(true);
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Filter storage is not initialized.");
    }
    fixture.storage->create_roots();
    ASSERT_NE(fixture.storage->get_library_root(), nullptr);
    fixture.storage->load(true);
    EXPECT_TRUE(fixture.storage->is_loaded());

    FilterStorage& storage = *fixture.storage;
    storage.report_problem(LOAD_PROBLEM_NEWER_MAJOR, Version(11, 0), L"/a/b/First.pvxml");
    storage.report_problem(LOAD_PROBLEM_NEWER_MINOR, Version(10, 9), L"/a/b/Second.pvxml");
    Version version;
    EXPECT_EQ(storage.get_problem(version), LOAD_PROBLEM_NEWER_MAJOR);
    EXPECT_EQ(version, Version(11, 0));
    EXPECT_EQ(storage.get_problem_file_name(), L"First.pvxml");
    storage.report_problem(LOAD_PROBLEM_INVALID_FORMAT, Version(10, 8), L"C:/x\\dir/y\\Broken.pvxml");
    EXPECT_EQ(storage.get_problem_file_name(), L"Broken.pvxml");
    storage.report_problem(LOAD_PROBLEM_INVALID_PRESETS, Version(10, 8), L"Plain.pvxml");
    EXPECT_EQ(storage.get_problem_file_name(), L"Plain.pvxml");
    storage.clear_problem();
    EXPECT_EQ(storage.get_problem(version), LOAD_PROBLEM_NONE);
    EXPECT_EQ(version, Version());
    EXPECT_TRUE(storage.get_problem_file_name().empty());
}

TEST(FilterStorageTest, RemovingALibraryFilterDeletesItsFilesAndEveryReferenceToIt)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    FilterCategoryLibRoot& root = *storage.get_library_root();
    FilterCategoryLibGroup* group = root.obtain_group(L"Wood Filters", 1);
    auto* category = new FilterCategoryLib(&storage, L"Oak", 7, 1, group);
    group->add_subcategory(category);

    const std::wstring path = fixture.folder.file(L"System/Library/Library_5-1.pvxml");
    CachedFilterInfo cached;
    cached.m_name = Zelk::LocalizedString(L"Bark");
    storage.add_library_filter(LibraryFilterInfo::create_from_cached_info(path, cached, false), category);
    LibraryFilterInfo* filter = storage.get_library_filter(5);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(storage.find_filter(L"Library_5-1"), filter);
    EXPECT_EQ(storage.find_filter(L"Library_5"), filter);
    EXPECT_EQ(storage.find_filter_category(filter), category);
    std::filesystem::create_directories(std::filesystem::path(fixture.folder.file(L"My Presets")));
    StorageTestFolder::write(fixture.folder.file(L"My Presets/Library_5.xml"), "<x/>");
    storage.set_position(category, filter);
    EXPECT_EQ(storage.get_position(category), filter);

    // The filter file itself is missing: deleting it is no error.
    storage.remove_item(filter, category, false, true);
    EXPECT_EQ(storage.get_library_filters_count(), 0u);
    EXPECT_EQ(category->get_filters_count(false), 0u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(fixture.folder.file(L"My Presets/Library_5.xml"))));
    EXPECT_EQ(storage.get_position(category), nullptr);

    auto stray = make_named_filter(L"Stray");
    try
    {
        storage.remove_item(stray.get(), category, false, false);
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Cannot find category for filter Stray");
    }
}

TEST(FilterStorageTest, SearchHitsResolveDecimalIdsAsLibraryIdsAndAreListedAsSortedShortcuts)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    for (const wchar_t* path : {L"/x/Library_42-1.pvxml", L"/x/Library_7-3.pvxml"})
        storage.add_library_filter(LibraryFilterInfo::create_from_cached_info(path, CachedFilterInfo(), false),
                                   nullptr);
    storage.get_library_filter(42)->set_localized_name(Zelk::LocalizedString(L"Apple"));
    storage.get_library_filter(7)->set_localized_name(Zelk::LocalizedString(L"Zebra"));
    FilterCategorySearchResult search(L"wood", &storage, nullptr);
    auto stale = make_named_filter(L"Stale");
    search.add_shortcut(stale.get());
    // The second hit of filter 42 is not added again, and the answer says so.
    EXPECT_FALSE(
        storage.fill_search_result(search, {L"Library_7-3", L" +42abc", L"42", L"Library_42", L"Nothing", L"99"}));
    ASSERT_EQ(search.get_filters_count(false), 2u);
    EXPECT_EQ(search.get_filter(0), storage.get_library_filter(42));
    EXPECT_EQ(search.get_filter(1), storage.get_library_filter(7));
    EXPECT_TRUE(storage.fill_search_result(search, {L"7"}));
    ASSERT_EQ(search.get_filters_count(false), 1u);
    EXPECT_EQ(search.get_filter(0), storage.get_library_filter(7));
    // A number past the int range names no filter; cut to 32 bits it would read as 42.
    EXPECT_TRUE(storage.fill_search_result(search, {L"4294967338", L"-4294967254"}));
    EXPECT_EQ(search.get_filters_count(false), 0u);
}

TEST(FilterStorageTest, AFactoryCopyRestampsTheThumbnailsOfTheCopiedLibraryFiles)
{
    StorageTestFolder factory;
    std::filesystem::create_directories(std::filesystem::path(factory.file(L"System/Library")));
    StorageTestFolder::write(factory.file(L"System/Library/Library_5-1.pvxml"), "filter");
    StorageTestFolder library;
    std::filesystem::create_directories(std::filesystem::path(library.file(L"System/Thumbnails")));
    StorageTestFolder::write(library.file(L"System/Version"), stamp(get_application_version().get_major() - 1, 0));
    const std::wstring thumbnail =
        library.file(L"System/Thumbnails/" + FilterBinaryCache::make_file_name(L"Library_5-1"));
    StorageTestFolder::write(thumbnail, std::string(16, '\0'));

    EXPECT_FALSE(FilterStorage::check_system_version(library.path(), factory.path(), nullptr));
    const std::string bytes = StorageTestFolder::read(thumbnail);
    ASSERT_EQ(bytes.size(), 16u);
    uint64_t time = 0;
    for (int i = 7; i >= 0; --i)
        time = time << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
    EXPECT_EQ(time, Zelk::IO::get_file_time(library.file(L"System/Library/Library_5-1.pvxml")));
}
