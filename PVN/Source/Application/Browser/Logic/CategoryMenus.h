// The items of the category tree's and the filter list's context menus: which appear, in which order and which are
// enabled, by the kind of the current category (the library's category type numbers, PVNLib::CATEGORY_*) and the list's selection.
#pragma once

#include <string>
#include <vector>

namespace PVN::CategoryMenus
{

struct Item
{
    // Empty for a separator.
    std::wstring text;
    bool enabled = true;
    // Runs for the selected rows rather than for the current category.
    bool for_selection = false;
    bool operator==(const Item&) const = default;
};

// The current category of the tree.
struct Category
{
    int kind = 0;
    bool below_favorites_root = false;
    // The default storage folder, the default favourites folder, the project's default folder.
    bool is_default = false;
    bool parent_is_project_root = false;
    // The category and its sub-folders hold any filter.
    bool holds_filters = false;
};

// The list's selected rows.
struct Selection
{
    int count = 0;
    int filters = 0;
    int folders = 0;
    // For one selected folder: it is the default folder of its kind.
    bool single_folder_is_default = false;
    // The selection holds the default storage, favourites or project folder.
    bool holds_default_folder = false;
    // Kind 12: some selected period holds a filter.
    bool holds_filters = false;
};

struct Context
{
    bool project_open = false;
    bool library_has_filters = false;
};

// Where a menu asked for from the keyboard opens, in the control's own coordinates: at x 26 and, for an anchor
// row whose top lies row_top into the content, beside the row while it is in view (its top within the visible
// part), else 26 below the top edge or 26 above the bottom edge, on the side the row lies beyond.
constexpr double KEYBOARD_MENU_X = 26;
double keyboard_menu_y(double row_top, double scroll, double height);

std::vector<Item> tree_menu(const Category& category);
std::vector<Item> list_menu(const Category& category, const Selection& selection, const Context& context);

} // namespace PVN::CategoryMenus
