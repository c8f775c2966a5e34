// The root that keeps the filters marked new (shown in bold), in "System/NewFilters.xml": one shortcut category, the list, whose operations the root forwards.
#pragma once

#include "PVNLib/Library/FilterCategoryShortcut.h"

namespace PVNLib
{

class FilterCategoryNewFilters : public FilterCategoryShortcutsRoot, public virtual Zelk::Features::NonCopyable
{
public:
    // Does not read the file: the storage calls reload.
    FilterCategoryNewFilters(const std::wstring& name, FilterStorageBase* storage, const std::wstring& file_name);

    // Whether the list holds the filter directly; false for anything else.
    bool contains(const FilterCategoryItem* item, bool recursive) const override;
    void clear_filters() override;
    uint32_t get_type() const override { return CATEGORY_NEW_FILTERS; }
    void save() override;
    // True when the file was read and every entry resolved.
    bool reload() override;
    virtual void add_shortcut(FilterInfo* filter);
    virtual void remove_shortcut(FilterCategoryItem* item, bool recursive);

    // The list, or none before the first reload.
    FilterCategoryShortcuts* get_list() const;
};

} // namespace PVNLib
