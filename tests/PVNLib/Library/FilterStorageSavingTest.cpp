// Saving, renaming and importing filters, new and recent marks, storage folders added, and projects opened
// and closed.
#include "CategoryTestHelpers.h"
#include "FilterStorageFixture.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

namespace fs = std::filesystem;

std::unique_ptr<FilterInfo> new_filter(const std::wstring& name)
{
    FilterInfo source;
    Version version;
    source.load(MINIMAL_FILTER_PATH, version);
    std::unique_ptr<FilterInfo> filter = clone_filter_info(source);
    filter->set_localized_name(Zelk::LocalizedString(name));
    return filter;
}

std::vector<uint8_t> bytes_of(const std::wstring& path)
{
    const std::string text = StorageTestFolder::read(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct Permission
{
    void on_ask(FilterStorage::UnsafeScriptPermissionEventArgs& arguments)
    {
        ++asked;
        arguments.set_allowed(allow);
    }
    bool allow = false;
    int asked = 0;
};

struct Library
{
    Library()
    {
        loaded = std::make_unique<LoadedStorage>(library.folder.path());
        storage().get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
        storage().get_unsafe_script_event().bind(Zelk::Events::make_invoke_adapter(&permission, &Permission::on_ask));
    }
    ~Library() { storage().get_show_message_event().unbind(); }

    FilterStorage& storage() { return loaded->storage; }
    std::wstring mine() const { return library.folder.file(L"My Filters"); }

    LibraryFolder library;
    std::unique_ptr<LoadedStorage> loaded;
    MessageLog log;
    Permission permission;
};

} // namespace

TEST(FilterStorageSavingTest, SavedFiltersGetSafeUniqueNamesAndReplaceTheirFormerFiles)
{
    Library library;
    FilterStorage& storage = library.storage();
    FilterInfo* first = storage.save_filter(new_filter(L"Red/Blue:Hot?"), nullptr, nullptr);
    FilterInfo* second = storage.save_filter(new_filter(L"Red/Blue:Hot?"), nullptr, nullptr);
    EXPECT_EQ(first->get_path(), library.mine() + L"/Red_Blue_Hot_.pvxml");
    EXPECT_EQ(second->get_path(), library.mine() + L"/Red_Blue_Hot_ (1).pvxml");
    EXPECT_EQ(storage.find_filter(L"Custom Filters_My Filters_Red__Blue__Hot__ (1)"), second);
    EXPECT_EQ(storage.get_default_user_category()->get_filters_count(false), 2u);
    EXPECT_THROW(storage.save_filter(new_filter(L".."), nullptr, storage.get_library_root()), Zelk::TypeCastError);

    // The same name stays in its file; another name gets a new file and the former goes.
    std::unique_ptr<FilterInfo> same = new_filter(L"Red/Blue:Hot?");
    same->set_author(L"ann");
    EXPECT_EQ(storage.save_filter(std::move(same), first, nullptr), first);
    EXPECT_EQ(first->get_path(), library.mine() + L"/Red_Blue_Hot_.pvxml");
    EXPECT_EQ(first->get_author(), L"ann");
    EXPECT_EQ(storage.save_filter(new_filter(L".."), first, nullptr), first);
    // Leading dots would hide the file from the folder's listing.
    EXPECT_EQ(first->get_path(), library.mine() + L"/__.pvxml");
    EXPECT_EQ(storage.find_filter(first->get_offline_id()), first);
    EXPECT_FALSE(fs::exists(fs::path(library.mine() + L"/Red_Blue_Hot_.pvxml")));
    EXPECT_EQ(library.library.folder.list(L"My Filters"),
              (std::vector<std::wstring>{L"Red_Blue_Hot_ (1).pvxml", L"__.pvxml"}));

    // Renaming to a name whose file exists takes the next free name.
    storage.rename_user_filter(*first, Zelk::LocalizedString(L"Red/Blue:Hot?"));
    EXPECT_EQ(first->get_path(), library.mine() + L"/Red_Blue_Hot_.pvxml");
    storage.rename_user_filter(*first, Zelk::LocalizedString(L"Red/Blue:Hot?"));
    EXPECT_EQ(first->get_path(), library.mine() + L"/Red_Blue_Hot_ (2).pvxml");
    EXPECT_EQ(first->get_offline_id(), L"Custom Filters_My Filters_Red__Blue__Hot__ (2)");
    EXPECT_EQ(library.library.folder.list(L"My Filters"),
              (std::vector<std::wstring>{L"Red_Blue_Hot_ (1).pvxml", L"Red_Blue_Hot_ (2).pvxml"}));
    // A name that makes no file name is refused and changes nothing.
    EXPECT_THROW(storage.rename_user_filter(*first, Zelk::LocalizedString(L"")), Zelk::ArgumentError);
    EXPECT_EQ(first->get_name(), L"Red/Blue:Hot?");
    EXPECT_EQ(first->get_offline_id(), L"Custom Filters_My Filters_Red__Blue__Hot__ (2)");
    EXPECT_TRUE(fs::exists(fs::path(first->get_path())));
}

TEST(FilterStorageSavingTest, ImportsAskForThePermissionOfFilesFromOutside)
{
    Library library;
    FilterStorage& storage = library.storage();
    StorageTestFolder outside;
    put_filter(outside.file(L"Copper.pvxml"));
    const std::vector<uint8_t> bytes = bytes_of(outside.file(L"Copper.pvxml"));

    // Refused: nothing on disk, nothing listed.
    EXPECT_EQ(storage.import_filter(outside.file(L"Copper.pvxml"), bytes), L"");
    EXPECT_EQ(library.permission.asked, 1);
    EXPECT_TRUE(library.library.folder.list(L"My Filters").empty());
    storage.get_unsafe_script_event().set_blocked(true);
    library.permission.allow = true;
    EXPECT_EQ(storage.import_filter(outside.file(L"Copper.pvxml"), bytes), L"");
    EXPECT_EQ(library.permission.asked, 1);
    storage.get_unsafe_script_event().set_blocked(false);

    // Allowed: a copy in the default folder, marked new; a second import writes a second copy.
    const std::wstring id = storage.import_filter(outside.file(L"Copper.pvxml"), bytes);
    EXPECT_EQ(id, L"Custom Filters_My Filters_Minimal");
    FilterInfo* imported = storage.find_filter(id);
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(storage.is_new_filter(imported));
    EXPECT_EQ(storage.import_filter(outside.file(L"Copper.pvxml"), bytes), L"Custom Filters_My Filters_Minimal (1)");
    EXPECT_EQ(library.permission.asked, 3);

    // A file of a storage folder that the storage holds: its id, without asking.
    EXPECT_TRUE(storage.set_new_filter(imported, true));
    EXPECT_FALSE(storage.set_new_filter(imported, false));
    EXPECT_EQ(storage.import_filter(imported->get_path(), bytes_of(imported->get_path())), id);
    EXPECT_TRUE(storage.is_new_filter(imported));
    EXPECT_EQ(library.permission.asked, 3);

    // An empty file and a library file the structure does not know are recorded.
    Version version;
    EXPECT_EQ(storage.import_filter(outside.file(L"Empty.pvxml"), {}), L"");
    EXPECT_EQ(storage.get_problem(version), LOAD_PROBLEM_INVALID_FORMAT);
    storage.clear_problem();
    const std::wstring unknown = library.library.add_filter(9, 1);
    EXPECT_EQ(storage.import_filter(unknown, bytes_of(unknown)), L"");
    EXPECT_EQ(storage.get_problem(version), LOAD_PROBLEM_STRUCTURE_OUT_OF_DATE);
}

TEST(FilterStorageSavingTest, CustomStoragesAreRefusedTwiceAndLoadedOnce)
{
    Library library;
    FilterStorage& storage = library.storage();
    StorageTestFolder extra;
    put_filter(extra.file(L"Oak.pvxml"));
    EXPECT_EQ(storage.add_custom_storage(L"My Filters", extra.path(), false, nullptr, nullptr), nullptr);
    EXPECT_EQ(storage.add_custom_storage(L"Other", library.mine(), false, nullptr, nullptr), nullptr);
    EXPECT_EQ(library.log.messages,
              (std::vector<std::wstring>{L"Custom storage with name 'My Filters' already exists.",
                                         L"Custom storage with location " + library.mine() + L" already exists."}));
    FilterCategory* added = storage.add_custom_storage(L"Extra", extra.path(), true, nullptr, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->get_filters_count(false), 1u);
    EXPECT_EQ(storage.get_default_user_category(), added);
    EXPECT_NE(storage.find_filter(L"Custom Filters_Extra_Oak"), nullptr);
    EXPECT_NE(StorageTestFolder::read(library.library.folder.file(L"System/UserStorages.xml")).find("Extra"),
              std::string::npos);
}

// A name with a leading dot saves to a file without one: the next start lists the filter again.
TEST(FilterStorageSavingTest, AFilterNamedWithALeadingDotIsListedAtTheNextStart)
{
    Library library;
    const FilterInfo* saved = library.storage().save_filter(new_filter(L".Dusk"), nullptr, nullptr);
    ASSERT_EQ(saved->get_path(), library.mine() + L"/_Dusk.pvxml");
    const std::wstring id = saved->get_offline_id();
    library.loaded.reset();
    library.loaded = std::make_unique<LoadedStorage>(library.library.folder.path());
    const FilterInfo* listed = library.storage().find_filter(id);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->get_name(), L".Dusk");
}

