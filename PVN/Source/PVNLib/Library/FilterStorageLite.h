// One library package folder as a filter storage of its own: the package's library filters in the category tree
// of its library structure, a search result, and three lists that compare the package with another storage
// (new filters, updates) and choose what to copy into it (the transaction list).
//
// Package layout: "LibraryStructure.xml" and "Library.xml", "CachedInfos.xml", the folder "Library" with the
// filter files and the folder "Thumbnails" with one thumbnail per filter, named by its offline id. Every file
// of the package is outside input: links are never followed, the bookkeeping files are read against their
// schemas, and the files written (the cache, the copies into the other storage) replace their targets in one
// step.
#pragma once

#include "PVNLib/Filters/CachedFilterInfos.h"
#include "PVNLib/Library/FilterStorageBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{

class FilterCategory;
class FilterCategoryLibRoot;
class FilterCategoryShortcuts;
class FilterCategorySearchResult;
class FilterCategoryTransactionFilters;
class FilterStorage;

class FilterStorageLite : public FilterStorageBase, public virtual Zelk::Features::NonCopyable
{
public:
    // Progress of apply_transaction: the caller's context, filters transferred, filters to transfer.
    using TransferProgress = void (*)(void* context, uint32_t done, uint32_t total);

    // The transaction list is kept in "Transaction.xml" of the transaction folder. ArgumentError "Undefined sort
    // mode %d." for a sort mode outside 1 to 5.
    FilterStorageLite(Zelk::OS::Environment& environment, const std::wstring& package_folder,
                      const std::wstring& transaction_folder, int32_t sort_mode);
    ~FilterStorageLite() override;

    // Saves the transaction list and deletes the categories; a failed save is raised after the rest is done.
    void release() override;
    void dispose() override {}

    // ---- Storage interface ----
    LibraryFilterInfo* get_library_filter(int32_t library_id) const override;
    // Only ids that begin with "L" name a filter of the package.
    FilterInfo* find_filter(const std::wstring& offline_id) const override;
    const std::wstring& get_folder() const override { return m_package_folder; }
    FilterInfo* get_filter(uint32_t index) const override;
    uint32_t get_filters_count() const override { return static_cast<uint32_t>(m_library_filters.size()); }
    LibraryStructure& get_library_structure() override { return *m_library_structure; }
    const LibraryStructure& get_library_structure() const override { return *m_library_structure; }
    bool is_new_filter(const FilterInfo* filter) const override;
    void report_problem(int32_t, const Version&, const std::wstring&) override {}
    void start_search(Zelk::OS::Environment& indexer_environment) override;
    void forget_item(const FilterCategoryItem*) override {}
    // The search text is not compared: the search result takes the hits.
    void on_search_complete(const std::wstring& text, const std::vector<std::wstring>& hits) override;

    // ---- Own operations ----
    // Reads the package: the cache, the library structure (again, when check_structure is set), the library
    // tree and the filters; sort_filters orders the filter list by name, then author.
    void load(bool sort_filters, bool check_structure);
    void set_sort_mode(int32_t mode);
    int32_t get_sort_mode() const { return m_sort_mode; }

    // The roots of the browser: the library categories group by group, then the search result, then the
    // updates.
    uint32_t get_roots_count() const;
    FilterCategory* get_root(uint32_t index) const;
    bool is_library_root(uint32_t index) const;
    bool is_search_root(uint32_t index) const;
    bool is_other_root(uint32_t index) const;

    // The current-language name of the package structure's category of that id; false (and an empty name)
    // when there is none.
    bool get_library_category_name(int32_t library_id, std::wstring& name) const;

    FilterCategoryLibRoot* get_library_root() const { return m_library_root.get(); }
    FilterCategoryShortcuts* get_updates() const { return m_updates.get(); }
    FilterCategorySearchResult* get_search_result() const { return m_search_result.get(); }
    FilterCategoryShortcuts* get_new_filters() const { return m_new_filters.get(); }
    FilterCategoryTransactionFilters* get_transaction_filters() const { return m_transaction.get(); }
    bool is_in_transaction(const FilterInfo* filter) const;
    bool is_update(const FilterInfo* filter) const;
    void add_to_transaction(FilterInfo* filter);
    void remove_from_transaction(FilterInfo* filter);

    // Empties the search result and lists every hit that names a filter; true when each was added.
    bool set_search_hits(const std::vector<std::wstring>& hits);
    // The category of the library tree that lists the filter directly, or none.
    FilterCategory* find_category_of(const FilterInfo* filter) const;

    // Fills the new filters (not in the other storage) and the updates (newer here than there).
    void compare_with(const FilterStorageBase& other);
    // Copies the filters of the transaction list, with their thumbnails, into the target's library and its
    // cached information, and marks the target's own filter of each id new when the target lists it.
    void apply_transaction(FilterStorage& target, TransferProgress progress, void* context);

private:
    void load_cache(CachedFilterInfos& cache) const;
    void build_library_tree();
    void scan_filters(CachedFilterInfos& cache, bool& changed);
    void sort_lists();
    LibraryFilterInfo& require_library_filter(FilterCategoryItem* item) const;

    std::wstring m_library_subfolder = L"Library";
    std::unique_ptr<LibraryStructure> m_library_structure;
    std::wstring m_package_folder;
    std::vector<std::unique_ptr<LibraryFilterInfo>> m_library_filters;
    std::unique_ptr<FilterCategoryLibRoot> m_library_root;
    std::unique_ptr<FilterCategoryShortcuts> m_updates;
    std::unique_ptr<FilterCategorySearchResult> m_search_result;
    std::unique_ptr<FilterCategoryShortcuts> m_new_filters;
    std::unique_ptr<FilterCategoryTransactionFilters> m_transaction;
    int32_t m_sort_mode = 1;
};

} // namespace PVNLib
