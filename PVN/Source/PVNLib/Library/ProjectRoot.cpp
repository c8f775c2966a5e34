// The project root and its folders: the default folder file, loading against the project's cached
// information, and folders moved or copied into the project with their ids, thumbnails and cached entries.
#include "PVNLib/Library/ProjectRoot.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/DataExchange/EnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>

using Zelk::IO::combine_path;
using Zelk::Strings::format;

namespace PVNLib
{

using namespace Serialization;

namespace
{

// Bookkeeping file that lies directly in the project folder. It holds one fact, the name of the
// default folder; the list of folders itself comes from the directories on disk, so losing the
// file loses no folder.
const wchar_t* const DEFAULT_FOLDER_FILE = L"DefaultFolder.xml";
// Name of the folder made for a project without folders. ensure_default_category also looks for it
// first when no default has been chosen yet.
const wchar_t* const DEFAULT_FOLDER_NAME = L"Filters";

// The name is optional because save leaves it out when the root has no default among its folders.
// Reading such a file succeeds, and reload then takes the first folder.
std::unique_ptr<Schema> build_default_folder_schema()
{
    auto root = std::make_unique<Schema>(L"DefaultFolder", ITEM_REQUIRED_UNIQUE);
    root->add_parameter(L"name", TYPE_ID, PARAMETER_OPTIONAL);
    return root;
}

const Schema& get_default_folder_schema()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for its callers.
    static const std::unique_ptr<Schema> schema = build_default_folder_schema();
    return *schema;
}

// A target folder that a failed move or copy left empty would show up as a folder of the project.
void remove_empty_folder(const std::wstring& path)
{
    try
    {
        // The path is still empty when copy_into_project failed before it had picked a target;
        // there is then nothing to remove.
        if (!path.empty() && Zelk::IO::directory_exists(path))
            Zelk::IO::remove_directory(path);
    }
    catch (const Zelk::Exception&)
    {
        // Not empty: it holds what the failed step left, which is kept.
    }
}

// The root the offline ids of project filters are made with: the storage's project root.
const FilterCategoryProjectRoot* get_id_root(const FilterStorage& storage)
{
    const auto* root = Zelk::checked_cast<FilterCategoryProjectRoot>(storage.get_project_root());
    if (root == nullptr)
        throw Zelk::StateError(L"Project category without parent detected.");
    return root;
}

} // namespace

// ---- FilterCategoryProject ----

FilterCategoryProject::FilterCategoryProject(FilterStorageBase* storage, const std::wstring& name,
                                             const std::wstring& path, FilterCategory* parent)
    : FilterCategory(storage, name, parent, path)
{
}

// The parent is told while this object goes away, so that the root can drop m_default when it
// points here. The parent therefore has to be alive still whenever a folder is deleted.
FilterCategoryProject::~FilterCategoryProject()
{
    if (FilterCategory* parent = get_parent())
        parent->forget_subcategory(this);
}

// Walks up from the parent to the nearest root. A folder that hangs under no root gives
// StateError, so the methods built on this one (get_location, is_removable, load_filters, rename,
// import_filter) work only while the folder is attached to a project.
FilterCategoryProjectRoot* FilterCategoryProject::get_project_root() const
{
    for (FilterCategory* category = get_parent(); category != nullptr; category = category->get_parent())
        if (auto* root = dynamic_cast<FilterCategoryProjectRoot*>(category))
            return root;
    throw Zelk::StateError(L"Project category without parent detected.");
}

std::wstring FilterCategoryProject::get_location() const
{
    // Cuts the project folder and its slash off by length alone; the start of the path is not
    // compared, so the folder has to lie inside the project. With the project at "/data/proj" 11
    // characters are skipped, and "/data/proj/Filters/Soft" gives "Filters/Soft". A path no longer
    // than the skipped part gives an empty string.
    const size_t skipped = with_trailing_slash(get_project_root()->get_project_folder()).size();
    const std::wstring path = get_path();
    return skipped < path.size() ? path.substr(skipped) : std::wstring();
}

// The path is stored relative to the project folder, so the reference does not depend on where the
// project lies. find_subcategory turns such a location back into a full path.
void FilterCategoryProject::store_reference(DataItem& item) const
{
    item.add_parameter(TYPE_ID, L"category_kind").set_id(L"project");
    item.add_parameter(TYPE_ID, L"category_name").set_id(get_name());
    item.add_parameter(TYPE_ID, L"category_path").set_id(get_location());
}

bool FilterCategoryProject::is_removable() const
{
    // The default folder is the one that may not be removed. While no default is chosen,
    // get_default_category throws StateError here instead of giving an answer.
    return get_project_root()->get_default_category() != this;
}

