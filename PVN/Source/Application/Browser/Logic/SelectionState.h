// What the side area and the selection-dependent commands of the main window show for a selection in the library:
// the message over the side tabs, whether the filter's pages show, and which commands are enabled.
#pragma once

#include <string>

namespace PVN::SelectionState
{

struct Input
{
    // The library has no filter to display.
    bool library_empty = false;
    // Exactly one selected row inside the current category.
    bool has_current_item = false;
    // The current item is a filter.
    bool current_item_is_filter = false;
    int selected_rows = 0;
    // Exactly one row is selected and it is a filter.
    bool single_filter = false;
    // The selection holds a filter, and a sub-folder.
    bool selection_has_filter = false;
    bool selection_has_category = false;
    // 1 library browsing, 2 an artboard of a project, 3 choosing a filter for a project.
    int mode = 1;
    // The current category's kind.
    bool shortcuts_category = false;
    bool project_category = false;
    bool inside_favorites = false;
    bool inside_protected_root = false;
    bool submittable_category = false;
    bool has_current_category = true;
    // Mode 3 with a project category: the artboard's shown filter differs from its document's filter.
    bool project_filter_differs = false;
    // The active document is render-ready and its effective settings are seamless.
    bool render_ready = false;
    bool seamless = false;
};

// What the preview shows: the result, or the source image (also the original while Show Original is checked).
constexpr int VIEW_RESULT = 0;
constexpr int VIEW_SOURCE = 1;

struct Output
{
    std::wstring message;
    // The filter's pages show (otherwise the message does).
    bool properties = false;
    bool apply = false;
    bool save_image_as = false;
    // The Filter menu's items follow `properties`; these are its own rules.
    bool add_to_favorites = false;
    bool locate_category = false;
    bool locate_file = false;
    bool copy_image = false;
    bool delete_item = false;
    bool edit = false;
    bool render_channels = false;
    bool submit = false;
    bool show_original = false;
    bool show_border = false;
    // The library is empty: Show Original and Show Border are cleared.
    bool clear_view_checks = false;
    // Mode 3 only: the import button's text and state, and the not-imported notice.
    std::wstring import_text;
    bool import_enabled = false;
    bool not_imported_notice = false;
    // The preview's view mode: for one filter row the result, or the source with Show Original checked; the source
    // for any other selection.
    int view_mode = VIEW_SOURCE;
    bool tool_buttons = true;
};

Output decide(const Input& input, bool show_original_checked);

constexpr const wchar_t* EMPTY_LIBRARY =
    L"There are no filters to display.\nClick 'Download More Filters' or 'Filter Editor'.";
constexpr const wchar_t* NO_ARTBOARD_FILTER = L"This artboard has no filter selected.";
constexpr const wchar_t* NO_PROPERTIES = L"This item has no properties.";
constexpr const wchar_t* NOTHING_SELECTED = L"No items are selected.\nSelect a single item to view its properties.";
constexpr const wchar_t* SEVERAL_SELECTED =
    L"Multiple items are selected.\nSelect a single item to view its properties.";

} // namespace PVN::SelectionState