// A library filter saved under another name goes to a file of its own; the library's file stays, so the
// library still lists the filter at the next start.
TEST(FilterStorageSavingTest, ALibraryFilterSavedUnderAnotherNameKeepsTheLibraryFile)
{
    Library library;
    const std::wstring library_file = library.library.add_filter(5, 1);
    library.loaded.reset();
    library.loaded = std::make_unique<LoadedStorage>(library.library.folder.path());
    LibraryFilterInfo* original = library.storage().get_library_filter(5);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(library.storage().save_filter(new_filter(L"Bark Edited"), original, nullptr), original);
    EXPECT_EQ(library.library.folder.list(L"My Filters"), (std::vector<std::wstring>{L"Bark Edited.pvxml"}));
    EXPECT_TRUE(fs::exists(fs::path(library_file)));

    library.loaded.reset();
    library.loaded = std::make_unique<LoadedStorage>(library.library.folder.path());
    EXPECT_NE(library.storage().get_library_filter(5), nullptr);
}

// A former file that someone else removed already needs no deleting: the save and the rename succeed.
TEST(FilterStorageSavingTest, AFormerFileAlreadyGoneFailsNeitherSaveNorRename)
{
    Library library;
    FilterStorage& storage = library.storage();
    FilterInfo* filter = storage.save_filter(new_filter(L"Ash"), nullptr, nullptr);
    fs::remove(fs::path(filter->get_path()));
    EXPECT_EQ(storage.save_filter(new_filter(L"Elm"), filter, nullptr), filter);
    EXPECT_EQ(library.library.folder.list(L"My Filters"), (std::vector<std::wstring>{L"Elm.pvxml"}));
    fs::remove(fs::path(filter->get_path()));
    storage.rename_user_filter(*filter, Zelk::LocalizedString(L"Yew"));
    EXPECT_EQ(library.library.folder.list(L"My Filters"), (std::vector<std::wstring>{L"Yew.pvxml"}));
    EXPECT_EQ(storage.find_filter(filter->get_offline_id()), filter);
}

