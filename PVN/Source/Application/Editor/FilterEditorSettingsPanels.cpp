// The editor's side panels: the presets and lighting panels mounted in their tab pages, the copy of the filter
// the component settings render their row pictures from, the lighting operations of the undoable actions, and
// the events of the presets, lighting and side-tab controls turned into undo steps.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorComponentCommands.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorMapImages.h"
#include "Application/Editor/EditorPanelSession.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/EditorSelectionView.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"

#include "Application/Actions/Lighting/LightingBatchAction.h"
#include "Application/Actions/Lighting/LightingSelectionChangeAction.h"
#include "Application/Actions/Lighting/LightingSettingsChangeAction.h"
#include "Application/Actions/Presets/AddPresetAction.h"
#include "Application/Actions/Presets/ApplyPresetAction.h"
#include "Application/Actions/Presets/RandomizePresetConversion.h"
#include "Application/Actions/Presets/ChangePresetsOrderAction.h"
#include "Application/Actions/Presets/DeletePresetAction.h"
#include "Application/Actions/Presets/RandomizePreset.h"
#include "Application/Actions/Presets/UpdatePresetAction.h"
#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/RandomizeHistory.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/TabHeader.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

constexpr std::uint32_t ALL =
    Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
// The band at the bottom of each tab page that holds its help link.
constexpr double HELP_BAND = 45;

PVNLib::RootComponent* root_of(PVNLib::RenderingManager* manager)
{
    if (manager == nullptr || !manager->has_filter())
        return nullptr;
    return dynamic_cast<PVNLib::RootComponent*>(&manager->get_component_manager().get_root_map());
}

PVNLib::RootComponent& checked_root(PVNLib::RenderingManager* manager)
{
    if (manager == nullptr || !manager->has_filter())
        throw Zelk::StateError(L"The filter editor has no filter.");
    return *Zelk::checked_cast<PVNLib::RootComponent>(&manager->get_component_manager().get_root_map());
}

} // namespace

// ---- Mounting ----

void EditorPanelEvents::mount_presets_panel()
{
    using Zelk::Events::make_invoke_adapter;
    // The presets fill their page above the help band, their grid ending where the Settings page's frame ends.
    Controls::Panel& presets_page = *m_parts.presets_page;
    const Controls::ControlRect presets_area = presets_page.get_client_rect();
    m_session.presets_panel()->arrange({0, 0, presets_area.width(), presets_area.height() - HELP_BAND}, 0);
    m_session.presets_panel()->set_anchors(ALL);
    m_session.presets_panel()->set_visible(true);
    m_session.presets_panel()->on_apply_preset.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_apply_preset_request));
    m_session.presets_panel()->on_add_preset.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_add_preset_request));
    m_session.presets_panel()->on_update_preset.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_update_preset_request));
    m_session.presets_panel()->on_change_presets_order.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_presets_order_request));
    m_session.presets_panel()->on_delete_presets.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_delete_presets_request));
}

void EditorPanelEvents::mount_lighting_panel()
{
    using Zelk::Events::make_invoke_adapter;
    // The lighting panel over its page above the help band.
    Controls::Panel& lighting_page = *m_parts.lighting_page;
    const Controls::ControlRect lighting_area = lighting_page.get_client_rect();
    m_state.randomize_source = m_session.filter_controls();
    const Controls::ControlRect lighting_bounds{0, 0, lighting_area.width(), lighting_area.height() - HELP_BAND};
    m_state.lighting =
        new LightingSettingsPanel(&lighting_page, lighting_bounds, &m_state.randomize_source, m_services, m_resources);
    // The panel lays out its frame, scroll box and rows only when it is arranged.
    m_state.lighting->arrange(lighting_bounds);
    m_state.lighting->set_anchors(ALL);
    m_state.lighting->set_visible(true);
    m_state.lighting->m_on_change.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_lighting_change));
    m_state.lighting->m_on_locks_change.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_lighting_locks_change));
    m_state.lighting->m_on_selection_change.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_lighting_selection_change));
    m_state.lighting->m_on_add_delete_light.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_lighting_add_delete));
}

void EditorPanelEvents::bind_side_tabs()
{
    using Zelk::Events::make_invoke_adapter;
    m_parts.side_tabs->change_event.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_side_tab_change));
}

void EditorPanelEvents::load_side_panels()
{
    if (!m_session.get_filter_info())
        return;
    m_session.presets_panel()->set_filter_info(m_session.get_filter_info());
    // The side tabs follow the filter's Result: a preview whose root is anything else has no filter to show.
    if (PVNLib::RenderingManager* preview = m_session.get_preview_manager();
        preview != nullptr && preview->has_filter() && root_of(preview) == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unexpected root component type %ls in preview rendering manager %p.",
                                  Zelk::describe_object(&preview->get_component_manager().get_root_map()).c_str(),
                                  static_cast<const void*>(preview)));
    // The component settings draw their rows' pictures from their copy, which the session loaded.
    if (PVNLib::RenderingManager* pictures = m_session.component_settings()->get_thumbnails_manager())
        pictures->set_enabled(true);
    show_lighting_tab();
    m_session.refresh_settings_controls();
}

