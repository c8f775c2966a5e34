// The context menus of the category tree and the filter list.
#include "Application/Browser/Logic/CategoryMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

namespace M = PVN::CategoryMenus;

// The menu as one line: items joined by '|', a disabled item in brackets, a separator as '-'.
std::wstring line(const std::vector<M::Item>& items)
{
    std::wstring text;
    for (const M::Item& item : items)
    {
        if (!text.empty())
            text += L'|';
        // A separator is known by its empty text, so an item that lost its text would show up here
        // as '-'.
        text += item.text.empty() ? L"-" : item.enabled ? item.text : L"[" + item.text + L"]";
    }
    // Stays empty for a menu without items, which is how the tables below state that no menu is
    // offered.
    return text;
}

TEST(BrowserCategoryMenusTest, TreeMenuByKind)
{
    struct Case
    {
        M::Category category;
        const wchar_t* menu;
    };
    // Fields left out keep their defaults, so each row names just what matters to it. Being the
    // default folder disables different items by kind: "Set as Default" and "Unlink..." for kind
    // 5, "Set as Default" and "Delete..." for kinds 7 and 15. Kind 7 lacks "Set as Default"
    // altogether unless it lies below the favourites root, whereas kind 15 keeps it and disables
    // it.
    const Case cases[] = {
        {{.kind = 1}, L"Download More Filters...|-|Delete..."},
        {{.kind = 3}, L"Download More Filters..."},
        {{.kind = 4}, L"New Folder...|New Filter|Locate Folder|Rename...|Delete..."},
        {{.kind = 5}, L"New Folder...|New Filter|Locate Folder|Set as Default|Unlink...|-|Properties..."},
        {{.kind = 5, .is_default = true},
         L"New Folder...|New Filter|Locate Folder|[Set as Default]|[Unlink...]|-|Properties..."},
        {{.kind = 6}, L"Add Storage Folder...|Refresh"},
        {{.kind = 7, .below_favorites_root = true, .is_default = true},
         L"New Folder...|Rename...|[Set as Default]|-|[Delete...]"},
        {{.kind = 7}, L"New Folder...|Rename...|-|Delete..."},
        {{.kind = 9}, L"Remove from List"},
        {{.kind = 10}, L""},
        {{.kind = 13}, L""},
        {{.kind = 11}, L"[Clear...]"},
        {{.kind = 12, .holds_filters = true}, L"Clear..."},
        // A project folder deeper than the root offers "Set as Default" disabled.
        {{.kind = 15}, L"New Folder...|New Filter|Rename...|[Set as Default]|-|Delete..."},
        {{.kind = 15, .parent_is_project_root = true},
         L"New Folder...|New Filter|Rename...|Set as Default|-|Delete..."},
        {{.kind = 15, .is_default = true, .parent_is_project_root = true},
         L"New Folder...|New Filter|Rename...|[Set as Default]|-|[Delete...]"},
        {{.kind = 16}, L"New Folder..."},
    };
    // The kind is printed on a failure, but 5, 7 and 15 have several rows, so the menu text is
    // needed to tell which one failed.
    for (const Case& test : cases)
        EXPECT_EQ(line(M::tree_menu(test.category)), test.menu) << test.category.kind;
}

