// Folder categories of the user's filter storages: a folder on disk whose filter files are the category's
// filters and whose subfolders are its subcategories; the offline ids that name their filters.
#pragma once

#include "PVNLib/Library/FilterCategory.h"

#include "Zelk_IO/Utils.h"

#include <memory>
#include <string>

namespace PVNLib
{

class FilterCategoryUserRoot;
class FilterCategoryRoot;

// The identity of a filter file below a storage folder of the user root or below the project root: the
// place below that folder with "_" doubled and separators as "_", behind the root's (and storage's) name.
std::wstring make_filter_offline_id(const std::wstring& file_path, const FilterCategoryRoot* root);
// The whole filter file, or none (the status tells why: 1 read, else Part of the reading statuses).
std::unique_ptr<FilterInfo> read_filter_file(const std::wstring& path, uint32_t& status, Version& version);
// A filter bound to its file with the texts of a cache entry; its data is read when first needed.
std::unique_ptr<FilterInfo> create_filter_from_cache(const std::wstring& path, const CachedFilterInfo& cached,
                                                     bool with_texts);

// The text with a "/" at its end unless it already ends in a separator.
std::wstring with_trailing_slash(const std::wstring& text);
// Gives the filter an entry under its offline id when it has none, or the filter's time when it differs.
void update_cached_entry(CachedFilterInfos& cached, const FilterInfo& filter, bool& changed);
// The first of the folders whose path is the path or holds it (its text found in the path's folder part).
FilterCategory* find_folder_holding(const std::vector<FilterCategory*>& folders, const std::wstring& path);

// The entries of a tree without following links: the folder itself, its folders and its files, or with a
// suffix only the files whose names end in it.
size_t count_tree_entries(const std::wstring& top, const std::wstring& file_suffix = std::wstring());
// Copies the folder tree into the target folder (`Zelk::IO::copy_directory`) and compares the copy with the
// source file by file (`Zelk::IO::directories_equal`); both call the step hook once per file and once per
// folder. True when the copy compares equal. A failure leaves what was copied so far and passes on.
bool copy_and_compare_tree(const std::wstring& source, const std::wstring& target, void (*step)(void*), void* context);
// Deletes the source of a copied tree: the files and folders the copy took, depth first, then the folder
// itself. Entries the copy leaves out (names beginning with a period, links) are not deleted, so the folders
// holding them stay and removing them fails with the framework's error.
void delete_copied_tree(const std::wstring& source);

// The project's image names whose "InputImage" values an export empties; changed tells that one was emptied.
struct InputImagesState
{
    bool m_changed = false;
    std::vector<std::wstring> m_names;
};
// Empties the control's "InputImage" value when it is exactly one of the names.
void clear_input_images(Serialization::DataItem& control, InputImagesState& state);

// ---- Shared by the folder categories of the custom filters and of the project ----

// What the folder categories of the custom filters and of the project differ in while a folder is read.
struct FolderReading
{
    const FilterCategoryRoot* id_root = nullptr;                // the root of the filters' offline ids
    std::vector<std::unique_ptr<FilterInfo>>* owners = nullptr; // the list that owns the filters read
    // Whether a file whose cached record is out of date is read again (else only the record's time follows).
    bool rereads_changed_files = true;
};
// Reads the folder's filter files against the cached information into its filters; the hook runs once per
// file handled.
void load_folder_files(FilterCategory& folder, FilterStorage& storage, CachedFilterInfos& cached, bool& changed,
                       const FolderReading& reading, FilterLoadProgressHook hook, void* context);
// Whether the path is the folder of the category or of one of its ancestors (a link that loops).
bool is_folder_of_chain(const FilterCategory& category, const std::wstring& path);
// The message shown for a subfolder whose reading failed.
void show_inaccessible_folder(FilterStorageBase& storage, const std::wstring& path);
// Reads each subfolder on disk of the folder into a new category of the folder's own class, added to it; links
// that loop are skipped. The first subfolder that cannot be read is shown, given to drop (which gives back what it
// read), and ends the reading.
template <class Folder, class Storage, class Drop>
void load_subfolders(Folder& folder, Storage& storage, CachedFilterInfos& cached, bool& changed,
                     FilterLoadProgressHook hook, void* context, Drop drop)
{
    Zelk::IO::NodeInfoList folders;
    Zelk::IO::get_node_list(folder.get_path(), L"*", Zelk::IO::filter_directories, folders);
    for (const Zelk::IO::NodeInfo& node : folders)
    {
        const std::wstring path = Zelk::IO::combine_path(folder.get_path(), node.name);
        // A link back to this folder or an ancestor would make the tree endless.
        if (is_folder_of_chain(folder, path))
            continue;
        std::unique_ptr<Folder> category;
        try
        {
            category = std::make_unique<Folder>(folder.get_storage(), node.name, path, &folder);
            category->load_filters(storage, cached, changed, hook, context);
            folder.add_subcategory(category.get());
            category.release();
        }
        catch (...)
        {
            show_inaccessible_folder(storage, path);
            if (category)
            {
                drop(*category);
                category->set_parent(nullptr);
            }
            break;
        }
    }
}
// Empties the filter list (the filters stay in their storage's list) and deletes every subcategory, first to last.
void clear_folder(FilterCategory& folder);
// The folder itself when its path is the path (a trailing "/" aside), else the first answer of its subfolders.
FilterCategory* find_folder_category(FilterCategory& folder, const std::wstring& path);
// The base name check, then the folder on disk: false (after the message) when it exists or cannot be checked.
bool validate_folder_name(FilterCategory& folder, const std::wstring& name, FilterStorageBase& storage);
// Creates the folder "New Folder" (or "New Folder (n)") in the folder and answers its path.
std::wstring create_new_folder(const FilterCategory& folder);
// Renames the folder on disk after the parent's name checks and gives the category the new name; false (after
// the parent's or the rename's message) when it did not happen. The new folder path comes back.
bool rename_folder(FilterCategory& folder, const std::wstring& new_name, FilterCategory& parent,
                   FilterStorageBase& storage, std::wstring& new_path);
// Gives the folder the new path (and, unless it keeps its name, the path's last part as its name) and binds its
// own filters to their files there; false when the path is the same.
bool move_folder_path(FilterCategory& folder, const std::wstring& new_path, bool keeps_name);
// Takes the folder's own filters out of the list that owns them, so that they end.
void release_folder_filters(const FilterCategory& folder, std::vector<std::unique_ptr<FilterInfo>>& owners);
// The base removal, then the emptied folder on disk when asked (a failure is only logged).
void remove_folder_from_storage(FilterCategory& folder, FilterStorage& storage, bool delete_files);
// Moves or copies filters and folders into the folder category on disk (the custom filters' or the project's),
// with new offline ids, thumbnails that follow and the cached information of the new ids.
void move_into_folder(FilterCategory& folder, FilterCategoryItems& items, FilterCategory* source,
                      FilterStorage& storage);
void copy_into_folder(FilterCategory& folder, const FilterCategoryItems& items, FilterStorage& storage);

class FilterCategoryUser : public FilterCategory, public virtual Zelk::Features::NonCopyable
{
public:
    // The path is the folder's absolute path; nothing is read.
    FilterCategoryUser(FilterStorageBase* storage, const std::wstring& name, const std::wstring& path,
                       FilterCategory* parent);
    ~FilterCategoryUser() override;

