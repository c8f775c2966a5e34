// Filters and folders moved, copied and exported into folder categories: files on disk, new offline ids,
// thumbnails under the new ids, the cached information, and sources that stay when their copy fails.
#include "CategoryTestHelpers.h"
#include "FilterStorageFixture.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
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

// A loaded library with "My Filters/Oak.pvxml", "My Filters/Wood/Minimal.pvxml" and "My Filters/Wood/Deep/Fir.pvxml",
// all three filters named "Minimal".
struct UserFolders
{
    UserFolders()
    {
        put_filter(mine() + L"/Oak.pvxml");
        put_filter(mine() + L"/Wood/Minimal.pvxml");
        put_filter(mine() + L"/Wood/Deep/Fir.pvxml");
        fs::create_directories(fs::path(mine() + L"/Target/Wood"));
        loaded = std::make_unique<LoadedStorage>(library.folder.path());
        storage().get_show_message_event().bind(Zelk::Events::make_invoke_adapter(&log, &MessageLog::on_message));
    }
    ~UserFolders() { storage().get_show_message_event().unbind(); }

    std::wstring mine() const { return library.folder.file(L"My Filters"); }
    FilterStorage& storage() { return loaded->storage; }
    FilterCategoryUser& top()
    {
        return *Zelk::checked_cast<FilterCategoryUserRoot>(storage().get_user_root())->get_default_category();
    }
    FilterCategoryUser& folder(const std::wstring& below)
    {
        return *Zelk::checked_cast<FilterCategoryUser>(top().find_category(mine() + L"/" + below));
    }
    std::wstring thumbnail(const std::wstring& id) { return storage().get_library_thumbnails().get_file_path(id); }
    // Gives the filter a thumbnail file under its offline id.
    void give_thumbnail(FilterInfo& filter)
    {
        FilterBinaryCache& cache = storage().get_library_thumbnails();
        cache.set_filter_thumbnail(filter, std::make_unique<FilterBinaryCache::Picture>(48, 48), false);
        cache.save_thumbnails(filter);
        ASSERT_TRUE(fs::exists(fs::path(thumbnail(filter.get_offline_id()))));
    }

    LibraryFolder library;
    std::unique_ptr<LoadedStorage> loaded;
    MessageLog log;
};

} // namespace

TEST(FilterMoveCopyTest, MovedFilterTakesAFreeNameItsThumbnailAndLeavesItsOldFile)
{
    UserFolders folders;
    FilterCategoryUser& top = folders.top();
    FilterCategoryUser& wood = folders.folder(L"Wood");
    FilterInfo* oak = top.get_filter(0);
    const std::wstring old_id = oak->get_offline_id();
    folders.give_thumbnail(*oak);
    const size_t user_filters = folders.storage().get_user_filters().size();

    PVNLib::FilterCategoryItems moved1{oak};
    wood.move_items(moved1, &top, folders.storage());
    EXPECT_TRUE(folders.log.messages.empty());
    EXPECT_EQ(oak->get_path(), folders.mine() + L"/Wood/Minimal (1).pvxml");
    EXPECT_EQ(oak->get_offline_id(), L"Custom Filters_My Filters_Wood_Minimal (1)");
    EXPECT_FALSE(fs::exists(fs::path(folders.mine() + L"/Oak.pvxml")));
    EXPECT_TRUE(fs::exists(fs::path(folders.mine() + L"/Wood/Minimal.pvxml")));
    EXPECT_TRUE(fs::exists(fs::path(folders.thumbnail(oak->get_offline_id()))));
    EXPECT_FALSE(fs::exists(fs::path(folders.thumbnail(old_id))));
    EXPECT_FALSE(top.contains(oak, false));
    EXPECT_TRUE(wood.contains(oak, false));
    EXPECT_EQ(folders.storage().get_user_filters().size(), user_filters);

    // A filter whose file is gone is not moved, nor is anything after it; the source keeps both.
    FilterInfo* first = wood.get_filter(0);
    FilterInfo* second = wood.get_filter(1);
    fs::remove(fs::path(first->get_path()));
    const std::wstring second_path = second->get_path();
    PVNLib::FilterCategoryItems moved2{first, second};
    top.move_items(moved2, &wood, folders.storage());
    EXPECT_EQ(folders.log.messages, std::vector<std::wstring>{L"Failed to move file " + first->get_path()});
    EXPECT_TRUE(wood.contains(first, false));
    EXPECT_TRUE(wood.contains(second, false));
    EXPECT_EQ(second->get_path(), second_path);
    EXPECT_TRUE(fs::exists(fs::path(second_path)));

    // Within the same category nothing changes.
    PVNLib::FilterCategoryItems moved3{second};
    wood.move_items(moved3, &wood, folders.storage());
    EXPECT_EQ(second->get_path(), second_path);
}