void EditorPanelEvents::unload_side_panels()
{
    if (PVNLib::RenderingManager* pictures =
            m_session.component_settings() ? m_session.component_settings()->get_thumbnails_manager() : nullptr)
    {
        m_session.component_settings()->stop_thumbnails();
        if (pictures->has_filter())
            pictures->unload_filter();
    }
    m_state.m_lighting_drag_start.reset();
    m_state.m_size_drag_active = false;
    m_state.m_variation_drag_active = false;
    m_state.start_value.reset();
}

PVNLib::RenderingManager* FilterEditorForm::settings_copy() const
{
    if (m_component_settings && m_component_settings->get_thumbnails_manager() != nullptr)
        return m_component_settings->get_thumbnails_manager();
    return m_settings_manager.get();
}

void FilterEditorForm::restart_settings_pictures()
{
    // The panel queues the pictures of the rows it shows; with nothing shown there is nothing to render.
    if (m_component_settings && m_component_settings->get_thumbnails_manager() != nullptr &&
        m_component_settings->get_filter_item() != nullptr)
        m_component_settings->request_thumbnails();
}

LightingSettingsPanel* FilterEditorForm::get_lighting_panel() const
{
    return m_panel_events.state().lighting;
}

void EditorPanelEvents::show_lighting_tab()
{
    const PVNLib::RootComponent* root = root_of(m_session.get_preview_manager());
    const bool lit = root != nullptr && !root->is_simple_filter();
    if (lit)
    {
        // Showing the filter's own lighting is no change of it.
        FilterControlsParts::muted(m_state.lighting->m_on_change, [&] {
            m_session.set_lighting_mode(root->is_pbr_surface() ? 1 : 0);
            m_state.lighting->set_lighting_settings(root->get_lighting_settings(), m_session.is_project_category());
            m_state.lighting->set_locks(m_session.get_filter_info()->get_locks().get_lighting_locks());
        });
    }
    // A tab that shows already keeps its state (it may be the selected one).
    Controls::TabHeader& tabs = *m_parts.side_tabs;
    for (const Controls::TabHeader::Tab& tab : tabs.get_tabs())
        if (tab.panel == m_parts.lighting_page && (tab.state != Controls::TAB_HIDDEN) != lit)
        {
            tabs.set_tab_visible(m_parts.lighting_page, lit, true);
            break;
        }
}

void EditorPanelEvents::follow_filter_type(std::int32_t filter_type)
{
    constexpr std::int32_t SURFACE = 1;
    constexpr std::int32_t PBR_SURFACE = 2;
    Controls::TabHeader& tabs = *m_parts.side_tabs;
    // A tab that shows already keeps its state (it may be the selected one).
    const auto shown = [&] {
        for (const Controls::TabHeader::Tab& tab : tabs.get_tabs())
            if (tab.panel == m_parts.lighting_page)
                return tab.state != Controls::TAB_HIDDEN;
        return false;
    };
    if (filter_type != SURFACE && filter_type != PBR_SURFACE)
    {
        if (shown())
            tabs.set_tab_visible(m_parts.lighting_page, false, true);
        return;
    }
    m_session.set_lighting_mode(filter_type == PBR_SURFACE ? 1 : 0);
    if (!shown())
        tabs.set_tab_visible(m_parts.lighting_page, true, true);
    if (m_state.m_lighting_tab_selected && tabs.get_selected_panel() != m_parts.lighting_page)
        FilterControlsParts::muted(tabs.change_event, [&] { tabs.select_tab(m_parts.lighting_page); });
}

void FilterEditorForm::set_lighting_mode(std::int32_t mode)
{
    if (m_panel_events.state().lighting == nullptr)
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"Could not set mode %i for lighting panel.", static_cast<int>(mode)));
    m_panel_events.state().lighting->set_filter_type(mode);
}

// ---- Lighting operations of the undoable actions ----