    bool is_removable() const override { return true; }
    // Renames the folder on disk, then the category, its subtree's paths and its filters' offline ids.
    bool rename(const std::wstring& new_name, FilterStorageBase& storage) override;
    // A new folder "New Folder" (or "New Folder (n)") on disk and its category.
    FilterCategory* create_subcategory() override;
    // Folder paths compare exactly, a trailing "/" aside.
    FilterCategory* find_category(const std::wstring& path) override;
    void clear_filters() override;
    uint32_t get_type() const override { return CATEGORY_USER; }
    void store_reference(Serialization::DataItem& item) const override;
    bool validate_name(const std::wstring& name, FilterStorageBase& storage) override;
    // Reads the folder's filter files against the cached information, then its subfolders.
    void load_filters(FilterStorage& storage, CachedFilterInfos& cached, bool& changed, FilterLoadProgressHook hook,
                      void* context) override;
    void remove_from_storage(FilterStorage& storage, bool delete_files) override;
    // Moves or copies filters and folders into this folder on disk, with new offline ids, thumbnails that
    // follow and the cached information of the new ids; a source is removed only once its copy is whole.
    void move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage) override;
    void copy_items(const FilterCategoryItems& items, FilterStorage& storage) override;
    // Gives the filters of a folder copied to the target the thumbnails of the filters they copy.
    void copy_thumbnails(const FilterCategory& source, FilterStorage& storage, const std::wstring& target);
    // Copies a project filter into this folder as a user filter whose presets no longer name the project's
    // images; none when it failed (after a message) or the copy cannot be read.
    FilterInfo* export_filter(FilterInfo& filter, FilterStorage& storage, const std::vector<std::wstring>& image_names);

    // Lets the filters of the subtree end: they leave the storage's user filter list.
    void release_filters(FilterStorage& storage);
    // Gives the category and its subtree a new folder path and rebinds the filters to their files there.
    void relocate(const std::wstring& new_path);
    void refresh_offline_ids(FilterStorage& storage, CachedFilterInfos& cached, bool& changed);
    void refresh_relocated_storage(FilterStorage& storage, CachedFilterInfos& cached, bool& changed);
    // The storage folder category this folder lies in (directly below the user root).
    FilterCategoryUser* get_storage_category();
    FilterCategoryUserRoot* get_user_root();

protected:
    // Brings the offline ids of the subtree and the shared cached information up to date.
    void refresh_offline_ids_and_cache(FilterStorageBase& storage);

private:
    FolderReading make_reading(FilterStorage& storage) const;
};

} // namespace PVNLib