TEST(FilterStorageSavingTest, ABackupIsWarnedOfAnyStorageFolderOutsideTheLibrary)
{
    Library library;
    FilterStorage& storage = library.storage();
    EXPECT_FALSE(storage.is_custom_storage_outside_library());
    // A second storage folder elsewhere, not the default one: its filters are not in a backup of the library.
    StorageTestFolder extra;
    ASSERT_NE(storage.add_custom_storage(L"Extra", extra.path(), false, nullptr, nullptr), nullptr);
    EXPECT_TRUE(storage.is_custom_storage_outside_library());
}

TEST(FilterStorageSavingTest, ABackupCheckWithoutAnyStorageFolderRaisesTheRootsIndexError)
{
    Library library;
    FilterStorage& storage = library.storage();
    FilterCategoryRoot& root = *storage.get_user_root();
    std::vector<FilterCategory*> folders;
    for (std::uint32_t k = 0; k < root.get_subcategories_count(false); ++k)
        folders.push_back(root.get_subcategory(k));
    ASSERT_FALSE(folders.empty());
    for (FilterCategory* folder : folders)
        root.remove_subcategory(folder);
    try
    {
        (void)storage.is_custom_storage_outside_library();
        ADD_FAILURE() << "no error";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(),
                  L"Invalid index (0) for filter category '" + root.get_name() + L"' (total -- 0).");
    }
    for (FilterCategory* folder : folders)
        root.add_subcategory(folder);
    EXPECT_FALSE(storage.is_custom_storage_outside_library());
}

