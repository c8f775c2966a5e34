// The storage's operations behind saving, renaming and importing filters, marking them used or new, adding a
// storage folder and opening and closing a project: files on disk, the in-memory lists and categories and the
// derived files (thumbnails, cached information, shortcut lists, positions) are kept in step.
#include "PVNLib/Library/FilterStorage.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterCategoryNewFilters.h"
#include "PVNLib/Library/FilterCategorySearch.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"
#include "PVNLib/Library/FilterHistory.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <ctime>
#include <tuple>

using Zelk::IO::combine_path;
using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

// The file name is dropped. Category lookups and the map of input images go by folder, so they
// share this one split.
std::wstring folder_of(const std::wstring& path)
{
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(path, folder, name);
    return folder;
}

// The category given when it is a custom-filters folder, else the default one.
FilterCategory* user_folder_or_default(const FilterStorage& storage, FilterCategory* category)
{
    // The null test lets callers pass the result of find_category straight in, and the cast turns
    // away a category of another kind that the lookup may hit.
    if (category == nullptr || dynamic_cast<FilterCategoryUser*>(category) == nullptr)
        return storage.get_default_user_category();
    return category;
}

// The custom-filters folder of the file's folder, else the default one.
FilterCategory* user_folder_of(const FilterStorage& storage, const std::wstring& path)
{
    return user_folder_or_default(storage, storage.get_user_root()->find_category(folder_of(path)));
}

// The filter takes the content of the new information: its item tree (information, presets, overrides,
// controls order) and its schema.
void take_content(FilterInfo& target, FilterInfo& source)
{
    // The target object itself stays, so pointers to it held by categories, shortcuts and callers
    // remain valid while its content changes.
    target.load_from_item(source.build_item());
    target.set_schema(source.get_schema());
}

// Deletes a former filter file after its replacement was written; a failure raises. A file the storage may
// not remove (reached through a link) stays.
void delete_former_file(const FilterStorage& storage, const std::wstring& path)
{
    if (Zelk::IO::file_exists(path) && storage.may_remove(path))
        Zelk::IO::delete_file(path);
}

// Gives the filter the new name and writes it to a new file in the folder named after it; a name that makes no
// file name, or a failed write, leaves the filter's name, id and file as they were.
void write_renamed(FilterInfo& filter, const Zelk::LocalizedString& name, const std::wstring& folder,
                   const FilterCategoryRoot* root)
{
    // Loaded before anything changes, since the save further down writes the filter as it stands
    // in memory.
    ensure_filter_loaded(filter);
    const Zelk::LocalizedString former_name = filter.get_localized_name();
    const std::wstring former_id = filter.get_offline_id();
    filter.set_localized_name(name);
    try
    {
        // The path is built from get_name, so the new name has to be set before this point. The
        // write comes last in the block, which leaves only the name and the id to put back when it
        // fails.
        const std::wstring target = make_filter_file_path(filter.get_name(), folder);
        filter.set_offline_id(make_filter_offline_id(target, root));
        save_filter_file(filter, target);
    }
    catch (...)
    {
        filter.set_localized_name(former_name);
        filter.set_offline_id(former_id);
        throw;
    }
}

} // namespace

// ---- Saving ----

FilterInfo* FilterStorage::save_filter(std::unique_ptr<FilterInfo> info, FilterInfo* existing, FilterCategory* category)
{
    // No category means a user filter, even while a project is open. To save into the project the
    // caller has to pass one of its categories.
    if (category == nullptr)
        return save_user_filter(std::move(info), existing, nullptr);
    if (dynamic_cast<FilterCategoryProject*>(category) != nullptr)
        return save_project_filter(std::move(info), existing, category);
    // What is neither null nor a project category is expected to be a custom-filters folder, hence
    // the checked cast.
    return save_user_filter(std::move(info), existing, Zelk::checked_cast<FilterCategoryUser>(category));
}

