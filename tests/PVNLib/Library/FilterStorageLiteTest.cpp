// The lite storage on a scratch package folder: what a load lists, the roots and lookups, the sort mode, the
// comparison with a full storage and the transfer of the transaction list into it.
#include "FilterStorageFixture.h"
#include "support/ExceptionMessage.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterCategoryNewFilters.h"
#include "PVNLib/Library/FilterCategoryTransactionFilters.h"
#include "PVNLib/Library/FilterCategorySearch.h"
#include "PVNLib/Library/FilterStorageLite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace ParvaneTests;
using PVNLib::FilterStorageLite;
namespace fs = std::filesystem;

// A package: group "Texture Filters" (2) with "Wood" (10) and group "Pattern Filters" (3) with "Stone" (11);
// the structure lists filter 5 v1 and 6 v10 (Wood) and 7 v1 (Stone), and the package also holds filter 8 v1,
// which the structure does not list. Every filter but 6 has its thumbnail.
struct Package
{
    Package()
    {
        PVNLib::LibraryStructure structure(folder.file(L"LibraryStructure.xml"), folder.file(L"Library.xml"));
        structure.put_group({Zelk::LocalizedString(L"Texture Filters"), 2, PVNLib::FilterType(2), 1});
        structure.put_group({Zelk::LocalizedString(L"Pattern Filters"), 3, PVNLib::FilterType(2), 2});
        structure.put_category({Zelk::LocalizedString(L"Wood"), 10, 2});
        structure.put_category({Zelk::LocalizedString(L"Stone"), 11, 3});
        structure.set_filter_info(5, 1, 10, Zelk::LocalizedString(L"Bark"), L"ann", 10);
        structure.set_filter_info(6, 10, 10, Zelk::LocalizedString(L"Grain"), L"bob", 10);
        structure.set_filter_info(7, 1, 10, Zelk::LocalizedString(L"Slate"), L"cid", 11);
        fs::create_directories(fs::path(folder.file(L"Library")));
        fs::create_directories(fs::path(folder.file(L"Thumbnails")));
        structure.save_structure();
        structure.save_library();
        for (const auto& [id, version] : std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {6, 10}, {7, 1}, {8, 1}})
        {
            PVNLib::FilterInfo source;
            PVNLib::Version file_version;
            source.load(MINIMAL_FILTER_PATH, file_version);
            PVNLib::LibraryFilterInfo::save_as_library_file(source, id, version, folder.file(L"Library"));
            if (id != 6)
                StorageTestFolder::write(
                    folder.file(L"Thumbnails/" + PVNLib::LibraryFilterInfo::make_offline_id(id, version)),
                    "thumbnail " + std::to_string(id));
        }
    }

    StorageTestFolder folder;
    StorageTestFolder transactions;
};

struct Lite
{
    explicit Lite(const Package& package, int32_t sort_mode = 1)
        : storage(environment, package.folder.path(), package.transactions.path(), sort_mode)
    {
    }
    ~Lite() { storage.release(); }

    Zelk::OS::Environment environment;
    FilterStorageLite storage;
};

std::vector<std::wstring> ids_of(const std::vector<PVNLib::FilterInfo*>& filters)
{
    std::vector<std::wstring> ids;
    for (const PVNLib::FilterInfo* filter : filters)
        ids.push_back(filter->get_offline_id());
    return ids;
}

