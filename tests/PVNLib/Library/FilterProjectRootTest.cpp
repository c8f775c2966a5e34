// A project's folders: the default folder and its file, offline ids and locations below the project folder,
// loading against the project's cached information, and folders moved and copied into the project.
#include "CategoryTestHelpers.h"
#include "FilterStorageFixture.h"

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Library/ProjectRoot.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

namespace fs = std::filesystem;

// Keeps the move events as "old id -> new id" texts in the order they arrive, so that a test can
// compare the whole sequence with one list. It is bound by its address and therefore has to be
// unbound while it still exists.
struct MoveLog
{
    void on_move(const FilterStorageBase::MoveFilterEventArgs& arguments)
    {
        moves.push_back(arguments.get_old_id() + L" -> " + arguments.get_new_id());
    }
    std::vector<std::wstring> moves;
};

} // namespace

// Follows how the default folder is chosen. An empty project gets a folder Filters; without a
// stored choice the first listed folder counts; a stored name wins over it; a stored name without
// a folder falls back to the first again; and a file that cannot be read falls back to Filters if
// there is such a folder.
TEST(FilterProjectRootTest, DefaultFolderFromDiskAndFile)
{
    StorageFixture fixture;
    const std::wstring project = fixture.folder.file(L"project");
    fs::create_directories(fs::path(project));
    {
        // The project directory is still empty, and the constructor alone makes the default
        // folder, both in the list and on disk. No reload is needed for it.
        FilterCategoryProjectRoot root(L"Project", nullptr, fixture.storage.get(), project);
        EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"Filters"});
        EXPECT_EQ(root.get_default_category()->get_name(), L"Filters");
        EXPECT_FALSE(root.get_default_category()->is_removable());
        EXPECT_TRUE(fs::is_directory(fs::path(project + L"/Filters")));
        EXPECT_EQ(root.create_subcategory()->get_name(), L"New Folder");
        // The plain name is taken by the call before, so a number is added, beginning with 1.
        EXPECT_EQ(root.create_subcategory()->get_name(), L"New Folder (1)");
        EXPECT_TRUE(root.get_subcategory(1)->is_removable());
    }
    // Starts over with a project that has folders but none named Filters. The root of the block
    // above is gone by now, so nothing refers to the removed directories.
    fs::remove_all(fs::path(project));
    fs::create_directories(fs::path(project + L"/Alpha"));
    fs::create_directories(fs::path(project + L"/Beta"));
    FilterCategoryProjectRoot root(L"Project", nullptr, fixture.storage.get(), project);
    // False although both folders are found: no DefaultFolder.xml exists yet. After save has
    // written one, the same call answers true.
    EXPECT_FALSE(root.reload());
    // The name is taken from the list instead of being written out, so the test does not depend on
    // which of the two folders is listed first.
    const std::wstring first = root.get_subcategory(0)->get_name();
    EXPECT_EQ(root.get_default_category()->get_name(), first);
    root.set_default_category(root.find_by_name(L"Beta"));
    root.save();
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(root.get_default_category()->get_name(), L"Beta");
    StorageTestFolder::write(project + L"/DefaultFolder.xml", "<DefaultFolder name=\"Gone\"/>");
    // The file is well formed and just names a folder that does not exist. That still counts as a
    // successful reload, unlike the cut-off file further down, which answers false and is set
    // aside.
    EXPECT_TRUE(root.reload());
    EXPECT_EQ(root.get_default_category()->get_name(), first);
    StorageTestFolder::write(project + L"/DefaultFolder.xml", "<DefaultFolder");
    EXPECT_FALSE(root.reload());
    EXPECT_EQ(StorageTestFolder::read(project + L"/DefaultFolder.xml.bad"), "<DefaultFolder");
    // A file that cannot be read names no folder: the default is the folder named Filters, wherever it is listed.
    for (const wchar_t* name : {L"Aardvark", L"Filters", L"Zebra"})
        fs::create_directories(fs::path(project + L"/" + name));
    // The reload before moved the broken file away, so it is written once more. In alphabetical
    // order Filters now stands between Aardvark, Alpha and Beta on one side and Zebra on the
    // other: being first or last cannot make it the default.
    StorageTestFolder::write(project + L"/DefaultFolder.xml", "<DefaultFolder");
    EXPECT_FALSE(root.reload());
    EXPECT_EQ(root.get_default_category()->get_name(), L"Filters");

    std::wstring top = L"/";
    EXPECT_FALSE(root.validate_project_folder(top));
    EXPECT_EQ(fixture.log.messages.back(),
              L"Unable to proceed: a top-level path such as / cannot be used for a project folder.");
    std::wstring taken = project + L"/Alpha";
    // An existing directory is refused, even one without a filter in it. The message gives the
    // path as it was passed in.
    EXPECT_FALSE(root.validate_project_folder(taken));
    EXPECT_EQ(fixture.log.messages.back(),
              L"Unable to proceed: another project folder already exists at " + taken + L".");
    // A new project folder is created with its missing parents.
    std::wstring fresh = fixture.folder.file(L"other/projects/new");
    EXPECT_TRUE(root.validate_project_folder(fresh));
    EXPECT_TRUE(fs::is_directory(fs::path(fresh)));
    // A filter file belongs to the project folder its path begins with, not to one its path repeats further down.
    EXPECT_EQ(root.find_folder_containing(project + L"/Alpha/f.pvn"), root.find_by_name(L"Alpha"));
    EXPECT_EQ(root.find_folder_containing(fixture.folder.file(L"other") + project + L"/Alpha/f.pvn"), nullptr);
}