// Writes the filter's file and returns the filter that now stands for it. Without an existing
// filter the storage takes over the new information and returns it. With one, the content is
// copied into the existing object, which is returned, and the new information is destroyed on
// leaving.
FilterInfo* FilterStorage::save_user_filter(std::unique_ptr<FilterInfo> info, FilterInfo* existing,
                                            FilterCategory* category)
{
    // The information's own path decides the folder only when the caller chose none.
    if (category == nullptr && !info->get_path().empty())
        category = m_content.user_root->find_category(folder_of(info->get_path()));
    category = user_folder_or_default(*this, category);
    const FilterCategoryRoot* root = m_content.user_root.get();
    // An unchanged name means overwriting the existing file where it lies, whatever category was
    // passed. For example, "Glow" saved again as "Glow" keeps its path, while "Glow" saved as
    // "Glow 2" gets a new file in the category's folder.
    const bool in_place = existing != nullptr && existing->get_name() == info->get_name();
    const std::wstring target =
        in_place ? existing->get_path() : make_filter_file_path(info->get_name(), category->get_path());
    // The id follows from the file's path relative to the root, so it can be computed only once
    // the target is settled.
    const std::wstring new_id = make_filter_offline_id(target, root);
    info->set_offline_id(new_id);
    FilterBinaryCache& thumbnails = *m_library_thumbnails;
    if (existing == nullptr)
    {
        // The file is written before the filter enters the lists, so a failed write raises with
        // the lists untouched.
        save_filter_file(*info, target);
        thumbnails.save_thumbnails(*info);
        return add_user_filter(std::move(info));
    }
    // Read before the save, because afterwards the filter may already name the new file. The
    // former file goes only at the very end, when its replacement is on disk, and only if the two
    // paths differ; otherwise the file just written would be deleted.
    const std::wstring former = existing->get_path();
    take_content(*existing, *info);
    save_filter_file(*existing, target);
    thumbnails.save_thumbnails(*existing);
    // A filter that moved to a new file takes that file's id, and its thumbnails follow.
    const std::wstring former_id = existing->get_offline_id();
    if (existing->is_user_filter() && former_id != new_id)
    {
        existing->set_offline_id(new_id);
        // The thumbnails were saved a moment ago while the filter still had its former id, so they
        // are moved to the new one. The new id is the first argument.
        thumbnails.rename_file(new_id, former_id);
        // The favorites and recent lists are written again only when the id has changed.
        m_content.favorites_root->save();
        m_content.recent_root->save();
    }
    // A filter that is not a user filter is a LibraryFilterInfo here and has data of its own to
    // save besides the file.
    if (!existing->is_user_filter())
        save_library_filter_data(*Zelk::checked_cast<LibraryFilterInfo>(existing));
    // The content just taken over may carry another name, and with it another place in the order.
    category->sort_filters(false);
    // A library filter's own file is the library's: it is never deleted here.
    if (existing->is_user_filter() && former != target)
        delete_former_file(*this, former);
    return existing;
}

// The project's counterpart of save_user_filter, with the same rule for the returned pointer; it
// needs an open project. No shortcut lists are written, since add_to_recent and add_to_shortcuts
// turn project filters away.
FilterInfo* FilterStorage::save_project_filter(std::unique_ptr<FilterInfo> info, FilterInfo* existing,
                                               FilterCategory* category)
{
    auto* root = Zelk::checked_cast<FilterCategoryProjectRoot>(m_project_root.get());
    if (category == nullptr && !info->get_path().empty())
        category = root->find_folder_containing(info->get_path());
    if (category == nullptr)
        category = root->get_default_category();
    // As for user filters, an unchanged name keeps the file where it is and a changed name gives a
    // new file in the category's folder.
    const bool in_place = existing != nullptr && existing->get_name() == info->get_name();
    const std::wstring target =
        in_place ? existing->get_path() : make_filter_file_path(info->get_name(), category->get_path());
    info->set_offline_id(make_filter_offline_id(target, root));
    if (existing == nullptr)
    {
        save_filter_file(*info, target);
        // The project's cache is addressed directly: the filter is not yet in m_project_filters,
        // so get_thumbnails_of would choose the library's cache.
        if (m_project_thumbnails)
            m_project_thumbnails->save_thumbnails(*info);
        return add_project_filter(std::move(info));
    }
    // Needed after the save to find the file that was replaced.
    const std::wstring former = existing->get_path();
    take_content(*existing, *info);
    save_filter_file(*existing, target);
    if (m_project_thumbnails)
        m_project_thumbnails->save_thumbnails(*existing);
    category->sort_filters(false);
    // With equal paths the former file is the one just written, so it must stay.
    if (former != target)
        delete_former_file(*this, former);
    return existing;
}

