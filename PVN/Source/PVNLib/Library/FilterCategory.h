// The nodes of the browser's category trees: a category holds filters (not owned) and subcategories (owned);
// a root is the top node of one tree, with the XML file that keeps its state.
#pragma once

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Filters/FilterCategoryItem.h"

#include "Zelk_Core/Object.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
} // namespace Serialization

class FilterInfo;
class FilterStorage;
class FilterStorageBase;

using FilterCategoryItems = std::vector<FilterCategoryItem*>;
// Progress of a long folder operation: the caller's context, steps done, steps expected. Raising
// Zelk::FileProcessingCanceled from it cancels the operation.
using FilterLoadProgressHook = void (*)(void* context, uint32_t done, uint32_t total);

// Type numbers answered by get_type.
enum : uint32_t
{
    CATEGORY_LIBRARY = 1,
    CATEGORY_LIBRARY_GROUP = 2,
    CATEGORY_LIBRARY_ROOT = 3,
    CATEGORY_USER = 4,
    CATEGORY_USER_STORAGE = 5,
    CATEGORY_USER_ROOT = 6,
    CATEGORY_SHORTCUTS = 7,
    CATEGORY_FAVORITES_ROOT = 8,
    CATEGORY_SEARCH_RESULT = 9,
    CATEGORY_SEARCH_ROOT = 10,
    CATEGORY_RECENT = 11,
    CATEGORY_RECENT_ROOT = 12,
    CATEGORY_NEW_FILTERS = 13,
    CATEGORY_TRANSACTION_FILTERS = 14,
    CATEGORY_PROJECT = 15,
    CATEGORY_PROJECT_ROOT = 16,
};

class FilterCategory : public FilterCategoryItem, public virtual Zelk::Features::NonCopyable
{
public:
    // The parent is only stored: the creator adds the category to the parent's list.
    FilterCategory(FilterStorageBase* storage, const std::wstring& name, FilterCategory* parent,
                   const std::wstring& path);
    // Deletes the subcategories; the filters belong to the storage.
    ~FilterCategory() override;

    // ---- Item ----
    std::wstring get_path() const override { return m_path; }
    std::wstring get_name() const override { return m_name; }
    std::wstring get_location() const override { return get_path(); }

    // ---- Tree ----
    // Whether the category's entry in a tree of categories gets the tree's space above it; a plain category
    // has none.
    virtual bool is_spaced_above() const { return false; }
    // Subcategories first, then filters.
    virtual FilterCategoryItem* get_item(uint32_t index) const;
    virtual uint32_t get_items_count(bool recursive) const;
    virtual uint32_t get_filters_count(bool recursive) const;
    virtual uint32_t get_subcategories_count(bool recursive) const;
    virtual bool contains(const FilterCategoryItem* item, bool recursive) const;
    virtual bool rename(const std::wstring& new_name, FilterStorageBase& storage);
    virtual FilterCategory* create_subcategory() { return nullptr; }
    // This category or the first descendant whose path equals the path exactly.
    virtual FilterCategory* find_category(const std::wstring& path);
    // Takes the category out of the list without deleting it.
    virtual void remove_subcategory(FilterCategory* category);
    virtual void clear_filters();
    virtual uint32_t get_type() const = 0;
    virtual void sort_filters(bool recursive);
    virtual void sort_subcategories(bool recursive);
    // Writes the parameters by which the storage finds the category again.
    virtual void store_reference(Serialization::DataItem& item) const = 0;
    virtual void save() {}
    virtual bool load_shortcuts(const Serialization::DataItem& item);
    // Checks a name proposed for a subcategory; a refused name is shown through the storage.
    virtual bool validate_name(const std::wstring& name, FilterStorageBase& storage);
    virtual void load_filters(FilterStorage& storage, CachedFilterInfos& cached, bool& changed,
                              FilterLoadProgressHook hook, void* context);
    // Removes every filter and subcategory through the storage, then leaves the parent.
    virtual void remove_from_storage(FilterStorage& storage, bool delete_files);
    // Has the storage forget every subcategory at any depth (remembered positions, the active category) and, when
    // asked, every filter under them too, so that nothing the storage keeps names them once they are deleted. The
    // category itself is left to the caller.
    void forget_subtree(FilterStorageBase& storage, bool with_filters) const;
    // Deletes the subcategories that hold no filter at any depth.
    virtual void remove_empty_subcategories();
    virtual bool is_top_level() const { return false; }
    // Called by a subcategory that goes away, so that no reference to it stays.
    virtual void forget_subcategory(FilterCategory* category);
    virtual FilterCategory* find_subcategory(const std::wstring& key) { return find_category(key); }
    virtual void move_items(FilterCategoryItems& items, FilterCategory* source, FilterStorage& storage);
    virtual void copy_items(const FilterCategoryItems& items, FilterStorage& storage);
    virtual void remove_items(const FilterCategoryItems& items, FilterStorage& storage);
    virtual void add_filters_of(const FilterCategory& category);

