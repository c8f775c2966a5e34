// The filter editor's workspace as an event source: its gestures (selection, the preview lock's request, deletion,
// zoom, rubber-band selection, scrolls and wires) turned into the form's undo steps, and the paste cascade's reset
// when the view moves. The form owns one and binds it once its workspace is built; it reaches the form's copies,
// controls and undo list through the form. Its bodies are FilterEditorWorkspaceEvents.cpp. UI thread only.
#pragma once

#include "Controls/Workspace/FilterEditor.h"

#include "Zelk_Core/Object.h"

namespace Controls
{
class ControlNotificationEventArgs;
} // namespace Controls

namespace PVN
{

class FilterEditorForm;

class EditorWorkspaceEvents : public virtual Zelk::Features::NonCopyable
{
public:
    explicit EditorWorkspaceEvents(FilterEditorForm& editor) : m_editor(editor) {}

    // Every workspace event bound: called once the workspace is built.
    void bind_workspace_events();

private:
    void on_selection_change(Controls::FilterEditor::SelectionChangeEventArgs& arguments);
    void on_lock_preview_request(Controls::FilterEditor::ComponentLockPreviewEventArgs& arguments);
    void on_delete_request(Controls::ControlNotificationEventArgs& arguments);
    void on_zoom_change(Controls::FilterEditor::ZoomChangeEventArgs& arguments);
    void on_selecting(Controls::FilterEditor::SelectingEventArgs& arguments);
    void on_interaction_begin(Controls::ControlNotificationEventArgs& arguments);
    void on_interaction_end(Controls::ControlNotificationEventArgs& arguments);
    void on_view_moved(Controls::ControlNotificationEventArgs& arguments);
    void on_pan_zoom_tutorial_done(Controls::ControlNotificationEventArgs& arguments);
    void reset_paste_offset();

    FilterEditorForm& m_editor;
};

} // namespace PVN
