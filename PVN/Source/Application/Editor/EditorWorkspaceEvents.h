// The filter editor's workspace as an event source: its gestures (selection, the preview lock's request, deletion,
// zoom, rubber-band selection, scrolls and wires) turned into the form's undo steps, and the paste cascade's reset
// when the view moves. The form owns one and binds it once its workspace is built. It is given what it works on:
// the window's operations (the workspace, the steps' target), what else it asks of the window, the undo list, the
// paste cascade, the notices and the services, and the preview area's and the editing's offers. Its bodies are
// FilterEditorWorkspaceEvents.cpp. UI thread only.
#pragma once

#include "Controls/Workspace/FilterEditor.h"

#include "Zelk_Core/Object.h"

namespace Controls
{
class ControlNotificationEventArgs;
} // namespace Controls

namespace PVN
{

struct EditorPasteCascade;
class EditorImageState;
class EditorSelectionCommands;
class EditorThumbnailRefresh;
class EditorWorkspaceSession;
class FilterEditorOperations;
class ServicesHost;
class UndoRedoList;

class EditorWorkspaceEvents : public virtual Zelk::Features::NonCopyable
{
public:
    EditorWorkspaceEvents(FilterEditorOperations& operations, EditorWorkspaceSession& session, UndoRedoList& undo,
                          EditorPasteCascade& paste, EditorImageState& notices, ServicesHost& services,
                          EditorThumbnailRefresh& thumbnails, EditorSelectionCommands& selection_commands)
        : m_operations(operations), m_session(session), m_undo(undo), m_paste(paste), m_notices(notices),
          m_services(services), m_thumbnails(thumbnails), m_selection_commands(selection_commands)
    {
    }

    // Every workspace event bound: called once the workspace is built.
    void bind_workspace_events();

private:
    void on_selection_change(const Controls::FilterEditor::SelectionChangeEventArgs& arguments);
    void on_lock_preview_request(const Controls::FilterEditor::ComponentLockPreviewEventArgs& arguments);
    void on_delete_request(const Controls::ControlNotificationEventArgs& arguments);
    void on_content_change(const Controls::ControlNotificationEventArgs& arguments);
    void on_zoom_change(const Controls::FilterEditor::ZoomChangeEventArgs& arguments);
    void on_selecting(const Controls::FilterEditor::SelectingEventArgs& arguments);
    void on_interaction_begin(const Controls::ControlNotificationEventArgs& arguments);
    void on_interaction_end(const Controls::ControlNotificationEventArgs& arguments);
    void on_view_moved(const Controls::ControlNotificationEventArgs& arguments);
    void on_pan_zoom_tutorial_done(const Controls::ControlNotificationEventArgs& arguments);
    // The start of a scroll and a zoom request take no action: the gesture's own end records what it changed and
    // the zoom goes ahead as the workspace allows it.
    void on_scroll_begin(const Controls::ControlNotificationEventArgs& arguments);
    void on_zoom_request(Controls::FilterEditor::ZoomRequestEventArgs& arguments);
    void reset_paste_offset();

    FilterEditorOperations& m_operations;
    EditorWorkspaceSession& m_session;
    UndoRedoList& m_undo;
    EditorPasteCascade& m_paste;
    EditorImageState& m_notices;
    ServicesHost& m_services;
    EditorThumbnailRefresh& m_thumbnails;
    EditorSelectionCommands& m_selection_commands;
};

} // namespace PVN