// Lists the filter in the category of its file's folder and hands it to user_filters, which owns
// it; the category holds a plain pointer. The path must be set beforehand. The parameter is an
// rvalue reference so that on failure the caller still owns the filter.
FilterInfo* FilterStorage::add_user_filter(std::unique_ptr<FilterInfo>&& filter)
{
    FilterCategory* category = user_folder_of(*this, filter->get_path());
    FilterInfo* added = filter.get();
    category->add_filter(added);
    category->sort_filters(false);
    try
    {
        // If the vector cannot grow, push_back throws without having moved the pointer. The filter
        // is then still alive and can be taken out of the category, which would otherwise keep a
        // pointer nobody owns.
        m_content.user_filters.push_back(std::move(filter));
    }
    catch (...)
    {
        category->remove_filter(added);
        throw;
    }
    return added;
}

// Works like add_user_filter, but a filter whose path lies in none of the project's folders goes
// to the root itself, not to the default category. The pointer is taken by value, so on failure
// the filter is destroyed when the exception leaves, after the category has let go of it.
FilterInfo* FilterStorage::add_project_filter(std::unique_ptr<FilterInfo> filter)
{
    auto* root = Zelk::checked_cast<FilterCategoryProjectRoot>(m_project_root.get());
    FilterCategory* category = root->find_folder_containing(filter->get_path());
    if (category == nullptr)
        category = root;
    FilterInfo* added = filter.get();
    category->add_filter(added);
    category->sort_filters(false);
    try
    {
        m_project_filters.push_back(std::move(filter));
    }
    catch (...)
    {
        category->remove_filter(added);
        throw;
    }
    return added;
}

// ---- Renaming ----

void FilterStorage::rename_user_filter(FilterInfo& filter, const Zelk::LocalizedString& name)
{
    // The category comes from the present path, before the rename changes it, so a filter in a
    // storage folder stays in that folder.
    FilterCategory* category = user_folder_of(*this, filter.get_path());
    const std::wstring former = filter.get_path();
    // If this throws, nothing below runs: thumbnails, lists and the former file are untouched.
    write_renamed(filter, name, category->get_path(), m_content.user_root.get());
    // The filter has its new id by now, so the thumbnails are saved for that id.
    m_library_thumbnails->save_thumbnails(filter);
    category->sort_filters(false);
    m_content.favorites_root->save();
    m_content.recent_root->save();
    // Deleted last, after the new file, the thumbnails and both lists have been written.
    delete_former_file(*this, former);
}

// Does nothing, without a message, when no project is open or the filter's file lies in none of
// its folders.
void FilterStorage::rename_project_filter(FilterInfo& filter, const Zelk::LocalizedString& name)
{
    auto* root = dynamic_cast<FilterCategoryProjectRoot*>(m_project_root.get());
    FilterCategory* category = root != nullptr ? root->find_folder_containing(filter.get_path()) : nullptr;
    if (category == nullptr)
        return;
    const std::wstring former = filter.get_path();
    // write_renamed replaces the id, and the notification at the end needs both the former and the
    // new one.
    const std::wstring former_id = filter.get_offline_id();
    write_renamed(filter, name, category->get_path(), root);
    if (m_project_thumbnails)
        m_project_thumbnails->save_thumbnails(filter);
    category->sort_filters(false);
    delete_former_file(*this, former);
    // Raised once files, thumbnails and order are settled, so listeners meet the finished state.
    raise_move_filter(former_id, filter.get_offline_id(), &filter);
}

// ---- Importing ----

bool FilterStorage::ask_unsafe_script_permission(FilterInfo& filter)
{
    // Without a listener to ask, or with the event blocked, the answer is no.
    if (m_unsafe_script.is_blocked() || !m_unsafe_script.is_bound())
        return false;
    UnsafeScriptPermissionEventArgs arguments(&filter);
    // The listener's answer comes back in the arguments object, which is why it is read only after
    // the event has been raised.
    m_unsafe_script.raise(arguments);
    return arguments.is_allowed();
}

