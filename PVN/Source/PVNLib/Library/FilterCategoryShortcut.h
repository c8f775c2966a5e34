// Shortcut trees: categories that list filters living in the library, the custom storages or a project, and
// the "FilterShortcuts" file in which a flat list of shortcuts is kept by the filters' shortcut ids.
#pragma once

#include "PVNLib/Library/FilterCategory.h"

#include <cstddef>
#include <memory>
#include <string>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
} // namespace Serialization

// Limits on what a shortcut or bookkeeping file may bring in: these files are outside input.
constexpr size_t MAX_STORED_NAME_LENGTH = 255;
constexpr size_t MAX_STORED_ID_LENGTH = 4096;
constexpr size_t MAX_STORED_SUBCATEGORIES = 10000;

// A category name read from a file: not empty, not "." or "..", no "/" (paths join names with it), no NUL,
// at most MAX_STORED_NAME_LENGTH characters.
bool is_acceptable_stored_name(const std::wstring& name);

// The filter a stored shortcut id names, or none (also for an id longer than any the storage makes).
FilterInfo* find_shortcut_target(const FilterStorageBase* storage, const std::wstring& id);

// The shortcut file form: "FilterShortcuts" with one "Filter" ("path") per shortcut.
const Serialization::Schema& get_shortcuts_schema();

// Reads a bookkeeping file of the library folder against its schema; errors propagate.
std::unique_ptr<Serialization::DataItem> read_bookkeeping_file(const std::wstring& path,
                                                               const Serialization::Schema& schema);
// Writes a bookkeeping file as one step (a failed write leaves the old file whole), creating its folder.
void write_bookkeeping_file(const std::wstring& path, const Serialization::Schema& schema,
                            const Serialization::DataItem& root);
// Logs "Could not read shortcuts file %ls.\n" (or its unknown-exception form) for the exception in flight and
// sets the file aside, so that writing the list at exit cannot destroy what could not be read; the storage's
// message (when given) names the file and where it was set aside.
void report_unreadable_shortcuts_file(const std::wstring& path, FilterStorageBase* storage);

class FilterCategoryShortcutsRoot : public FilterCategoryRoot, public virtual Zelk::Features::NonCopyable
{
public:
    using FilterCategoryRoot::FilterCategoryRoot;

    // Takes the item out of every shortcut category of the tree (the root's own list stays).
    virtual void remove_shortcuts(FilterCategoryItem* item, bool recursive);
};

class FilterCategoryShortcuts : public FilterCategory, public virtual Zelk::Features::NonCopyable
{
public:
    FilterCategoryShortcuts(const std::wstring& name, FilterStorageBase* storage, FilterCategory* parent);

    // The names from the category below the nearest root down to this one, joined with "/".
    std::wstring get_path() const override;
    std::wstring get_location() const override { return get_name(); }
    void clear_filters() override;
    uint32_t get_type() const override { return CATEGORY_SHORTCUTS; }
    void store_reference(Serialization::DataItem&) const override {}
    // Replaces the content with the item's entries; true when an entry was dropped.
    bool load_shortcuts(const Serialization::DataItem& item) override;
    // Leaves the parent with its subtree; the listed filters belong elsewhere and stay in the storage.
    void remove_from_storage(FilterStorage& storage, bool delete_files) override;

    // Adds a "Category" entry for this category under the parent item, then one for every category below,
    // each with its full location and the names of its direct children.
    virtual void store_category(Serialization::DataItem& parent) const;
    virtual void store_filters(Serialization::DataItem& item) const;
    // Adds the filter and sorts when it is not listed yet.
    virtual bool add_shortcut(FilterInfo* filter);
    // Takes a filter or category out of the list (a category is not deleted), and out of every subcategory
    // when recursive.
    virtual void remove_shortcut(FilterCategoryItem* item, bool recursive);
    virtual void load_item(bool& problem, const Serialization::DataItem& item);
    virtual void load_filter_item(bool& problem, const Serialization::DataItem& item);
    virtual void load_category_item(bool& problem, const Serialization::DataItem& item);

protected:
    // A stored subcategory name that may be created here; sets the problem flag otherwise.
    bool accepts_new_subcategory(bool& problem, const std::wstring& name) const;
};

} // namespace PVNLib
