// The filter editor's window part events: their binding, the tool strips' tools and buttons, and the window
// events that keep the layout: the first show restores the splitters' places, a resize keeps the side area at its
// height where it can, activation and deactivation hide the colour read-out.
#include "Application/Editor/EditorWindowEvents.h"

#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorPreviewCommands.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/EditorWindowSession.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/ScriptBasedControl.h"
#include "Controls/Widgets/DisclosureTriangle.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/SegmentedView.h"
#include "Controls/Widgets/Splitter.h"
#include "Controls/Workspace/FilterEditor.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

namespace
{

// The side area's height as the window is built.
constexpr double SIDE_HEIGHT = 436;
// The one-shot timer that reads the keyboard's state after the window became active.
constexpr std::uint64_t MODIFIERS_TIMER_ID = 197;
constexpr std::uint32_t MODIFIERS_TIMER_DELAY = 20;
constexpr const wchar_t* PAN_ZOOM_NOTICE = L"PanZoomTutorialID";

} // namespace

void EditorWindowEvents::bind_window()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::Form& form = m_session.get_form();
    form.m_key_down_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_form_key_down));
    form.m_key_up_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_form_key_up));
    form.m_alt_key_down_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_form_system_key_down));
    form.m_alt_key_up_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_form_system_key_up));
    form.m_show_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_form_shown));
    form.m_bounds_changed_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_form_bounds));
    form.m_scale_changed_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_form_scale));
    form.m_activated_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_form_activated));
    form.m_deactivated_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_form_deactivated));
}

void EditorWindowEvents::bind_preview_tools()
{
    using Zelk::Events::make_invoke_adapter;
    EditorWindowParts& parts = m_parts;
    parts.preview_tools->change_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_preview_tool));
    parts.preview_tools->data_event.set_handler(
        make_invoke_adapter(this, &EditorWindowEvents::on_preview_tool_segment));
    parts.actual_pixels->click_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_actual_pixels));
    parts.lock_preview->click_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_lock_preview));
}

void EditorWindowEvents::bind_palette_toggle()
{
    using Zelk::Events::make_invoke_adapter;
    m_parts.components->change_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_components_toggled));
}

void EditorWindowEvents::bind_log()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::ListBox& log = *m_parts.log_list;
    log.m_draw_item_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_log_draw_item));
    log.m_context_menu_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_log_context_menu));
    log.m_item_double_click_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_log_double_click));
}

void EditorWindowEvents::bind_workspace_tools()
{
    using Zelk::Events::make_invoke_adapter;
    EditorWindowParts& parts = m_parts;
    parts.workspace_tools->change_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_workspace_tool));
    parts.workspace_tools->data_event.set_handler(
        make_invoke_adapter(this, &EditorWindowEvents::on_workspace_tool_segment));
    parts.zoom_to_fit->click_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_zoom_to_fit));
    parts.move_subtree->click_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_move_subtree));
    parts.snap_to_grid->click_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_snap_to_grid));
    m_controls.right_area->bounds_changed_event.set_handler(
        make_invoke_adapter(this, &EditorWindowEvents::on_right_area_bounds));
}

void EditorWindowEvents::bind_preview()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::FilterPreview& preview = *m_controls.preview;
    preview.m_inspect_color_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_preview_inspect));
    preview.m_inspect_finished_event.set_handler(
        make_invoke_adapter(this, &EditorWindowEvents::on_preview_inspect_end));
    preview.m_context_menu_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_preview_context_menu));
    preview.m_zoom_changed.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_preview_zoomed));
    preview.m_scroll_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_preview_moved));
    preview.m_bounds_changed_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_preview_moved));
    preview.m_mouse_enter_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_preview_entered));
}

void EditorWindowEvents::on_right_area_bounds(const Controls::ControlNotificationEventArgs&)
{
    m_session.layout_workspace_toolbar();
    follow_default_view();
}

void EditorWindowEvents::on_preview_tool(const Controls::ControlNotificationEventArgs&)
{
    for (std::uint32_t segment = 0; segment < 3; ++segment)
        if (m_parts.preview_tools->is_segment_selected(segment))
            m_controls.preview->set_mouse_mode(static_cast<int>(segment));
}