TEST(BrowserCategoryMenusTest, ListMenuByKindAndSelection)
{
    // In all the selections of this test the count equals filters plus folders; a new row should
    // keep the three numbers in step.
    const M::Selection none{};
    const M::Selection one_filter{.count = 1, .filters = 1};
    const M::Selection two_filters{.count = 2, .filters = 2};
    const M::Selection one_folder{.count = 1, .folders = 1};
    // With this context "Import into Project..." is enabled for a single filter of the library or
    // the favourites; with an empty context it is shown disabled.
    const M::Context project{.project_open = true, .library_has_filters = true};
    struct Case
    {
        const char* name;
        M::Category category;
        M::Selection selection;
        M::Context context;
        const wchar_t* menu;
    };
    // The menu depends on the kind of the category and on what is selected in it. "Edit" and
    // "Locate File" work on one filter, so two library filters leave both disabled while "Add to
    // Favorites" and "Delete..." stay enabled. A filter and a folder together in a user folder
    // leave nothing but "Delete...". One selected folder gets folder commands instead: in a user
    // folder the row reads exactly like the tree menu of kind 4. An empty string means that no
    // menu is offered, as for a filter in the storage root.
    const Case cases[] = {
        {"library, nothing", {.kind = 1}, none, {}, L"Download More Filters..."},
        // "Submit To Library..." is never offered in the library.
        {"library, one filter",
         {.kind = 1},
         one_filter,
         project,
         L"Add to Favorites|Locate File|Delete...|-|Edit|[Submit To Library...]|Import into Project..."},
        {"library, two filters",
         {.kind = 1},
         two_filters,
         {.library_has_filters = true},
         L"Add to Favorites|[Locate File]|Delete...|-|[Edit]|[Submit To Library...]|[Import into Project...]"},
        {"downloads with a folder", {.kind = 2}, one_folder, {}, L"Download More Filters...|-|Delete..."},
        {"user folder, nothing",
         {.kind = 5, .is_default = true},
         none,
         {},
         L"New Folder...|New Filter|Locate Folder|[Set as Default]|-|Properties..."},
        {"user folder, one filter",
         {.kind = 4},
         one_filter,
         {},
         L"Add to Favorites|Locate File|Rename...|Delete...|-|Edit|Submit To Library...|[Import into Project...]"},
        {"user folder, one folder",
         {.kind = 4},
         one_folder,
         {},
         L"New Folder...|New Filter|Locate Folder|Rename...|Delete..."},
        {"user folder, mixed", {.kind = 4}, {.count = 2, .filters = 1, .folders = 1}, {}, L"Delete..."},
        {"storage root, two folders with the default",
         {.kind = 6},
         {.count = 2, .folders = 2, .holds_default_folder = true},
         {},
         L"[Locate Folder]|[New Folder...]|[Set as Default]|[Unlink...]|-|[Properties...]"},
        {"storage root, a filter", {.kind = 6}, {.count = 1, .filters = 1}, {}, L""},
        {"favourites, one filter",
         {.kind = 7},
         one_filter,
         project,
         L"[Add to Favorites]|Locate File|Locate Category|-|Delete...|Edit|[Submit To Library...]|Import into Project..."},
        {"favourites, one folder", {.kind = 7}, one_folder, {}, L"New Folder...|Rename...|-|Delete..."},
        {"favourites root, the default folder",
         {.kind = 8},
         {.count = 1, .folders = 1, .single_folder_is_default = true, .holds_default_folder = true},
         {},
         L"New Folder...|Rename...|[Set as Default]|-|[Delete...]"},
        {"recent, one filter",
         {.kind = 9},
         one_filter,
         {},
         L"Add to Favorites|Locate Category|Locate File|-|Edit|[Submit To Library...]|[Import into Project...]"},
        {"search, nothing", {.kind = 10}, none, {}, L""},
        {"search, one", {.kind = 10}, one_filter, {}, L"Remove from List"},
        {"history, one filter",
         {.kind = 11},
         one_filter,
         {},
         L"Add to Favorites|Locate Category|Locate File|-|Edit|[Submit To Library...]|[Import into Project...]|-|"
         L"Remove from History"},
        {"history periods, empty", {.kind = 12}, {.count = 1, .folders = 1}, {}, L"[Clear...]"},
        {"project folder, one filter", {.kind = 15}, one_filter, {}, L"Edit|Rename...|Delete..."},
        {"project folder, two", {.kind = 15}, two_filters, {}, L"Delete..."},
        {"project root, the default folder",
         {.kind = 16},
         {.count = 1, .folders = 1, .single_folder_is_default = true, .holds_default_folder = true},
         {},
         L"New Folder...|New Filter|Rename...|[Set as Default]|-|[Delete...]"},
        {"project items", {.kind = 14}, one_filter, {}, L""},
    };
    // Kinds repeat across the rows, so a failure is reported by the row's name.
    for (const Case& test : cases)
        EXPECT_EQ(line(M::list_menu(test.category, test.selection, test.context)), test.menu) << test.name;
}

// The same category is asked twice, once with a filter selected and once with nothing, so the mark
// has to follow the selection and not the kind. It must be set on all items in the first case and
// on none in the second.
TEST(BrowserCategoryMenusTest, ListItemsForTheSelectionAreMarked)
{
    for (const M::Item& item : M::list_menu({.kind = 4}, {.count = 1, .filters = 1}, {}))
        EXPECT_TRUE(item.for_selection);
    for (const M::Item& item : M::list_menu({.kind = 4}, {}, {}))
        EXPECT_FALSE(item.for_selection);
}

// A menu asked for from the keyboard opens beside its row while the row's top is in view, else at the edge the row
// lies beyond; a 200 high tree scrolled by 100.
TEST(BrowserCategoryMenusTest, AKeyboardMenuOpensBesideItsRowOrAtTheNearEdge)
{
    struct Case
    {
        double row_top;
        double y;
    };
    // In view means from 100 up to but not including 300. There the menu opens 28 below the row's
    // top as seen on screen: 250 - 100 + 28 = 178. No clamping follows, so 290 gives 218 although
    // the tree is 200 high. From 300 on the result is 200 - 26 = 174, and above 100 it is 26,
    // however far away the row lies.
    const Case cases[] = {
        {100, 28},  // first row in view
        {250, 178}, // in the middle
        {290, 218}, // in view near the bottom: beside it, even below the edge
        {300, 174}, // just below the visible part
        {900, 174}, // far below
        {99, 26},   // just above
        {0, 26},
    };
    // The arguments after the row are the scroll position and the visible height, and swapping
    // them would move both edges.
    for (const Case& test : cases)
        EXPECT_EQ(M::keyboard_menu_y(test.row_top, 100, 200), test.y) << test.row_top;
    // The horizontal place is a constant that does not depend on the row; it equals the 26 kept
    // from the upper and lower edges.
    EXPECT_EQ(M::KEYBOARD_MENU_X, 26);
}

} // namespace
