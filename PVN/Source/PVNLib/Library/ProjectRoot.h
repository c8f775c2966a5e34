// A project's own filters: the folders of the project folder below the project root, one of them the default
// (named in "DefaultFolder.xml"); folders are created, loaded against the project's cached information, and
// moved and copied into the project with their offline ids, thumbnails and cached information.
#pragma once

#include "PVNLib/Library/FilterCategoryFolder.h"

namespace PVNLib
{

class EnvironmentStorage;
class FilterCategoryProjectRoot;
class Preset;

// Appends the text of the control's "InputImage" value unless the list holds exactly that text already.
void collect_input_images(const Serialization::DataItem& control, std::vector<std::wstring>& names);

class FilterCategoryProject : public FilterCategory, public virtual Zelk::Features::NonCopyable
{
public:
    // The path is the folder's absolute path; nothing is read.
    FilterCategoryProject(FilterStorageBase* storage, const std::wstring& name, const std::wstring& path,
                          FilterCategory* parent);
    ~FilterCategoryProject() override;

    uint32_t get_type() const override { return CATEGORY_PROJECT; }
    // The path below the project folder.
    std::wstring get_location() const override;
    void store_reference(Serialization::DataItem& item) const override;
    // The default folder may not be removed.
    bool is_removable() const override;
    FilterCategory* find_subcategory(const std::wstring& location) override;
    bool rename(const std::wstring& new_name, FilterStorageBase& storage) override;
    // A new folder "New Folder" (or "New Folder (n)") on disk and its category.
    FilterCategory* create_subcategory() override;
    // Folder paths compare exactly, a trailing "/" aside.
    FilterCategory* find_category(const std::wstring& path) override;
    void clear_filters() override;
    bool validate_name(const std::wstring& name, FilterStorageBase& storage) override;
    // Reads the folder's filter files against the project's cached information, then its subfolders.
    void load_filters(FilterStorage& storage, CachedFilterInfos& cached, bool& changed, FilterLoadProgressHook hook,
                      void* context) override;
    void remove_from_storage(FilterStorage& storage, bool delete_files) override;
    // Moves or copies filters and folders into this folder on disk, with new offline ids, thumbnails that
    // follow and the project's cached information of the new ids.
    void move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage) override;
    void copy_items(const FilterCategoryItems& items, FilterStorage& storage) override;

    FilterCategoryProjectRoot* get_project_root() const;
    // Copies a filter into this folder as a project filter, or answers none when the copy cannot be read. The
    // input images that the extra preset and the copy's presets use are listed.
    FilterInfo* import_filter(FilterInfo& filter, const Preset* extra, FilterStorage& storage,
                              std::vector<std::wstring>& image_names);
    // Points the presets' lighting that uses an environment the program does not bring at the default
    // environment; true when one the user had imported was replaced (the filter is then saved).
    bool replace_user_environments(FilterInfo& filter, Preset* extra, FilterStorage& storage,
                                   EnvironmentStorage& environments);
};

class FilterCategoryProjectRoot : public FilterCategoryRoot, public virtual Zelk::Features::NonCopyable
{
public:
    // Builds the folders from the project folder at once.
    FilterCategoryProjectRoot(const std::wstring& name, FilterCategory* parent, FilterStorageBase* storage,
                              const std::wstring& project_folder);

    uint32_t get_type() const override { return CATEGORY_PROJECT_ROOT; }
    FilterCategory* create_subcategory() override;
    FilterCategory* find_category(const std::wstring& path) override;
    void save() override;
    bool validate_name(const std::wstring& name, FilterStorageBase& storage) override;
    // Moves project folders into the project folder, with new offline ids for their filters.
    void move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage) override;
    void copy_items(const FilterCategoryItems& items, FilterStorage& storage) override;
    bool reload() override;
    void load_filters(FilterStorage& storage, CachedFilterInfos& cached, bool& changed, FilterLoadProgressHook hook,
                      void* context) override;
    void remove_subcategory(FilterCategory* category) override;
    void forget_subcategory(FilterCategory* category) override;

    const std::wstring& get_project_folder() const { return m_project_folder; }
    FilterCategoryProject* get_default_category() const;
    void check_default_category() const { get_default_category(); }
    void set_default_category(FilterCategory* category);
    void select_first_folder();
    void ensure_default_category();
    void load_all_filters(CachedFilterInfos& cached, bool& changed);
    FilterCategoryProject* find_folder_containing(const std::wstring& path) const;
    bool validate_project_folder(std::wstring& path);

    // ---- Folder operations ----
    void relocate_folder(FilterCategoryProject& folder, const std::wstring& new_path);
    // New offline ids from the files' paths: thumbnails follow, the storage raises its move-filter event, and
    // the cached information gets entries for the new ids.
    void update_offline_ids(FilterCategoryProject& folder, FilterStorage& storage, CachedFilterInfos& cached,
                            bool& changed);
    void refresh_thumbnail_times(FilterCategoryProject& folder, FilterStorage& storage, CachedFilterInfos& cached,
                                 bool& changed);
    void copy_thumbnails(const FilterCategory& source, FilterStorage& storage, const std::wstring& target);
    void copy_subfolder_thumbnails(const FilterCategory& source, FilterStorage& storage, const std::wstring& target);
    void remove_copied_filters(FilterCategoryProject& folder, FilterStorage& storage);

private:
    FilterCategoryProject* add_folder(const std::wstring& name, const std::wstring& path);
    // Copies the folder's tree to a new folder of the project named after it and compares the copy (a copy that
    // differs raises); the target comes back.
    void copy_into_project(const FilterCategory& folder, std::wstring& target) const;

    FilterCategoryProject* m_default = nullptr;
    std::wstring m_project_folder;
};

} // namespace PVNLib