    // ---- Plain access ----
    void set_name(const std::wstring& name) { m_name = name; }
    void set_path(const std::wstring& path) { m_path = path; }
    void set_parent(FilterCategory* category) { m_parent = category; }
    FilterCategory* get_parent() const { return m_parent; }
    FilterStorageBase* get_storage() const { return m_storage; }
    // The ancestor directly below a root, or this category.
    FilterCategory* get_top_category();
    // ArgumentError when the filter is listed already.
    void add_filter(FilterInfo* filter);
    void remove_filter(const FilterInfo* filter);
    // ArgumentError for none or a category listed already.
    void add_subcategory(FilterCategory* category);
    FilterInfo* get_filter(uint32_t index) const;
    FilterCategory* get_subcategory(uint32_t index) const;
    const std::vector<FilterInfo*>& get_filters() const { return m_filters; }
    const std::vector<FilterCategory*>& get_subcategories() const { return m_subcategories; }
    // All 32 bits set when absent.
    uint32_t get_subcategory_index(const FilterCategory* category) const;
    FilterCategory* find_subcategory_by_name(const std::wstring& name) const;
    FilterCategory* find_category_by_stored_path(const std::wstring& path) const;
    // The category that lists the item directly.
    FilterCategory* find_owner(const FilterCategoryItem* item);
    uint32_t count_new_filters(const FilterStorageBase& storage) const;
    bool is_expanded(uint32_t index) const { return m_expanded[index & 1]; }
    void set_expanded(bool value, uint32_t index) { m_expanded[index & 1] = value; }
    std::wstring make_unique_category_name(const std::wstring& name) const;
    std::wstring make_unique_copy_category_name(const std::wstring& name) const;
    // 1: library id, highest first, then name; 2: name, then author; 3: author, then name; 4: popularity in
    // the storage's library structure, highest first, then as 1; 5: editor's picks first, then as 4.
    void sort_filters_by(uint32_t mode);

protected:
    std::vector<FilterCategory*>& subcategories() { return m_subcategories; }
    // Puts the filters in a new order; the set of filters stays as it is.
    template <typename Less>
    void reorder_filters(Less less)
    {
        std::sort(m_filters.begin(), m_filters.end(), less);
    }
    // Deletes every subcategory.
    void delete_subcategories();

private:
    // "base (n)" with the first n from first_counter that no subcategory has; the counter's overflow check
    // names the calling operation and its place in the filter storage.
    std::wstring make_first_free_name(const std::wstring& base, unsigned first_counter, const char* function,
                                      unsigned check_line) const;

    std::vector<FilterInfo*> m_filters;
    // The same filters, for the membership checks of large categories.
    std::unordered_set<const FilterInfo*> m_filter_set;
    std::vector<FilterCategory*> m_subcategories;
    std::wstring m_path;
    std::wstring m_name;
    FilterCategory* m_parent;
    bool m_expanded[2] = {false, false};
    FilterStorageBase* m_storage;
};

class FilterCategoryRoot : public FilterCategory, public virtual Zelk::Features::NonCopyable
{
public:
    // A relative file path lies in the storage's library folder. Concrete roots call reload themselves once
    // they are complete.
    FilterCategoryRoot(const std::wstring& name, FilterCategory* parent, FilterStorageBase* storage,
                       const std::wstring& file_path);

    bool is_removable() const override { return false; }
    void clear_filters() override;
    bool is_top_level() const override { return get_parent() == nullptr; }
    FilterCategory* find_subcategory(const std::wstring& key) override { return find_subcategory_by_name(key); }
    void store_reference(Serialization::DataItem& item) const override;

    // This root or a direct subcategory with exactly this name.
    virtual FilterCategory* find_by_name(const std::wstring& name);
    // Rebuilds the children from the root's file or folders; the base does nothing.
    virtual bool reload() { return true; }

    const std::wstring& get_file_path() const { return m_file_path; }
    // The file path with a relative one placed in the storage's library folder.
    std::wstring get_full_file_path() const;

private:
    std::wstring m_file_path;
};

} // namespace PVNLib