TEST(FilterStorageLite, LoadListsTheFiltersTheStructureKnowsInItsCategories)
{
    Package package;
    Lite lite(package);
    lite.storage.load(true, true);
    // Filter 8 is in the package, not in its structure: not listed.
    EXPECT_EQ(lite.storage.get_filters_count(), 3u);
    EXPECT_EQ(lite.storage.find_filter(L"Library_8-1"), nullptr);
    std::wstring name;
    EXPECT_TRUE(lite.storage.get_library_category_name(11, name));
    EXPECT_EQ(name, L"Stone");
    EXPECT_FALSE(lite.storage.get_library_category_name(99, name));
    EXPECT_EQ(name, L"");
    // The roots: Wood, Stone, then the search result and the updates; one more is an error.
    ASSERT_EQ(lite.storage.get_roots_count(), 4u);
    EXPECT_EQ(lite.storage.get_root(0)->get_name(), L"Wood");
    EXPECT_EQ(ids_of(lite.storage.get_root(0)->get_filters()),
              (std::vector<std::wstring>{L"Library_6-10", L"Library_5-1"}));
    EXPECT_EQ(lite.storage.get_root(1)->get_name(), L"Stone");
    EXPECT_EQ(lite.storage.get_root(2), lite.storage.get_search_result());
    EXPECT_EQ(lite.storage.get_root(3), lite.storage.get_updates());
    EXPECT_TRUE(lite.storage.is_library_root(1));
    EXPECT_TRUE(lite.storage.is_search_root(2));
    EXPECT_TRUE(lite.storage.is_other_root(3));
    const std::wstring message = ParvaneTest::message_of([&] { lite.storage.get_root(4); });
    EXPECT_EQ(message.rfind(L"Invalid index 4 for filter storage <PVNLib::FilterStorageLite>@", 0), 0u);
    EXPECT_EQ(ParvaneTest::message_of([&] { lite.storage.get_filter(3); }), L"Unexpected filter index (3).");
    EXPECT_EQ(lite.storage.find_category_of(lite.storage.find_filter(L"Library_7-1")), lite.storage.get_root(1));
    // The cache now holds the listed filters, so that the next load reads no filter file.
    PVNLib::CachedFilterInfos cache;
    PVNLib::read_cached_infos_file(cache, package.folder.file(L"CachedInfos.xml"));
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.count(L"Library_6-10"), 1u);
}

TEST(FilterStorageLite, LookupsByIdAndHits)
{
    Package package;
    Lite lite(package);
    lite.storage.load(false, true);
    PVNLib::FilterInfo* bark = lite.storage.find_filter(L"Library_5-1");
    ASSERT_NE(bark, nullptr);
    EXPECT_EQ(lite.storage.find_filter(L"Library_5"), bark);
    // Only ids that begin with "L" are looked for.
    EXPECT_EQ(lite.storage.find_filter(L"library_5-1"), nullptr);
    EXPECT_EQ(lite.storage.get_library_filter(7), lite.storage.find_filter(L"Library_7-1"));
    // A hit that reads as a number is a library id; unknown hits are left out; a repeated one is not added.
    EXPECT_TRUE(lite.storage.set_search_hits({L"7", L"Nothing", L"Library_5-1"}));
    EXPECT_EQ(ids_of(lite.storage.get_search_result()->get_filters()),
              (std::vector<std::wstring>{L"Library_7-1", L"Library_5-1"}));
    EXPECT_FALSE(lite.storage.set_search_hits({L"7", L"Library_7-1"}));
    lite.storage.on_search_complete(L"any text", {L"6"});
    EXPECT_EQ(ids_of(lite.storage.get_search_result()->get_filters()), (std::vector<std::wstring>{L"Library_6-10"}));
    // A new load releases the filters: no list keeps one of them.
    lite.storage.compare_with(lite.storage);
    lite.storage.get_new_filters()->add_filter(lite.storage.find_filter(L"Library_5-1"));
    lite.storage.load(false, true);
    EXPECT_EQ(lite.storage.get_search_result()->get_filters_count(false), 0u);
    EXPECT_EQ(lite.storage.get_new_filters()->get_filters_count(false), 0u);
}