TEST(FilterMoveCopyTest, MovedFolderTakesACopyNameAndItsFiltersNewIds)
{
    UserFolders folders;
    FilterCategoryUser& top = folders.top();
    FilterCategoryUser& target = folders.folder(L"Target");
    FilterCategoryUser& wood = folders.folder(L"Wood");
    FilterInfo* fir = folders.folder(L"Wood/Deep").get_filter(0);

    PVNLib::FilterCategoryItems moved4{&wood};
    target.move_items(moved4, &top, folders.storage());
    EXPECT_TRUE(folders.log.messages.empty());
    EXPECT_EQ(wood.get_name(), L"Wood - Copy");
    EXPECT_EQ(wood.get_parent(), &target);
    EXPECT_FALSE(top.contains(&wood, false));
    EXPECT_FALSE(fs::exists(fs::path(folders.mine() + L"/Wood")));
    EXPECT_EQ(fir->get_path(), folders.mine() + L"/Target/Wood - Copy/Deep/Fir.pvxml");
    EXPECT_EQ(fir->get_offline_id(), L"Custom Filters_My Filters_Target_Wood - Copy_Deep_Fir");
    EXPECT_EQ(folders.storage().find_filter(fir->get_offline_id()), fir);
    CachedFilterInfos cached;
    folders.storage().read_cached_infos(cached, L"");
    EXPECT_EQ(cached.count(fir->get_offline_id()), 1u);

    // A second folder of that name becomes "Wood - Copy (2)".
    FilterCategory* again = top.create_subcategory();
    again->rename(L"Wood", folders.storage());
    ASSERT_EQ(again->get_name(), L"Wood");
    PVNLib::FilterCategoryItems moved5{again};
    target.move_items(moved5, &top, folders.storage());
    EXPECT_EQ(again->get_name(), L"Wood - Copy (2)");
}

TEST(FilterMoveCopyTest, CopiesListNewFiltersWithThumbnailsAndKeepTheSources)
{
    UserFolders folders;
    FilterCategoryUser& top = folders.top();
    FilterCategoryUser& target = folders.folder(L"Target");
    FilterCategoryUser& wood = folders.folder(L"Wood");
    FilterInfo* oak = top.get_filter(0);
    folders.give_thumbnail(*oak);
    FilterInfo* fir = folders.folder(L"Wood/Deep").get_filter(0);
    folders.give_thumbnail(*fir);
    const size_t user_filters = folders.storage().get_user_filters().size();

    target.copy_items({oak, &wood}, folders.storage());
    EXPECT_TRUE(folders.log.messages.empty());
    EXPECT_TRUE(top.contains(oak, false));
    EXPECT_TRUE(fs::exists(fs::path(oak->get_path())));
    ASSERT_EQ(target.get_filters_count(false), 1u);
    const FilterInfo* copy = target.get_filter(0);
    EXPECT_EQ(copy->get_offline_id(), L"Custom Filters_My Filters_Target_Minimal");
    EXPECT_TRUE(fs::exists(fs::path(folders.thumbnail(copy->get_offline_id()))));
    EXPECT_EQ(names_of(target), (std::vector<std::wstring>{L"Wood", L"Wood - Copy"}));
    const std::wstring fir_copy = L"Custom Filters_My Filters_Target_Wood - Copy_Deep_Fir";
    ASSERT_NE(folders.storage().find_filter(fir_copy), nullptr);
    EXPECT_TRUE(fs::exists(fs::path(folders.thumbnail(fir_copy))));
    EXPECT_EQ(folders.storage().get_user_filters().size(), user_filters + 3);
    EXPECT_TRUE(fs::exists(fs::path(fir->get_path())));
    CachedFilterInfos cached;
    folders.storage().read_cached_infos(cached, L"");
    EXPECT_EQ(cached.count(fir_copy), 1u);
}

