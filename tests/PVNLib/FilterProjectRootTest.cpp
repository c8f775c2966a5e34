// A project's folders: the default folder and its file, offline ids and locations below the project folder,
// loading against the project's cached information, and folders moved and copied into the project.
#include "FilterStorageFixture.h"

#include "PVNLib/CachedFilterInfos.h"
#include "PVNLib/ProjectRoot.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

namespace fs = std::filesystem;

// Puts a copy of the minimal filter at the path, creating the folders above it and replacing a
// file already there. The tests call it before they build the root, so that the folders and files
// are on disk when the project is loaded.
void put_filter(const std::wstring& path)
{
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(fs::path(MINIMAL_FILTER_PATH), fs::path(path), fs::copy_options::overwrite_existing);
}

// Lists the direct subcategories in their stored order, without going deeper.
std::vector<std::wstring> names_of(const FilterCategory& category)
{
    std::vector<std::wstring> names;
    for (const FilterCategory* subcategory : category.get_subcategories())
        names.push_back(subcategory->get_name());
    return names;
}

// Notes each announced move as "old id -> new id", in the order of the events.
struct MoveLog
{
    void on_move(const FilterStorageBase::MoveFilterEventArgs& arguments)
    {
        moves.push_back(arguments.get_old_id() + L" -> " + arguments.get_new_id());
    }
    std::vector<std::wstring> moves;
};

} // namespace

TEST(FilterProjectRootTest, DefaultFolderFromDiskAndFile)
{
    StorageFixture fixture;
    const std::wstring project = fixture.folder.file(L"project");
    fs::create_directories(fs::path(project));
    {
        // This root has a scope of its own, so that it is gone before its folder is deleted and
        // laid out anew below.
        FilterCategoryProjectRoot root(L"Project", nullptr, fixture.storage.get(), project);
        // The project folder is empty, so the root makes a Filters folder on disk and takes it as
        // the default, which cannot be removed.
        EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"Filters"});
        EXPECT_EQ(root.get_default_category()->get_name(), L"Filters");
        EXPECT_FALSE(root.get_default_category()->is_removable());
        EXPECT_TRUE(fs::is_directory(fs::path(project + L"/Filters")));
        EXPECT_EQ(root.create_subcategory()->get_name(), L"New Folder");
        // The name New Folder is taken by the first call, so the second gets a number, starting at
        // 1.
        EXPECT_EQ(root.create_subcategory()->get_name(), L"New Folder (1)");
        EXPECT_TRUE(root.get_subcategory(1)->is_removable());
    }
    fs::remove_all(fs::path(project));
    fs::create_directories(fs::path(project + L"/Alpha"));
    fs::create_directories(fs::path(project + L"/Beta"));
    FilterCategoryProjectRoot root(L"Project", nullptr, fixture.storage.get(), project);
    // With no DefaultFolder.xml to read, reload() returns false and the first subcategory becomes
    // the default.
    EXPECT_FALSE(root.reload());
    // Read from the root instead of being written as Alpha, so the test does not depend on the
    // order of the folders.
    const std::wstring first = root.get_subcategory(0)->get_name();
    EXPECT_EQ(root.get_default_category()->get_name(), first);
    root.set_default_category(root.find_by_name(L"Beta"));
    root.save();
    // The saved file brings Beta back, which differs from the fallback if the first folder is
    // Alpha.
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(root.get_default_category()->get_name(), L"Beta");
    StorageTestFolder::write(project + L"/DefaultFolder.xml", "<DefaultFolder name=\"Gone\"/>");
    // The file is readable, so the result is true, but no folder is called Gone and the default
    // falls back to the first one.
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(root.get_default_category()->get_name(), first);
    StorageTestFolder::write(project + L"/DefaultFolder.xml", "<DefaultFolder");
    // Broken XML counts as not loaded. Its text is kept beside the original under the added ending
    // .bad.
    EXPECT_FALSE(root.reload());
    EXPECT_EQ(StorageTestFolder::read(project + L"/DefaultFolder.xml.bad"), "<DefaultFolder");

    std::wstring top = L"/";
    // A refusal returns false and sends its reason through the storage's message event, which the
    // fixture collects in its log.
    EXPECT_FALSE(root.validate_project_folder(top));
    EXPECT_EQ(fixture.log.messages.back(),
              L"Unable to proceed: a top-level path such as / cannot be used for a project folder.");
    std::wstring taken = project + L"/Alpha";
    EXPECT_FALSE(root.validate_project_folder(taken));
    EXPECT_EQ(fixture.log.messages.back(), L"Unable to proceed: another project folder already exists at " + taken + L".");
}