TEST(FilterStorageSavingTest, ProjectsOpenWithTheirThumbnailsBesideAndRefuseShortcuts)
{
    Library library;
    FilterStorage& storage = library.storage();
    StorageTestFolder project;
    put_filter(project.file(L"Filters/Filters/Lit.pvxml"));
    storage.open_project(project.file(L"Filters"), &library.loaded->cache_storage);
    ASSERT_TRUE(storage.is_project_open());
    EXPECT_EQ(storage.get_project_thumbnails()->get_folder(), project.file(L"Thumbnails/Filters"));
    ASSERT_EQ(storage.get_project_filters().size(), 1u);
    FilterInfo* lit = storage.get_project_filters()[0].get();
    EXPECT_EQ(lit->get_offline_id(), L"Project_Filters_Lit");
    EXPECT_TRUE(storage.is_project_filter(lit));
    EXPECT_EQ(&storage.get_thumbnails_of(*lit), storage.get_project_thumbnails());
    EXPECT_FALSE(storage.add_to_recent(lit));
    EXPECT_FALSE(storage.add_to_shortcuts(*storage.get_favorites_root(), lit));

    storage.rename_project_filter(*lit, Zelk::LocalizedString(L"Dark"));
    EXPECT_EQ(lit->get_path(), project.file(L"Filters/Filters/Dark.pvxml"));
    EXPECT_FALSE(fs::exists(fs::path(project.file(L"Filters/Filters/Lit.pvxml"))));

    FilterCategory* folder =
        Zelk::checked_cast<FilterCategoryProjectRoot>(storage.get_project_root())->get_default_category();
    FilterInfo* fresh = storage.save_filter(new_filter(L"Fresh"), nullptr, folder);
    EXPECT_EQ(fresh->get_offline_id(), L"Project_Filters_Fresh");
    EXPECT_TRUE(storage.is_project_filter(fresh));
    EXPECT_TRUE(folder->contains(fresh, false));
    storage.close_project();
    EXPECT_FALSE(storage.is_project_open());
    EXPECT_TRUE(storage.get_project_filters().empty());
    EXPECT_EQ(storage.get_project_root(), nullptr);
}

// An opened project is sorted like the rest of the storage: the project is open while everything is sorted.
TEST(FilterStorageSavingTest, AnOpenedProjectIsSortedByName)
{
    Library library;
    FilterStorage& storage = library.storage();
    StorageTestFolder project;
    for (const wchar_t* path :
         {L"Filters/Zeta/a.pvxml", L"Filters/Alpha/b.pvxml", L"Filters/Mid/c.pvxml", L"Filters/Beta/d.pvxml"})
        put_filter(project.file(path));
    storage.open_project(project.file(L"Filters"), &library.loaded->cache_storage);
    FilterCategory* root = storage.get_project_root();
    ASSERT_NE(root, nullptr);
    std::vector<std::wstring> folders;
    for (const FilterCategory* folder : root->get_subcategories())
        folders.push_back(folder->get_name());
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"Alpha", L"Beta", L"Mid", L"Zeta"}));
    storage.close_project();
}

TEST(FilterStorageSavingTest, LockChangesSearchesAndRecentUses)
{
    Library library;
    FilterStorage& storage = library.storage();
    FilterInfo* filter = storage.save_filter(new_filter(L"Oak"), nullptr, nullptr);
    CachedFilterInfos cached;
    storage.read_cached_infos(cached, L"");
    cached[filter->get_offline_id()] = CachedFilterInfo::from_filter(*filter);
    cached[filter->get_offline_id()].m_time = 1;
    save_cached_infos(storage, cached);

    // Unchanged locks write nothing; changed ones write the file and its cached time.
    const auto cached_time = [&] {
        CachedFilterInfos read;
        storage.read_cached_infos(read, L"");
        return read[filter->get_offline_id()].m_time;
    };
    storage.save_lock_changes(*filter);
    EXPECT_EQ(cached_time(), 1u);
    filter->get_locks().set_changed(true);
    storage.save_lock_changes(*filter);
    EXPECT_FALSE(filter->get_locks().is_changed());
    EXPECT_EQ(cached_time(), static_cast<uint64_t>(filter->get_time()));

    FilterCategory* result = storage.add_search(L"oak", {filter->get_offline_id(), L"nothing"}, false);
    EXPECT_EQ(filter_names(*result), std::vector<std::wstring>{L"Oak"});
    EXPECT_TRUE(storage.add_to_recent(filter));
    EXPECT_GT(filter->get_last_used_time(), 0);
    EXPECT_FALSE(storage.is_project_filter(filter));
}