TEST(FilterMoveCopyTest, ACopiedLibraryFilterIsTheUsersOwnBeforeAndAfterAReload)
{
    // The copy carries no library identity: it shows the same information now and after the next start.
    LibraryFolder library;
    library.add_filter(5, 1);
    std::wstring copy_path;
    std::wstring name;
    {
        LoadedStorage loaded(library.folder.path());
        FilterStorage& storage = loaded.storage;
        LibraryFilterInfo* source = storage.get_library_filter(5);
        ASSERT_NE(source, nullptr);
        name = source->get_name();
        auto& mine = *Zelk::checked_cast<FilterCategoryUserRoot>(storage.get_user_root())->get_default_category();
        mine.copy_items({source}, storage);
        ASSERT_EQ(mine.get_filters_count(false), 1u);
        const FilterInfo* copy = mine.get_filter(0);
        EXPECT_TRUE(copy->is_user_filter());
        EXPECT_EQ(dynamic_cast<const LibraryFilterInfo*>(copy), nullptr);
        EXPECT_EQ(copy->get_name(), name);
        copy_path = copy->get_path();
    }
    LoadedStorage reloaded(library.folder.path());
    auto& mine = *Zelk::checked_cast<FilterCategoryUserRoot>(reloaded.storage.get_user_root())->get_default_category();
    ASSERT_EQ(mine.get_filters_count(false), 1u);
    const FilterInfo* copy = mine.get_filter(0);
    EXPECT_EQ(copy->get_path(), copy_path);
    EXPECT_TRUE(copy->is_user_filter());
    EXPECT_EQ(copy->get_name(), name);
    EXPECT_NE(reloaded.storage.get_library_filter(5), nullptr);
}

TEST(FilterMoveCopyTest, ExportEmptiesTheProjectImagesOfThePresets)
{
    using namespace PVNLib::Serialization;
    DataItem controls(L"Controls");
    for (const wchar_t* value : {L"photo.png", L"Photo.png", L"other.png"})
        controls.add_item(L"Control").add_unique_item(L"InputImage").add_parameter(TYPE_ID, L"value").set_id(value);
    controls.add_item(L"Control");
    InputImagesState state;
    state.m_names = {L"photo.png"};
    std::vector<std::wstring> values;
    for (DataItem& control : controls.get_items())
    {
        clear_input_images(control, state);
        if (control.has_item(L"InputImage"))
            values.push_back(control.get_item(L"InputImage").get_parameter(L"value").get_id());
    }
    EXPECT_TRUE(state.m_changed);
    EXPECT_EQ(values, (std::vector<std::wstring>{L"", L"Photo.png", L"other.png"}));

    // A project filter is exported as a user filter with its cached entry.
    UserFolders folders;
    StorageTestFolder project;
    put_filter(project.file(L"Lit.pvxml"));
    auto source = std::make_unique<FilterInfo>();
    Version version;
    ASSERT_EQ(source->load(project.file(L"Lit.pvxml"), version), 1u);
    source->set_offline_id(L"Project_Lit");
    FilterInfo* exported = folders.folder(L"Target").export_filter(*source, folders.storage(), {L"photo.png"});
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported->get_path(), folders.mine() + L"/Target/Minimal.pvxml");
    EXPECT_EQ(folders.storage().find_filter(L"Custom Filters_My Filters_Target_Minimal"), exported);
    CachedFilterInfos cached;
    folders.storage().read_cached_infos(cached, L"");
    EXPECT_EQ(cached.count(exported->get_offline_id()), 1u);

    // A source that cannot be read: the message, nothing added.
    auto missing = std::make_unique<FilterInfo>();
    missing->init_from_cached_info(project.file(L"gone.pvxml"), CachedFilterInfo(), false);
    missing->set_localized_name(Zelk::LocalizedString(L"gone"));
    EXPECT_EQ(folders.folder(L"Target").export_filter(*missing, folders.storage(), {}), nullptr);
    EXPECT_EQ(folders.log.messages.back(),
              L"An error has occurred during exporting a filter file " + project.file(L"gone.pvxml") + L".");
}

