// The steps shared by the roots that keep one flat shortcut list.
#include "PVNLib/Library/ShortcutListFile.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <memory>

namespace PVNLib
{

using namespace Serialization;

FilterCategoryShortcuts* find_shortcut_list(const FilterCategoryRoot& root)
{
    return root.get_subcategories().empty() ? nullptr
                                            : Zelk::checked_cast<FilterCategoryShortcuts>(root.get_subcategory(0));
}

FilterCategoryShortcuts& require_shortcut_list(const FilterCategoryRoot& root)
{
    FilterCategoryShortcuts* list = find_shortcut_list(root);
    if (list == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Shortcut list '%ls' is not loaded.", root.get_name().c_str()));
    return *list;
}

bool shortcut_list_contains(const FilterCategoryRoot& root, const FilterCategoryItem* item)
{
    // Before the first reload there is no list, and so no filter in it.
    const FilterCategoryShortcuts* list = find_shortcut_list(root);
    return list != nullptr && dynamic_cast<const FilterInfo*>(item) != nullptr && list->contains(item, false);
}

bool reload_shortcut_list(FilterCategoryRoot& root, const std::wstring& list_name)
{
    auto list = std::make_unique<FilterCategoryShortcuts>(list_name, root.get_storage(), nullptr);
    root.add_subcategory(list.get());
    FilterCategoryShortcuts* category = list.release();
    const std::wstring path = root.get_full_file_path();
    if (!Zelk::IO::file_exists(path))
        return false;
    try
    {
        const std::unique_ptr<DataItem> read = read_bookkeeping_file(path, get_shortcuts_schema());
        return !category->load_shortcuts(*read);
    }
    catch (...)
    {
        report_unreadable_shortcuts_file(path, root.get_storage());
    }
    return false;
}

void save_shortcut_list(const FilterCategoryRoot& root)
{
    if (root.get_subcategories().size() >= 2)
        throw Zelk::StateError(L"Unexpected new filtes categories size.");
    const FilterCategoryShortcuts* list = find_shortcut_list(root);
    if (list == nullptr)
        return;
    DataItem item(L"FilterShortcuts");
    list->store_filters(item);
    write_bookkeeping_file(root.get_full_file_path(), get_shortcuts_schema(), item);
}

} // namespace PVNLib