// Follows one filter file through opening, a second load from a changed record, a rename and a
// load without an open project. Its offline id joins the root's name, the folders and the file
// name without its extension: Wood/Oak.pvxml below the root Project gives Project_Wood_Oak.
TEST(FilterProjectRootTest, FoldersLoadIdsAndKeepCachedTextsOfChangedFiles)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    const std::wstring project = fixture.folder.file(L"project");
    put_filter(project + L"/Wood/Oak.pvxml");
    // The offline ids are made with the storage's project root.
    storage.open_project(project, &fixture.cache_storage);
    auto& root = *Zelk::checked_cast<FilterCategoryProjectRoot>(storage.get_project_root());
    CachedFilterInfos cached;
    // Read from the project right after opening it, so open_project has already stored a record
    // for the filter it found.
    storage.read_cached_infos(cached, project);
    ASSERT_EQ(cached.count(L"Project_Wood_Oak"), 1u);
    ASSERT_EQ(storage.get_project_filters().size(), 1u);
    FilterInfo* oak = storage.get_project_filters().front().get();
    EXPECT_EQ(oak->get_offline_id(), L"Project_Wood_Oak");
    auto* wood = Zelk::checked_cast<FilterCategoryProject>(root.find_by_name(L"Wood"));
    EXPECT_EQ(wood->get_location(), L"Wood");
    // The root looks a folder up by its full path, while a folder's location is relative to the
    // project. find_subcategory takes such a location, and the search includes the folder it is
    // called on.
    EXPECT_EQ(root.find_category(project + L"/Wood"), wood);
    EXPECT_EQ(wood->find_subcategory(L"Wood"), wood);

    // A record 4 s older than the file keeps its texts; only its time follows the file.
    root.remove_copied_filters(*wood, storage);
    // The folder is emptied before the second load, so filter 0 below is the one built with the
    // changed record and not the one from opening the project.
    wood->clear_filters();
    const uint64_t file_time = Zelk::IO::get_file_time(project + L"/Wood/Oak.pvxml");
    // The time counts 10,000,000 steps a second, so 40,000,000 steps make the 4 s.
    cached[L"Project_Wood_Oak"].m_time = file_time - 40000000;
    cached[L"Project_Wood_Oak"].m_name = Zelk::LocalizedString(L"Cached");
    // Starts as false, so the true checked below comes from this load, which brought the record's
    // time up to date.
    bool changed = false;
    wood->load_filters(storage, cached, changed, nullptr, nullptr);
    EXPECT_TRUE(changed);
    EXPECT_EQ(cached[L"Project_Wood_Oak"].m_time, file_time);
    EXPECT_EQ(wood->get_filter(0)->get_name(), L"Cached");

    // Renaming gives the filters new ids and announces each.
    MoveLog log;
    storage.get_move_filter_event().bind(Zelk::Events::make_invoke_adapter(&log, &MoveLog::on_move));
    // The rename carries the directory along: the filter stays number 0 of the same category
    // object, while its path and its id change from Wood to Timber.
    EXPECT_TRUE(wood->rename(L"Timber", storage));
    EXPECT_EQ(log.moves, std::vector<std::wstring>{L"Project_Wood_Oak -> Project_Timber_Oak"});
    EXPECT_EQ(wood->get_filter(0)->get_path(), project + L"/Timber/Oak.pvxml");
    storage.get_move_filter_event().unbind();

    // Without a project open in the storage no ids can be made: the folder fails to load and is dropped.
    storage.close_project();
    // A second storage in which no project was opened. The loose root points at the same project
    // directory, where Timber/Oak.pvxml does exist, so the folder is dropped for want of an id and
    // not for want of a file.
    StorageFixture other;
    FilterCategoryProjectRoot loose(L"Project", nullptr, other.storage.get(), project);
    CachedFilterInfos none;
    loose.load_all_filters(none, changed);
    EXPECT_EQ(loose.find_by_name(L"Timber"), nullptr);
    EXPECT_TRUE(other.storage->get_project_filters().empty());
}

