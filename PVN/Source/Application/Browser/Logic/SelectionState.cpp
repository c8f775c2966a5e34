/*
 * Derives the whole state of the side area and commands from one snapshot of the selection,
 * without remembering earlier ones. Two combined conditions, `p` and `s`, drive most commands; the
 * import button and the preview are settled afterwards and otherwise keep Output's defaults.
 */
#include "Application/Browser/Logic/SelectionState.h"

namespace PVN::SelectionState
{

Output decide(const Input& in, bool show_original_checked)
{
    Output out;
    // The order matters: an empty library outranks everything, and mode 2 replaces the row-count
    // messages. A single filter leaves the message empty.
    if (in.library_empty)
        out.message = EMPTY_LIBRARY;
    else if (in.has_current_item)
        out.message = in.single_filter ? L"" : in.mode == 2 ? NO_ARTBOARD_FILTER : NO_PROPERTIES;
    else if (in.mode == 2)
        out.message = NO_ARTBOARD_FILTER;
    else
        out.message = in.selected_rows == 0 ? NOTHING_SELECTED : SEVERAL_SELECTED;

    const bool p = !in.library_empty && in.has_current_item && in.current_item_is_filter;
    const bool s = in.single_filter;
    out.properties = p;
    out.apply = p;
    out.save_image_as = p && in.selected_rows == 1;
    // Several selected filters go to Favorites together: this one needs no single current filter.
    out.add_to_favorites =
        in.selection_has_filter && !in.selection_has_category && !in.project_category && !in.inside_favorites;
    out.locate_category = p && in.shortcuts_category && s;
    out.locate_file = p && s && !in.project_category;
    out.copy_image = s && p;
    out.delete_item = p && s && !in.inside_protected_root;
    out.edit = p && s;
    out.render_channels = p && s;
    out.submit = p && s && in.submittable_category;
    out.show_original = s && p;
    // The border is refused only for a ready render that is not seamless; until the render is
    // ready it stays available.
    out.show_border = s && p && (!in.render_ready || in.seamless);
    out.clear_view_checks = in.library_empty;

    if (in.mode == 3)
    {
        out.import_text = !s || in.project_category ? L"Select this Filter" : L"Import this Filter";
        // A filter in the project's own category can be chosen only if it differs from the present
        // one. Without a single filter, the button stays disabled.
        if (s && in.has_current_category && in.project_category)
            out.import_enabled = in.project_filter_differs;
        else if (s)
        {
            out.not_imported_notice = true;
            out.import_enabled = true;
        }
    }

    // Any other selection keeps the defaults: source view, with the tool buttons on.
    if (in.selected_rows == 1 && s)
    {
        out.view_mode = show_original_checked ? VIEW_SOURCE : VIEW_RESULT;
        out.tool_buttons = p;
    }
    return out;
}

} // namespace PVN::SelectionState
