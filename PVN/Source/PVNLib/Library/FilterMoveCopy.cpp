// Moving, copying and exporting filters and folders into the folder categories of the custom filters and of
// the open project: the files move on disk, the objects get new paths and offline ids, their thumbnails follow
// and the cached information learns the new ids. A source is taken away only once its copy is known whole.
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterBinaryCache.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <vector>

using Zelk::IO::combine_path;
using Zelk::Strings::format;

namespace PVNLib
{

namespace
{

// The folder-dependent parts of a transfer: the custom filters' or the open project's.
struct TransferPlace
{
    FilterCategoryProjectRoot* project = nullptr; // none for a folder of the custom filters
    FilterBinaryCache* thumbnails = nullptr;
    std::wstring cache_folder; // empty: the library's own cached information
    const FilterCategoryRoot* id_root = nullptr;
    std::vector<std::unique_ptr<FilterInfo>>* owners = nullptr;

    TransferPlace(FilterCategory& target, FilterStorage& storage)
    {
        if (auto* folder = dynamic_cast<FilterCategoryProject*>(&target))
        {
            project = folder->get_project_root();
            thumbnails = storage.get_project_thumbnails();
            cache_folder = project->get_project_folder();
            id_root = project;
            owners = &storage.get_project_filters();
        }
        else
        {
            thumbnails = &storage.get_library_thumbnails();
            id_root = storage.get_user_root();
            owners = &storage.get_user_filters();
        }
    }

    // The folder category of the target's kind that the item is, or none: a folder of the custom filters into
    // a folder of them; into a project folder any folder, which must be one of the project (verified).
    FilterCategory* folder_of(FilterCategoryItem* item) const
    {
        if (project == nullptr)
            return dynamic_cast<FilterCategoryUser*>(item);
        if (dynamic_cast<FilterCategoryUser*>(item) == nullptr && dynamic_cast<FilterCategoryProject*>(item) == nullptr)
            return nullptr;
        return Zelk::checked_cast<FilterCategoryProject>(static_cast<FilterCategory*>(item));
    }

    // A new folder category of the target's kind for a copied folder.
    std::unique_ptr<FilterCategory> make_folder(FilterCategory& target, const std::wstring& path) const
    {
        const std::wstring name = Zelk::IO::get_file_name(path);
        if (project != nullptr)
            return std::make_unique<FilterCategoryProject>(target.get_storage(), name, path, &target);
        return std::make_unique<FilterCategoryUser>(target.get_storage(), name, path, &target);
    }

    void relocate(FilterCategory& folder, const std::wstring& target) const
    {
        if (project != nullptr)
            project->relocate_folder(*Zelk::checked_cast<FilterCategoryProject>(&folder), target);
        else
            Zelk::checked_cast<FilterCategoryUser>(&folder)->relocate(target);
    }
    void refresh_offline_ids(FilterCategory& folder, FilterStorage& storage, CachedFilterInfos& cached,
                             bool& changed) const
    {
        if (project != nullptr)
            project->update_offline_ids(*Zelk::checked_cast<FilterCategoryProject>(&folder), storage, cached, changed);
        else
            Zelk::checked_cast<FilterCategoryUser>(&folder)->refresh_offline_ids(storage, cached, changed);
    }
    void copy_thumbnails(const FilterCategory& source, FilterStorage& storage, const std::wstring& target,
                         FilterCategory& into) const
    {
        if (project != nullptr)
            project->copy_thumbnails(source, storage, target);
        else
            Zelk::checked_cast<FilterCategoryUser>(&into)->copy_thumbnails(source, storage, target);
    }
    // Lets the filters of a copied folder whose reading failed end.
    void release(FilterCategory& folder, FilterStorage& storage) const
    {
        if (project != nullptr)
            project->remove_copied_filters(*Zelk::checked_cast<FilterCategoryProject>(&folder), storage);
        else
            Zelk::checked_cast<FilterCategoryUser>(&folder)->release_filters(storage);
    }

