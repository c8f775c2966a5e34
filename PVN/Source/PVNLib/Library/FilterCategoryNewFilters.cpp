// The new-filters and transaction lists: one shortcut category per root, read from and written to a
// shortcut file.
#include "PVNLib/Library/FilterCategoryNewFilters.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVNLib
{

using namespace Serialization;

FilterCategoryShortcutList::FilterCategoryShortcutList(const std::wstring& name, FilterStorageBase* storage,
                                                       const std::wstring& file_name, const std::wstring& list_name)
    : FilterCategoryShortcutsRoot(name, nullptr, storage, file_name), m_list_name(list_name)
{
}

FilterCategoryShortcuts* FilterCategoryShortcutList::get_list() const
{
    return get_subcategories().empty() ? nullptr : Zelk::checked_cast<FilterCategoryShortcuts>(get_subcategory(0));
}

FilterCategoryShortcuts& FilterCategoryShortcutList::require_list() const
{
    FilterCategoryShortcuts* list = get_list();
    if (list == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Shortcut list '%ls' is not loaded.", get_name().c_str()));
    return *list;
}

bool FilterCategoryShortcutList::contains(const FilterCategoryItem* item, bool) const
{
    const FilterCategoryShortcuts* list = get_list();
    return list != nullptr && dynamic_cast<const FilterInfo*>(item) != nullptr && list->contains(item, false);
}

void FilterCategoryShortcutList::clear_filters()
{
    FilterCategory::clear_filters();
    delete_subcategories();
}

void FilterCategoryShortcutList::add_shortcut(FilterInfo* filter)
{
    require_list().add_shortcut(filter);
}

void FilterCategoryShortcutList::remove_shortcut(FilterCategoryItem* item, bool recursive)
{
    if (FilterCategoryShortcuts* list = get_list())
        list->remove_shortcut(item, recursive);
}

bool FilterCategoryShortcutList::reload()
{
    clear_filters();
    auto list = std::make_unique<FilterCategoryShortcuts>(m_list_name, get_storage(), nullptr);
    add_subcategory(list.get());
    FilterCategoryShortcuts* category = list.release();
    const std::wstring path = get_full_file_path();
    if (!Zelk::IO::file_exists(path))
        return false;
    try
    {
        const std::unique_ptr<DataItem> root = read_bookkeeping_file(path, get_shortcuts_schema());
        return !category->load_shortcuts(*root);
    }
    catch (...)
    {
        report_unreadable_shortcuts_file(path, get_storage());
    }
    return false;
}

void FilterCategoryShortcutList::save()
{
    if (get_subcategories().size() >= 2)
        throw Zelk::StateError(L"Unexpected new filtes categories size.");
    const FilterCategoryShortcuts* list = get_list();
    if (list == nullptr)
        return;
    DataItem root(L"FilterShortcuts");
    list->store_filters(root);
    write_bookkeeping_file(get_full_file_path(), get_shortcuts_schema(), root);
}

} // namespace PVNLib