// The move first copies the files and lists the folder in the root, then announces the new ids and
// deletes the old tree last. An error in the announcement therefore leaves the files in both
// places, while the category must be listed in just one.
TEST(FilterProjectRootTest, AFolderWhoseMoveFailsAfterJoiningTheRootIsListedOnce)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    const std::wstring project = fixture.folder.file(L"project");
    put_filter(project + L"/Alpha/Wood/Pine.pvxml");
    storage.open_project(project, &fixture.cache_storage);
    auto& root = *Zelk::checked_cast<FilterCategoryProjectRoot>(storage.get_project_root());
    FilterCategory* alpha = root.find_by_name(L"Alpha");
    FilterCategory* wood = alpha->get_subcategory(0);
    // A handler of the move event that fails: the folder is relocated and listed by the root by then.
    struct Failing
    {
        void on_move(const FilterStorageBase::MoveFilterEventArgs&) { throw Zelk::RuntimeError(L"refused"); }
    } failing;
    storage.get_move_filter_event().bind(Zelk::Events::make_invoke_adapter(&failing, &Failing::on_move));
    PVNLib::FilterCategoryItems moved1{wood};
    // The handler's error does not come out of this call. It ends as a message that names the new
    // path of the folder.
    root.move_items(moved1, alpha, storage);
    storage.get_move_filter_event().unbind();
    EXPECT_EQ(fixture.log.messages.back(), L"Failed to move directory " + project + L"/Wood");
    EXPECT_TRUE(alpha->get_subcategories().empty());
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"Alpha", L"Wood"}));
    // The parent has to agree with the list that holds the folder; otherwise paths built through
    // the parent would still lead to Alpha.
    EXPECT_EQ(wood->get_parent(), &root);
    // The old tree was not deleted.
    EXPECT_TRUE(fs::exists(fs::path(project + L"/Alpha/Wood/Pine.pvxml")));
    EXPECT_TRUE(fs::exists(fs::path(project + L"/Wood/Pine.pvxml")));
}

// The default folder that stands in for a failed one has the failed one's path: it is not read again, and
// loading ends with the one message.
TEST(FilterProjectRootTest, AFailedDefaultFolderIsReportedOnceAndNotReadAgain)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    const std::wstring project = fixture.folder.file(L"project");
    const std::wstring filters = project + L"/Filters";
    put_filter(filters + L"/Oak.pvxml");
    // The root is built while the folder is still in order, so Filters is already listed as the
    // default when it is broken afterwards.
    FilterCategoryProjectRoot root(L"Project", nullptr, &storage, project);
    // Now a link to itself: the folder can never be listed.
    fs::remove_all(fs::path(filters));
    // A relative target is looked up in the directory of the link itself, so project/Filters leads
    // to project/Filters again and opening it fails.
    fs::create_directory_symlink(fs::path("Filters"), fs::path(filters));
    fixture.log.messages.clear();
    CachedFilterInfos cached;
    bool changed = false;
    root.load_all_filters(cached, changed);
    // The list was emptied just before the load, so comparing all of it also shows that no second
    // message came.
    EXPECT_EQ(fixture.log.messages, std::vector<std::wstring>{L"Cannot load Project Storage Filters"});
    EXPECT_EQ(names_of(root), std::vector<std::wstring>{L"Filters"});
    EXPECT_EQ(root.get_default_category()->get_name(), L"Filters");
    EXPECT_TRUE(storage.get_project_filters().empty());
}

