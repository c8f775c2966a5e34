// Folder categories of the user's filter storages: a folder on disk whose filter files are the category's
// filters and whose subfolders are its subcategories; the offline ids that name their filters.
#pragma once

#include "PVNLib/Library/FilterCategory.h"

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
    // The root whose offline ids the filters of this folder carry.
    virtual const FilterCategoryRoot* get_id_root(FilterStorage& storage);
    // The list that owns the filters this folder creates.
    virtual std::vector<std::unique_ptr<FilterInfo>>& get_owner_list(FilterStorage& storage);
    virtual std::unique_ptr<FilterCategoryUser> make_subfolder(const std::wstring& name, const std::wstring& path);
    // Whether a file whose cached record is out of date is read again (else only the record's time follows).
    virtual bool rereads_changed_files() const { return true; }
    // Renames the folder on disk after the parent's name checks and takes the new name; false (after the
    // parent's or the rename's message) when it did not happen. The new folder path comes back.
    bool rename_folder(const std::wstring& new_name, FilterCategory& parent, FilterStorageBase& storage,
                       std::wstring& new_path);
    // Brings the offline ids of the subtree and the shared cached information up to date.
    void refresh_offline_ids_and_cache(FilterStorageBase& storage);
    // Whether the folder is this category's folder or one of its ancestors' (a link that loops).
    bool is_folder_of_chain(const std::wstring& folder) const;

private:
    void load_filter_file(FilterStorage& storage, CachedFilterInfos& cached, bool& changed, const std::wstring& path,
                          uint64_t file_time);
};

} // namespace PVNLib
