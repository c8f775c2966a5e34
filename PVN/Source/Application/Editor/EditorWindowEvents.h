// The filter editor's window parts as event sources: the tool strips over the preview and the workspace, the message
// log's list, the window's show, activation and resize, the keyboard, and the preview's colour inspection and menu. The
// form owns one and binds it once its controls are built. It is given what it works on: what it asks of the window
// (EditorWindowSession), the window's operations, the controls, the window parts, the message log, the notices and the
// services, and the editing's and the menu commands' offers. Its bodies sit beside the parts they serve:
// EditorWindowEvents.cpp (binding, tool strips, window events), FilterEditorMessageLog.cpp (the log's list) and
// FilterEditorKeys.cpp (keyboard, preview inspection and menu), EditorOutsideEvents.cpp (outside requests, preferences,
// notice links and posted settings rebuilds while the window runs). UI thread only.
#pragma once

#include "Controls/TimerWrapper.h"
#include "Controls/Workspace/FilterEditor.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

namespace Zelk::OS
{
class Environment;
}

namespace PVNCommon
{
class ExternalCommandEvent;
class ExternalFilterLoadEvent;
class ExternalProjectLoadEvent;
} // namespace PVNCommon

namespace PVN
{

class ComponentSettingsRebuildEvent;
struct EditorControls;
class EditorHelpTopics;
class EditorImageState;
class EditorPreviewCommands;
class EditorWindowSession;
struct EditorWindowParts;
class FilterEditorOperations;
class MessageLog;
class PreferencesChangedEvent;
class DocumentServices;
class ServicesHost;

class EditorWindowEvents : public virtual Zelk::Features::NonCopyable
{
public:
    EditorWindowEvents(EditorWindowSession& session, FilterEditorOperations& operations, const EditorControls& controls,
                       EditorWindowParts& parts, MessageLog& log, EditorImageState& notices, ServicesHost& services,
                       DocumentServices& documents, EditorPreviewCommands& preview_commands, EditorHelpTopics& help)
        : m_session(session), m_operations(operations), m_controls(controls), m_parts(parts), m_log(log),
          m_notices(notices), m_services(services), m_document_services(documents),
          m_preview_commands(preview_commands), m_help(help)
    {
    }
    // Leaves the application's events; never throws.
    ~EditorWindowEvents();

    // The events of each window part, bound as the form builds it: the window's own (before its parts exist),
    // the preview's tool strip, the palette's toggle, the message log, the workspace's tool strip and the preview.
    void bind_window();
    void bind_preview_tools();
    void bind_palette_toggle();
    void bind_log();
    void bind_workspace_tools();
    void bind_preview();
    // The application's events that reach the window while it exists.
    void bind_environment();
    // The application's events left again (the form's release); nothing when they are not bound. The release
    // leaves the four of the application one by one among its other steps, then the rest at once.
    enum class OutsideEvent
    {
        preferences_changed,
        external_command,
        external_filter_load,
        external_project_load,
    };
    void unbind_handler(OutsideEvent event);
    void unbind_environment();
    // The window's own timers go before the window.
    void release_timers() { release_modifiers_timer(); }
    // A notice's link: "NonSeamlessComponentsLink", "ScriptSettingsLink" and "GammaSettingsLink" open their help
    // pages; other links do nothing.
    void on_notice_link(const std::wstring& link);
    // The help topic of a notice's link, 0 for none.
    static std::int32_t notice_link_topic(const std::wstring& link);

private:
    // The tool strips.
    void on_preview_tool(const Controls::ControlNotificationEventArgs& arguments);
    void on_preview_tool_segment(const Controls::DataEventArgs& arguments);
    void on_workspace_tool(const Controls::ControlNotificationEventArgs& arguments);
    void on_workspace_tool_segment(const Controls::DataEventArgs& arguments);
    void on_actual_pixels(const Controls::ControlNotificationEventArgs& arguments);
    void on_preview_zoomed(const Controls::ControlNotificationEventArgs& arguments);
    void on_zoom_to_fit(const Controls::ControlNotificationEventArgs& arguments);
    void on_move_subtree(const Controls::ControlNotificationEventArgs& arguments);
    void on_snap_to_grid(const Controls::ControlNotificationEventArgs& arguments);
    void on_lock_preview(const Controls::ControlNotificationEventArgs& arguments);
    void on_components_toggled(const Controls::ControlNotificationEventArgs& arguments);
    void on_right_area_bounds(const Controls::ControlNotificationEventArgs& arguments);

