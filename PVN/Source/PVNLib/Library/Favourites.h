// The favourites: favourite storages below one root, folders of any depth inside them, all listing shortcuts
// to filters; one storage is the default. Kept in "Favorites.xml" of the library folder.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"

namespace PVNLib
{

// A favourite storage (directly below the root) or a folder inside one.
class FilterCategoryFavorites : public FilterCategoryShortcuts, public virtual Zelk::Features::NonCopyable
{
public:
    using FilterCategoryShortcuts::FilterCategoryShortcuts;

    std::wstring get_location() const override { return get_path(); }
    // The default storage may not be removed.
    bool is_removable() const override;
    bool rename(const std::wstring& new_name, FilterStorageBase& storage) override;
    FilterCategory* create_subcategory() override;
    // Paths compare without regard to case; an exact match anywhere below comes first, so that folders named
    // alike but for case are each found by their own path.
    FilterCategory* find_category(const std::wstring& path) override;
    void store_reference(Serialization::DataItem& item) const override;
    void move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage) override;
    void copy_items(const FilterCategoryItems& items, FilterStorage& storage) override;
    // Deep copy: the other category's shortcuts, then a folder of the same name per subcategory.
    void add_filters_of(const FilterCategory& category) override;
    void load_category_item(bool& problem, const Serialization::DataItem& item) override;
};

class FilterCategoryFavoritesRoot : public FilterCategoryShortcutsRoot, public virtual Zelk::Features::NonCopyable
{
public:
    // Does not read the file; the storage calls reload.
    FilterCategoryFavoritesRoot(const std::wstring& name, FilterCategory* parent, FilterStorageBase* storage,
                                const std::wstring& file_name);

    FilterCategory* create_subcategory() override;
    FilterCategory* find_category(const std::wstring& path) override;
    void remove_subcategory(FilterCategory* category) override;
    void clear_filters() override;
    uint32_t get_type() const override { return CATEGORY_FAVORITES_ROOT; }
    void save() override;
    void move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage) override;
    void copy_items(const FilterCategoryItems& items, FilterStorage& storage) override;
    bool reload() override;
    // Reads one "Storage" entry.
    virtual void load_item(bool& problem, const Serialization::DataItem& item);

    FilterCategoryFavorites* get_default_storage() const { return m_default_storage; }
    void set_default_storage(FilterCategory* category);
    // The storage or folder at the location (names joined with "/"), its missing folders created.
    FilterCategoryShortcuts* find_or_create_folder(const std::wstring& location);
    void write_storage(const FilterCategoryFavorites& storage, Serialization::DataItem& item) const;

private:
    FilterCategoryFavorites* add_storage(const std::wstring& name);
    // The older single-list form, read from the start of the open file: one default storage "My Favorites"
    // with the list.
    bool read_old_list(Zelk::IO::Stream& stream);

    FilterCategoryFavorites* m_default_storage = nullptr;
    Serialization::XMLSerializer m_serializer;
    Serialization::XMLSerializer m_old_list_serializer;
};

} // namespace PVNLib