void EditorWindowEvents::on_preview_tool_segment(const Controls::DataEventArgs& arguments)
{
    const auto segment = reinterpret_cast<std::uintptr_t>(arguments.data);
    if (segment == 1)
        m_controls.preview->reset_zoom();
    else if (segment == 0)
        m_controls.preview->zoom_to_fit();
}

void EditorWindowEvents::on_workspace_tool(const Controls::ControlNotificationEventArgs&)
{
    for (std::uint32_t segment = 0; segment < 3; ++segment)
        if (m_parts.workspace_tools->is_segment_selected(segment))
            m_controls.workspace->set_tool(segment);
}

void EditorWindowEvents::on_workspace_tool_segment(const Controls::DataEventArgs& arguments)
{
    const auto segment = reinterpret_cast<std::uintptr_t>(arguments.data);
    Controls::FilterEditor& workspace = *m_controls.workspace;
    if (segment == 0)
    {
        workspace.select_all();
        workspace.refresh();
    }
    else if (segment == 1)
        workspace.fit_view();
    else if (segment == 2)
        workspace.zoom_to_actual_size();
}

void EditorWindowEvents::on_preview_zoomed(const Controls::ControlNotificationEventArgs&)
{
    // The zoom items follow the new factor while the preview shows a picture; a render still running goes on with
    // the blocks now in view.
    Controls::FilterPreview& preview = *m_controls.preview;
    const bool picture = m_parts.preview_tools->is_enabled();
    m_parts.actual_pixels->set_enabled(picture && preview.get_zoom_factor() != 1);
    m_preview_commands.update_preview_menu(picture);
    PVNLib::RenderingManager* manager = m_session.get_preview_manager();
    if (manager != nullptr && manager->has_rendering_storage() && !manager->is_rendering_complete())
        manager->update_rendering();
}

void EditorWindowEvents::on_actual_pixels(const Controls::ControlNotificationEventArgs&)
{
    m_controls.preview->reset_zoom();
}

void EditorWindowEvents::on_zoom_to_fit(const Controls::ControlNotificationEventArgs&)
{
    m_controls.workspace->fit_view();
}

void EditorWindowEvents::on_move_subtree(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { m_session.toggle_move_subtree(); });
}

void EditorWindowEvents::on_snap_to_grid(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { m_session.toggle_snap_to_grid(); });
}

void EditorWindowEvents::on_lock_preview(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { m_preview_commands.follow_preview_lock_box(); });
}

void EditorWindowEvents::on_components_toggled(const Controls::ControlNotificationEventArgs&)
{
    m_session.set_components_visible(m_parts.components->get_state());
}

void EditorWindowEvents::on_form_shown(const Controls::ShowEventArgs& arguments)
{
    // Hidden: the window's place and its splitters' are kept for the next time.
    if (!arguments.shown)
    {
        m_session.reporting([this] { m_session.store_window_place(); });
        return;
    }
    if (m_first_show_done)
        return;
    m_session.restore_splitters();
    // The window waits for the presets' images, whose end enables it again.
    m_session.get_form().set_enabled(false);
    Controls::FilterEditor& workspace = *m_controls.workspace;
    if (workspace.get_component_manager() != nullptr)
    {
        const bool stored = workspace.find_viewport(std::wstring()) != nullptr;
        workspace.restore_top_level_view(m_session.is_new_filter());
        if (!stored)
            m_default_view = *workspace.find_viewport(std::wstring());
    }
    // Until the user has panned and zoomed a few times, the first show tells how.
    if (m_services.get_preferences().get_editor_pan_zoom_tip())
    {
        m_notices.show_notice(*m_controls.workspace_holder,
                              std::wstring(L"To pan, hold the right mouse button and drag.") +
                                  Controls::ScriptBasedControl::get_format(0) + L"To zoom, use the mouse wheel.",
                              PAN_ZOOM_NOTICE, -1);
        workspace.start_tutorial_tracking();
    }
    workspace.refresh();
    m_first_show_done = true;
    if (m_session.get_preview_manager() != nullptr)
        m_session.reporting([this] {
            m_session.bind_initial_images_events();
            m_session.begin_preset_images_loading();
        });
    m_session.update_group_commands();
    m_parts.workspace_tools->get_view()->set_focus();
}

