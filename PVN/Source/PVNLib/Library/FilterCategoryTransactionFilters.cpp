// The root that keeps the transaction filters of a library package folder, in "Transaction.xml".
#include "PVNLib/Library/FilterCategoryTransactionFilters.h"

#include "PVNLib/Library/ShortcutListFile.h"

namespace PVNLib
{

FilterCategoryTransactionFilters::FilterCategoryTransactionFilters(const std::wstring& name, FilterStorageBase* storage,
                                                                   const std::wstring& file_name)
    : FilterCategoryShortcutsRoot(name, nullptr, storage, file_name)
{
}

bool FilterCategoryTransactionFilters::contains(const FilterCategoryItem* item, bool) const
{
    return shortcut_list_contains(*this, item);
}

void FilterCategoryTransactionFilters::clear_filters()
{
    FilterCategory::clear_filters();
    delete_subcategories();
}

void FilterCategoryTransactionFilters::save()
{
    save_shortcut_list(*this);
}

bool FilterCategoryTransactionFilters::reload()
{
    clear_filters();
    return reload_shortcut_list(*this, L"Transaction filters");
}

void FilterCategoryTransactionFilters::add_shortcut(FilterInfo* filter)
{
    require_shortcut_list(*this).add_shortcut(filter);
}

void FilterCategoryTransactionFilters::remove_shortcut(FilterCategoryItem* item, bool recursive)
{
    // Before the first reload there is nothing to take out.
    if (FilterCategoryShortcuts* list = get_list())
        list->remove_shortcut(item, recursive);
}

FilterCategoryShortcuts* FilterCategoryTransactionFilters::get_list() const
{
    return find_shortcut_list(*this);
}

} // namespace PVNLib