void FilterEditorForm::set_lighting_settings(const PVNLib::LightingSettings& settings)
{
    if (PVNLib::RootComponent* root = root_of(m_preview_manager.get());
        root != nullptr && !(root->get_lighting_settings() == settings))
    {
        // The preview's renderer reads the root's lighting while it prepares: the settings go in while it is
        // stopped, and it starts again from them.
        const bool rendering = m_preview_manager->has_rendering_storage();
        if (rendering)
            m_preview_manager->stop_rendering();
        root->set_lighting_settings(settings);
        if (rendering && m_allow_rendering_counter == 0)
            m_preview_area.start_preview();
        refresh_randomize(false);
    }
    if (PVNLib::RootComponent* root = root_of(m_thumbnails_manager.get());
        root != nullptr && !(root->get_lighting_settings() == settings))
    {
        if (m_thumbnails_manager->has_rendering_storage())
            m_thumbnails_manager->stop_rendering();
        root->set_lighting_settings(settings);
        m_preview_area.refresh_thumbnails(0);
    }
    // The settings of an undo step are shown quietly: an environment the storage lacks is shown as the default one,
    // and telling that correction here would record a step of the half-shown settings in the middle of the undo.
    if (LightingSettingsPanel* lighting = m_panel_events.state().lighting)
        FilterControlsParts::muted(lighting->m_on_change,
                                   [&] { lighting->set_lighting_settings(settings, m_is_project_category); });
}

void FilterEditorForm::set_lighting_selection(std::int32_t item, std::int32_t light_index)
{
    if (m_panel_events.state().lighting == nullptr)
        return;
    Controls::LightingSelectionInfo selection;
    selection.HittestCode = item;
    selection.SelectedLightIndex = light_index;
    m_panel_events.state().lighting->set_selection(selection);
}

void FilterEditorForm::refresh_lighting_panel(const std::optional<Controls::LightingSelectionInfo>& selection)
{
    LightingSettingsPanel* lighting = m_panel_events.state().lighting;
    if (lighting == nullptr)
        return;
    lighting->begin_update();
    try
    {
        lighting->set_selection(Controls::LightingSelectionInfo());
        refresh_settings_controls();
        if (selection)
            lighting->set_selection(*selection);
    }
    catch (...)
    {
        lighting->end_update();
        throw;
    }
    lighting->end_update();
}

void FilterEditorForm::begin_lighting_update()
{
    if (m_panel_events.state().lighting != nullptr)
        m_panel_events.state().lighting->begin_update();
}

void FilterEditorForm::end_lighting_update()
{
    if (m_panel_events.state().lighting != nullptr)
        m_panel_events.state().lighting->end_update();
}

// ---- Lighting panel events ----

void EditorPanelEvents::on_lighting_change(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([this] {
        LightingSettingsPanel& panel = *m_state.lighting;
        PVNLib::RootComponent& root = checked_root(m_session.get_preview_manager());
        m_undo.begin_editing_session(&panel);
        PVNLib::LightingSettings settings = root.get_lighting_settings();
        panel.get_lighting_settings(settings);
        if (panel.is_editing())
        {
            if (!m_state.m_lighting_drag_start)
                m_state.m_lighting_drag_start =
                    std::make_unique<PVNLib::LightingSettings>(root.get_lighting_settings());
            m_operations.set_lighting_settings(settings);
            return;
        }
        m_undo.end_editing_session(&panel);
        const PVNLib::LightingSettings before =
            m_state.m_lighting_drag_start ? *m_state.m_lighting_drag_start : root.get_lighting_settings();
        m_state.m_lighting_drag_start.reset();
        LightingSettingsChangeAction action(&m_operations, before, settings);
        if (action.redo())
            m_undo.add(action);
    });
}

void EditorPanelEvents::on_lighting_locks_change(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([this] {
        const PVNLib::LightingLocks locks = m_state.lighting->get_locks();
        change_locks([&locks](PVNLib::LocksInfo& after) {
            if (!(after.get_lighting_locks() == locks))
            {
                after.set_lighting_locks(locks);
                after.set_changed(true);
            }
        });
    });
}

void EditorPanelEvents::on_lighting_selection_change(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& change = *Zelk::checked_cast<Controls::EnvironmentPreviewControl::LighingSelectionChangeArgs>(&arguments);
        LightingSelectionChangeAction action(
            &m_operations, {change.old_selection.HittestCode, change.old_selection.SelectedLightIndex},
            {change.new_selection.HittestCode, change.new_selection.SelectedLightIndex});
        if (action.redo())
            m_undo.add(action);
    });
}

void EditorPanelEvents::on_lighting_add_delete(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& change = *Zelk::checked_cast<LightingSettingsPanel::AddDeleteLightEventArgs>(&arguments);
        LightingSelectionChangeAction selection(
            &m_operations, {change.old_selection.HittestCode, change.old_selection.SelectedLightIndex},
            {change.new_selection.HittestCode, change.new_selection.SelectedLightIndex});
        LightingSettingsChangeAction settings(&m_operations, change.old_settings, change.new_settings);
        LightingBatchAction batch(&m_operations, BaseAction::NotApplied);
        // A deletion changes the lights before the selection moves; an addition selects after the light exists.
        if (change.operation == 0)
        {
            batch.add(settings);
            batch.add(selection);
        }
        else
        {
            batch.add(selection);
            batch.add(settings);
        }
        if (batch.redo())
            m_undo.add(batch);
    });
}

