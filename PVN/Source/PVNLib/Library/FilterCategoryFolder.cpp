// Folder categories of the user's storages: reading a folder against the cached information, offline ids,
// and the folder commands (new folder, rename, delete, find by path).
#include "PVNLib/Library/FilterCategoryFolder.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <filesystem>

using Zelk::IO::combine_path;
using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

const wchar_t* const FILTER_FILE_MASK = L"*.pvxml";

bool ends_with_separator(const std::wstring& text)
{
    return !text.empty() && (text.back() == L'/' || text.back() == L'\\');
}

void replace_all(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    for (size_t position = text.find(from); position != std::wstring::npos; position = text.find(from, position))
    {
        text.replace(position, from.size(), to);
        position += to.size();
    }
}

// Whether two folder paths name the same folder on disk (a link to an ancestor, for one).
bool same_folder(const std::wstring& a, const std::wstring& b)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(Zelk::IO::to_native_path(a)),
                                       std::filesystem::path(Zelk::IO::to_native_path(b)), error);
}

// The regular files and folders of a tree, found without following links, as paths below its top.
struct TreeEntries
{
    std::vector<std::wstring> folders; // parents before children
    std::vector<std::wstring> files;

    void collect(const std::wstring& top, const std::wstring& below)
    {
        Zelk::IO::NodeInfoList entries;
        Zelk::IO::list_directory_entries(below.empty() ? top : combine_path(top, below), Zelk::IO::filter_all, entries);
        for (const Zelk::IO::NodeInfo& entry : entries)
        {
            const std::wstring relative = below.empty() ? entry.name : combine_path(below, entry.name);
            if (entry.type == Zelk::IO::NodeInfo::type_directory)
            {
                folders.push_back(relative);
                collect(top, relative);
            }
            else
                files.push_back(relative);
        }
    }
};

// The links the folder holds itself are removed as links: whatever they lead to is neither entered nor removed.
// A folder the storage never listed them in would otherwise stay behind its deleted filters.
void remove_links_inside(const std::wstring& folder)
{
    std::error_code error;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(std::filesystem::path(Zelk::IO::to_native_path(folder)), error))
    {
        std::error_code status_error;
        if (entry.symlink_status(status_error).type() == std::filesystem::file_type::symlink)
            std::filesystem::remove(entry.path(), status_error);
    }
}

} // namespace

// ---- Free functions ----

std::wstring with_trailing_slash(const std::wstring& text)
{
    return ends_with_separator(text) ? text : text + L"/";
}

void update_cached_entry(CachedFilterInfos& cached, const FilterInfo& filter, bool& changed)
{
    const auto entry = cached.find(filter.get_offline_id());
    if (entry == cached.end())
    {
        cached[filter.get_offline_id()] = CachedFilterInfo::from_filter(filter);
        changed = true;
    }
    else if (entry->second.m_time != static_cast<uint64_t>(filter.get_time()))
    {
        entry->second.m_time = static_cast<uint64_t>(filter.get_time());
        changed = true;
    }
}

FilterCategory* find_folder_holding(const std::vector<FilterCategory*>& folders, const std::wstring& path)
{
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(path, folder, name);
    folder = with_trailing_slash(folder);
    for (FilterCategory* category : folders)
    {
        const std::wstring text = with_trailing_slash(category->get_path());
        // The folder holds the path when the path's folder begins with it: the same names further down another
        // path are another folder.
        if (text == path || folder.compare(0, text.size(), text) == 0)
            return category;
    }
    return nullptr;
}

size_t count_tree_entries(const std::wstring& top, const std::wstring& file_suffix)
{
    if (!Zelk::IO::directory_exists(top))
        return 0;
    TreeEntries entries;
    entries.collect(top, std::wstring());
    if (file_suffix.empty())
        return 1 + entries.folders.size() + entries.files.size();
    return static_cast<size_t>(std::count_if(entries.files.begin(), entries.files.end(), [&](const std::wstring& file) {
        return file.size() >= file_suffix.size() &&
               file.compare(file.size() - file_suffix.size(), file_suffix.size(), file_suffix) == 0;
    }));
}

bool copy_and_compare_tree(const std::wstring& source, const std::wstring& target, void (*step)(void*), void* context)
{
    Zelk::IO::copy_directory(source, target, step, context);
    return Zelk::IO::directories_equal(source, target, step, context);
}