// Counterpart of get_location: takes a path relative to the project folder, not to this folder,
// and joins it to the project folder before searching.
FilterCategory* FilterCategoryProject::find_subcategory(const std::wstring& location)
{
    return find_category(combine_path(get_project_root()->get_project_folder(), location));
}

void FilterCategoryProject::load_filters(FilterStorage& storage, CachedFilterInfos& cached, bool& changed,
                                         FilterLoadProgressHook hook, void* context)
{
    // Looked up before the first file is read, so a detached folder fails with StateError while
    // nothing has been loaded yet.
    FilterCategoryProjectRoot* root = get_project_root();
    load_folder_files(*this, storage, cached, changed,
                      FolderReading{get_id_root(storage), &storage.get_project_filters(), false}, hook, context);
    // Subfolders follow the folder's own files. The callback empties a given subfolder: its
    // filters, and those of the folders below it, first leave the storage's project list, then the
    // folder's own list is cleared.
    load_subfolders(*this, storage, cached, changed, hook, context, [&](FilterCategoryProject& category) {
        root->remove_copied_filters(category, storage);
        category.clear_filters();
    });
}

FilterCategory* FilterCategoryProject::create_subcategory()
{
    const std::wstring path = create_new_folder(*this);
    // The name is read back from the path that was really created, so the category and its
    // directory cannot differ in name.
    auto category = std::make_unique<FilterCategoryProject>(get_storage(), Zelk::IO::get_file_name(path), path, this);
    add_subcategory(category.get());
    // Given up only after add_subcategory has returned: if that call throws, the unique_ptr still
    // deletes the new category.
    FilterCategory* result = category.release();
    sort_subcategories(false);
    return result;
}

FilterCategory* FilterCategoryProject::find_category(const std::wstring& path)
{
    return find_folder_category(*this, path);
}

void FilterCategoryProject::clear_filters()
{
    clear_folder(*this);
}

bool FilterCategoryProject::validate_name(const std::wstring& name, FilterStorageBase& storage)
{
    return validate_folder_name(*this, name, storage);
}

void FilterCategoryProject::remove_from_storage(FilterStorage& storage, bool delete_files)
{
    remove_folder_from_storage(*this, storage, delete_files);
}

void FilterCategoryProject::move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage)
{
    move_into_folder(*this, items, source, storage);
}

void FilterCategoryProject::copy_items(const FilterCategoryItems& items, FilterStorage& storage)
{
    copy_into_folder(*this, items, storage);
}

// The steps depend on each other. rename_folder supplies the new path, relocate_folder gives it to
// this folder and its subtree, and only then can update_offline_ids make new ids, because it
// derives them from the filters' current paths. A refused name returns false before anything in
// the tree is touched.
bool FilterCategoryProject::rename(const std::wstring& new_name, FilterStorageBase& storage)
{
    FilterCategory* parent = get_parent();
    std::wstring new_path;
    if (parent == nullptr || !rename_folder(*this, new_name, *parent, storage, new_path))
        return false;
    FilterCategoryProjectRoot* root = get_project_root();
    auto& filter_storage = *Zelk::checked_cast<FilterStorage>(&storage);
    root->relocate_folder(*this, new_path);
    CachedFilterInfos cached;
    filter_storage.read_cached_infos(cached, root->get_project_folder());
    bool changed = false;
    root->update_offline_ids(*this, filter_storage, cached, changed);
    // The cached information is written back only when an entry really changed.
    if (changed)
        filter_storage.save_project_cached_infos(cached, root->get_project_folder());
    parent->sort_subcategories(false);
    return true;
}