    // The message log's list.
    void on_log_draw_item(const Controls::DrawItemEventArgs& arguments);
    void on_log_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_log_double_click(const Controls::MouseEventArgs& arguments);

    // The window.
    void on_form_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_form_key_up(const Controls::KeyboardEventArgs& arguments);
    void on_form_system_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_form_system_key_up(const Controls::KeyboardEventArgs& arguments);
    void on_form_shown(const Controls::ShowEventArgs& arguments);
    void on_form_activated(const Controls::ControlNotificationEventArgs& arguments);
    void on_form_deactivated(const Controls::ControlNotificationEventArgs& arguments);
    void on_form_bounds(const Controls::ControlNotificationEventArgs& arguments);
    // A moment after the window became active, the keys held now set the temporary tools (one tick).
    void on_modifiers_timer(const Controls::TimerEventArgs& arguments);
    void release_modifiers_timer();
    // The layout scale changed: the thumbnails are made again at the new scale.
    void on_form_scale(const Controls::ControlNotificationEventArgs& arguments);
    // The workspace's default view, while the user has not moved it, follows the window as it takes its size.
    void follow_default_view();

    // The preview.
    void on_preview_inspect(const Zelk::Events::BaseEventArgs& arguments);
    void on_preview_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_preview_inspect_end(const Controls::ControlNotificationEventArgs& arguments);
    // The preview scrolled or resized: a render it stopped short goes on with the blocks now in view.
    void on_preview_moved(const Controls::ControlNotificationEventArgs& arguments);
    // The pointer came over the preview: its tools and the workspace's follow the modifier keys held now.
    void on_preview_entered(const Controls::MouseEventArgs& arguments);

    // The application's events: a request to open a filter or a project waits for the window to close (a notice
    // says so, once while it shows), and the preferences' workspace toggles follow their values. Each lets the
    // event go on to the other handlers.
    bool on_preferences_changed(Zelk::OS::Environment& environment, const PreferencesChangedEvent& event);
    bool on_external_command(Zelk::OS::Environment& environment, const PVNCommon::ExternalCommandEvent& event);
    bool on_external_filter_load(Zelk::OS::Environment& environment, const PVNCommon::ExternalFilterLoadEvent& event);
    bool on_external_project_load(Zelk::OS::Environment& environment, const PVNCommon::ExternalProjectLoadEvent& event);
    // The component settings rebuild this window posted; another window's is left to its own handler.
    bool on_settings_rebuild(Zelk::OS::Environment& environment, const ComponentSettingsRebuildEvent& event);
    void show_request_notice(const wchar_t* request, const wchar_t* id);

    EditorWindowSession& m_session;
    FilterEditorOperations& m_operations;
    const EditorControls& m_controls;
    EditorWindowParts& m_parts;
    MessageLog& m_log;
    EditorImageState& m_notices;
    ServicesHost& m_services;
    DocumentServices& m_document_services;
    EditorPreviewCommands& m_preview_commands;
    EditorHelpTopics& m_help;
    bool m_environment_bound = false;
    bool m_first_show_done = false;
    // The client height the last resize left: a move keeps the splitters where the user put them.
    double m_layout_height = 0;
    // The default view the first show set, while the user has not moved it.
    std::optional<Controls::FilterEditor::Viewport> m_default_view;
    // Made anew at each activation; gone after its tick.
    std::unique_ptr<Controls::TimerWrapper> m_modifiers_timer;
};

} // namespace PVN
