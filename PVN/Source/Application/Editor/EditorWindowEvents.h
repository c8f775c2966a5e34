// The filter editor's window parts as event sources: the tool strips over the preview and the workspace, the
// message log's list, the window's show, activation and resize, the keyboard, and the preview's colour inspection
// and menu. The form owns one and binds it once its controls are built; it reaches the form's controls through
// the form. Its bodies sit beside the parts they serve: EditorWindowEvents.cpp (binding, tool strips, window
// events), FilterEditorMessageLog.cpp (the log's list) and FilterEditorKeys.cpp (keyboard, preview inspection
// and menu). UI thread only.
#pragma once

#include "Zelk_Core/Object.h"

namespace Controls
{
class ContextMenuEventArgs;
class ControlNotificationEventArgs;
class DataEventArgs;
class DrawItemEventArgs;
class KeyboardEventArgs;
class MouseEventArgs;
class ShowEventArgs;
} // namespace Controls

namespace Zelk::Events
{
class BaseEventArgs;
}

namespace PVN
{

class FilterEditorForm;

class EditorWindowEvents : public virtual Zelk::Features::NonCopyable
{
public:
    explicit EditorWindowEvents(FilterEditorForm& editor) : m_editor(editor) {}

    // Every window part's event bound: called once the form's controls are built.
    void bind();

private:
    // The tool strips.
    void on_preview_tool(Controls::ControlNotificationEventArgs& arguments);
    void on_preview_tool_segment(Controls::DataEventArgs& arguments);
    void on_workspace_tool(Controls::ControlNotificationEventArgs& arguments);
    void on_workspace_tool_segment(Controls::DataEventArgs& arguments);
    void on_actual_pixels(Controls::ControlNotificationEventArgs& arguments);
    void on_zoom_to_fit(Controls::ControlNotificationEventArgs& arguments);
    void on_move_subtree(Controls::ControlNotificationEventArgs& arguments);
    void on_snap_to_grid(Controls::ControlNotificationEventArgs& arguments);
    void on_components_toggled(Controls::ControlNotificationEventArgs& arguments);
    void on_right_area_bounds(Controls::ControlNotificationEventArgs& arguments);

    // The message log's list.
    void on_log_draw_item(Controls::DrawItemEventArgs& arguments);
    void on_log_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_log_double_click(Controls::MouseEventArgs& arguments);

    // The window.
    void on_form_key_down(Controls::KeyboardEventArgs& arguments);
    void on_form_key_up(Controls::KeyboardEventArgs& arguments);
    void on_form_shown(Controls::ShowEventArgs& arguments);
    void on_form_activated(Controls::ControlNotificationEventArgs& arguments);
    void on_form_deactivated(Controls::ControlNotificationEventArgs& arguments);
    void on_form_bounds(Controls::ControlNotificationEventArgs& arguments);

    // The preview.
    void on_preview_inspect(Zelk::Events::BaseEventArgs& arguments);
    void on_preview_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_preview_inspect_end(Controls::ControlNotificationEventArgs& arguments);

    FilterEditorForm& m_editor;
    bool m_first_show_done = false;
    // The client height the last resize left: a move keeps the splitters where the user put them.
    double m_layout_height = 0;
};

} // namespace PVN