void EditorWindowEvents::on_form_activated(const Controls::ControlNotificationEventArgs&)
{
    if (m_session.color_inspector() && m_session.get_form().get_focused_control(false) != m_controls.preview)
        m_session.color_inspector()->hide();
    // Keys pressed or released while another window was active leave no temporary tool behind: the keyboard's
    // state is read a moment after the activation, once the system has told the window what is held.
    release_modifiers_timer();
    m_modifiers_timer = std::make_unique<Controls::TimerWrapper>(m_session.get_form().get_handle(), MODIFIERS_TIMER_ID,
                                                                 MODIFIERS_TIMER_DELAY);
    m_modifiers_timer->timer_event.set_handler(make_invoke_adapter(this, &EditorWindowEvents::on_modifiers_timer));
}

void EditorWindowEvents::on_modifiers_timer(const Controls::TimerEventArgs&)
{
    release_modifiers_timer();
    m_session.sync_modifier_tools();
}

void EditorWindowEvents::release_modifiers_timer()
{
    if (!m_modifiers_timer)
        return;
    std::unique_ptr<Controls::TimerWrapper> timer = std::move(m_modifiers_timer);
    timer->release();
}

void EditorWindowEvents::on_form_deactivated(const Controls::ControlNotificationEventArgs&)
{
    if (m_session.color_inspector())
        m_session.color_inspector()->hide();
}

void EditorWindowEvents::on_form_bounds(const Controls::ControlNotificationEventArgs&)
{
    m_session.record_window_frame();
    // The window's events are bound before its parts are built: a move or resize that comes meanwhile has no
    // side area to keep and no tool strip or workspace to lay out yet.
    if (m_controls.side_area == nullptr)
        return;
    // After a resize the side area keeps its height while the preview above it can give room.
    const double height = m_session.get_form().get_client_rect().height();
    const double side = m_controls.side_area->get_bounds().height();
    Controls::Splitter* splitter = m_parts.preview_splitter;
    if (height != m_layout_height && side < SIDE_HEIGHT && splitter != nullptr)
        splitter->move_by(side - SIDE_HEIGHT);
    m_layout_height = height;
    m_session.layout_workspace_toolbar();
    follow_default_view();
}

void EditorWindowEvents::on_form_scale(const Controls::ControlNotificationEventArgs&)
{
    // The boxes' thumbnails were rendered at the old scale.
    if (!m_session.get_thumbnails_manager())
        return;
    m_session.reporting([this] {
        if (m_session.get_thumbnails_manager()->has_rendering_storage())
            m_session.get_thumbnails_manager()->stop_rendering();
        m_operations.set_thumbnails_size(static_cast<std::int32_t>(m_controls.workspace->get_thumbnail_size()));
    });
}

void EditorWindowEvents::on_preview_moved(const Controls::ControlNotificationEventArgs&)
{
    // Not while a change of the filter holds rendering back: its end starts the render again.
    PVNLib::RenderingManager* manager = m_session.get_preview_manager();
    if (manager != nullptr && !m_session.is_rendering_suspended() && manager->has_rendering_storage() &&
        !manager->is_rendering_complete())
        manager->update_rendering();
}

void EditorWindowEvents::on_preview_entered(const Controls::MouseEventArgs&)
{
    m_session.sync_modifier_tools();
}

void EditorWindowEvents::follow_default_view()
{
    // The window manager gives the window its size after the first show: a default view the user has not moved
    // yet follows the workspace's size. Every zoom and pan stores the view, a resize does not: while the stored
    // view is the default one, nobody moved it.
    if (!m_default_view || m_controls.workspace == nullptr)
        return;
    Controls::FilterEditor& workspace = *m_controls.workspace;
    if (workspace.get_component_manager() == nullptr || !workspace.get_current_group().empty())
        return;
    const Controls::FilterEditor::Viewport* stored = workspace.find_viewport(std::wstring());
    if (stored != nullptr && stored->origin_x == m_default_view->origin_x &&
        stored->origin_y == m_default_view->origin_y && stored->zoom_level == m_default_view->zoom_level)
    {
        workspace.reset_view(m_session.is_new_filter());
        m_default_view = *workspace.save_viewport();
    }
    else
        m_default_view.reset();
}

} // namespace PVN