// Appends the image a control refers to, unless the name is already in the list; the order of
// first appearance is kept. A control without an "InputImage" item adds nothing.
void collect_input_images(const DataItem& control, std::vector<std::wstring>& names)
{
    if (!control.has_item(L"InputImage"))
        return;
    const std::wstring& name = control.get_item(L"InputImage").get_parameter(L"value").get_id();
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// Brings a filter into this folder as a file of its own. A user filter has its file copied as it
// is; for other filters a clone is saved to a new file. Either way the storage's project list owns
// the result, the folder holds a plain pointer to it, and the cached information gets an entry
// under the new id. Returns null, with image_names untouched, when the copied file differs or
// cannot be read.
FilterInfo* FilterCategoryProject::import_filter(FilterInfo& filter, const Preset* extra, FilterStorage& storage,
                                                 std::vector<std::wstring>& image_names)
{
    FilterCategoryProjectRoot* root = get_project_root();
    // Read once here and saved once at the end; the early return with null therefore leaves the
    // stored information as it was.
    CachedFilterInfos cached;
    storage.read_cached_infos(cached, root->get_project_folder());
    FilterBinaryCache* project_thumbnails = storage.get_project_thumbnails();
    // Takes the thumbnails from the library's cache into the folder of the project's cache under
    // the new id, then stamps them with the time of the new filter file. Without a project cache
    // it does nothing.
    const auto copy_thumbnail = [&](const std::wstring& new_id, const std::wstring& old_id, const std::wstring& file) {
        if (project_thumbnails == nullptr)
            return;
        storage.get_library_thumbnails().copy_file(new_id, old_id, project_thumbnails->get_folder());
        project_thumbnails->set_file_time(new_id, static_cast<int64_t>(Zelk::IO::get_file_time(file)));
    };
    FilterInfo* added = nullptr;
    if (filter.is_user_filter())
    {
        const std::wstring target = make_filter_file_path(filter.get_name(), get_path());
        Zelk::IO::copy_file(filter.get_path(), target);
        // A copy that differs from its source is not even parsed: read stays null, and the case
        // ends like an unreadable file, with the target deleted and null returned.
        const bool copied = Zelk::IO::files_equal(filter.get_path(), target);
        const std::wstring new_id = make_filter_offline_id(target, get_id_root(storage));
        copy_thumbnail(new_id, filter.get_offline_id(), target);
        uint32_t status = 0;
        Version version;
        std::unique_ptr<FilterInfo> read;
        if (copied)
            read = read_filter_file(target, status, version);
        if (!read)
        {
            Zelk::IO::delete_file(target, true);
            return nullptr;
        }
        const CachedFilterInfo record = CachedFilterInfo::from_filter(*read);
        cached[new_id] = record;
        // The filter that is kept is built from the cached record, not from the object just read,
        // which is dropped at the end of this block. Its full content comes with
        // ensure_filter_loaded further down.
        std::unique_ptr<FilterInfo> created = create_filter_from_cache(target, record, true);
        created->set_offline_id(new_id);
        add_filter(created.get());
        // The plain pointer stays valid after the move below, since moving a unique_ptr does not
        // move the object it owns.
        added = created.get();
        storage.get_project_filters().push_back(std::move(created));
    }
    else
    {
        // Works on a clone, so the filter passed in keeps its id and path.
        std::unique_ptr<FilterInfo> copy = clone_filter_info(filter);
        const std::wstring target = make_filter_file_path(copy->get_name(), get_path());
        save_filter_file(*copy, target);
        // Has to precede the thumbnail copy and the cache entry, which both use the clone's new
        // id.
        copy->set_offline_id(make_filter_offline_id(target, get_id_root(storage)));
        copy_thumbnail(copy->get_offline_id(), filter.get_offline_id(), target);
        cached[copy->get_offline_id()] = CachedFilterInfo::from_filter(*copy);
        // Taken before the move, after which the unique_ptr is null.
        added = copy.get();
        storage.get_project_filters().push_back(std::move(copy));
        add_filter(added);
    }
    // The presets are walked below, so the filter must be fully loaded first; one made from a
    // cached record may not be yet.
    ensure_filter_loaded(*added);
    // The list is replaced, not extended. Images of the extra preset come first, then those of the
    // filter's presets in order, each name once: an extra preset using "a" and a preset using "b"
    // and "a" give "a", "b".
    image_names.clear();
    if (extra != nullptr)
        for (const DataItem& control : extra->get_controls().get_items())
            collect_input_images(control, image_names);
    for (uint32_t number = 0; number < added->get_presets_count(); ++number)
        for (const DataItem& control : added->get_preset(number).get_controls().get_items())
            collect_input_images(control, image_names);
    // For a filter that uses input images the thumbnails copied above are dropped again from the
    // project's cache.
    if (!image_names.empty() && project_thumbnails != nullptr)
        project_thumbnails->erase(*added);
    storage.save_project_cached_infos(cached, root->get_project_folder());
    return added;
}

// Puts the default environment in place of environments that are not factory ones, in the filter's
// presets and in the optional extra preset. The result is true when at least one environment known
// to the storage was replaced. The filter's own file is saved here; the extra preset is only
// changed in memory.
bool FilterCategoryProject::replace_user_environments(FilterInfo& filter, Preset* extra, FilterStorage& storage,
                                                      EnvironmentStorage& environments)
{
    ensure_filter_loaded(filter);
    FilterBinaryCache* thumbnails = storage.get_project_thumbnails();
    bool replaced = false;
    for (uint32_t number = 0; number < filter.get_presets_count(); ++number)
    {
        Preset& preset = filter.get_preset(number);
        // This is a copy of the preset's settings: a change reaches the preset only through
        // set_lighting.
        LightingSettings lighting = preset.get_lighting();
        // Asked first because the next line fetches the environment by name. Factory environments
        // are left alone; a name the storage does not know is treated like a user environment and
        // replaced.
        const bool known = environments.has_environment(lighting.m_environment.m_name);
        if (known && environments.get_environment(lighting.m_environment.m_name).m_factory)
            continue;
        lighting.m_environment.m_name = environments.get_default_environment_id();
        if (thumbnails != nullptr)
        {
            thumbnails->remove_preset_thumbnail(filter, preset);
            // The first preset also stands for the filter as a whole here, so the filter's own
            // thumbnail goes together with that preset's.
            if (number == 0)
                thumbnails->remove_filter_thumbnail(filter);
        }
        preset.set_lighting(lighting);
        // An unknown name is replaced in the loaded preset but does not count. If preset 0 names
        // an unknown environment and preset 1 a factory one, replaced stays false and the file is
        // not rewritten.
        replaced = replaced || known;
    }
    if (replaced)
    {
        // The file is saved before the filter's time is passed to the thumbnails.
        save_filter_file(filter, filter.get_path());
        if (thumbnails != nullptr)
            thumbnails->set_file_time(filter.get_offline_id(), filter.get_time());
    }
    if (extra != nullptr)
    {
        LightingSettings lighting = extra->get_lighting();
        // Stricter than the loop above: an environment name the storage does not know stays in the
        // extra preset. The order of the two tests matters, as the environment is fetched only
        // when it exists.
        if (environments.has_environment(lighting.m_environment.m_name) &&
            !environments.get_environment(lighting.m_environment.m_name).m_factory)
        {
            lighting.m_environment.m_name = environments.get_default_environment_id();
            extra->set_lighting(lighting);
            replaced = true;
        }
    }
    return replaced;
}

// ---- FilterCategoryProjectRoot ----

FilterCategoryProjectRoot::FilterCategoryProjectRoot(const std::wstring& name, FilterCategory* parent,
                                                     FilterStorageBase* storage, const std::wstring& project_folder)
    : FilterCategoryRoot(name, parent, storage, combine_path(project_folder, DEFAULT_FOLDER_FILE)),
      m_project_folder(project_folder)
{
    // The base class was given the path of "DefaultFolder.xml" as the file; the category's own
    // path is the project folder. The reload at the end already lists the folders and picks a
    // default, unless the project folder is empty, in which case no default exists.
    set_path(project_folder);
    set_expanded(true, 0);
    set_expanded(true, 1);
    reload();
}

// Adds the entry to the tree without touching the disk; creating the directory is up to the
// caller. The tree owns the folder afterwards, and the returned pointer is for use only.
FilterCategoryProject* FilterCategoryProjectRoot::add_folder(const std::wstring& name, const std::wstring& path)
{
    auto folder = std::make_unique<FilterCategoryProject>(get_storage(), name, path, this);
    add_subcategory(folder.get());
    return folder.release();
}

// Detaches the folder without deleting it, so the caller has to place it elsewhere or delete it.
// If it was the default, none is selected afterwards and get_default_category throws until another
// one is set.
void FilterCategoryProjectRoot::remove_subcategory(FilterCategory* category)
{
    if (category == m_default)
        m_default = nullptr;
    FilterCategoryRoot::remove_subcategory(category);
}

// Reached from the folder's destructor, so the pointer is only compared and the object behind it
// is not used.
void FilterCategoryProjectRoot::forget_subcategory(FilterCategory* category)
{
    // The default never outlives its folder.
    if (category == m_default)
        m_default = nullptr;
}

FilterCategory* FilterCategoryProjectRoot::create_subcategory()
{
    // Picks a name not yet taken on disk, which may differ from "New Folder"; the category's name
    // is therefore read back from the path. The default folder stays as it is.
    const std::wstring path = Zelk::IO::make_unique_path(combine_path(m_project_folder, L"New Folder"), L"");
    Zelk::IO::create_directories(path);
    FilterCategory* folder = add_folder(Zelk::IO::get_file_name(path), path);
    sort_subcategories(false);
    return folder;
}

// Asks the folders one by one and returns the first match. The root does not test itself, so the
// path of the project folder gives null.
FilterCategory* FilterCategoryProjectRoot::find_category(const std::wstring& path)
{
    for (FilterCategory* folder : get_subcategories())
        if (FilterCategory* found = folder->find_category(path))
            return found;
    return nullptr;
}

void FilterCategoryProjectRoot::save()
{
    DataItem root(L"DefaultFolder");
    // Without a default among the root's own folders the file is still written, just with no name
    // in it.
    if (m_default != nullptr && contains(m_default, false))
        root.add_parameter(TYPE_ID, L"name").set_id(m_default->get_name());
    write_bookkeeping_file(get_file_path(), get_default_folder_schema(), root);
}

bool FilterCategoryProjectRoot::validate_name(const std::wstring& name, FilterStorageBase& storage)
{
    // The general rules for names come first. After that the directory on disk decides, not the
    // list of categories, so a directory the tree does not know about blocks the name too.
    if (!FilterCategory::validate_name(name, storage))
        return false;
    try
    {
        if (Zelk::IO::directory_exists(combine_path(m_project_folder, name)))
        {
            storage.show_message(format(L"Folder with name '%ls' already exists.", name.c_str()));
            return false;
        }
        return true;
    }
    catch (...)
    {
        storage.show_message(format(L"Error accessing the Category at '%ls'.", name.c_str()));
        return false;
    }
}

// Rebuilds the list of top-level folders and the default choice. True means that
// "DefaultFolder.xml" was read or that a first folder was created. False does not mean an empty
// tree: with a missing or unreadable file the folders are listed and a default is chosen all the
// same. Only an empty project path leaves neither.
bool FilterCategoryProjectRoot::reload()
{
    // Cleared before the folders are deleted, so it does not point at a deleted one in between.
    m_default = nullptr;
    delete_subcategories();
    FilterCategory::clear_filters();
    if (m_project_folder.empty())
        return false;
    Zelk::IO::NodeInfoList folders;
    // Only the directories directly in the project folder are listed; no filter is read until
    // load_all_filters runs.
    Zelk::IO::get_node_list(m_project_folder, L"*", Zelk::IO::filter_directories, folders);
    for (const Zelk::IO::NodeInfo& folder : folders)
        add_folder(folder.name, combine_path(m_project_folder, folder.name));
    if (get_subcategories().empty())
    {
        const std::wstring path = combine_path(m_project_folder, DEFAULT_FOLDER_NAME);
        m_default = add_folder(DEFAULT_FOLDER_NAME, path);
        Zelk::IO::create_directories(path);
        return true;
    }
    bool complete = false;
    const std::wstring file = get_file_path();
    if (!Zelk::IO::file_exists(file))
        select_first_folder();
    else
    {
        try
        {
            const std::unique_ptr<DataItem> root = read_bookkeeping_file(file, get_default_folder_schema());
            // Stays null when the file has no name or names a folder that is gone. The first
            // folder is then taken, and the file still counts as read.
            FilterCategory* named = nullptr;
            if (root->has_parameter(L"name"))
                named = find_subcategory_by_name(root->get_parameter(L"name").get_id());
            if (named != nullptr)
                m_default = Zelk::checked_cast<FilterCategoryProject>(named);
            else
                select_first_folder();
            complete = true;
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::log_message(format(L"Could not read file %ls.\n", file.c_str()));
            Zelk::Kernel::report_exception(error);
            set_aside_unreadable_file(file);
        }
        catch (...)
        {
            Zelk::Kernel::log_message(format(L"Unknown exception. Could not read file %ls.\n", file.c_str()));
            set_aside_unreadable_file(file);
        }
    }
    // An unread file leaves the choice to the default rule: the folder named "Filters", else the first.
    ensure_default_category();
    return complete;
}

FilterCategoryProject* FilterCategoryProjectRoot::get_default_category() const
{
    // Callers get a valid folder or StateError, never null.
    if (m_default == nullptr)
        throw Zelk::StateError(L"The default project category is not selected.");
    return m_default;
}

void FilterCategoryProjectRoot::set_default_category(FilterCategory* category)
{
    // The default can be replaced but not taken away, and it must be a folder the root itself
    // contains. The choice lives in memory until save writes it.
    if (category == nullptr)
        throw Zelk::ArgumentError(L"Cannot reset the default category.");
    if (!contains(category, false))
        throw Zelk::ArgumentError(L"Current project category is not present in project categories.");
    m_default = Zelk::checked_cast<FilterCategoryProject>(category);
}

void FilterCategoryProjectRoot::select_first_folder()
{
    if (!get_subcategories().empty())
        m_default = Zelk::checked_cast<FilterCategoryProject>(get_subcategory(0));
}

void FilterCategoryProjectRoot::ensure_default_category()
{
    // With no folder left, the entry "Filters" is put back so that a default exists; unlike
    // reload, this does not create the directory.
    if (get_subcategories().empty())
    {
        m_default = add_folder(DEFAULT_FOLDER_NAME, combine_path(m_project_folder, DEFAULT_FOLDER_NAME));
        return;
    }
    // An existing choice is kept, so the call is harmless when a default is already set.
    if (m_default != nullptr)
        return;
    FilterCategory* chosen = find_subcategory_by_name(DEFAULT_FOLDER_NAME);
    set_default_category(chosen != nullptr ? chosen : get_subcategory(0));
}

// The storage and the progress hook passed in are not used: load_all_filters takes the storage
// from the category and loads without progress reports.
void FilterCategoryProjectRoot::load_filters(FilterStorage&, CachedFilterInfos& cached, bool& changed,
                                             FilterLoadProgressHook, void*)
{
    load_all_filters(cached, changed);
}

// Loads the folders one after another; a failing one is reported, removed from the tree and does
// not stop the rest. changed is set when cached entries were updated; saving them is left to the
// caller.
void FilterCategoryProjectRoot::load_all_filters(CachedFilterInfos& cached, bool& changed)
{
    if (m_default == nullptr)
        throw Zelk::StateError(L"Default project category is not selected.");
    auto& storage = *Zelk::checked_cast<FilterStorage>(get_storage());
    // Folders that failed once: the default folder put back in a failed one's place is not read again, else
    // the same failure would come back for ever.
    std::vector<std::wstring> failed;
    // An index is used because the list changes during the loop. It does not advance after a
    // failure: when the second of A, B, C fails, C moves to index 1 and is loaded next. If the
    // only folder "Filters" fails, it is put back empty at index 0, found among the failed paths
    // and skipped, which ends the loop.
    size_t index = 0;
    while (index < get_subcategories().size())
    {
        auto* folder = Zelk::checked_cast<FilterCategoryProject>(get_subcategory(static_cast<uint32_t>(index)));
        if (std::find(failed.begin(), failed.end(), folder->get_path()) != failed.end())
        {
            ++index;
            continue;
        }
        try
        {
            folder->load_filters(storage, cached, changed, nullptr, nullptr);
            refresh_thumbnail_times(*folder, storage, cached, changed);
            ++index;
        }
        catch (...)
        {
            storage.show_message(format(L"Cannot load Project Storage %ls", folder->get_name().c_str()));
            // The path is noted before the folder is deleted, as it cannot be asked for
            // afterwards.
            failed.push_back(folder->get_path());
            // Its filters leave the storage with it: nothing may keep pointing at them.
            remove_copied_filters(*folder, storage);
            // Detached before it is deleted. If it was the default, this also clears m_default,
            // which lets ensure_default_category choose another one.
            remove_subcategory(folder);
            delete folder;
            ensure_default_category();
        }
    }
}

FilterCategoryProject* FilterCategoryProjectRoot::find_folder_containing(const std::wstring& path) const
{
    // The results are not needed: the loop puts the folders through the checked cast, because the
    // static_cast below does no check at run time.
    for (FilterCategory* category : get_subcategories())
        Zelk::checked_cast<FilterCategoryProject>(category);
    return static_cast<FilterCategoryProject*>(find_folder_holding(get_subcategories(), path));
}

// The path is changed in place to its absolute form, and the directory is created on the way.
// Every refusal shows a message and returns false.
bool FilterCategoryProjectRoot::validate_project_folder(std::wstring& path)
{
    FilterStorageBase& storage = *get_storage();
    try
    {
        path = Zelk::IO::get_absolute_path(path);
        Zelk::IO::create_directories(path);
    }
    catch (const Zelk::Exception&)
    {
        storage.show_message(format(L"Cannot access the project folder at %ls.", path.c_str()));
        return false;
    }
    // The emptiness test comes first, since an empty path has no first character to look at.
    if (path.empty() || path[0] != L'/')
    {
        storage.show_message(
            format(L"Unable to proceed: the path to the project folder %ls is invalid or incomplete.", path.c_str()));
        return false;
    }
    // Only a path that is already a folder of this project is refused here. The parent tells the
    // two cases apart: this root for a top-level folder, another category for a deeper one.
    if (FilterCategory* found = find_category(path))
    {
        storage.show_message(
            found->get_parent() == this
                ? format(L"Unable to proceed: another project folder already exists at %ls.", path.c_str())
                : format(L"Unable to proceed: the folder %ls is located within the subtree of an existing project "
                         L"folder.",
                         path.c_str()));
        return false;
    }
    // After the test for the leading slash, the one path this short is "/" itself.
    if (path.size() <= 1)
    {
        storage.show_message(format(
            L"Unable to proceed: a top-level path such as %ls cannot be used for a project folder.", path.c_str()));
        return false;
    }
    return true;
}

// ---- Folder operations ----

void FilterCategoryProjectRoot::relocate_folder(FilterCategoryProject& folder, const std::wstring& new_path)
{
    // Changes paths in the tree only and leaves the offline ids alone, so update_offline_ids has
    // to follow. Subfolders keep their last path part: moving "/p/Old" to "/p/New" turns
    // "/p/Old/Sub" into "/p/New/Sub". When the folder's path is not moved, its subfolders are not
    // visited either.
    if (!move_folder_path(folder, new_path, false))
        return;
    for (FilterCategory* category : folder.get_subcategories())
        relocate_folder(*Zelk::checked_cast<FilterCategoryProject>(category),
                        combine_path(new_path, Zelk::IO::get_file_name(category->get_path())));
}

void FilterCategoryProjectRoot::update_offline_ids(FilterCategoryProject& folder, FilterStorage& storage,
                                                   CachedFilterInfos& cached, bool& changed)
{
    FilterBinaryCache* thumbnails = storage.get_project_thumbnails();
    for (FilterInfo* filter : folder.get_filters())
    {
        const std::wstring old_id = filter->get_offline_id();
        // The id is derived from the filter's present path and this root, so the paths must be up
        // to date before the call. A filter whose id comes out the same skips the renaming but
        // still has its cached entry checked.
        const std::wstring new_id = make_filter_offline_id(filter->get_path(), this);
        if (new_id != old_id)
        {
            if (thumbnails != nullptr)
            {
                // Both calls run while the filter still carries its old id; set_offline_id follows
                // once the thumbnail file has its new name.
                thumbnails->save_thumbnails(*filter);
                thumbnails->rename_file(new_id, old_id);
            }
            filter->set_offline_id(new_id);
            const FilterStorageBase::MoveFilterEventArgs arguments(old_id, new_id, filter);
            // Raised after the filter has its new id, so listeners see the finished state and
            // learn the old id from the arguments.
            storage.get_move_filter_event().raise(arguments);
        }
        update_cached_entry(cached, *filter, changed);
    }
    for (FilterCategory* category : folder.get_subcategories())
        update_offline_ids(*Zelk::checked_cast<FilterCategoryProject>(category), storage, cached, changed);
}

void FilterCategoryProjectRoot::refresh_thumbnail_times(FilterCategoryProject& folder, FilterStorage& storage,
                                                        CachedFilterInfos& cached, bool& changed)
{
    // A project without a thumbnail cache has no times to refresh.
    if (FilterBinaryCache* thumbnails = storage.get_project_thumbnails())
        for (FilterInfo* filter : folder.get_filters())
            thumbnails->set_file_time(filter->get_offline_id(), filter->get_time());
    for (FilterCategory* category : folder.get_subcategories())
        update_offline_ids(*Zelk::checked_cast<FilterCategoryProject>(category), storage, cached, changed);
}

void FilterCategoryProjectRoot::copy_thumbnails(const FilterCategory& source, FilterStorage& storage,
                                                const std::wstring& target)
{
    FilterBinaryCache* thumbnails = storage.get_project_thumbnails();
    if (thumbnails == nullptr)
        return;
    // Walks the source folder and works out where each filter's copy lies by its file name:
    // "/p/A/x.f" with the target "/p/B" gives "/p/B/x.f". The files must therefore have been
    // copied already.
    for (const FilterInfo* filter : source.get_filters())
    {
        const std::wstring copy = combine_path(target, Zelk::IO::get_file_name(filter->get_path()));
        const std::wstring new_id = make_filter_offline_id(copy, this);
        // A filter without a usable id, or whose file did not arrive in the copy, gets no
        // thumbnails.
        if (new_id.empty() || !Zelk::IO::file_exists(copy))
            continue;
        thumbnails->copy_file(new_id, filter->get_offline_id(), L"");
        thumbnails->set_file_time(new_id, static_cast<int64_t>(Zelk::IO::get_file_time(copy)));
    }
    copy_subfolder_thumbnails(source, storage, target);
}

void FilterCategoryProjectRoot::copy_subfolder_thumbnails(const FilterCategory& source, FilterStorage& storage,
                                                          const std::wstring& target)
{
    // Calls back into copy_thumbnails, so the two methods together cover the whole subtree. The
    // directory's name is used instead of the category's, because the copied tree has the names
    // found on disk.
    for (const FilterCategory* folder : source.get_subcategories())
        copy_thumbnails(*folder, storage, combine_path(target, Zelk::IO::get_file_name(folder->get_path())));
}

void FilterCategoryProjectRoot::remove_copied_filters(FilterCategoryProject& folder, FilterStorage& storage)
{
    // The folder's filters leave the storage's project list, then the same happens for the folders
    // below. The subfolder categories stay in the tree, only without filters.
    release_folder_filters(folder, storage.get_project_filters());
    for (FilterCategory* category : folder.get_subcategories())
        remove_copied_filters(*Zelk::checked_cast<FilterCategoryProject>(category), storage);
    // The qualified name picks the base class version and not the override in
    // FilterCategoryProject, which goes through clear_folder.
    folder.FilterCategory::clear_filters();
}

void FilterCategoryProjectRoot::copy_into_project(const FilterCategory& folder, std::wstring& target) const
{
    // The caller's variable is set before the directory is created or filled, so that after a
    // failure the caller still knows which folder to clean up.
    target = Zelk::IO::make_unique_copy_directory(combine_path(m_project_folder, folder.get_name()));
    Zelk::IO::create_directories(target);
    // A moved tree leaves its old place only once its copy is known to be whole.
    if (!copy_and_compare_tree(folder.get_path(), target, nullptr, nullptr))
        throw Zelk::RuntimeError(format(L"The copy of %ls differs.", folder.get_path().c_str()));
}

void FilterCategoryProjectRoot::move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage)
{
    storage.save_positions();
    if (source == this || source == nullptr)
        return;
    CachedFilterInfos cached;
    storage.read_cached_infos(cached, m_project_folder);
    bool changed = false;
    // Items that are not project folders, or that the source does not contain, are passed over
    // without a message.
    for (FilterCategoryItem* item : items)
    {
        auto* folder = dynamic_cast<FilterCategoryProject*>(item);
        if (folder == nullptr || !source->contains(folder, false))
            continue;
        std::wstring target;
        try
        {
            // Kept as a copy, because relocate_folder changes the folder's path and the old tree
            // is deleted only at the very end.
            const std::wstring old_path = folder->get_path();
            copy_into_project(*folder, target);
            // The paths come first, then the place in the tree, then the ids, which are made from
            // the new paths. The folder leaves its source after that, and until then it is listed
            // in both.
            relocate_folder(*folder, target);
            folder->set_parent(this);
            add_subcategory(folder);
            update_offline_ids(*folder, storage, cached, changed);
            source->remove_subcategory(folder);
            // The move already counts as done here, so a failure to delete the old files must not
            // reach the outer handler, which would report the whole move as failed.
            try
            {
                delete_copied_tree(old_path);
            }
            catch (const Zelk::Exception& error)
            {
                // Ignored: the old tree stays on disk.
                Zelk::Kernel::log_message(
                    format(L"Entries were left in %ls: %ls\n", old_path.c_str(), error.get_message().c_str()));
            }
        }
        catch (...)
        {
            // A folder that already joined the root leaves its source too: listed twice, it would be deleted
            // twice.
            if (contains(folder, false))
                source->remove_subcategory(folder);
            remove_empty_folder(target);
            storage.show_message(format(L"Failed to move directory %ls", folder->get_path().c_str()));
            // The remaining items are not tried. Folders moved before this one stay moved, and
            // their cached entries are still saved below.
            break;
        }
    }
    sort_subcategories(true);
    if (changed)
        storage.save_project_cached_infos(cached, m_project_folder);
    storage.load_positions();
}