// Starts with three filters: Oak in Wood, Pine in Alpha/Wood and Fir in Alpha/Wood/Deep. Moving
// the inner Wood to the root and then copying the outer Wood both meet a taken name, so each has
// to find a free one.
TEST(FilterProjectRootTest, FoldersMoveAndCopyIntoTheProject)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    const std::wstring project = fixture.folder.file(L"project");
    put_filter(project + L"/Wood/Oak.pvxml");
    put_filter(project + L"/Alpha/Wood/Pine.pvxml");
    put_filter(project + L"/Alpha/Wood/Deep/Fir.pvxml");
    storage.open_project(project, &fixture.cache_storage);
    auto& root = *Zelk::checked_cast<FilterCategoryProjectRoot>(storage.get_project_root());
    FilterCategory* alpha = root.find_by_name(L"Alpha");
    FilterCategory* inner = alpha->get_subcategory(0);
    MoveLog log;
    storage.get_move_filter_event().bind(Zelk::Events::make_invoke_adapter(&log, &MoveLog::on_move));

    PVNLib::FilterCategoryItems moved2{inner};
    // The root already has a Wood, so the moved folder becomes "Wood - Copy". Its subfolder Deep
    // goes with it, and this time the old directory is deleted, since nothing fails on the way.
    root.move_items(moved2, alpha, storage);
    EXPECT_EQ(names_of(root), (std::vector<std::wstring>{L"Alpha", L"Wood", L"Wood - Copy"}));
    EXPECT_TRUE(alpha->get_subcategories().empty());
    EXPECT_FALSE(fs::exists(fs::path(project + L"/Alpha/Wood")));
    EXPECT_TRUE(fs::exists(fs::path(project + L"/Wood - Copy/Deep/Fir.pvxml")));
    // One event for each filter, the folder's own before those of its subfolder. The new ids
    // already contain the name the folder got at its destination.
    EXPECT_EQ(log.moves, (std::vector<std::wstring>{L"Project_Alpha_Wood_Pine -> Project_Wood - Copy_Pine",
                                                    L"Project_Alpha_Wood_Deep_Fir -> Project_Wood - Copy_Deep_Fir"}));
    // The category object itself has moved, so the pointer taken before the move still serves and
    // reports the new location.
    EXPECT_EQ(inner->get_location(), L"Wood - Copy");
    storage.get_move_filter_event().unbind();

    root.copy_items({root.find_by_name(L"Wood")}, storage);
    // "Wood - Copy" now belongs to the moved folder, so the next copy gets a number, and that
    // begins with 2.
    FilterCategory* copy = root.find_by_name(L"Wood - Copy (2)");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_filters_count(true), 1u);
    EXPECT_EQ(copy->get_filter(0)->get_offline_id(), L"Project_Wood - Copy (2)_Oak");
    EXPECT_TRUE(fs::exists(fs::path(project + L"/Wood/Oak.pvxml")));
    // Oak, Pine and Fir, and the copied Oak as the fourth. The move changed ids but added no
    // filter.
    EXPECT_EQ(storage.get_project_filters().size(), 4u);
    CachedFilterInfos written;
    // Both the moved and the copied filters have their records on disk without a separate save by
    // the caller.
    storage.read_cached_infos(written, project);
    EXPECT_EQ(written.count(L"Project_Wood - Copy (2)_Oak"), 1u);
    EXPECT_EQ(written.count(L"Project_Wood - Copy_Deep_Fir"), 1u);
}

TEST(FilterProjectRootTest, InputImagesAreCollectedOnceAndImportsCopyIntoTheFolder)
{
    using namespace PVNLib::Serialization;
    DataItem controls(L"Controls");
    // Of the five values the first of each kind is kept, in order of appearance. The empty text
    // counts as a value like the others, so five become three: wood.png, the empty one and
    // stone.png.
    for (const wchar_t* value : {L"wood.png", L"", L"wood.png", L"stone.png", L""})
        controls.add_item(L"Control").add_unique_item(L"InputImage").add_parameter(TYPE_ID, L"value").set_id(value);
    // This control has no InputImage at all. It adds nothing, in contrast to one whose value is
    // empty.
    controls.add_item(L"Control");
    std::vector<std::wstring> names;
    // The same list goes through each call, which is how a name repeated in a later control is
    // recognised.
    for (const DataItem& control : controls.get_items())
        collect_input_images(control, names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"wood.png", L"", L"stone.png"}));

    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    const std::wstring project = fixture.folder.file(L"project");
    fs::create_directories(fs::path(project));
    storage.open_project(project, &fixture.cache_storage);
    auto& root = *Zelk::checked_cast<FilterCategoryProjectRoot>(storage.get_project_root());
    auto* folder = Zelk::checked_cast<FilterCategoryProject>(root.get_default_category());
    auto source = std::make_unique<FilterInfo>();
    Version version;
    ASSERT_EQ(source->load(MINIMAL_FILTER_PATH, version), 1u);
    // An id from another root: the check below shows that the import makes a new id from the new
    // path and does not carry this one over.
    source->set_offline_id(L"Custom Filters_My Filters_minimal");
    // names still holds the three texts collected above and comes back empty, so the call does not
    // merely append to what it is given.
    FilterInfo* imported = folder->import_filter(*source, nullptr, storage, names);
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(imported->get_path(), project + L"/Filters/" + source->get_name() + L".pvxml");
    EXPECT_EQ(imported->get_offline_id(), make_filter_offline_id(imported->get_path(), &root));
    EXPECT_TRUE(imported->is_loaded());
    EXPECT_TRUE(folder->contains(imported, false));
    CachedFilterInfos cached;
    storage.read_cached_infos(cached, project);
    EXPECT_EQ(cached.count(imported->get_offline_id()), 1u);
}

