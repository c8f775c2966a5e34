// Remembered positions: which categories remember a selection, the first item as the fallback, forgetting
// deleted items, and "Positions.xml" written, read back and set aside when it cannot be read.
#include "FilterStorageFixture.h"

#include "PVNLib/Library/FilterCategoryLib.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace PVNLib;
using namespace ParvaneTests;

// Two filters go in the order First, Second into a folder, a shortcut list and a search result,
// while a fourth category stays empty. The same call of set_position then reads back as the kept
// selection, as the first item or as null, depending on the category's type and content.
TEST(FilterPositionsTest, RememberedItemsFallBackToTheFirstItemAndAreForgotten)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    TestFolderCategory folder(&storage, L"Folder", nullptr, L"/f");
    TestFolderCategory shortcuts(&storage, L"Favourite", nullptr, L"", CATEGORY_SHORTCUTS);
    TestFolderCategory search(&storage, L"Wood", nullptr, L"", CATEGORY_SEARCH_RESULT);
    TestFolderCategory empty(&storage, L"Empty", nullptr, L"/e");
    auto first = make_named_filter(L"First");
    auto second = make_named_filter(L"Second");
    for (FilterCategory* category : {static_cast<FilterCategory*>(&folder), static_cast<FilterCategory*>(&shortcuts),
                                     static_cast<FilterCategory*>(&search)})
    {
        category->add_filter(first.get());
        category->add_filter(second.get());
    }
    storage.set_position(&folder, second.get());
    storage.set_position(&shortcuts, second.get());
    storage.set_position(&search, second.get());
    // This category does not list the filter. The call is accepted all the same, and reading the
    // position gives null rather than a filter the category does not hold.
    storage.set_position(&empty, second.get());
    EXPECT_EQ(storage.get_position(&folder), second.get());
    EXPECT_EQ(storage.get_position(&search), first.get()); // search results remember nothing
    EXPECT_EQ(storage.get_position(&empty), nullptr);      // nothing to select
    EXPECT_THROW(storage.get_position(nullptr), Zelk::ArgumentError);

    // The filter goes away: no category remembers it any more.
    storage.forget_item(second.get());
    // Losing the remembered filter is no reason to answer null: the first item takes over, as for
    // a category that remembers nothing.
    EXPECT_EQ(storage.get_position(&folder), first.get());
    EXPECT_EQ(storage.get_position(&shortcuts), first.get());

    storage.set_active_category(&folder);
    // Accepted without an error but without effect: a search result does not replace the active
    // folder set just before.
    storage.set_active_category(&search);
    EXPECT_EQ(storage.get_active_category(), &folder);
    // The catch compares the beginning of the message: find giving 0 means that it starts with
    // this text, and what follows is left open. FAIL is reached when nothing is thrown.
    try
    {
        storage.set_active_category(nullptr);
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message().find(L"Unexpeced active category position in filter storage "), 0u);
    }
    // forget_item takes categories as well as filters. Forgetting the active category leaves null,
    // with no fallback to another one.
    storage.forget_item(&folder);
    EXPECT_EQ(storage.get_active_category(), nullptr);
}

// Each LoadedStorage lives in a block of its own, so a later storage can know the positions from
// the file alone, and the file is rewritten by hand between two storages.
TEST(FilterPositionsTest, PositionsFileRoundTripFirstEntryWinsAndUnreadableFilesAreSetAside)
{
    LibraryFolder library;
    library.add_filter(5, 1);
    {
        LoadedStorage loaded(library.folder.path());
        FilterStorage& storage = loaded.storage;
        FilterCategory* wood = storage.find_library_category(10);
        storage.set_position(wood, storage.get_library_filter(5));
        // The active category is the parent, not wood itself: the selection within a category and
        // the last category are two separate records in the file.
        storage.set_active_category(wood->get_parent());
        storage.save_positions();
    }
    const std::wstring file = library.folder.file(L"System/Positions.xml");
    const std::string saved = StorageTestFolder::read(file);
    EXPECT_NE(saved.find("Library_5-1"), std::string::npos);
    {
        LoadedStorage loaded(library.folder.path());
        FilterCategory* wood = loaded.storage.find_library_category(10);
        EXPECT_EQ(loaded.storage.get_position(wood), loaded.storage.get_library_filter(5));
        EXPECT_EQ(loaded.storage.get_active_category(), wood->get_parent());
    }

    // Two entries for one category: the first counts; a last category that is gone leaves none.
    StorageTestFolder::write(file, "<Positions>"
                                   "<Position path=\"Library_5\" category_kind=\"library\" category_id=\"10\"/>"
                                   "<Position path=\"Nothing\" category_kind=\"library\" category_id=\"10\"/>"
                                   "<Position path=\"Library_5\" category_kind=\"library\" category_id=\"99\"/>"
                                   "<LastCategory category_kind=\"root\" category_name=\"Gone\"/>"
                                   "</Positions>");
    {
        LoadedStorage loaded(library.folder.path());
        FilterCategory* wood = loaded.storage.find_library_category(10);
        EXPECT_EQ(loaded.storage.get_position(wood), loaded.storage.get_library_filter(5));
        EXPECT_EQ(loaded.storage.get_active_category(), nullptr);
    }

    // A damaged file is kept aside, so that the next save cannot destroy it.
    StorageTestFolder::write(file, "<Positions><Position");
    {
        LoadedStorage loaded(library.folder.path());
        EXPECT_EQ(loaded.storage.get_active_category(), nullptr);
        // This save writes Positions.xml anew. The ".bad" file still holds the broken text
        // afterwards, so loading must have moved it out of the way before.
        loaded.storage.save_positions();
    }
    EXPECT_EQ(StorageTestFolder::read(file + L".bad"), "<Positions><Position");
    EXPECT_NE(StorageTestFolder::read(file).find("<Positions"), std::string::npos);
}

TEST(FilterPositionsTest, FilesOfALibraryFolderWithANonAsciiNameAreWrittenInUtf8)
{
    // The C locale cannot convert these characters: paths must go to the system as UTF-8 all the same.
    StorageTestFolder outer;
    const std::wstring folder = outer.file(L"Bibliothèque ü");
    {
        Zelk::OS::Environment environment;
        CacheStorage cache_storage(1u << 20, std::filesystem::temp_directory_path().wstring());
        FilterStorage storage(environment, folder, L"", &cache_storage, false);
        storage.load(true);
        storage.save_positions();
        // The storage was given a pointer to the cache storage, so it is released first.
        storage.release();
        cache_storage.release();
    }
    // u8path takes these bytes as UTF-8 whatever the locale, so a wrong conversion inside the
    // storage shows as a missing file instead of being repeated here. The folder name's 14
    // characters take 16 bytes, as è and ü need two each.
    const std::filesystem::path expected =
        std::filesystem::path(outer.path()) / std::filesystem::u8path("Bibliothèque ü/System/Positions.xml");
    EXPECT_TRUE(std::filesystem::exists(expected));
}