TEST(FilterStorageLite, SortModeIsCheckedAndAppliedOnlyWhenItChanges)
{
    Package package;
    for (const int32_t mode : {0, 6})
    {
        Zelk::OS::Environment environment;
        EXPECT_EQ(ParvaneTest::message_of([&] {
                      FilterStorageLite refused(environment, package.folder.path(), package.transactions.path(), mode);
                  }),
                  L"Undefined sort mode " + std::to_wstring(mode) + L".");
    }
    Lite lite(package);
    lite.storage.load(false, true);
    for (const int32_t mode : {0, 6})
        EXPECT_EQ(ParvaneTest::message_of([&] { lite.storage.set_sort_mode(mode); }),
                  L"Undefined sort mode " + std::to_wstring(mode) + L".");
    // Mode 1 puts the highest library id first; the same mode again leaves a changed order alone.
    PVNLib::FilterCategory& wood = *lite.storage.get_root(0);
    EXPECT_EQ(ids_of(wood.get_filters()), (std::vector<std::wstring>{L"Library_6-10", L"Library_5-1"}));
    wood.sort_filters_by(2);
    const std::vector<std::wstring> by_name = ids_of(wood.get_filters());
    lite.storage.set_sort_mode(1);
    EXPECT_EQ(ids_of(wood.get_filters()), by_name);
    lite.storage.set_sort_mode(3);
    lite.storage.set_sort_mode(1);
    EXPECT_EQ(ids_of(wood.get_filters()), (std::vector<std::wstring>{L"Library_6-10", L"Library_5-1"}));
}

TEST(FilterStorageLite, CacheEntriesOfAnotherVersionOrDamagedEndOrSkip)
{
    Package package;
    {
        Lite lite(package);
        lite.storage.load(false, true);
    }
    // An entry written by another version of the program ends the load.
    std::string cache = StorageTestFolder::read(package.folder.file(L"CachedInfos.xml"));
    const std::string version =
        "major_version=\"" + std::to_string(PVNLib::get_application_version().get_major()) + "\"";
    ASSERT_NE(cache.find(version), std::string::npos);
    std::string older = cache;
    older.replace(older.find(version), version.size(), "major_version=\"1\"");
    StorageTestFolder::write(package.folder.file(L"CachedInfos.xml"), older);
    {
        Lite lite(package);
        const std::wstring message = ParvaneTest::message_of([&] { lite.storage.load(false, true); });
        EXPECT_EQ(message.rfind(L"Unexpected format version for filter filter '", 0), 0u);
    }
    // A damaged cache is set aside and the filters are read from their files.
    StorageTestFolder::write(package.folder.file(L"CachedInfos.xml"), cache.substr(0, cache.size() / 2));
    Lite lite(package);
    lite.storage.load(false, true);
    EXPECT_EQ(lite.storage.get_filters_count(), 3u);
}

TEST(FilterStorageLite, LinksInThePackageAreNotFollowed)
{
    Package package;
    StorageTestFolder elsewhere;
    // A filter file that is a link and a cache that is a link are left alone.
    fs::rename(fs::path(package.folder.file(L"Library/Library_7-1.pvxml")), fs::path(elsewhere.file(L"seven.pvxml")));
    fs::create_symlink(fs::path(elsewhere.file(L"seven.pvxml")),
                       fs::path(package.folder.file(L"Library/Library_7-1.pvxml")));
    StorageTestFolder::write(elsewhere.file(L"cache.xml"), "not a cache");
    fs::create_symlink(fs::path(elsewhere.file(L"cache.xml")), fs::path(package.folder.file(L"CachedInfos.xml")));
    Lite lite(package);
    lite.storage.load(false, true);
    EXPECT_EQ(lite.storage.get_filters_count(), 2u);
    EXPECT_EQ(lite.storage.find_filter(L"Library_7-1"), nullptr);
    // The cache written replaces the link; the file it pointed to is unchanged.
    EXPECT_FALSE(fs::is_symlink(fs::path(package.folder.file(L"CachedInfos.xml"))));
    EXPECT_EQ(StorageTestFolder::read(elsewhere.file(L"cache.xml")), "not a cache");
}