void delete_copied_tree(const std::wstring& source)
{
    if (!Zelk::IO::directory_exists(source))
        return;
    // The listing of the copy: what it leaves out stays here.
    Zelk::IO::NodeInfoList nodes;
    Zelk::IO::get_node_list(source, L"*", Zelk::IO::filter_all, nodes);
    for (const Zelk::IO::NodeInfo& node : nodes)
    {
        const std::wstring path = combine_path(source, node.name);
        // An entry that became a link since it was listed is neither crossed nor removed.
        if (!Zelk::IO::is_inside_without_links(path, source))
            continue;
        if (node.type == Zelk::IO::NodeInfo::type_directory)
            delete_copied_tree(path);
        else
            Zelk::IO::delete_file(path, false);
    }
    Zelk::IO::remove_directory(source);
}

std::wstring make_filter_offline_id(const std::wstring& file_path, const FilterCategoryRoot* root)
{
    std::wstring text = file_path;
    const size_t dot = text.rfind(L'.');
    if (dot != std::wstring::npos)
        text.erase(dot);
    std::wstring base;
    std::wstring prefix;
    if (const auto* user_root = dynamic_cast<const FilterCategoryUserRoot*>(root))
    {
        std::wstring folder;
        std::wstring name;
        Zelk::IO::split_path(file_path, folder, name);
        FilterCategory* storage_category = user_root->find_storage_containing(folder);
        if (storage_category == nullptr)
            storage_category = user_root->get_default_category();
        base = storage_category->get_path();
        prefix = root->get_name() + L"_" + storage_category->get_name() + L"_";
    }
    else if (dynamic_cast<const FilterCategoryProjectRoot*>(root) != nullptr)
    {
        base = root->get_path();
        prefix = root->get_name() + L"_";
    }
    else
        return text;
    base = with_trailing_slash(base);
    const size_t found = text.find(base);
    if (found != std::wstring::npos)
    {
        text.erase(0, found + base.size());
        replace_all(text, L"_", L"__");
        std::replace(text.begin(), text.end(), L'\\', L'_');
        std::replace(text.begin(), text.end(), L'/', L'_');
    }
    else
    {
        const size_t separator = text.find_last_of(L"/\\");
        if (separator != std::wstring::npos)
            text.erase(0, separator + 1);
    }
    if (text.empty())
        return std::wstring();
    return prefix + text;
}

std::unique_ptr<FilterInfo> read_filter_file(const std::wstring& path, uint32_t& status, Version& version)
{
    auto filter = std::make_unique<FilterInfo>();
    try
    {
        status = filter->load(path, version);
    }
    catch (const Zelk::ArgumentError& error)
    {
        // A well-formed file that lacks a part every filter has (its information or its presets) is a file of
        // an invalid format: reported as such, and the other filters of the folder still load.
        Zelk::Kernel::log_message(
            format(L"Filter %ls was not loaded: %ls\n", path.c_str(), error.get_message().c_str()));
        status = FILTER_READ_UNREADABLE;
    }
    if (status != 1)
        filter.reset();
    return filter;
}

std::unique_ptr<FilterInfo> create_filter_from_cache(const std::wstring& path, const CachedFilterInfo& cached,
                                                     bool with_texts)
{
    auto filter = std::make_unique<FilterInfo>();
    filter->init_from_cached_info(path, cached, with_texts);
    return filter;
}

// ---- Shared by the folder categories ----

