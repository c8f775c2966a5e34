// The history of used filters, grouped by age into "Today", "Last Week", "Last Month" and "Older Entries"
// from the last-used times kept in "Recent.xml"; locked items keep an older entry in place for now.
#pragma once

#include "PVNLib/Library/FilterCategoryShortcut.h"

#include <memory>

namespace PVNLib
{

class FilterCategoryRecent : public FilterCategoryShortcuts, public virtual Zelk::Features::NonCopyable
{
public:
    using FilterCategoryShortcuts::FilterCategoryShortcuts;

    bool is_removable() const override { return false; }
    uint32_t get_type() const override { return CATEGORY_RECENT; }
    // Most recently used first, then name and author ignoring case.
    void sort_filters(bool recursive) override;
    // Each entry with its last-used time.
    void store_filters(Serialization::DataItem& item) const override;
};

class FilterCategoryRecentRoot : public FilterCategoryShortcutsRoot, public virtual Zelk::Features::NonCopyable
{
public:
    // Creates the four groups; does not read the file (the storage calls reload).
    FilterCategoryRecentRoot(const std::wstring& name, FilterCategory* parent, FilterStorageBase* storage,
                             const std::wstring& file_name);
    ~FilterCategoryRecentRoot() override;

    uint32_t get_type() const override { return CATEGORY_RECENT_ROOT; }
    void save() override;
    bool reload() override;
    virtual void load_item(bool& problem, const Serialization::DataItem& item);
    // Also takes a filter that leaves the storage out of the locked items.
    void remove_shortcuts(FilterCategoryItem* item, bool recursive) override;

    // Records a use: the filter's last-used time was just set to now.
    bool add_recent(FilterInfo* filter);
    void lock(FilterInfo* filter);
    void release_locked();
    void clear_group(FilterCategory* group);
    // Releases the locks, then moves each entry into the group of its age now (a program left running past
    // midnight finds yesterday's filters under "Last Week"). An entry used later than now stays where it is.
    void refresh_periods();
    const FilterCategoryShortcuts& get_locked_items() const { return *m_locked; }

    // The group index (0 "Today" to 3 "Older Entries") of an entry used at the time, seen at now.
    static uint32_t get_age_group(int64_t now, int64_t last_used);

private:
    FilterCategory& group(uint32_t index) const { return *get_subcategory(index); }

    std::unique_ptr<FilterCategoryShortcuts> m_locked;
};

} // namespace PVNLib
