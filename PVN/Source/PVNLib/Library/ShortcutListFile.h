// The steps shared by the roots that keep one flat shortcut list (the new filters and the transaction
// filters): the list category is the root's only subcategory, read from and written to a shortcut file.
#pragma once

#include <string>

namespace PVNLib
{

class FilterCategoryItem;
class FilterCategoryRoot;
class FilterCategoryShortcuts;

// The root's list category, or none before the first reload.
FilterCategoryShortcuts* find_shortcut_list(const FilterCategoryRoot& root);
// The root's list category; StateError when the root was never reloaded.
FilterCategoryShortcuts& require_shortcut_list(const FilterCategoryRoot& root);
// Whether the item is a filter that the list holds directly; false before the first reload.
bool shortcut_list_contains(const FilterCategoryRoot& root, const FilterCategoryItem* item);
// Appends a new, empty list category and fills it from the root's file. True when the file was read and every
// entry resolved; a missing or unreadable file leaves the list empty.
bool reload_shortcut_list(FilterCategoryRoot& root, const std::wstring& list_name);
// Writes the list to the root's file: nothing before the first reload, StateError with two or more lists.
void save_shortcut_list(const FilterCategoryRoot& root);

} // namespace PVNLib
