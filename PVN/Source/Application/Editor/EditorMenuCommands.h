// The filter editor's rendering-settings and dialog commands: the Filter menu's anti-aliasing, jittering, clip HDR,
// diagnostics and render channels, the filter's own dialogs (information, order of controls, overrides), the border
// and the Help menu. Every change of the filter goes into the undo list as one step. The form owns one, reached as
// menu_commands(). It is given the window's operations (the steps' target), what else it asks of the window
// (EditorMenuSession), the undo list and the services. Its bodies are EditorMenuCommands.cpp. UI thread only.
#pragma once

#include "Application/Editor/EditorHelpTopics.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>

namespace Controls
{
class ControlNotificationEventArgs;
}

namespace PVN
{

class EditorMenuSession;
class FilterEditorOperations;
class ServicesHost;
class UndoRedoList;

class EditorMenuCommands : public EditorHelpTopics, public virtual Zelk::Features::NonCopyable
{
public:
    EditorMenuCommands(FilterEditorOperations& operations, EditorMenuSession& session, UndoRedoList& undo,
                       ServicesHost& services)
        : m_operations(operations), m_session(session), m_undo(undo), m_services(services)
    {
    }

    // ---- Rendering settings, the border ----
    // An anti-aliasing item (56 to 65), a jittering item (67 to 72), a diagnostics item (75 to 77).
    void choose_antialiasing(std::uint32_t item);
    void toggle_clip_hdr();
    void choose_jitter(std::uint32_t item);
    void choose_diagnostics(std::uint32_t item);
    void toggle_border();
    // The Filter menu as it opens: its checks from the preview's settings and the Render Channels submenu.
    void update_filter_menu();
    // Jittered Sampling as it opens: the item of the preview's jitter is checked.
    void update_jitter_menu();
    void fill_render_channels_menu();

    // ---- The filter's dialogs ----
    void edit_filter_info();
    void edit_controls_order();
    void edit_overrides();

    // ---- Help ----
    // The help's index page for the editor window.
    void show_help_index();
    void show_help_topic(std::int32_t topic, const std::wstring& first = std::wstring(),
                         const std::wstring& second = std::wstring()) override;
    void open_tracked_url(std::int32_t type);
    void show_about();

private:
    // The render channel items and "Configure Channels..." of the Render Channels submenu.
    void on_render_channel(const Controls::ControlNotificationEventArgs& arguments);
    void on_configure_channels(const Controls::ControlNotificationEventArgs& arguments);

    FilterEditorOperations& m_operations;
    EditorMenuSession& m_session;
    UndoRedoList& m_undo;
    ServicesHost& m_services;
};

} // namespace PVN