TEST(FilterProjectRootTest, FoldersLoadIdsAndKeepCachedTextsOfChangedFiles)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    const std::wstring project = fixture.folder.file(L"project");
    put_filter(project + L"/Wood/Oak.pvxml");
    FilterCategoryProjectRoot root(L"Project", nullptr, &storage, project);
    CachedFilterInfos cached;
    bool changed = false;
    root.load_all_filters(cached, changed);
    // The cache was empty, so loading had to add a record for the filter and reports that through
    // the flag.
    EXPECT_TRUE(changed);
    ASSERT_EQ(storage.get_project_filters().size(), 1u);
    FilterInfo* oak = storage.get_project_filters().front().get();
    // The offline id joins the root's name, the folder and the file name without its ending by
    // underscores. Cached records use it as their key.
    EXPECT_EQ(oak->get_offline_id(), L"Project_Wood_Oak");
    auto* wood = Zelk::checked_cast<FilterCategoryProject>(root.find_by_name(L"Wood"));
    EXPECT_EQ(wood->get_location(), L"Wood");
    EXPECT_EQ(root.find_category(project + L"/Wood"), wood);
    EXPECT_EQ(wood->find_subcategory(L"Wood"), wood);

    // A record 4 s older than the file keeps its texts; only its time follows the file.
    wood->release_filters(storage);
    const uint64_t file_time = Zelk::IO::get_file_time(project + L"/Wood/Oak.pvxml");
    // File times count in steps of 100 ns, so 40000000 is 4 s.
    cached[L"Project_Wood_Oak"].m_time = file_time - 40000000;
    cached[L"Project_Wood_Oak"].m_name = Zelk::LocalizedString(L"Cached");
    // Still true from the first load; without this reset the check after the second load would
    // prove nothing.
    changed = false;
    wood->load_filters(storage, cached, changed, nullptr, nullptr);
    EXPECT_TRUE(changed);
    EXPECT_EQ(cached[L"Project_Wood_Oak"].m_time, file_time);
    EXPECT_EQ(wood->get_filter(0)->get_name(), L"Cached");

    // Renaming gives the filters new ids and announces each.
    MoveLog log;
    storage.get_move_filter_event().bind(Zelk::Events::make_invoke_adapter(&log, &MoveLog::on_move));
    EXPECT_TRUE(wood->rename(L"Timber", storage));
    // The folder name is part of the id and of the path, so both change for the one filter inside.
    EXPECT_EQ(log.moves, std::vector<std::wstring>{L"Project_Wood_Oak -> Project_Timber_Oak"});
    EXPECT_EQ(wood->get_filter(0)->get_path(), project + L"/Timber/Oak.pvxml");
    // The log is destroyed before the fixture's storage, so the handler that points to it has to
    // be taken off first.
    storage.get_move_filter_event().unbind();
}

TEST(FilterProjectRootTest, FoldersMoveAndCopyIntoTheProject)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    const std::wstring project = fixture.folder.file(L"project");
    put_filter(project + L"/Wood/Oak.pvxml");
    put_filter(project + L"/Alpha/Wood/Pine.pvxml");
    put_filter(project + L"/Alpha/Wood/Deep/Fir.pvxml");
    FilterCategoryProjectRoot root(L"Project", nullptr, &storage, project);
    CachedFilterInfos cached;
    bool changed = false;
    root.load_all_filters(cached, changed);
    FilterCategory* alpha = root.find_by_name(L"Alpha");
    FilterCategory* inner = alpha->get_subcategory(0);
    MoveLog log;
    storage.get_move_filter_event().bind(Zelk::Events::make_invoke_adapter(&log, &MoveLog::on_move));

    // The inner Wood leaves Alpha for the root, where a Wood already exists, so it becomes Wood -
    // Copy. Its subfolder Deep moves along with it.
    root.move_items({inner}, alpha, storage);
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"Alpha", L"Wood", L"Wood - Copy"}));
    EXPECT_TRUE(alpha->get_subcategories().empty());
    EXPECT_FALSE(fs::exists(fs::path(project + L"/Alpha/Wood")));
    EXPECT_TRUE(fs::exists(fs::path(project + L"/Wood - Copy/Deep/Fir.pvxml")));
    // One event per filter, at any depth: first the folder's own Pine, then Fir from the
    // subfolder.
    EXPECT_EQ(log.moves, (std::vector<std::wstring>{L"Project_Alpha_Wood_Pine -> Project_Wood - Copy_Pine",
                                                     L"Project_Alpha_Wood_Deep_Fir -> Project_Wood - Copy_Deep_Fir"}));
    // The category object survives the move with a new location, so the pointer taken earlier is
    // still usable.
    EXPECT_EQ(inner->get_location(), L"Wood - Copy");
    storage.get_move_filter_event().unbind();

    root.copy_items({root.find_by_name(L"Wood")}, storage);
    // Wood - Copy is already in use after the move, so the copy gets the next free name, Wood -
    // Copy (2).
    FilterCategory* copy = root.find_by_name(L"Wood - Copy (2)");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_filters_count(true), 1u);
    EXPECT_EQ(copy->get_filter(0)->get_offline_id(), L"Project_Wood - Copy (2)_Oak");
    EXPECT_TRUE(fs::exists(fs::path(project + L"/Wood/Oak.pvxml")));
    // Oak, Pine and Fir were loaded, and the copy of Oak is the fourth.
    EXPECT_EQ(storage.get_project_filters().size(), 4u);
    // A fresh map, so the two ids found below must come from what was written for the project and
    // not from cached.
    CachedFilterInfos written;
    storage.read_cached_infos(written, project);
    EXPECT_EQ(written.count(L"Project_Wood - Copy (2)_Oak"), 1u);
    EXPECT_EQ(written.count(L"Project_Wood - Copy_Deep_Fir"), 1u);
}