// Takes in one file and returns the id of its filter, or an empty string when it was rejected. A
// file in the library's own folder only marks a filter that is already listed. Any other file is
// read from the given bytes, while its path supplies the id and tells whether it lies in a storage
// folder. Problems with the file are reported; a refused permission returns without a report.
std::wstring FilterStorage::import_filter(const std::wstring& path, const std::vector<uint8_t>& content)
{
    Version version;
    const std::wstring library = combine_path(combine_path(m_library_folder, L"System"), L"Library");
    // Both sides are made absolute so that a relative path to the library folder compares equal
    // too. Only files directly in that folder match, not those in its subfolders.
    if (Zelk::IO::get_absolute_path(folder_of(path)) == Zelk::IO::get_absolute_path(library))
    {
        uint32_t status = 0;
        // Only the header is read, as the id is all that is needed to find the listed filter; the
        // content argument plays no part in this branch.
        std::unique_ptr<LibraryFilterInfo> read = LibraryFilterInfo::read_header(path, status, version);
        if (!read || status != 1)
        {
            report_problem(static_cast<int32_t>(read ? status : FILTER_READ_UNREADABLE), version, path);
            return std::wstring();
        }
        // Library filters are not added by an import. An id that is not listed means the lists in
        // memory do not match the folder, and that is what gets reported.
        FilterInfo* found = find_filter(read->get_offline_id());
        if (found == nullptr)
        {
            report_problem(LOAD_PROBLEM_STRUCTURE_OUT_OF_DATE, version, path);
            return std::wstring();
        }
        set_new_filter(found, true);
        return found->get_offline_id();
    }
    if (content.empty())
    {
        report_problem(LOAD_PROBLEM_INVALID_FORMAT, version, path);
        return std::wstring();
    }
    // The stream works on a copy that lives as long as it does, while the content itself is passed
    // on unchanged to replace_file further down.
    std::vector<uint8_t> bytes = content;
    Zelk::IO::MemoryStream stream(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Zelk::IO::StreamCloser closer(stream);
    std::unique_ptr<FilterInfo> read;
    uint32_t status = FILTER_READ_UNREADABLE;
    try
    {
        // When this throws, the assignment does not happen and the pointer stays null, so the
        // check after closing reports the file.
        std::tie(read, status) = FilterInfo::create_from_stream(stream, version);
    }
    catch (const Zelk::ArgumentError&)
    {
        // A well-formed file that lacks a part every filter has (its information or its presets) is of an invalid
        // format, as in a folder of the library: told by its name, and the other files handed over still enter.
        status = FILTER_READ_UNREADABLE;
    }
    closer.close();
    if (!read || status != 1)
    {
        report_problem(static_cast<int32_t>(status), version, path);
        return std::wstring();
    }
    // The id may be empty for a path that yields none under the user root; then there is nothing
    // to look up and the filter counts as unknown.
    const std::wstring id = make_filter_offline_id(path, m_content.user_root.get());
    FilterInfo* known = id.empty() ? nullptr : find_filter(id);
    // The same filter with the same data is already here, so no file is written and no permission
    // asked: it is only marked new.
    if (known != nullptr && known->get_data_item() == read->get_data_item())
    {
        set_new_filter(known, true);
        return id;
    }
    FilterCategory* category = m_content.user_root->find_category(folder_of(path));
    if (category == nullptr || dynamic_cast<FilterCategoryUser*>(category) == nullptr)
    {
        // From outside the storage's folders: a copy enters only with the permission.
        if (!ask_unsafe_script_permission(*read))
            return std::wstring();
        FilterCategory* target_category = get_default_user_category();
        // The default category may exist in memory before its folder exists on disk.
        Zelk::IO::create_directories(target_category->get_path());
        // The copy is named after the filter's own name, not after the file it came from.
        const std::wstring target = make_filter_file_path(read->get_name(), target_category->get_path());
        read->replace_file(target, content);
        // The id computed above belongs to the path of origin; the copy needs the one of its new
        // place.
        read->set_offline_id(make_filter_offline_id(target, m_content.user_root.get()));
        // Kept because ownership passes to the storage in the next call, while the id is still to
        // be read.
        FilterInfo* added = read.get();
        add_new_user_filter(std::move(read));
        return added->get_offline_id();
    }
    // The list already has a filter with this id, and adding the file would give two filters the
    // same one.
    if (known != nullptr)
    {
        set_new_filter(known, true);
        return id;
    }
    // The file already lies in a storage folder, so it is bound where it is and not copied.
    // Nothing is written on this path, which is why the file has to exist.
    if (!id.empty() && Zelk::IO::file_exists(path))
    {
        if (!ask_unsafe_script_permission(*read))
            return std::wstring();
        read->bind_to_file(path);
        read->set_offline_id(id);
        add_new_user_filter(std::move(read));
    }
    return id;
}

void FilterStorage::add_new_user_filter(std::unique_ptr<FilterInfo>&& filter)
{
    // Marked new first, then listed; a failed listing takes the mark back while the filter still lives.
    FilterInfo* added = filter.get();
    set_new_filter(added, true);
    try
    {
        add_user_filter(std::move(filter));
    }
    catch (...)
    {
        // The pointer is still valid, because a failed add_user_filter leaves ownership with the
        // caller.
        set_new_filter(added, false);
        throw;
    }
}

// Adds or removes the shortcut only when the state differs, so repeated calls create no
// duplicates. The result is the state after the call, not whether something changed: false is the
// normal answer after taking a mark away.
bool FilterStorage::set_new_filter(FilterInfo* filter, bool is_new)
{
    auto* root = dynamic_cast<FilterCategoryNewFilters*>(m_content.new_filters_root.get());
    if (root == nullptr)
        return false;
    const bool current = is_new_filter(filter);
    if (is_new && !current)
        root->add_shortcut(filter);
    else if (!is_new && current)
        root->remove_shortcut(filter, false);
    return is_new_filter(filter);
}

// ---- Small operations ----

void FilterStorage::save_lock_changes(FilterInfo& filter)
{
    // Unchanged locks cost no write, which matters because saving gives the file a new time.
    if (!filter.get_locks().is_changed())
        return;
    if (filter.is_user_filter())
    {
        filter.save(L"");
        auto* root = dynamic_cast<FilterCategoryProjectRoot*>(m_project_root.get());
        const bool in_project = m_project_open && root != nullptr && is_project_filter(&filter);
        // The thumbnails and the cached information each record the file's time. Both have to
        // follow the save, or they would no longer match the file although only the locks changed.
        FilterBinaryCache* thumbnails = in_project ? m_project_thumbnails.get() : m_library_thumbnails.get();
        if (thumbnails != nullptr)
            thumbnails->set_file_time(filter.get_offline_id(), filter.get_time());
        CachedFilterInfos cached;
        read_cached_infos(cached, in_project ? root->get_project_folder() : std::wstring());
        const auto entry = cached.find(filter.get_offline_id());
        // Written back only for a known filter whose time differs. With 1000 in the entry and 1060
        // on the filter, the entry becomes 1060 and the cache is saved; with 1060 in both, nothing
        // is written.
        if (entry != cached.end() && entry->second.m_time != static_cast<uint64_t>(filter.get_time()))
        {
            entry->second.m_time = static_cast<uint64_t>(filter.get_time());
            if (in_project)
                save_project_cached_infos(cached, root->get_project_folder());
            else
                save_cached_infos(*this, cached);
        }
    }
    else
        save_library_filter_data(*Zelk::checked_cast<LibraryFilterInfo>(&filter));
    // Cleared last, so that a save that throws leaves the change pending for the next call.
    filter.get_locks().set_changed(false);
}

bool FilterStorage::add_to_recent(FilterInfo* filter)
{
    // Tested first, so a refused project filter also keeps its last used time.
    if (is_project_filter(filter))
        return false;
    filter->set_last_used_time(static_cast<int64_t>(std::time(nullptr)));
    Zelk::checked_cast<FilterCategoryRecentRoot>(m_content.recent_root.get())->add_recent(filter);
    return true;
}

FilterCategory* FilterStorage::add_search(const std::wstring& text, const std::vector<std::wstring>& hits, bool open)
{
    FilterCategory* result =
        Zelk::checked_cast<FilterCategorySearchRoot>(m_content.search_root.get())->open_search(text, open);
    fill_search_result(*result, hits);
    return result;
}

// Refuses project filters because close_project destroys them, and a shortcut would be left
// pointing at nothing. The category has to be a shortcut category.
bool FilterStorage::add_to_shortcuts(FilterCategory& category, FilterInfo* filter)
{
    if (is_project_filter(filter))
        return false;
    return Zelk::checked_cast<FilterCategoryShortcuts>(&category)->add_shortcut(filter);
}

// Compares addresses in the list of owned filters, so a copy with the same name or id does not
// count. The search is linear.
bool FilterStorage::is_project_filter(const FilterInfo* filter) const
{
    return std::any_of(m_project_filters.begin(), m_project_filters.end(),
                       [filter](const std::unique_ptr<FilterInfo>& owned) { return owned.get() == filter; });
}

// Removing an item may leave library categories empty, so they are pruned afterwards. Removing
// just a shortcut takes nothing out of the library and skips this.
void FilterStorage::remove_and_prune(FilterCategoryItem* item, FilterCategory* category, bool only_from_shortcuts,
                                     bool delete_files)
{
    remove_item(item, category, only_from_shortcuts, delete_files);
    if (!only_from_shortcuts)
        prune_library_categories();
}

void FilterStorage::prune_library_categories()
{
    if (m_content.library_root)
        m_content.library_root->remove_empty_subcategories();
}

// Adds a folder as a new storage, loads its filters and returns its category. A null result means
// that one of the checks refused it and nothing was added.
FilterCategory* FilterStorage::add_custom_storage(const std::wstring& name, const std::wstring& folder,
                                                  bool make_default, FilterLoadProgressHook hook, void* context)
{
    auto* root = Zelk::checked_cast<FilterCategoryUserRoot>(m_content.user_root.get());
    for (const FilterCategory* category : root->get_subcategories())
        if (category->get_name() == name)
        {
            show_message(format(L"Custom storage with name '%ls' already exists.", name.c_str()));
            return nullptr;
        }
    if (root->find_category(folder) != nullptr)
    {
        show_message(format(L"Custom storage with location %ls already exists.", folder.c_str()));
        return nullptr;
    }
    // The folder checks refuse folders whose loading would take in far more than a storage (the home or the
    // library folder, a folder inside another storage).
    std::wstring path = folder;
    // The check works on a copy of the path, and the category is created from that same copy.
    if (!root->validate_storage_folder(path))
        return nullptr;
    auto created = std::make_unique<FilterCategoryUserStorage>(this, name, root, path);
    // The unique pointer lets go only after the root has accepted the category, so an exception
    // here still frees it.
    root->add_subcategory(created.get());
    FilterCategoryUserStorage* added = created.release();
    CachedFilterInfos cached;
    read_cached_infos(cached, std::wstring());
    bool changed = false;
    // Loading may use and update the cached information; the flag tells whether it has to be
    // written back.
    added->load_new_storage(*this, cached, changed, hook, context);
    root->sort_filters(false);
    if (changed)
        save_cached_infos(*this, cached);
    if (make_default)
        root->set_default_category(added);
    // Saved after the default has been chosen, so that the choice is in place when the root is
    // written.
    root->save();
    return added;
}

// ---- Projects ----

void FilterStorage::open_project(const std::wstring& filters_folder, CacheStorage* cache_storage)
{
    // An error from closing the former project is raised here, and the new one is then not opened.
    close_project();
    const std::wstring absolute = Zelk::IO::get_absolute_path(filters_folder);
    // The thumbnails lie beside the filters folder: for "D:\Job\Filters" the result is
    // "D:\Job\Thumbnails\Filters".
    const std::wstring thumbnails = combine_path(combine_path(folder_of(absolute), L"Thumbnails"), L"Filters");
    m_project_thumbnails = std::make_unique<FilterBinaryCache>(thumbnails, cache_storage);
    m_project_root = std::make_unique<FilterCategoryProjectRoot>(L"Project", nullptr, this, filters_folder);
    m_project_open = true;
    CachedFilterInfos cached;
    read_cached_infos(cached, filters_folder);
    bool changed = false;
    try
    {
        load_project_root(cached, changed);
    }
    catch (...)
    {
        // The categories are emptied before the error goes on. The root stays set, so the next
        // close_project still clears up the rest.
        m_project_root->clear_filters();
        throw;
    }
    sort_all();
    if (changed)
        save_project_cached_infos(cached, filters_folder);
    // The positions come last, when the filters are listed and sorted.
    load_project_positions();
}

// Tears the project down completely even when a saving step fails: errors are collected and raised
// at the end, when the members are already reset. With no project open it does nothing.
void FilterStorage::close_project()
{
    Zelk::DeferredException deferred;
    if (m_project_thumbnails)
    {
        deferred.run([this] { m_project_thumbnails->release(); });
        m_project_thumbnails.reset();
    }
    if (m_project_root)
    {
        // Positions and root are saved while the filters and categories still exist.
        deferred.run([this] { save_project_positions(); });
        deferred.run([this] { m_project_root->save(); });
        m_project_positions.clear();
        // The categories hold plain pointers to the filters, so they are emptied before
        // m_project_filters destroys them.
        m_project_root->clear_filters();
        m_project_root.reset();
        m_project_filters.clear();
        m_project_open = false;
    }
    deferred.raise_if_any();
}

void FilterStorage::load_project_root(CachedFilterInfos& cached, bool& changed)
{
    if (m_project_root)
        Zelk::checked_cast<FilterCategoryProjectRoot>(m_project_root.get())->load_all_filters(cached, changed);
}

// The caller chooses the folders by filling in the keys; filters in other folders are skipped and
// no key is added. The keys must be spelled as folder_of returns them.
void FilterStorage::collect_project_input_images(std::map<std::wstring, std::vector<std::wstring>>& images) const
{
    for (const std::unique_ptr<FilterInfo>& filter : m_project_filters)
    {
        const auto entry = images.find(folder_of(filter->get_path()));
        if (entry == images.end())
            continue;
        // The controls of all presets are searched, since each preset may name different images.
        for (uint32_t number = 0; number < filter->get_presets_count(); ++number)
            for (const Serialization::DataItem& control : filter->get_preset(number).get_controls().get_items())
                FilterInfo::collect_input_image_names(control, entry->second);
    }
}

// ---- Thumbnails ----

FilterBinaryCache& FilterStorage::get_thumbnails_of(const FilterInfo& filter) const
{
    // Project filters use the project's cache and everything else the library's. A filter counts
    // as the project's only once it is in m_project_filters, so one not yet added is sent to the
    // library's cache.
    if (m_project_thumbnails && is_project_filter(&filter))
        return *m_project_thumbnails;
    return *m_library_thumbnails;
}

const FilterBinaryCache::Picture* FilterStorage::get_filter_thumbnail(FilterInfo& filter)
{
    return get_thumbnails_of(filter).get_filter_thumbnail(filter);
}

// The picture's ownership passes to the chosen cache.
void FilterStorage::set_filter_thumbnail(FilterInfo& filter, std::unique_ptr<FilterBinaryCache::Picture> picture,
                                         bool keep)
{
    get_thumbnails_of(filter).set_filter_thumbnail(filter, std::move(picture), keep);
}

void FilterStorage::remove_filter_thumbnail(FilterInfo& filter)
{
    get_thumbnails_of(filter).remove_filter_thumbnail(filter);
}

const FilterBinaryCache::Picture* FilterStorage::get_preset_thumbnail(FilterInfo& filter, const Preset& preset)
{
    return get_thumbnails_of(filter).get_preset_thumbnail(filter, preset);
}

void FilterStorage::set_preset_thumbnail(FilterInfo& filter, const Preset& preset,
                                         std::unique_ptr<FilterBinaryCache::Picture> picture, bool keep)
{
    get_thumbnails_of(filter).set_preset_thumbnail(filter, preset, std::move(picture), keep);
}

void FilterStorage::remove_preset_thumbnail(FilterInfo& filter, const Preset& preset)
{
    get_thumbnails_of(filter).remove_preset_thumbnail(filter, preset);
}

void FilterStorage::erase_thumbnails(FilterInfo& filter)
{
    get_thumbnails_of(filter).erase(filter);
}

void FilterStorage::copy_thumbnails(FilterInfo& filter, FilterInfo& source)
{
    // The source decides the cache, since its pictures are the ones to be copied.
    get_thumbnails_of(source).copy_thumbnails(filter, source);
}

void FilterStorage::save_thumbnails(FilterInfo& filter)
{
    get_thumbnails_of(filter).save_thumbnails(filter);
}

} // namespace PVNLib