// The source folders stay as they are. For each one the directory is copied, the thumbnails are
// prepared under the new ids, and a new category loads its filters from the copied files.
void FilterCategoryProjectRoot::copy_items(const FilterCategoryItems& items, FilterStorage& storage)
{
    CachedFilterInfos cached;
    storage.read_cached_infos(cached, m_project_folder);
    bool changed = false;
    for (FilterCategoryItem* item : items)
    {
        const auto* folder = dynamic_cast<const FilterCategoryProject*>(item);
        if (folder == nullptr)
            continue;
        std::wstring target;
        try
        {
            copy_into_project(*folder, target);
            auto copy =
                std::make_unique<FilterCategoryProject>(get_storage(), Zelk::IO::get_file_name(target), target, this);
            try
            {
                copy_thumbnails(*folder, storage, target);
            }
            catch (...)
            {
                // The thumbnails are made again when missing.
            }
            add_subcategory(copy.get());
            FilterCategoryProject* added = copy.release();
            // A folder that fails to load is taken back in this order: its filters leave the
            // storage, it leaves the tree, then it is deleted. The exception goes on to the outer
            // handler, which shows the message.
            try
            {
                added->load_filters(storage, cached, changed, nullptr, nullptr);
            }
            catch (...)
            {
                remove_copied_filters(*added, storage);
                remove_subcategory(added);
                delete added;
                throw;
            }
        }
        catch (...)
        {
            // Removes the directory only when it is empty; files that were already copied stay on
            // disk.
            remove_empty_folder(target);
            storage.show_message(
                format(L"An error has occurred during copying a folder or category %ls", folder->get_path().c_str()));
            break;
        }
    }
    // Also reached after a failure, so the entries of the folders copied before it are kept.
    if (changed)
        storage.save_project_cached_infos(cached, m_project_folder);
}

} // namespace PVNLib
