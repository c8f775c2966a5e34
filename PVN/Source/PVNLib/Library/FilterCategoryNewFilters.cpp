// The root that keeps the filters marked new (shown in bold), in "System/NewFilters.xml".
#include "PVNLib/Library/FilterCategoryNewFilters.h"

#include "PVNLib/Library/ShortcutListFile.h"

namespace PVNLib
{

FilterCategoryNewFilters::FilterCategoryNewFilters(const std::wstring& name, FilterStorageBase* storage,
                                                   const std::wstring& file_name)
    : FilterCategoryShortcutsRoot(name, nullptr, storage, file_name)
{
}

// The recursive flag is ignored: the answer is about the one list, whichever value is passed.
bool FilterCategoryNewFilters::contains(const FilterCategoryItem* item, bool) const
{
    return shortcut_list_contains(*this, item);
}

// The list is itself a subcategory of this root, so it goes along with its filters and has to be
// set up again by reload.
void FilterCategoryNewFilters::clear_filters()
{
    FilterCategory::clear_filters();
    delete_subcategories();
}

void FilterCategoryNewFilters::save()
{
    save_shortcut_list(*this);
}

// Clearing comes first so that entries of an earlier load do not mix with those now read from the
// file.
bool FilterCategoryNewFilters::reload()
{
    clear_filters();
    return reload_shortcut_list(*this, L"New (bold) filters");
}

// Unlike remove_shortcut, which does nothing without a list, adding requires one, so reload has to
// come first.
void FilterCategoryNewFilters::add_shortcut(FilterInfo* filter)
{
    require_shortcut_list(*this).add_shortcut(filter);
}

void FilterCategoryNewFilters::remove_shortcut(FilterCategoryItem* item, bool recursive)
{
    // Before the first reload there is nothing to take out.
    if (FilterCategoryShortcuts* list = get_list())
        list->remove_shortcut(item, recursive);
}

FilterCategoryShortcuts* FilterCategoryNewFilters::get_list() const
{
    return find_shortcut_list(*this);
}

} // namespace PVNLib