// An environment of the program, Church, stays; one of the user, Sky, and one that is unknown,
// Gone, give way to the default. The answer and the file tell a replacement of a known user
// environment apart from that of an unknown name.
TEST(FilterProjectRootTest, EnvironmentsTheProgramDoesNotBringAreReplaced)
{
    StorageFixture fixture;
    FilterStorage& storage = *fixture.storage;
    const fs::path environments_folder = fs::path(fixture.folder.file(L"environments"));
    fs::create_directories(environments_folder / "Environments");
    MainEnvironmentStorage environments((environments_folder / "Environments").wstring(),
                                        (environments_folder / "Mine").wstring());
    Zelk::Graphics::BitmapRGB_F32 map(8, 8);
    environments.add_environment(true, Zelk::LocalizedString(L"Church"), map, {1, 8}, 4, 2, nullptr);
    environments.add_environment(false, Zelk::LocalizedString(L"Sky"), map, {1, 8}, 4, 2, nullptr);
    // The default is Church, so its id is what the replaced names are compared with.
    const std::wstring church = environments.get_default_environment_id();

    const std::wstring project = fixture.folder.file(L"project");
    put_filter(project + L"/Filters/Lit.pvxml");
    storage.open_project(project, &fixture.cache_storage);
    auto& root = *Zelk::checked_cast<FilterCategoryProjectRoot>(storage.get_project_root());
    auto* folder = Zelk::checked_cast<FilterCategoryProject>(root.get_default_category());
    FilterInfo& filter = *folder->get_filter(0);
    ensure_filter_loaded(filter);
    ASSERT_GE(filter.get_presets_count(), 2u);
    // The lighting settings are copied, changed and set again, since a change to the local copy
    // alone would not reach the preset. This touches the filter in memory and leaves its file as
    // it was.
    const auto name_environment = [&filter](uint32_t number, const wchar_t* name) {
        LightingSettings lighting = filter.get_preset(number).get_lighting();
        lighting.m_environment.m_name = name;
        filter.get_preset(number).set_lighting(lighting);
    };
    // Taken before the presets are changed, to tell afterwards whether the file was written.
    const std::string before = StorageTestFolder::read(filter.get_path());
    name_environment(0, L"Gone");
    name_environment(1, church.c_str());
    // Gone is replaced in memory, yet the answer is false and the file keeps its old text: a name
    // that no environment has is no reason to write the filter.
    EXPECT_FALSE(folder->replace_user_environments(filter, nullptr, storage, environments));
    EXPECT_EQ(filter.get_preset(0).get_lighting().m_environment.m_name, church);
    EXPECT_EQ(StorageTestFolder::read(filter.get_path()), before);

    name_environment(0, L"Sky");
    name_environment(1, L"Gone");
    Preset extra;
    LightingSettings lighting = extra.get_lighting();
    lighting.m_environment.m_name = L"Gone";
    extra.set_lighting(lighting);
    // Sky exists as a user environment, so now the answer is true and the file is written; Gone in
    // the second preset is replaced along the way. The extra preset keeps Gone, as unlike the
    // filter's own presets it is not changed for an unknown name.
    EXPECT_TRUE(folder->replace_user_environments(filter, &extra, storage, environments));
    EXPECT_EQ(filter.get_preset(0).get_lighting().m_environment.m_name, church);
    EXPECT_EQ(filter.get_preset(1).get_lighting().m_environment.m_name, church);
    EXPECT_EQ(extra.get_lighting().m_environment.m_name, L"Gone");
    EXPECT_NE(StorageTestFolder::read(filter.get_path()), before);
    environments.release();
}