TEST(FilterMoveCopyTest, ProjectFolderTargetsRaiseMovesAndKeepADefaultFolder)
{
    UserFolders folders;
    FilterStorage& storage = folders.storage();
    StorageTestFolder project;
    put_filter(project.file(L"Filters/Filters/Lit.pvxml"));
    fs::create_directories(fs::path(project.file(L"Filters/Other")));
    storage.open_project(project.file(L"Filters"), &folders.loaded->cache_storage);
    std::vector<std::wstring> moves;
    struct Log
    {
        void on_move(const FilterStorageBase::MoveFilterEventArgs& arguments)
        {
            moves->push_back(arguments.get_old_id() + L" -> " + arguments.get_new_id());
        }
        std::vector<std::wstring>* moves;
    } log{&moves};
    storage.get_move_filter_event().bind(Zelk::Events::make_invoke_adapter(&log, &Log::on_move));
    auto& root = *Zelk::checked_cast<FilterCategoryProjectRoot>(storage.get_project_root());
    auto* filters = root.get_default_category();
    auto* other = Zelk::checked_cast<FilterCategoryProject>(root.find_subcategory_by_name(L"Other"));
    FilterInfo* lit = filters->get_filter(0);

    PVNLib::FilterCategoryItems moved6{lit};
    other->move_items(moved6, filters, storage);
    EXPECT_EQ(lit->get_path(), project.file(L"Filters/Other/Minimal.pvxml"));
    EXPECT_EQ(moves, std::vector<std::wstring>{L"Project_Filters_Lit -> Project_Other_Minimal"});
    EXPECT_TRUE(storage.is_project_filter(lit));

    // The default folder moved into another folder: the first folder becomes the default.
    PVNLib::FilterCategoryItems moved7{filters};
    other->move_items(moved7, &root, storage);
    EXPECT_EQ(filters->get_parent(), other);
    EXPECT_EQ(root.get_default_category(), other);
    EXPECT_TRUE(fs::is_directory(fs::path(project.file(L"Filters/Other/Filters"))));

    // A copy into the project lists a project filter. Its thumbnail is copied within the project's cache, which
    // holds none under the user filter's id: the copy's is made again when it is shown.
    FilterInfo* oak = folders.top().get_filter(0);
    folders.give_thumbnail(*oak);
    other->copy_items({oak}, storage);
    EXPECT_EQ(storage.get_project_filters().size(), 2u);
    EXPECT_TRUE(folders.log.messages.empty());
    EXPECT_FALSE(fs::exists(fs::path(storage.get_project_thumbnails()->get_file_path(L"Project_Other_Minimal (1)"))));
    CachedFilterInfos cached;
    storage.read_cached_infos(cached, project.file(L"Filters"));
    EXPECT_EQ(cached.count(L"Project_Other_Minimal (1)"), 1u);
    storage.get_move_filter_event().unbind();
    storage.close_project();
}

// A project's folders are folder categories of their own kind: their subfolders and new folders are project
// folders, and a user folder does not take a project folder as one of its own (its tree and filters stay).
TEST(FilterMoveCopyTest, ProjectFoldersStayTheProjectsOwnFolders)
{
    UserFolders folders;
    FilterStorage& storage = folders.storage();
    StorageTestFolder project;
    put_filter(project.file(L"Filters/Wood/Deep/Fir.pvxml"));
    storage.open_project(project.file(L"Filters"), &folders.loaded->cache_storage);
    auto& root = *Zelk::checked_cast<FilterCategoryProjectRoot>(storage.get_project_root());
    FilterCategory* wood = root.find_subcategory_by_name(L"Wood");
    ASSERT_NE(wood, nullptr);
    FilterCategory* deep = wood->find_subcategory_by_name(L"Deep");
    ASSERT_NE(deep, nullptr);
    FilterCategory* fresh = wood->create_subcategory();
    for (FilterCategory* folder : {wood, deep, fresh})
    {
        EXPECT_NE(dynamic_cast<FilterCategoryProject*>(folder), nullptr) << folder->get_name();
        EXPECT_EQ(dynamic_cast<FilterCategoryUser*>(folder), nullptr) << folder->get_name();
    }

    FilterCategoryUser& target = folders.folder(L"Target");
    PVNLib::FilterCategoryItems items{deep};
    target.move_items(items, wood, storage);
    target.copy_items(items, storage);
    EXPECT_EQ(deep->get_parent(), wood);
    EXPECT_EQ(deep->get_path(), project.file(L"Filters/Wood/Deep"));
    EXPECT_TRUE(fs::exists(fs::path(project.file(L"Filters/Wood/Deep/Fir.pvxml"))));
    EXPECT_FALSE(fs::exists(fs::path(folders.mine() + L"/Target/Deep")));
    EXPECT_EQ(storage.get_project_filters().size(), 1u);
    EXPECT_EQ(deep->get_filter(0)->get_offline_id(), L"Project_Wood_Deep_Fir");
    EXPECT_TRUE(folders.log.messages.empty());
    storage.close_project();
}
