#include "Application/Browser/Logic/CategoryMenus.h"

#include "PVNLib/Library/FilterCategory.h"

namespace PVN::CategoryMenus
{

namespace
{

constexpr const wchar_t* DOWNLOAD = L"Download More Filters...";
constexpr const wchar_t* DELETE = L"Delete...";
constexpr const wchar_t* NEW_FOLDER = L"New Folder...";
constexpr const wchar_t* NEW_FILTER = L"New Filter";
constexpr const wchar_t* LOCATE_FOLDER = L"Locate Folder";
constexpr const wchar_t* LOCATE_FILE = L"Locate File";
constexpr const wchar_t* LOCATE_CATEGORY = L"Locate Category";
constexpr const wchar_t* RENAME = L"Rename...";
constexpr const wchar_t* SET_DEFAULT = L"Set as Default";
constexpr const wchar_t* UNLINK = L"Unlink...";
constexpr const wchar_t* PROPERTIES = L"Properties...";
constexpr const wchar_t* ADD_FAVORITES = L"Add to Favorites";
constexpr const wchar_t* EDIT = L"Edit";
constexpr const wchar_t* SUBMIT = L"Submit To Library...";
constexpr const wchar_t* IMPORT = L"Import into Project...";
constexpr const wchar_t* REMOVE_FROM_LIST = L"Remove from List";
constexpr const wchar_t* CLEAR = L"Clear...";

class Builder
{
public:
    Builder& add(const wchar_t* text, bool enabled = true)
    {
        m_items.push_back({text, enabled, m_selection});
        return *this;
    }
    Builder& separator()
    {
        m_items.push_back({L"", true, m_selection});
        return *this;
    }
    // The items added from here on act on the selected rows.
    Builder& selection()
    {
        m_selection = true;
        return *this;
    }
    std::vector<Item> take() { return std::move(m_items); }

private:
    std::vector<Item> m_items;
    bool m_selection = false;
};

// The filter items that history, recent and search results share (kinds 9 and 11).
void add_found_filter_items(Builder& menu, const Selection& s, const Context& c)
{
    const bool one_filter = s.count == 1 && s.filters == 1;
    menu.add(ADD_FAVORITES).add(LOCATE_CATEGORY, s.count == 1).add(LOCATE_FILE, s.count == 1).separator();
    menu.add(EDIT, one_filter).add(SUBMIT, false).add(IMPORT, s.count == 1 && c.project_open);
}


// A user folder or a storage folder (kinds 4 and 5): its own items without a selection, else the selected rows'.
void add_user_folder_items(Builder& menu, const Category& category, const Selection& s, const Context& c)
{
    const bool one = s.count == 1;
    const bool one_filter = one && s.filters == 1;
    const bool filters_only = s.filters > 0 && s.folders == 0;
    const bool folders_only = s.folders > 0 && s.filters == 0;
    if (s.count == 0)
    {
        menu.add(NEW_FOLDER).add(NEW_FILTER).add(LOCATE_FOLDER);
        if (category.kind == PVNLib::CATEGORY_USER_STORAGE)
            menu.add(SET_DEFAULT, !category.is_default).separator().add(PROPERTIES);
        return;
    }
    menu.selection();
    if (filters_only)
        menu.add(ADD_FAVORITES).add(LOCATE_FILE, one);
    if (folders_only)
        menu.add(NEW_FOLDER, one);
    if (one && s.folders == 1)
        menu.add(NEW_FILTER);
    if (folders_only)
        menu.add(LOCATE_FOLDER, one);
    if (one_filter)
        menu.add(RENAME);
    if (folders_only)
        menu.add(RENAME, one);
    menu.add(DELETE);
    if (filters_only)
        menu.separator().add(EDIT, one_filter).add(SUBMIT, one_filter).add(IMPORT, one_filter && c.project_open);
}

// A favourites folder (kind 7).
void add_favorites_folder_items(Builder& menu, const Category& category, const Selection& s, const Context& c)
{
    const bool one = s.count == 1;
    const bool one_filter = one && s.filters == 1;
    if (s.count == 0)
    {
        menu.add(NEW_FOLDER);
        if (category.below_favorites_root)
            menu.add(SET_DEFAULT, !category.is_default);
        return;
    }
    menu.selection();
    if (s.folders == 0)
        menu.add(ADD_FAVORITES, false).add(LOCATE_FILE, one).add(LOCATE_CATEGORY, one_filter);
    else if (s.filters == 0)
        menu.add(NEW_FOLDER, one).add(RENAME, one);
    menu.separator().add(DELETE);
    if (s.folders == 0)
        menu.add(EDIT, one_filter).add(SUBMIT, false).add(IMPORT, one && c.project_open);
}

// A folder of the open project (kind 15).
void add_project_folder_items(Builder& menu, const Category& category, const Selection& s)
{
    const bool one = s.count == 1;
    if (s.count == 0)
        menu.add(NEW_FOLDER).add(NEW_FILTER).add(SET_DEFAULT, !category.is_default && category.parent_is_project_root);
    else if (one && s.filters == 1)
        menu.selection().add(EDIT).add(RENAME).add(DELETE);
    else if (one)
        menu.selection().add(NEW_FOLDER).add(NEW_FILTER).add(RENAME).add(DELETE);
    else
        menu.selection().add(DELETE);
}

// The root of the project's folders (kind 16).
void add_project_root_items(Builder& menu, const Selection& s)
{
    const bool folders_only = s.folders > 0 && s.filters == 0;
    if (s.count == 0)
        menu.add(NEW_FOLDER);
    else if (s.count == 1)
    {
        menu.selection();
        if (s.folders == 1)
            menu.add(NEW_FOLDER).add(NEW_FILTER);
        menu.add(RENAME);
        if (s.folders == 1)
            menu.add(SET_DEFAULT, !s.single_folder_is_default);
        menu.separator();
        if (folders_only)
            menu.add(DELETE, !s.holds_default_folder);
    }
    else
        menu.selection().add(DELETE, !s.holds_default_folder);
}

} // namespace

double keyboard_menu_y(double row_top, double scroll, double height)
{
    const double top = row_top - scroll;
    if (top < 0)
        return 26;
    if (top >= height)
        return height - 26;
    return top + 28;
}

std::vector<Item> tree_menu(const Category& category)
{
    Builder menu;
    const bool not_default = !category.is_default;
    switch (category.kind)
    {
    case PVNLib::CATEGORY_LIBRARY:
    case PVNLib::CATEGORY_LIBRARY_GROUP:
        menu.add(DOWNLOAD).separator().add(DELETE);
        break;
    case PVNLib::CATEGORY_LIBRARY_ROOT:
        menu.add(DOWNLOAD);
        break;
    case PVNLib::CATEGORY_USER:
        menu.add(NEW_FOLDER).add(NEW_FILTER).add(LOCATE_FOLDER).add(RENAME).add(DELETE);
        break;
    case PVNLib::CATEGORY_USER_STORAGE:
        menu.add(NEW_FOLDER).add(NEW_FILTER).add(LOCATE_FOLDER).add(SET_DEFAULT, not_default).add(UNLINK, not_default);
        menu.separator().add(PROPERTIES);
        break;
    case PVNLib::CATEGORY_USER_ROOT:
        menu.add(L"Add Storage Folder...").add(L"Refresh");
        break;
    case PVNLib::CATEGORY_SHORTCUTS:
        if (category.below_favorites_root)
            menu.add(NEW_FOLDER).add(RENAME).add(SET_DEFAULT, not_default).separator().add(DELETE, not_default);
        else
            menu.add(NEW_FOLDER).add(RENAME).separator().add(DELETE);
        break;
    case PVNLib::CATEGORY_FAVORITES_ROOT:
        menu.add(NEW_FOLDER);
        break;
    case PVNLib::CATEGORY_SEARCH_RESULT:
        menu.add(REMOVE_FROM_LIST);
        break;
    case PVNLib::CATEGORY_RECENT:
    case PVNLib::CATEGORY_RECENT_ROOT:
        menu.add(CLEAR, category.holds_filters);
        break;
    case PVNLib::CATEGORY_PROJECT:
        menu.add(NEW_FOLDER)
            .add(NEW_FILTER)
            .add(RENAME)
            .add(SET_DEFAULT, not_default && category.parent_is_project_root);
        menu.separator().add(DELETE, not_default);
        break;
    case PVNLib::CATEGORY_PROJECT_ROOT:
        menu.add(NEW_FOLDER);
        break;
    default:
        break; // a search root, new and transaction filters, unknown kinds: no menu
    }
    return menu.take();
}

std::vector<Item> list_menu(const Category& category, const Selection& s, const Context& c)
{
    Builder menu;
    const bool none = s.count == 0;
    const bool one = s.count == 1;
    const bool one_filter = one && s.filters == 1;
    const bool folders_only = s.folders > 0 && s.filters == 0;
    switch (category.kind)
    {
    case PVNLib::CATEGORY_LIBRARY:
        if (none)
            menu.add(DOWNLOAD);
        else
            menu.selection()
                .add(ADD_FAVORITES)
                .add(LOCATE_FILE, one_filter && c.library_has_filters)
                .add(DELETE)
                .separator()
                .add(EDIT, one_filter)
                .add(SUBMIT, false)
                .add(IMPORT, c.project_open);
        break;
    case PVNLib::CATEGORY_LIBRARY_GROUP:
    case PVNLib::CATEGORY_LIBRARY_ROOT:
        menu.add(DOWNLOAD);
        if (s.folders > 0)
            menu.selection().separator().add(DELETE);
        break;
    case PVNLib::CATEGORY_USER:
    case PVNLib::CATEGORY_USER_STORAGE:
        add_user_folder_items(menu, category, s, c);
        break;
    case PVNLib::CATEGORY_USER_ROOT:
        if (none)
            menu.add(L"Add Storage Folder...");
        else if (folders_only)
        {
            menu.selection().add(LOCATE_FOLDER, one).add(NEW_FOLDER, one);
            if (one)
                menu.add(NEW_FILTER);
            menu.add(SET_DEFAULT, one && !s.single_folder_is_default)
                .add(UNLINK, !s.holds_default_folder)
                .separator()
                .add(PROPERTIES, one);
        }
        break;
    case PVNLib::CATEGORY_SHORTCUTS:
        add_favorites_folder_items(menu, category, s, c);
        break;
    case PVNLib::CATEGORY_FAVORITES_ROOT:
        if (none)
            menu.add(NEW_FOLDER);
        else
            menu.selection()
                .add(NEW_FOLDER, s.count < 2)
                .add(RENAME, one)
                .add(SET_DEFAULT, one && !s.single_folder_is_default)
                .separator()
                .add(DELETE, !s.holds_default_folder);
        break;
    case PVNLib::CATEGORY_SEARCH_RESULT:
        if (none)
            menu.add(REMOVE_FROM_LIST);
        else
            add_found_filter_items(menu.selection(), s, c);
        break;
    case PVNLib::CATEGORY_SEARCH_ROOT:
        if (!none)
            menu.selection().add(REMOVE_FROM_LIST);
        break;
    case PVNLib::CATEGORY_RECENT:
        if (none)
            menu.add(CLEAR, category.holds_filters);
        else
        {
            add_found_filter_items(menu.selection(), s, c);
            menu.separator().add(L"Remove from History");
        }
        break;
    case PVNLib::CATEGORY_RECENT_ROOT:
        if (none)
            menu.add(CLEAR, category.holds_filters);
        else
            menu.selection().add(CLEAR, s.holds_filters);
        break;
    case PVNLib::CATEGORY_PROJECT:
        add_project_folder_items(menu, category, s);
        break;
    case PVNLib::CATEGORY_PROJECT_ROOT:
        add_project_root_items(menu, s);
        break;
    default:
        break; // 13, 14: no menu
    }
    return menu.take();
}

} // namespace PVN::CategoryMenus