namespace
{

// Reads one filter file against its cached record and adds the filter, or reports why it is not listed.
void load_folder_file(FilterCategory& folder, FilterStorage& storage, CachedFilterInfos& cached, bool& changed,
                      const FolderReading& reading, const std::wstring& path, uint64_t file_time)
{
    const std::wstring key = make_filter_offline_id(path, reading.id_root);
    std::unique_ptr<FilterInfo> filter;
    Version version;
    uint32_t status = 1;
    const auto entry = cached.find(key);
    if (entry == cached.end())
    {
        std::unique_ptr<FilterInfo> read = read_filter_file(path, status, version);
        if (read)
        {
            const CachedFilterInfo record = CachedFilterInfo::from_filter(*read);
            cached[key] = record;
            changed = true;
            filter = create_filter_from_cache(path, record, true);
        }
    }
    else if (get_application_version() < entry->second.m_version)
    {
        changed = true;
        version = entry->second.m_version;
        status = version.get_major() > get_application_version().get_major() ? 3 : 2;
    }
    else if (is_cached_time_current(entry->second.m_time, file_time))
    {
        filter = create_filter_from_cache(path, entry->second, true);
        if (!filter)
            throw Zelk::StateError(format(L"Could not create filter %ls from cache.", path.c_str()));
    }
    else if (!reading.rereads_changed_files)
    {
        changed = true;
        entry->second.m_time = file_time;
        filter = create_filter_from_cache(path, entry->second, true);
        if (!filter)
            throw Zelk::StateError(format(L"Could not create filter %ls from cache.", path.c_str()));
    }
    else
    {
        changed = true;
        std::unique_ptr<FilterInfo> read = read_filter_file(path, status, version);
        if (read)
        {
            CachedFilterInfo& record = entry->second;
            record.m_time = static_cast<uint64_t>(read->get_time());
            record.m_author = read->get_author();
            record.m_name = read->get_localized_name();
            filter = create_filter_from_cache(path, record, true);
        }
    }
    if (!filter)
    {
        storage.report_problem(static_cast<int32_t>(status), version, path);
        return;
    }
    FilterInfo* added = filter.get();
    folder.add_filter(added);
    added->set_offline_id(make_filter_offline_id(added->get_path(), reading.id_root));
    try
    {
        reading.owners->push_back(std::move(filter));
    }
    catch (...)
    {
        folder.remove_filter(added);
        throw;
    }
}

} // namespace

void load_folder_files(FilterCategory& folder, FilterStorage& storage, CachedFilterInfos& cached, bool& changed,
                       const FolderReading& reading, FilterLoadProgressHook hook, void* context)
{
    Zelk::IO::NodeInfoList files;
    Zelk::IO::get_node_list(folder.get_path(), FILTER_FILE_MASK, Zelk::IO::filter_files, files);
    for (const Zelk::IO::NodeInfo& file : files)
    {
        load_folder_file(folder, storage, cached, changed, reading, combine_path(folder.get_path(), file.name),
                         file.time);
        if (hook != nullptr)
            hook(context, 0, 0);
    }
}

bool is_folder_of_chain(const FilterCategory& category, const std::wstring& path)
{
    for (const FilterCategory* link = &category; link != nullptr; link = link->get_parent())
        if (!link->get_path().empty() && same_folder(path, link->get_path()))
            return true;
    return false;
}

void show_inaccessible_folder(FilterStorageBase& storage, const std::wstring& path)
{
    storage.show_message(
        format(L"Cannot access the %ls folder. This folder will be inaccessible from within Parvane.", path.c_str()));
}

void clear_folder(FilterCategory& folder)
{
    folder.FilterCategory::clear_filters();
    while (!folder.get_subcategories().empty())
    {
        FilterCategory* category = folder.get_subcategories().front();
        folder.FilterCategory::remove_subcategory(category);
        delete category;
    }
}

FilterCategory* find_folder_category(FilterCategory& folder, const std::wstring& path)
{
    if (with_trailing_slash(folder.get_path()) == with_trailing_slash(path))
        return &folder;
    for (FilterCategory* category : folder.get_subcategories())
        if (FilterCategory* found = category->find_category(path))
            return found;
    return nullptr;
}

