// The filter editor's two splitters, between the left column and the right area and between the preview and the
// side area, with their places kept in the preferences; and the window events that keep the layout: the first
// show restores the places, hiding stores them, a resize keeps the side area at its height where it can.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/Splitter.h"

#include "PVNCommon/Preferences/Preferences.h"

namespace PVN
{

namespace
{

constexpr double SIDE_HEIGHT = 436;

} // namespace

void FilterEditorForm::build_splitters()
{
    const Controls::ControlRect left = m_controls.left_column->get_bounds();
    m_parts.column_splitter = new Controls::Splitter(m_form.get(), Controls::SPLITTER_VERTICAL, 0);
    m_parts.column_splitter->set_bounds({left.right, left.top, m_controls.right_area->get_bounds().left, left.bottom});
    m_parts.column_splitter->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_BOTTOM);
    m_parts.column_splitter->bind_control(m_controls.left_column);
    m_parts.column_splitter->bind_control(m_controls.right_area);

    const Controls::ControlRect preview = m_parts.preview_area->get_bounds();
    const Controls::ControlRect side = m_controls.side_area->get_bounds();
    m_parts.preview_splitter = new Controls::Splitter(m_controls.left_column, Controls::SPLITTER_HORIZONTAL, 0);
    m_parts.preview_splitter->set_bounds({0, preview.bottom, preview.right, side.top});
    m_parts.preview_splitter->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    m_parts.preview_splitter->bind_control(m_parts.preview_area);
    m_parts.preview_splitter->bind_control(m_controls.side_area);
}

void FilterEditorForm::restore_splitters()
{
    const PVNCommon::Preferences& preferences = LocalApplication::get_instance().get_preferences();
    // 0 is no place either splitter can have (each pane has a least size): nothing was stored.
    const std::pair<Controls::Splitter*, double> positions[] = {
        {m_parts.column_splitter, preferences.get_editor_vertical_separator_position()},
        {m_parts.preview_splitter, preferences.get_editor_horizontal_separator_position()},
    };
    for (const auto& [splitter, position] : positions)
        if (splitter != nullptr && position > 0)
            splitter->set_position(position);
}

void FilterEditorForm::remember_splitters()
{
    PVNCommon::Preferences& preferences = LocalApplication::get_instance().get_preferences();
    preferences.begin_update();
    try
    {
        if (m_parts.column_splitter != nullptr)
            preferences.set_editor_vertical_separator_position(m_parts.column_splitter->get_position());
        if (m_parts.preview_splitter != nullptr)
            preferences.set_editor_horizontal_separator_position(m_parts.preview_splitter->get_position());
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

void FilterEditorForm::bind_window_events()
{
    using Zelk::Events::make_invoke_adapter;
    m_form->m_show_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_form_shown));
    m_form->m_activated_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_form_activated));
    m_form->m_deactivated_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_form_deactivated));
    m_form->m_bounds_changed_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_form_bounds));
    m_form->m_key_down_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_form_key_down));
    m_form->m_key_up_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_form_key_up));
    m_form->m_alt_key_down_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_form_key_down));
    m_form->m_alt_key_up_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_form_key_up));
    Controls::FilterPreview& preview = *m_controls.preview;
    preview.m_inspect_color_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_preview_inspect));
    preview.m_inspect_finished_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_preview_inspect_end));
    preview.m_context_menu_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_preview_context_menu));
}

void FilterEditorForm::on_form_shown(Controls::ShowEventArgs& arguments)
{
    // The session stores the places once the window has closed.
    if (!arguments.shown || m_first_show_done)
        return;
    m_first_show_done = true;
    restore_splitters();
    // The view was fitted before the window had its size and its splitters their places: fit it to them.
    if (m_controls.workspace->get_component_manager() != nullptr)
        m_controls.workspace->restore_top_level_view(false);
    layout_workspace_toolbar();
}

void FilterEditorForm::on_form_activated(Controls::ControlNotificationEventArgs&)
{
    if (m_color_inspector && m_form->get_focused_control(false) != m_controls.preview)
        m_color_inspector->hide();
    // Keys pressed or released while another window was active leave no temporary tool behind.
    sync_temporary_tools();
}

void FilterEditorForm::on_form_deactivated(Controls::ControlNotificationEventArgs&)
{
    if (m_color_inspector)
        m_color_inspector->hide();
}

void FilterEditorForm::on_form_bounds(Controls::ControlNotificationEventArgs&)
{
    // After a resize the side area keeps its height while the preview above it can give room.
    const double height = m_form->get_client_rect().height();
    const double side = m_controls.side_area->get_bounds().height();
    if (height != m_layout_height && side < SIDE_HEIGHT && m_parts.preview_splitter != nullptr)
        m_parts.preview_splitter->move_by(side - SIDE_HEIGHT);
    m_layout_height = height;
    layout_workspace_toolbar();
}

} // namespace PVN