void EditorPanelEvents::on_side_tab_change(const Zelk::Events::BaseEventArgs&)
{
    m_state.m_lighting_tab_selected = m_parts.side_tabs->get_selected_panel() == m_parts.lighting_page;
}

// ---- Presets panel events ----

PVNLib::Preset EditorPanelEvents::capture_current_preset() const
{
    if (!m_session.get_preview_manager() || !m_session.get_preview_manager()->has_filter())
        throw Zelk::StateError(L"The filter editor has no filter.");
    // The state with the channel the preview shows.
    PVNLib::Preset preset;
    m_session.get_preview_manager()->store_to_preset(preset, m_session.current_channels().shown);
    return preset;
}

void EditorPanelEvents::on_apply_preset_request(const Zelk::Events::BaseEventArgs&)
{
    m_session.reporting([this] {
        if (m_session.pending_preset_action())
            throw Zelk::StateError(L"Cannot apply preset: previous preset action has not done yet");
        if (m_session.is_preset_loading())
            throw Zelk::StateError(L"Cannot apply preset: previous preset has not been resetted yet");
        // The randomize state goes with the undo step as the randomize panel keeps it (none yet: the default).
        RandomizePreset randomize;
        if (m_session.filter_controls() && m_session.filter_controls()->get_rendering_manager() != nullptr)
        {
            const RandomizeHistory& history = m_session.filter_controls()->get_randomize_control().get_history();
            if (!history.empty())
                randomize = to_randomize_preset(history.get_current(),
                                                m_session.get_preview_manager()->get_component_manager());
        }
        ApplyPresetAction action(&m_operations, capture_current_preset(), randomize,
                                 m_session.presets_panel()->get_selected_preset());
        // The step recorded once the images are loaded: the form's apply_preset takes it over, applied.
        m_session.pending_preset_action().reset(action.clone());
        m_session.pending_preset_action()->set_state(BaseAction::Applied);
        struct Drop
        {
            std::unique_ptr<BaseAction>& pending;
            ~Drop() { pending.reset(); }
        } drop{m_session.pending_preset_action()};
        action.redo();
    });
}

void EditorPanelEvents::on_add_preset_request(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& request = *Zelk::checked_cast<FilterPresetsPanel::AddPresetEventArgs>(&arguments);
        AddPresetAction action(m_session.presets_panel(), static_cast<std::int32_t>(request.m_index),
                               capture_current_preset());
        if (!action.redo())
            return;
        m_undo.add(action);
        // The third preset ever added brings the tip about notes.
        PVNCommon::Preferences& preferences = m_services.get_preferences();
        preferences.count_added_preset();
        preferences.save();
        if (preferences.is_preset_notes_tip_due())
        {
            const NoticeTexts::Notice tip = NoticeTexts::preset_notes();
            m_notices.show_notice(*m_controls.workspace_holder, tip.text, tip.id, tip.timeout);
        }
    });
}

void EditorPanelEvents::on_update_preset_request(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& request = *Zelk::checked_cast<FilterPresetsPanel::UpdatePresetEventArgs>(&arguments);
        const PVNLib::Preset& old_preset = m_session.get_filter_info()->get_preset(request.m_index);
        PVNLib::Preset new_preset = capture_current_preset();
        new_preset.set_notes(old_preset.get_notes());
        UpdatePresetAction action(m_session.presets_panel(), static_cast<std::int32_t>(request.m_index), old_preset,
                                  new_preset, m_session.get_preview_manager()->has_images_to_load());
        if (action.redo())
            m_undo.add(action);
    });
}

void EditorPanelEvents::on_presets_order_request(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& request = *Zelk::checked_cast<FilterPresetsPanel::ChangePresetsOrderEventArgs>(&arguments);
        ChangePresetsOrderAction action(m_session.presets_panel(), request.m_restore_order, request.m_new_order);
        if (action.redo())
            m_undo.add(action);
    });
}

void EditorPanelEvents::on_delete_presets_request(const Zelk::Events::BaseEventArgs& arguments)
{
    m_session.reporting([&] {
        auto& request = *Zelk::checked_cast<FilterPresetsPanel::DeletePresetsEventArgs>(&arguments);
        DeletePresetAction action(m_session.presets_panel());
        for (const std::uint32_t index : request.m_indexes)
            action.add_preset(static_cast<std::int32_t>(index), m_session.get_filter_info()->get_preset(index));
        if (action.redo())
            m_undo.add(action);
    });
}

} // namespace PVN