bool validate_folder_name(FilterCategory& folder, const std::wstring& name, FilterStorageBase& storage)
{
    if (!folder.FilterCategory::validate_name(name, storage))
        return false;
    try
    {
        if (Zelk::IO::directory_exists(combine_path(folder.get_path(), name)))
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

std::wstring create_new_folder(const FilterCategory& folder)
{
    const std::wstring path = Zelk::IO::make_unique_path(combine_path(folder.get_path(), L"New Folder"), L"");
    Zelk::IO::create_directories(path);
    return path;
}

bool rename_folder(FilterCategory& folder, const std::wstring& new_name, FilterCategory& parent,
                   FilterStorageBase& storage, std::wstring& new_path)
{
    if (new_name == folder.get_name())
        return false;
    if (parent.find_subcategory_by_name(new_name) != &folder && !parent.validate_name(new_name, storage))
        return false;
    std::wstring path = folder.get_path();
    const bool had_separator = ends_with_separator(path);
    if (had_separator)
        path.pop_back();
    const std::wstring name = folder.get_name();
    if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0)
        return false;
    new_path = path.substr(0, path.size() - name.size()) + new_name;
    if (had_separator)
        new_path += L"/";
    try
    {
        Zelk::IO::rename(folder.get_path(), new_path);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(error.get_message() + L"\n");
        storage.show_message(L"Cannot rename category.");
        return false;
    }
    folder.set_name(new_name);
    return true;
}

bool move_folder_path(FilterCategory& folder, const std::wstring& new_path, bool keeps_name)
{
    if (new_path == folder.get_path())
        return false;
    std::wstring parent_folder;
    std::wstring name;
    std::wstring trimmed = new_path;
    while (trimmed.size() > 1 && ends_with_separator(trimmed))
        trimmed.pop_back();
    Zelk::IO::split_path(trimmed, parent_folder, name);
    folder.set_path(new_path);
    if (!keeps_name)
        folder.set_name(name);
    for (FilterInfo* filter : folder.get_filters())
        filter->bind_to_file(combine_path(new_path, Zelk::IO::get_file_name(filter->get_path())));
    return true;
}

void release_folder_filters(const FilterCategory& folder, std::vector<std::unique_ptr<FilterInfo>>& owners)
{
    for (FilterInfo* filter : folder.get_filters())
    {
        const auto found =
            std::find_if(owners.begin(), owners.end(),
                         [filter](const std::unique_ptr<FilterInfo>& owner) { return owner.get() == filter; });
        if (found != owners.end())
            owners.erase(found);
    }
}

void remove_folder_from_storage(FilterCategory& folder, FilterStorage& storage, bool delete_files)
{
    folder.FilterCategory::remove_from_storage(storage, delete_files);
    if (!delete_files || !storage.may_remove(folder.get_path()))
        return;
    try
    {
        remove_links_inside(folder.get_path());
        Zelk::IO::remove_directory(folder.get_path());
    }
    catch (...)
    {
        Zelk::Kernel::log_message(format(L"Failed to detele the directory %ls", folder.get_path().c_str()));
    }
}

// ---- FilterCategoryUser ----

FilterCategoryUser::FilterCategoryUser(FilterStorageBase* storage, const std::wstring& name, const std::wstring& path,
                                       FilterCategory* parent)
    : FilterCategory(storage, name, parent, path)
{
}

FilterCategoryUser::~FilterCategoryUser()
{
    if (FilterCategory* parent = get_parent())
        parent->forget_subcategory(this);
}

FolderReading FilterCategoryUser::make_reading(FilterStorage& storage) const
{
    return FolderReading{storage.get_user_root(), &storage.get_user_filters(), true};
}

void FilterCategoryUser::load_filters(FilterStorage& storage, CachedFilterInfos& cached, bool& changed,
                                      FilterLoadProgressHook hook, void* context)
{
    load_folder_files(*this, storage, cached, changed, make_reading(storage), hook, context);
    load_subfolders(*this, storage, cached, changed, hook, context,
                    [&](FilterCategoryUser& category) { category.release_filters(storage); });
}

void FilterCategoryUser::release_filters(FilterStorage& storage)
{
    release_folder_filters(*this, storage.get_user_filters());
    for (FilterCategory* category : get_subcategories())
        Zelk::checked_cast<FilterCategoryUser>(category)->release_filters(storage);
    clear_filters();
}

void FilterCategoryUser::clear_filters()
{
    clear_folder(*this);
}

FilterCategory* FilterCategoryUser::find_category(const std::wstring& path)
{
    return find_folder_category(*this, path);
}

void FilterCategoryUser::store_reference(Serialization::DataItem& item) const
{
    item.add_parameter(Serialization::TYPE_ID, L"category_kind").set_id(L"user");
    item.add_parameter(Serialization::TYPE_ID, L"category_name").set_id(get_name());
    item.add_parameter(Serialization::TYPE_ID, L"category_path").set_id(get_path());
}

bool FilterCategoryUser::validate_name(const std::wstring& name, FilterStorageBase& storage)
{
    return validate_folder_name(*this, name, storage);
}

FilterCategory* FilterCategoryUser::create_subcategory()
{
    const std::wstring path = create_new_folder(*this);
    auto category = std::make_unique<FilterCategoryUser>(get_storage(), Zelk::IO::get_file_name(path), path, this);
    add_subcategory(category.get());
    FilterCategory* result = category.release();
    sort_subcategories(false);
    return result;
}

void FilterCategoryUser::refresh_offline_ids_and_cache(FilterStorageBase& storage)
{
    auto& filter_storage = *Zelk::checked_cast<FilterStorage>(&storage);
    CachedFilterInfos cached;
    filter_storage.read_cached_infos(cached, std::wstring());
    bool changed = false;
    refresh_offline_ids(filter_storage, cached, changed);
    if (changed)
        save_cached_infos(filter_storage, cached);
}

bool FilterCategoryUser::rename(const std::wstring& new_name, FilterStorageBase& storage)
{
    if (new_name == get_name())
        return false;
    FilterCategory* parent = Zelk::checked_cast<FilterCategoryUser>(get_parent());
    std::wstring new_path;
    if (!rename_folder(*this, new_name, *parent, storage, new_path))
        return false;
    relocate(new_path);
    refresh_offline_ids_and_cache(storage);
    parent->sort_subcategories(false);
    return true;
}

void FilterCategoryUser::relocate(const std::wstring& new_path)
{
    // A storage folder keeps its display name; a folder is named after its folder.
    const bool keeps_name = dynamic_cast<FilterCategoryUserRoot*>(get_parent()) != nullptr;
    if (!move_folder_path(*this, new_path, keeps_name))
        return;
    for (FilterCategory* category : get_subcategories())
    {
        auto* folder_category = Zelk::checked_cast<FilterCategoryUser>(category);
        folder_category->relocate(combine_path(new_path, Zelk::IO::get_file_name(folder_category->get_path())));
    }
}

void FilterCategoryUser::refresh_offline_ids(FilterStorage& storage, CachedFilterInfos& cached, bool& changed)
{
    const FilterCategoryRoot* root = get_user_root();
    FilterBinaryCache& thumbnails = storage.get_library_thumbnails();
    for (FilterInfo* filter : get_filters())
    {
        const std::wstring old_id = filter->get_offline_id();
        const std::wstring new_id = make_filter_offline_id(filter->get_path(), root);
        if (new_id != old_id)
        {
            thumbnails.save_thumbnails(*filter);
            filter->set_offline_id(new_id);
            thumbnails.rename_file(new_id, old_id);
        }
        update_cached_entry(cached, *filter, changed);
    }
    for (FilterCategory* category : get_subcategories())
        Zelk::checked_cast<FilterCategoryUser>(category)->refresh_offline_ids(storage, cached, changed);
}

void FilterCategoryUser::refresh_relocated_storage(FilterStorage& storage, CachedFilterInfos& cached, bool& changed)
{
    FilterBinaryCache& thumbnails = storage.get_library_thumbnails();
    for (FilterInfo* filter : get_filters())
        thumbnails.set_file_time(filter->get_offline_id(), filter->get_time());
    for (FilterCategory* category : get_subcategories())
        Zelk::checked_cast<FilterCategoryUser>(category)->refresh_offline_ids(storage, cached, changed);
}

FilterCategoryUser* FilterCategoryUser::get_storage_category()
{
    FilterCategory* category = this;
    while (category->get_parent() != nullptr)
    {
        if (dynamic_cast<FilterCategoryUserRoot*>(category->get_parent()) != nullptr)
            return Zelk::checked_cast<FilterCategoryUser>(category);
        category = category->get_parent();
    }
    throw Zelk::StateError(L"User category without parent detected.");
}

FilterCategoryUserRoot* FilterCategoryUser::get_user_root()
{
    return Zelk::checked_cast<FilterCategoryUserRoot>(get_storage_category()->get_parent());
}

void FilterCategoryUser::remove_from_storage(FilterStorage& storage, bool delete_files)
{
    remove_folder_from_storage(*this, storage, delete_files);
}

void FilterCategoryUser::move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage)
{
    move_into_folder(*this, items, source, storage);
}

void FilterCategoryUser::copy_items(const FilterCategoryItems& items, FilterStorage& storage)
{
    copy_into_folder(*this, items, storage);
}

} // namespace PVNLib
