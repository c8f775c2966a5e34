// Flat shortcut lists kept by a root of their own: the filters marked new (shown in bold), in
// "System/NewFilters.xml", and the transaction filters of a library package folder.
#pragma once

#include "PVNLib/Library/FilterCategoryShortcut.h"

namespace PVNLib
{

// A root holding one list category; the list operations go to it. The list exists from the first reload on.
class FilterCategoryShortcutList : public FilterCategoryShortcutsRoot, public virtual Zelk::Features::NonCopyable
{
public:
    // Whether the list holds the filter directly; false for anything else.
    bool contains(const FilterCategoryItem* item, bool recursive) const override;
    void clear_filters() override;
    void save() override;
    // True when the file was read and every entry resolved.
    bool reload() override;
    virtual void add_shortcut(FilterInfo* filter);
    virtual void remove_shortcut(FilterCategoryItem* item, bool recursive);

    FilterCategoryShortcuts* get_list() const;

protected:
    FilterCategoryShortcutList(const std::wstring& name, FilterStorageBase* storage, const std::wstring& file_name,
                               const std::wstring& list_name);

private:
    FilterCategoryShortcuts& require_list() const;

    std::wstring m_list_name;
};

class FilterCategoryNewFilters : public FilterCategoryShortcutList, public virtual Zelk::Features::NonCopyable
{
public:
    FilterCategoryNewFilters(const std::wstring& name, FilterStorageBase* storage, const std::wstring& file_name)
        : FilterCategoryShortcutList(name, storage, file_name, L"New (bold) filters")
    {
    }
    uint32_t get_type() const override { return CATEGORY_NEW_FILTERS; }
};

class FilterCategoryTransactionFilters : public FilterCategoryShortcutList, public virtual Zelk::Features::NonCopyable
{
public:
    FilterCategoryTransactionFilters(const std::wstring& name, FilterStorageBase* storage,
                                     const std::wstring& file_name)
        : FilterCategoryShortcutList(name, storage, file_name, L"Transaction filters")
    {
    }
    uint32_t get_type() const override { return CATEGORY_TRANSACTION_FILTERS; }
};

} // namespace PVNLib
