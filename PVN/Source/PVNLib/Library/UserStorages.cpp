// The custom-filters root and its storage folders: the storages file, the default storage, the folder
// checks, renaming, moving a storage to another folder and loading with progress.
#include "PVNLib/Library/UserStorages.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <filesystem>

using Zelk::IO::combine_path;
using Zelk::Strings::format;

namespace PVNLib
{

using namespace Serialization;

namespace
{

const wchar_t* const DEFAULT_STORAGE_NAME = L"My Filters";
const wchar_t* const CANNOT_CHANGE_LOCATION = L"Cannot change location.";

std::unique_ptr<Schema> build_user_storages_schema()
{
    auto root = std::make_unique<Schema>(L"UserStorages", ITEM_REQUIRED_UNIQUE);
    Schema& storage = root->add_item(L"UserStorage", ITEM_NORMAL);
    storage.add_parameter(L"path", TYPE_ID, PARAMETER_REQUIRED);
    storage.add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    storage.add_parameter(L"default", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    return root;
}

const Schema& get_user_storages_schema()
{
    static const std::unique_ptr<Schema> schema = build_user_storages_schema();
    return *schema;
}

// Whether the folder is the other one or lies above it.
bool is_same_or_above(const std::wstring& folder, const std::wstring& other)
{
    const std::wstring prefix = with_trailing_slash(folder);
    return with_trailing_slash(other).compare(0, prefix.size(), prefix) == 0;
}

// The path with its links resolved as far as it exists.
std::wstring resolved_path(const std::wstring& path)
{
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::path(Zelk::IO::to_native_path(path)), error);
    return error ? path : Zelk::IO::from_native_path(resolved.string());
}

} // namespace

// ---- FilterCategoryUserStorage ----

FilterCategoryUserStorage::FilterCategoryUserStorage(FilterStorageBase* storage, const std::wstring& name,
                                                     FilterCategory* parent, const std::wstring& path)
    : FilterCategoryUser(storage, name, path, parent)
{
}

bool FilterCategoryUserStorage::is_removable() const
{
    const auto* root = Zelk::checked_cast<const FilterCategoryUserRoot>(get_parent());
    try
    {
        return root->get_default_category() != this;
    }
    catch (const Zelk::StateError&)
    {
        return true;
    }
}

void FilterCategoryUserStorage::start_progress(FilterLoadProgressHook hook, void* context, uint32_t total)
{
    m_hook = hook;
    m_context = context;
    m_total = total;
    m_done = 0;
}

void FilterCategoryUserStorage::step_progress(void* storage)
{
    report_progress(storage, 0, 0);
}

void FilterCategoryUserStorage::report_progress(void* storage, uint32_t, uint32_t)
{
    auto* self = static_cast<FilterCategoryUserStorage*>(storage);
    if (self->m_hook == nullptr)
        return;
    ++self->m_done;
    self->m_hook(self->m_context, self->m_done, self->m_total);
}

bool FilterCategoryUserStorage::rename(const std::wstring& new_name, FilterStorageBase& storage)
{
    if (new_name == get_name())
        return false;
    auto* root = Zelk::checked_cast<FilterCategoryUserRoot>(get_parent());
    if (!root->validate_name(new_name, storage))
        return false;
    set_name(new_name);
    refresh_offline_ids_and_cache(storage);
    sort_filters(false);
    root->save();
    root->sort_subcategories(false);
    return true;
}

bool FilterCategoryUserStorage::change_location(const std::wstring& new_path, FilterStorageBase& storage,
                                                FilterLoadProgressHook hook, void* context)
{
    std::wstring target = Zelk::IO::get_absolute_path(new_path);
    const std::wstring source = get_path();
    if (target == source)
        return false;
    auto* root = Zelk::checked_cast<FilterCategoryUserRoot>(get_parent());
    if (!root->validate_storage_folder(target))
        return false;
    if (!Zelk::IO::is_directory_empty(target))
    {
        storage.show_message(L"Only empty folders can be set as new locations.");
        return false;
    }
    const size_t nodes = Zelk::IO::count_nodes(source, false);
    start_progress(hook, context, static_cast<uint32_t>(std::min<size_t>(nodes * 21 / 10, UINT32_MAX)));

    bool equal = false;
    try
    {
        equal = copy_and_compare_tree(source, target, &FilterCategoryUserStorage::step_progress, this);
    }
    catch (const Zelk::FileProcessingCanceled&)
    {
        end_progress();
        throw;
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(error.get_message() + L"\n");
        storage.show_message(CANNOT_CHANGE_LOCATION);
        end_progress();
        throw;
    }
    if (!equal)
    {
        storage.show_message(CANNOT_CHANGE_LOCATION);
        end_progress();
        return false;
    }

    auto& filter_storage = *Zelk::checked_cast<FilterStorage>(&storage);
    relocate(target);
    CachedFilterInfos cached;
    filter_storage.read_cached_infos(cached, std::wstring());
    bool changed = false;
    refresh_relocated_storage(filter_storage, cached, changed);
    root->save();

    try
    {
        delete_copied_tree(source);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(error.get_message() + L"\n");
        end_progress();
        throw Zelk::IO::DirectoryCannotBeDeleted(L"Migration Complete.\nCannot delete an existing location.");
    }
    end_progress();
    if (changed)
        save_cached_infos(filter_storage, cached);
    return true;
}

void FilterCategoryUserStorage::load_new_storage(FilterStorage& storage, CachedFilterInfos& cached, bool& changed,
                                                 FilterLoadProgressHook hook, void* context)
{
    start_progress(hook, context,
                   static_cast<uint32_t>(std::min<size_t>(Zelk::IO::count_files(get_path(), L"*.pvxml"), UINT32_MAX)));
    try
    {
        load_filters(storage, cached, changed, &FilterCategoryUserStorage::report_progress, this);
    }
    catch (const Zelk::FileProcessingCanceled&)
    {
        end_progress();
        throw;
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::report_exception(error);
        storage.show_message(L"Cannot add new custom storage.");
        end_progress();
        throw;
    }
    catch (...)
    {
        storage.show_message(L"Cannot add new custom storage.");
        end_progress();
        throw;
    }
    end_progress();
}

// ---- FilterCategoryUserRoot ----

FilterCategoryUserRoot::FilterCategoryUserRoot(const std::wstring& name, FilterCategory* parent,
                                               FilterStorageBase* storage, const std::wstring& file_path)
    : FilterCategoryRoot(name, parent, storage, file_path)
{
    set_expanded(true, 0);
    set_expanded(true, 1);
    reload();
}

FilterCategoryUserStorage* FilterCategoryUserRoot::add_storage(const std::wstring& name, const std::wstring& path)
{
    auto storage = std::make_unique<FilterCategoryUserStorage>(get_storage(), name, this, path);
    add_subcategory(storage.get());
    return storage.release();
}

FilterCategory* FilterCategoryUserRoot::find_category(const std::wstring& path)
{
    for (FilterCategory* storage : get_subcategories())
        if (FilterCategory* found = storage->find_category(path))
            return found;
    return nullptr;
}

void FilterCategoryUserRoot::remove_subcategory(FilterCategory* category)
{
    auto* storage = Zelk::checked_cast<FilterCategoryUser>(category);
    if (storage == m_default)
        m_default = nullptr;
    FilterCategoryRoot::remove_subcategory(storage);
}

void FilterCategoryUserRoot::forget_subcategory(FilterCategory* category)
{
    if (category == m_default)
        m_default = nullptr;
}

bool FilterCategoryUserRoot::validate_name(const std::wstring& name, FilterStorageBase& storage)
{
    // The root has no folder of its own: a storage's name is a display name only.
    return FilterCategory::validate_name(name, storage);
}

void FilterCategoryUserRoot::save()
{
    DataItem root(L"UserStorages");
    for (const FilterCategory* storage : get_subcategories())
    {
        DataItem& item = root.add_item(L"UserStorage");
        item.add_parameter(TYPE_ID, L"path").set_id(storage->get_path());
        item.add_parameter(TYPE_ID, L"name").set_id(storage->get_name());
        if (storage == m_default)
            item.add_parameter(TYPE_BOOLEAN, L"default").set_boolean(true);
    }
    write_bookkeeping_file(get_full_file_path(), get_user_storages_schema(), root);
}

bool FilterCategoryUserRoot::reload()
{
    m_default = nullptr;
    if (FilterStorageBase* storage = get_storage())
        for (FilterCategory* user_storage : get_subcategories())
        {
            user_storage->forget_subtree(*storage, true);
            storage->forget_item(user_storage);
        }
    delete_subcategories();
    const std::wstring path = get_full_file_path();
    if (!Zelk::IO::file_exists(path))
    {
        const std::wstring folder = combine_path(get_storage()->get_folder(), DEFAULT_STORAGE_NAME);
        m_default = add_storage(DEFAULT_STORAGE_NAME, folder);
        Zelk::IO::create_directories(folder);
        return true;
    }
    bool complete = true;
    try
    {
        const std::unique_ptr<DataItem> root = read_bookkeeping_file(path, get_user_storages_schema());
        for (const DataItem& item : root->get_items())
            add_storage_from_item(item);
    }
    catch (const Zelk::Exception& error)
    {
        complete = false;
        Zelk::Kernel::log_message(format(L"Could not read file %ls.\n", path.c_str()));
        Zelk::Kernel::report_exception(error);
        set_aside_unreadable_file(path);
    }
    catch (...)
    {
        complete = false;
        Zelk::Kernel::log_message(format(L"Unknown exception. Could not read file %ls.\n", path.c_str()));
        set_aside_unreadable_file(path);
    }
    ensure_default_category();
    return complete;
}

void FilterCategoryUserRoot::add_storage_from_item(const DataItem& item)
{
    const std::wstring& name = item.get_parameter(L"name").get_id();
    if (!validate_name(name, *get_storage()))
        return;
    std::wstring path = item.get_parameter(L"path").get_id();
    if (!validate_storage_folder(path))
        return;
    FilterCategoryUserStorage* storage = add_storage(name, path);
    if (item.has_parameter(L"default") && item.get_parameter(L"default").get_boolean() && m_default == nullptr)
        m_default = storage;
}

void FilterCategoryUserRoot::ensure_default_category()
{
    FilterCategory* chosen = nullptr;
    if (get_subcategories().empty())
        chosen = add_storage(DEFAULT_STORAGE_NAME, combine_path(get_storage()->get_folder(), DEFAULT_STORAGE_NAME));
    else if (m_default != nullptr)
        return;
    else
    {
        chosen = find_subcategory_by_name(DEFAULT_STORAGE_NAME);
        if (chosen == nullptr)
            chosen = get_subcategory(0);
    }
    set_default_category(chosen);
}

FilterCategoryUser* FilterCategoryUserRoot::get_default_category() const
{
    if (m_default == nullptr)
        throw Zelk::StateError(L"The default user category is not selected.");
    return m_default;
}

void FilterCategoryUserRoot::set_default_category(FilterCategory* category)
{
    if (category == nullptr)
        throw Zelk::ArgumentError(L"Cannot reset the default category.");
    if (!contains(category, false))
        throw Zelk::ArgumentError(L"Current user category is not present in custom categories.");
    m_default = Zelk::checked_cast<FilterCategoryUser>(category);
}

void FilterCategoryUserRoot::load_filters(FilterStorage&, CachedFilterInfos& cached, bool& changed,
                                          FilterLoadProgressHook, void*)
{
    load_all_filters(cached, changed);
}

void FilterCategoryUserRoot::load_all_filters(CachedFilterInfos& cached, bool& changed)
{
    if (m_default == nullptr)
        throw Zelk::StateError(L"Default user category is not selected.");
    auto& storage = *Zelk::checked_cast<FilterStorage>(get_storage());
    // Folders that failed once: the default storage put back in a failed one's place is not read again, else
    // the same failure would come back for ever.
    std::vector<std::wstring> failed;
    size_t index = 0;
    while (index < get_subcategories().size())
    {
        auto* folder = Zelk::checked_cast<FilterCategoryUser>(get_subcategory(static_cast<uint32_t>(index)));
        if (std::find(failed.begin(), failed.end(), folder->get_path()) != failed.end())
        {
            ++index;
            continue;
        }
        try
        {
            folder->load_filters(storage, cached, changed, nullptr, nullptr);
            ++index;
        }
        catch (...)
        {
            storage.show_message(format(L"Cannot load Custom Storage %ls", folder->get_name().c_str()));
            failed.push_back(folder->get_path());
            // Its filters leave the storage with it: nothing may keep pointing at them.
            folder->release_filters(storage);
            remove_subcategory(folder);
            delete folder;
            ensure_default_category();
        }
    }
}

FilterCategoryUserStorage* FilterCategoryUserRoot::find_storage_containing(const std::wstring& path) const
{
    for (FilterCategory* category : get_subcategories())
        Zelk::checked_cast<FilterCategoryUserStorage>(category);
    return static_cast<FilterCategoryUserStorage*>(find_folder_holding(get_subcategories(), path));
}

FilterCategoryUserStorage* FilterCategoryUserRoot::find_storage_by_path(const std::wstring& path) const
{
    std::wstring parent;
    std::wstring name;
    Zelk::IO::split_path(path, parent, name);
    parent = with_trailing_slash(parent);
    const std::wstring whole = with_trailing_slash(path);
    for (FilterCategory* category : get_subcategories())
    {
        const std::wstring folder = with_trailing_slash(category->get_path());
        // The parent lies in the storage's folder when it begins with it: a folder of the same name elsewhere
        // on the path is another folder.
        if (folder == whole || parent.compare(0, folder.size(), folder) == 0)
            return Zelk::checked_cast<FilterCategoryUserStorage>(category);
    }
    return nullptr;
}

bool FilterCategoryUserRoot::is_protected_folder(const std::wstring& path) const
{
    const std::wstring home = Zelk::IO::get_absolute_path(L"~");
    const std::wstring library = Zelk::IO::get_absolute_path(get_storage()->get_folder());
    for (const std::wstring& candidate : {path, resolved_path(path)})
        for (const std::wstring& kept : {home, resolved_path(home), library, resolved_path(library)})
            if (!kept.empty() && is_same_or_above(candidate, kept))
                return true;
    return false;
}

bool FilterCategoryUserRoot::validate_storage_folder(std::wstring& path)
{
    FilterStorageBase& storage = *get_storage();
    try
    {
        path = Zelk::IO::get_absolute_path(path);
    }
    catch (const Zelk::Exception&)
    {
        storage.show_message(format(L"Cannot access the storage folder at %ls.", path.c_str()));
        return false;
    }
    if (!Zelk::IO::is_absolute_path(path) || path.empty() || path[0] != L'/')
    {
        storage.show_message(
            format(L"Unable to proceed: the path to the storage folder %ls is invalid or incomplete.", path.c_str()));
        return false;
    }
    if (FilterCategory* found = find_category(path))
    {
        storage.show_message(
            found->get_type() == CATEGORY_USER_STORAGE
                ? format(L"Unable to proceed: another storage folder already exists at %ls.", path.c_str())
                : format(L"Unable to proceed: the folder %ls is located within the subtree of an existing storage "
                         L"folder.",
                         path.c_str()));
        return false;
    }
    if (find_storage_containing(path) != nullptr)
    {
        storage.show_message(
            format(L"Unable to proceed: the folder %ls is located within the subtree of an existing storage folder.",
                   path.c_str()));
        return false;
    }
    if (path.size() <= 1 || is_protected_folder(path))
    {
        storage.show_message(format(
            L"Unable to proceed: a top-level path such as %ls cannot be used for a storage folder.", path.c_str()));
        return false;
    }
    // A storage that would hold another lists the same files twice, and moving it would delete the other's folder.
    for (const FilterCategory* other : get_subcategories())
        if (is_same_or_above(path, other->get_path()))
        {
            storage.show_message(format(
                L"Unable to proceed: the folder %ls is located within the subtree of an existing storage folder.",
                path.c_str()));
            return false;
        }
    // Made only once every check has passed: a refused folder left on disk would show up as a folder of the
    // storage around it.
    try
    {
        Zelk::IO::create_directories(path);
    }
    catch (const Zelk::Exception&)
    {
        storage.show_message(format(L"Cannot access the storage folder at %ls.", path.c_str()));
        return false;
    }
    return true;
}

} // namespace PVNLib