    void read(FilterStorage& storage, CachedFilterInfos& cached) const
    {
        storage.read_cached_infos(cached, cache_folder);
    }
    void save(FilterStorage& storage, const CachedFilterInfos& cached) const
    {
        if (project != nullptr)
            storage.save_project_cached_infos(cached, cache_folder);
        else
            save_cached_infos(storage, cached);
    }
};

// Copies a file (`Zelk::IO::copy_file`) and compares the copy with the source; a copy that differs is taken out
// again and the failure raised, so that a moved source is never deleted when its copy is not whole.
void copy_file_verified(const std::wstring& source, const std::wstring& target)
{
    Zelk::IO::copy_file(source, target);
    if (!Zelk::IO::files_equal(source, target))
    {
        Zelk::IO::delete_file(target, true);
        throw Zelk::RuntimeError(format(L"The copy of %ls differs.", source.c_str()));
    }
}

// Deletes the old file of a moved filter; one that cannot be deleted, or that the storage may not remove, stays.
void delete_moved_file(const FilterStorage& storage, const std::wstring& source)
{
    bool deleted = false;
    try
    {
        deleted = storage.may_remove(source) && Zelk::IO::delete_file(source, true);
    }
    catch (const Zelk::Exception&)
    {
        // Logged below: the old copy stays.
    }
    if (!deleted)
        Zelk::Kernel::log_message(format(L"The moved file %ls stayed.\n", source.c_str()));
}

// The folder a category's tree goes to in the target folder: its own name, else a free copy name. A name that
// is not one plain folder name is refused.
std::wstring make_folder_target(const std::wstring& folder, const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/\\") != std::wstring::npos)
        throw Zelk::ArgumentError(format(L"Invalid folder name '%ls'.", name.c_str()));
    const std::wstring target = Zelk::IO::make_unique_copy_directory(combine_path(folder, name));
    Zelk::IO::create_directories(target);
    return target;
}

// Copies a tree into the empty target folder and compares the copy; a copy that differs raises, so a moved
// tree is never deleted when its copy is not whole.
void copy_tree_compared(const std::wstring& source, const std::wstring& target)
{
    if (!copy_and_compare_tree(source, target, nullptr, nullptr))
        throw Zelk::RuntimeError(format(L"The copy of %ls differs.", source.c_str()));
}

// Deletes the old tree of a moved folder; a failure only leaves the old copy on disk.
void delete_moved_tree(const std::wstring& source)
{
    try
    {
        delete_copied_tree(source);
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(
            format(L"Entries were left in %ls: %ls\n", source.c_str(), error.get_message().c_str()));
    }
}

// Copies the thumbnail file of one id to another and stamps it with the new file's time; failures are ignored
// (thumbnails are made again when missing).
void copy_thumbnail_file(const FilterBinaryCache* from, const FilterBinaryCache* to, const std::wstring& new_id,
                         const std::wstring& old_id, const std::wstring& file)
{
    if (from == nullptr || to == nullptr || new_id.empty() || old_id.empty())
        return;
    try
    {
        from->copy_file(new_id, old_id, from == to ? std::wstring() : to->get_folder());
        to->set_file_time(new_id, static_cast<int64_t>(Zelk::IO::get_file_time(file)));
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(error.get_message() + L"\n");
    }
}

// Whether the project root still has its default folder directly below it (one moved into another folder
// leaves it without).
bool has_default_folder(const FilterCategoryProjectRoot& root)
{
    try
    {
        return root.get_default_category()->get_parent() == &root;
    }
    catch (const Zelk::StateError&)
    {
        return false;
    }
}

} // namespace

void clear_input_images(Serialization::DataItem& control, InputImagesState& state)
{
    if (!control.has_item(L"InputImage"))
        return;
    Serialization::DataParameter& value = control.get_item(L"InputImage").get_parameter(L"value");
    if (std::find(state.m_names.begin(), state.m_names.end(), value.get_id()) == state.m_names.end())
        return;
    value.set_id(L"");
    state.m_changed = true;
}

void move_into_folder(FilterCategory& folder, FilterCategoryItems& items, FilterCategory* source,
                      FilterStorage& storage)
{
    storage.save_positions();
    if (source == &folder)
        return;
    const TransferPlace place(folder, storage);
    CachedFilterInfos cached;
    place.read(storage, cached);
    bool changed = false;
    const FilterCategoryRoot* root = place.id_root;
    for (FilterCategoryItem* item : items)
    {
        if (auto* filter = dynamic_cast<FilterInfo*>(item))
        {
            const std::wstring old_path = filter->get_path();
            try
            {
                const std::wstring target = make_filter_file_path(filter->get_name(), folder.get_path());
                copy_file_verified(old_path, target);
                filter->bind_to_file(target);
                const std::wstring old_id = filter->get_offline_id();
                const std::wstring new_id = make_filter_offline_id(target, root);
                if (new_id != old_id)
                {
                    if (place.thumbnails != nullptr)
                        place.thumbnails->save_thumbnails(*filter);
                    filter->set_offline_id(new_id);
                    if (place.thumbnails != nullptr)
                        place.thumbnails->rename_file(new_id, old_id);
                    if (place.project != nullptr)
                        storage.get_move_filter_event().raise(
                            FilterStorageBase::MoveFilterEventArgs(old_id, new_id, filter));
                }
                folder.add_filter(filter);
                if (source != nullptr)
                    source->remove_filter(filter);
                delete_moved_file(storage, old_path);
            }
            catch (...)
            {
                storage.show_message(format(L"Failed to move file %ls", filter->get_path().c_str()));
                break;
            }
        }
        else if (dynamic_cast<FilterCategory*>(item) != nullptr)
        {
            FilterCategory* moved = nullptr;
            std::wstring target;
            try
            {
                moved = place.folder_of(item);
                if (moved == nullptr)
                    continue;
                target = make_folder_target(folder.get_path(), moved->get_name());
                const std::wstring old_path = moved->get_path();
                copy_tree_compared(old_path, target);
                place.relocate(*moved, target);
                moved->set_parent(&folder);
                folder.add_subcategory(moved);
                place.refresh_offline_ids(*moved, storage, cached, changed);
                if (source != nullptr)
                    source->remove_subcategory(moved);
                delete_moved_tree(old_path);
            }
            catch (...)
            {
                // A folder that already joined this category leaves its source too: listed twice, it would be
                // deleted twice.
                if (moved != nullptr && source != nullptr && folder.contains(moved, false))
                    source->remove_subcategory(moved);
                storage.show_message(
                    format(L"Failed to move directory %ls", dynamic_cast<FilterCategory*>(item)->get_path().c_str()));
                break;
            }
        }
    }
    if (place.project != nullptr && !has_default_folder(*place.project))
        place.project->select_first_folder();
    folder.sort_filters(true);
    folder.sort_subcategories(true);
    if (changed)
        place.save(storage, cached);
    storage.load_positions();
}

void copy_into_folder(FilterCategory& folder, const FilterCategoryItems& items, FilterStorage& storage)
{
    const TransferPlace place(folder, storage);
    CachedFilterInfos cached;
    place.read(storage, cached);
    bool changed = false;
    const FilterCategoryRoot* root = place.id_root;
    std::vector<std::unique_ptr<FilterInfo>>& owners = *place.owners;
    for (FilterCategoryItem* item : items)
    {
        if (auto* filter = dynamic_cast<FilterInfo*>(item))
        {
            try
            {
                if (filter->is_user_filter())
                {
                    const std::wstring target = make_filter_file_path(filter->get_name(), folder.get_path());
                    copy_file_verified(filter->get_path(), target);
                    const std::wstring new_id = make_filter_offline_id(target, root);
                    copy_thumbnail_file(place.thumbnails, place.thumbnails, new_id, filter->get_offline_id(), target);
                    uint32_t status = 0;
                    Version version;
                    std::unique_ptr<FilterInfo> read = read_filter_file(target, status, version);
                    if (!read)
                        continue;
                    const auto entry = cached.emplace(new_id, CachedFilterInfo::from_filter(*read)).first;
                    std::unique_ptr<FilterInfo> created = create_filter_from_cache(target, entry->second, true);
                    changed = true;
                    folder.add_filter(created.get());
                    created->set_offline_id(new_id);
                    owners.push_back(std::move(created));
                }
                else
                {
                    std::unique_ptr<FilterInfo> copy = clone_filter_info(*filter);
                    const std::wstring target = make_filter_file_path(copy->get_name(), folder.get_path());
                    save_filter_file(*copy, target);
                    copy->set_offline_id(make_filter_offline_id(target, root));
                    FilterInfo* added = copy.get();
                    owners.push_back(std::move(copy));
                    if (place.thumbnails != nullptr)
                    {
                        place.thumbnails->copy_file(added->get_offline_id(), filter->get_offline_id(), L"");
                        place.thumbnails->set_file_time(added->get_offline_id(),
                                                        static_cast<int64_t>(Zelk::IO::get_file_time(target)));
                    }
                    folder.add_filter(added);
                    cached[added->get_offline_id()] = CachedFilterInfo::from_filter(*added);
                    changed = true;
                }
            }
            catch (...)
            {
                storage.show_message(
                    format(L"An error has occurred during copying a filter file %ls.", filter->get_path().c_str()));
                break;
            }
        }
        else if (dynamic_cast<FilterCategory*>(item) != nullptr)
        {
            std::wstring target;
            try
            {
                const FilterCategory* copied = place.folder_of(item);
                if (copied == nullptr)
                    continue;
                target = make_folder_target(folder.get_path(), copied->get_name());
                copy_tree_compared(copied->get_path(), target);
                std::unique_ptr<FilterCategory> copy = place.make_folder(folder, target);
                try
                {
                    place.copy_thumbnails(*copied, storage, target, folder);
                }
                catch (const Zelk::Exception& error)
                {
                    Zelk::Kernel::log_message(error.get_message() + L"\n");
                }
                folder.add_subcategory(copy.get());
                FilterCategory* added = copy.release();
                try
                {
                    added->load_filters(storage, cached, changed, nullptr, nullptr);
                }
                catch (...)
                {
                    folder.remove_subcategory(added);
                    place.release(*added, storage);
                    storage.forget_item(added);
                    added->set_parent(nullptr);
                    delete added;
                    throw;
                }
            }
            catch (...)
            {
                storage.show_message(format(L"An error has occurred during copying a folder or category %ls",
                                            dynamic_cast<FilterCategory*>(item)->get_path().c_str()));
                break;
            }
        }
    }
    if (changed)
        place.save(storage, cached);
}

void FilterCategoryUser::copy_thumbnails(const FilterCategory& source, FilterStorage& storage,
                                         const std::wstring& target)
{
    FilterBinaryCache& thumbnails = storage.get_library_thumbnails();
    const FilterCategoryRoot* root = storage.get_user_root();
    for (const FilterInfo* filter : source.get_filters())
    {
        const std::wstring copy = combine_path(target, Zelk::IO::get_file_name(filter->get_path()));
        const std::wstring new_id = make_filter_offline_id(copy, root);
        thumbnails.copy_file(new_id, filter->get_offline_id(), L"");
        thumbnails.set_file_time(new_id, static_cast<int64_t>(Zelk::IO::get_file_time(copy)));
    }
    for (const FilterCategory* folder : source.get_subcategories())
        copy_thumbnails(*Zelk::checked_cast<const FilterCategoryUser>(folder), storage,
                        combine_path(target, folder->get_name()));
}

FilterInfo* FilterCategoryUser::export_filter(FilterInfo& filter, FilterStorage& storage,
                                              const std::vector<std::wstring>& image_names)
{
    try
    {
        CachedFilterInfos cached;
        storage.read_cached_infos(cached, std::wstring());
        const FilterCategoryRoot* root = storage.get_user_root();
        FilterBinaryCache& thumbnails = storage.get_library_thumbnails();
        const std::wstring target = make_filter_file_path(filter.get_name(), get_path());
        copy_file_verified(filter.get_path(), target);
        const std::wstring new_id = make_filter_offline_id(target, root);
        copy_thumbnail_file(storage.get_project_thumbnails(), &thumbnails, new_id, filter.get_offline_id(), target);
        uint32_t status = 0;
        Version version;
        std::unique_ptr<FilterInfo> read = read_filter_file(target, status, version);
        if (!read)
        {
            Zelk::IO::delete_file(target, true);
            return nullptr;
        }
        const auto entry = cached.emplace(new_id, CachedFilterInfo::from_filter(*read)).first;
        std::unique_ptr<FilterInfo> created = create_filter_from_cache(target, entry->second, true);
        FilterInfo* added = created.get();
        add_filter(added);
        added->set_offline_id(make_filter_offline_id(target, root));
        storage.get_user_filters().push_back(std::move(created));
        ensure_filter_loaded(*added);

        InputImagesState state;
        state.m_names = image_names;
        bool modified = false;
        for (uint32_t number = 0; number < added->get_presets_count(); ++number)
        {
            Preset& preset = added->get_preset(number);
            state.m_changed = false;
            for (Serialization::DataItem& control : preset.get_controls().get_items())
                clear_input_images(control, state);
            if (state.m_changed)
            {
                thumbnails.remove_preset_thumbnail(*added, preset);
                modified = true;
            }
        }
        if (modified)
        {
            thumbnails.remove_filter_thumbnail(*added);
            added->save(get_path());
        }
        save_cached_infos(storage, cached);
        return added;
    }
    catch (...)
    {
        storage.show_message(
            format(L"An error has occurred during exporting a filter file %ls.", filter.get_path().c_str()));
        return nullptr;
    }
}

} // namespace PVNLib