TEST(FilterStorageLite, ComparisonAndTransferIntoAFullStorage)
{
    // The target library has filter 6 version 2 and filter 5 version 1.
    LibraryFolder library;
    library.add_filter(5, 1);
    library.add_filter(6, 2);
    LoadedStorage target(library.folder.path());
    Package package;
    {
        Lite lite(package);
        lite.storage.load(false, true);
        lite.storage.compare_with(target.storage);
        EXPECT_EQ(ids_of(lite.storage.get_updates()->get_filters()), (std::vector<std::wstring>{L"Library_6-10"}));
        EXPECT_EQ(ids_of(lite.storage.get_new_filters()->get_filters()), (std::vector<std::wstring>{L"Library_7-1"}));
        EXPECT_TRUE(lite.storage.is_update(lite.storage.find_filter(L"Library_6-10")));
        EXPECT_TRUE(lite.storage.is_new_filter(lite.storage.find_filter(L"Library_7-1")));
        lite.storage.add_to_transaction(lite.storage.find_filter(L"Library_6-10"));
        lite.storage.add_to_transaction(lite.storage.find_filter(L"Library_7-1"));
    }
    // The transaction list is saved by the release and read again by the next load.
    Lite lite(package);
    lite.storage.load(false, true);
    lite.storage.compare_with(target.storage);
    ASSERT_TRUE(lite.storage.is_in_transaction(lite.storage.find_filter(L"Library_7-1")));
    // A link planted where a thumbnail goes is replaced, not written through.
    StorageTestFolder elsewhere;
    StorageTestFolder::write(elsewhere.file(L"victim"), "keep");
    fs::create_directories(fs::path(library.folder.file(L"System/Thumbnails")));
    fs::create_symlink(fs::path(elsewhere.file(L"victim")),
                       fs::path(library.folder.file(L"System/Thumbnails/Library_7-1")));
    std::vector<std::pair<uint32_t, uint32_t>> steps;
    lite.storage.apply_transaction(
        target.storage,
        [](void* context, uint32_t done, uint32_t total) {
            static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(context)->emplace_back(done, total);
        },
        &steps);
    // Both files arrive; filter 6 has no thumbnail, which does not stop the transfer.
    EXPECT_EQ(steps, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {2, 2}}));
    EXPECT_TRUE(fs::is_regular_file(fs::path(library.library() + L"/Library_6-10.pvxml")));
    EXPECT_TRUE(fs::is_regular_file(fs::path(library.library() + L"/Library_7-1.pvxml")));
    EXPECT_EQ(StorageTestFolder::read(library.folder.file(L"System/Thumbnails/Library_7-1")), "thumbnail 7");
    EXPECT_EQ(StorageTestFolder::read(elsewhere.file(L"victim")), "keep");
    EXPECT_FALSE(fs::exists(fs::path(library.folder.file(L"System/Thumbnails/Library_6-10"))));
    EXPECT_FALSE(lite.storage.is_in_transaction(lite.storage.find_filter(L"Library_7-1")));
    // The target's new filters never name the package's own filter objects: they go with the package storage,
    // and the target's list would keep pointers to freed filters.
    for (const wchar_t* id : {L"Library_6-10", L"Library_7-1"})
        EXPECT_FALSE(target.storage.is_new_filter(lite.storage.find_filter(id))) << id;
    EXPECT_EQ(lite.storage.get_new_filters()->get_filters_count(false), 0u);
    EXPECT_EQ(lite.storage.get_updates()->get_filters_count(false), 0u);
    // The target's cache is written for the filters the target holds, which the transferred ones are not yet;
    // its next load reads the transferred filter that its structure knows from the file.
    PVNLib::CachedFilterInfos cache;
    PVNLib::read_cached_infos_file(cache, library.folder.file(L"System/CachedInfos.xml"));
    EXPECT_EQ(cache.count(L"Library_5-1"), 1u);
    EXPECT_EQ(cache.count(L"Library_7-1"), 0u);
    EXPECT_EQ(cache.count(L"Library_6-10"), 0u);
    target.storage.load(true);
    EXPECT_NE(target.storage.find_filter(L"Library_6-10"), nullptr);
}

} // namespace
