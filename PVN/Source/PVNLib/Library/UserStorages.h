// The custom filters: the user's storage folders below one root, listed in "System/UserStorages.xml", one of
// them the default ("My Filters" unless the user chose another); storages are checked, renamed, moved to
// another folder and loaded with progress.
#pragma once

#include "PVNLib/Library/FilterCategoryFolder.h"

namespace PVNLib
{

class FilterCategoryUserStorage : public FilterCategoryUser, public virtual Zelk::Features::NonCopyable
{
public:
    // The name is the display name, independent of the folder's name.
    FilterCategoryUserStorage(FilterStorageBase* storage, const std::wstring& name, FilterCategory* parent,
                              const std::wstring& path);

    uint32_t get_type() const override { return CATEGORY_USER_STORAGE; }
    std::wstring get_location() const override { return get_name(); }
    // The default storage may not be removed.
    bool is_removable() const override;
    bool rename(const std::wstring& new_name, FilterStorageBase& storage) override;

    // Moves the storage's files into a new, empty folder: copied and compared first, and only then is the old
    // folder emptied and removed (without following links out of it).
    bool change_location(const std::wstring& new_path, FilterStorageBase& storage, FilterLoadProgressHook hook,
                         void* context);
    // Loads the filters of a storage that was just added, reporting one step per filter file.
    void load_new_storage(FilterStorage& storage, CachedFilterInfos& cached, bool& changed, FilterLoadProgressHook hook,
                          void* context);
    // One step of a running operation.
    static void report_progress(void* storage, uint32_t done, uint32_t total);
    static void step_progress(void* storage);

private:
    void start_progress(FilterLoadProgressHook hook, void* context, uint32_t total);
    void end_progress() { start_progress(nullptr, nullptr, 0); }

    FilterLoadProgressHook m_hook = nullptr;
    void* m_context = nullptr;
    uint32_t m_total = 0;
    uint32_t m_done = 0;
};

class FilterCategoryUserRoot : public FilterCategoryRoot, public virtual Zelk::Features::NonCopyable
{
public:
    // Reads the storages file at once.
    FilterCategoryUserRoot(const std::wstring& name, FilterCategory* parent, FilterStorageBase* storage,
                           const std::wstring& file_path);

    uint32_t get_type() const override { return CATEGORY_USER_ROOT; }
    FilterCategory* find_category(const std::wstring& path) override;
    void remove_subcategory(FilterCategory* category) override;
    void save() override;
    bool validate_name(const std::wstring& name, FilterStorageBase& storage) override;
    void forget_subcategory(FilterCategory* category) override;
    bool reload() override;
    // Loads the filters of every storage.
    void load_filters(FilterStorage& storage, CachedFilterInfos& cached, bool& changed, FilterLoadProgressHook hook,
                      void* context) override;

    // StateError "The default user category is not selected." without one.
    FilterCategoryUser* get_default_category() const;
    void set_default_category(FilterCategory* category);
    void ensure_default_category();
    void load_all_filters(CachedFilterInfos& cached, bool& changed);
    // The storage whose folder holds the path, or none.
    FilterCategoryUserStorage* find_storage_containing(const std::wstring& path) const;
    // The first storage whose folder is the path or holds the path's parent folder, or none.
    FilterCategoryUserStorage* find_storage_by_path(const std::wstring& path) const;
    // Checks a folder proposed for a storage and makes the path absolute; a refused folder is shown through the
    // storage. The folder is created when it is accepted and missing.
    bool validate_storage_folder(std::wstring& path);
    void add_storage_from_item(const Serialization::DataItem& item);

private:
    FilterCategoryUserStorage* add_storage(const std::wstring& name, const std::wstring& path);
    // Folders whose loss would take far more than a storage with them: the home and library folders and what
    // lies above them.
    bool is_protected_folder(const std::wstring& path) const;

    FilterCategoryUser* m_default = nullptr;
};

} // namespace PVNLib
