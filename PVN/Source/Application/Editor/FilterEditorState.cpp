// The editor's own state as the undoable actions set it: the selection with the group the workspace shows, the
// thumbnail size, the order of the filter's controls, the settings override and the paste offset; the group
// instances and snapshots the actions start from; and the refreshes these changes ask for.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/Settings/GlobalSizeChangeAction.h"
#include "Application/Actions/Settings/LocksInfoChangeAction.h"
#include "Application/Actions/Settings/RandomVariationChangeAction.h"
#include "Application/Actions/Settings/SeamlessChangeAction.h"
#include "Application/Actions/Workspace/EditorSelection.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editor/ComponentSettingsRebuildEvent.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Editor/GroupMemberNames.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Workspace/ComponentSnapshotsList.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

std::size_t count_selected(const Controls::FilterEditor::SelectionState& state)
{
    std::size_t count = 0;
    for (const auto& entry : state)
        count += entry.selected ? 1 : 0;
    return count;
}

const Controls::FilterEditor::SelectionEntry* only_selected(const Controls::FilterEditor::SelectionState& state)
{
    const Controls::FilterEditor::SelectionEntry* found = nullptr;
    for (const auto& entry : state)
        if (entry.selected)
        {
            if (found != nullptr)
                return nullptr;
            found = &entry;
        }
    return found;
}

// Copies the override into the settings; false when they held it already.
bool take_overrides(PVNLib::RenderingSettings& settings, const PVNLib::SettingsOverrides& overrides)
{
    const PVNLib::RenderingSettings before = settings;
    settings.size_override = static_cast<std::int32_t>(overrides.m_size);
    settings.variation_override = static_cast<std::int32_t>(overrides.m_variation);
    settings.seamless_override = static_cast<std::int32_t>(overrides.m_seamless);
    settings.result_blending_override = static_cast<PVNLib::ResultBlendingMode>(overrides.m_result_blending);
    return !(settings == before);
}

} // namespace

// ---- Selection and groups ----

void FilterEditorForm::set_selection(const FilterEditorSelection& selection, const std::wstring& preview_name)
{
    set_update_lock(true);
    allow_rendering(false);
    try
    {
        set_current_group(selection.group);
        Controls::FilterEditor& workspace = get_workspace();
        const Controls::FilterEditor::SelectionState state = resolve_editor_selection(*m_thumbnails_manager, selection);
        if (!preview_name.empty())
            m_preview_area.set_preview_component(preview_name);
        else if (const Controls::FilterEditor::SelectionEntry* entry = only_selected(state))
            if (const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(entry->item))
                if (component->has_samplable_source())
                    m_preview_area.set_preview_component(component->get_name());
        if (m_update_lock.is_pending(EditorUpdateLock::RELAYOUT))
            relayout_workspace(true);
        if (!(make_editor_selection(workspace.get_selection_state(), selection.group) == selection))
            workspace.set_selection_state(state);
        // The side area and the group commands follow the selection (the panel once the lock is released).
        m_preview_area.update_properties_panel();
        m_preview_area.update_group_commands();
        if (Controls::MenuItem* channels = Controls::CommandTable<FilterEditorForm>::find_item(
                m_form->get_main_menu(), FilterEditorMenuIds::RENDER_CHANNELS))
        {
            const bool root_shown =
                m_preview_storage && m_preview_storage->get_active_root() != nullptr &&
                static_cast<const void*>(m_preview_storage->get_active_root()) ==
                    static_cast<const void*>(&m_preview_manager->get_component_manager().get_root_map());
            const bool single = count_selected(state) == 1 || (m_preview_storage && m_preview_storage->is_locked());
            channels->set_enabled(single && root_shown);
        }
        // The preview offers the channels of what it shows now.
        const EditorChannelsState channels = current_channels();
        show_channels(channels.shown, channels.rendered);
    }
    catch (...)
    {
        allow_rendering(true);
        set_update_lock(false);
        throw;
    }
    allow_rendering(true);
    set_update_lock(false);
    resume_rendering();
}

void FilterEditorForm::set_current_group(const std::wstring& group)
{
    Controls::FilterEditor& workspace = get_workspace();
    const std::wstring before = workspace.get_current_group();
    workspace.set_current_group(group);
    m_notice_strip_shift += notice_strip_movement(before, group);
    m_images.state().set_notice_shift(m_notice_strip_shift);
}

const std::wstring& FilterEditorForm::get_current_group_name() const
{
    if (m_controls.workspace == nullptr)
        throw Zelk::StateError(L"Filter editor was not created");
    return m_controls.workspace->get_current_group();
}

FilterEditorOperations::GroupSet FilterEditorForm::get_group_instances(const std::wstring& group,
                                                                       std::uint32_t kind) const
{
    if (group.empty())
        return GroupSet{std::wstring()};
    PVNLib::ComponentManager::NameSet names;
    m_thumbnails_manager->get_component_manager().get_related_component_names(group, kind, names);
    if (names.empty())
        throw Zelk::StateError(L"No group instances have been found");
    return GroupSet(names.begin(), names.end());
}

FilterEditorOperations::GroupSet FilterEditorForm::get_component_group_instances(const std::wstring& component,
                                                                                 std::uint32_t kind) const
{
    return get_group_instances(m_thumbnails_manager->get_component_manager().get_component(component)->get_group_name(),
                               kind);
}

std::unique_ptr<ComponentSnapshotsList> FilterEditorForm::make_snapshot(const std::set<std::wstring>& components,
                                                                        bool flag)
{
    if (components.empty())
        throw Zelk::RuntimeError(L"Cannot get snapshot for empty components list.");
    PVNLib::ComponentManager& master = m_thumbnails_manager->get_component_manager();
    const std::wstring group = master.get_component(*components.begin())->get_group_name();
    for (const std::wstring& name : components)
        if (master.get_component(name)->get_group_name() != group)
            throw Zelk::RuntimeError(L"All the components must be from the same group.");
    const auto entries =
        collect_snapshot_entries(std::vector<std::wstring>(components.begin(), components.end()),
                                 [&](const std::wstring& name) { return group_member_names(master, name); });
    return std::make_unique<ComponentSnapshotsList>(entries, master, get_workspace(), group, flag, false);
}

std::unique_ptr<ComponentSnapshotsList> FilterEditorForm::make_selection_snapshot(bool flag)
{
    Controls::FilterEditor& workspace = get_workspace();
    std::set<std::wstring> components;
    for (const auto& entry : workspace.get_selection_state())
        if (const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(entry.item))
            if (entry.selected && !PVNLib::ComponentManager::is_root_like(component))
                components.insert(component->get_name());
    if (components.empty())
        return std::make_unique<ComponentSnapshotsList>(ComponentSnapshotsList::NameEntries{},
                                                        *workspace.get_component_manager(), workspace,
                                                        workspace.get_current_group(), flag, false);
    return make_snapshot(components, flag);
}

// ---- Thumbnails, controls order, override, paste offset ----

void FilterEditorForm::set_thumbnails_size(std::int32_t size)
{
    if (size < 0 || size > 2)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid thumbnail size %i.", static_cast<int>(size)));
    // The workspace makes its items' thumbnail blocks anew: none may still be rendering into the old ones.
    if (m_thumbnails_manager && m_thumbnails_manager->has_rendering_storage())
        m_thumbnails_manager->stop_rendering();
    if (m_thumbnails_storage)
    {
        // Neither the waiting nor the rendered thumbnails of the old size are kept.
        m_thumbnails_storage->clear_queue();
        m_thumbnails_storage->clear_completed();
    }
    get_workspace().set_thumbnail_size(static_cast<std::uint32_t>(size));
    fit_thumbnail_output();
    if (m_form)
        check_thumbnail_size_item(size);
    relayout_workspace(false);
    m_preview_area.refresh_thumbnails(1);
}

void FilterEditorForm::fit_thumbnail_output()
{
    if (!m_thumbnails_manager || !m_thumbnails_manager->has_filter())
        return;
    // The thumbnails render at the boxes' size, in the proportion the filter's preset gives the output; a curve's
    // thumbnail is its plot at that size.
    const Controls::FilterEditor::Point extent = get_workspace().get_thumbnail_extent();
    PVNLib::RenderingSettings settings = m_thumbnails_manager->get_settings(false);
    fit_thumbnail_settings(settings, extent.x.get_value(), extent.y.get_value());
    m_thumbnails_manager->set_settings(settings);
    m_thumbnails_manager->set_curve_settings(editor_curve_settings(settings.output_width, settings.output_height));
}

void FilterEditorForm::set_controls_order(bool automatic, const std::vector<std::wstring>& order)
{
    if (!m_filter_info)
        throw Zelk::StateError(L"The filter editor has no filter.");
    const std::size_t before = m_filter_info->get_controls_order().size();
    m_filter_info->set_controls_order_automatic(automatic);
    m_filter_info->get_controls_order() = order;
    if (order.size() != before)
        rebuild_filter_controls();
    else
        apply_controls_order(0);
}

void FilterEditorForm::set_settings_override(const PVNLib::SettingsOverrides& overrides)
{
    if (!m_filter_info)
        throw Zelk::StateError(L"The filter editor has no filter.");
    m_filter_info->set_settings_overrides(overrides);
    // The preview, the workspace's thumbnails, the presets, the filter controls and the component settings; the
    // control preview window keeps its own settings.
    if (m_preview_manager && m_preview_manager->has_filter())
    {
        PVNLib::RenderingSettings settings = m_preview_manager->get_settings(false);
        if (take_overrides(settings, overrides))
        {
            m_preview_manager->set_settings(settings);
            if (m_preview_manager->has_rendering_storage() && m_allow_rendering_counter == 0)
                m_preview_manager->restart_rendering();
            refresh_randomize(false);
        }
    }
    if (m_thumbnails_manager && m_thumbnails_manager->has_filter())
    {
        PVNLib::RenderingSettings settings = m_thumbnails_manager->get_settings(false);
        if (take_overrides(settings, overrides))
        {
            if (m_thumbnails_manager->has_rendering_storage())
                m_thumbnails_manager->stop_rendering();
            m_thumbnails_manager->set_settings(settings);
            m_preview_area.refresh_thumbnails(1);
        }
    }
    if (m_presets && m_presets->get_rendering_manager().has_filter())
    {
        PVNLib::RenderingManager& manager = m_presets->get_rendering_manager();
        PVNLib::RenderingSettings settings = manager.get_settings(false);
        if (take_overrides(settings, overrides))
        {
            if (manager.has_rendering_storage())
                manager.stop_rendering();
            manager.set_settings(settings);
            refresh_presets_panel();
        }
    }
    if (m_filter_controls && m_filter_controls->has_rendering_manager() &&
        m_filter_controls->get_rendering_manager()->has_filter())
    {
        PVNLib::RenderingManager& manager = *m_filter_controls->get_rendering_manager();
        PVNLib::RenderingSettings settings = manager.get_settings(false);
        if (take_overrides(settings, overrides))
        {
            m_filter_controls->stop_thumbnails();
            manager.set_settings(settings);
            m_filter_controls->request_thumbnails(true);
        }
    }
    if (settings_copy() && settings_copy()->has_filter())
    {
        PVNLib::RenderingSettings settings = settings_copy()->get_settings(false);
        if (take_overrides(settings, overrides))
        {
            if (settings_copy()->has_rendering_storage())
                settings_copy()->stop_rendering();
            settings_copy()->set_settings(settings);
            restart_settings_pictures();
        }
    }
    refresh_settings_controls();
}

void FilterEditorForm::set_locks_info(const PVNLib::LocksInfo& locks)
{
    if (!m_filter_info)
        throw Zelk::StateError(L"The filter editor has no filter.");
    m_filter_info->get_locks() = locks;
    for (PVNLib::RenderingManager* manager : {m_preview_manager.get(), m_thumbnails_manager.get()})
        if (manager != nullptr && manager->has_filter())
            locks.apply_locks(manager->get_component_manager());
    refresh_control_locks();
    refresh_randomize(false);
    if (LightingSettingsPanel* lighting = get_lighting_panel())
        lighting->set_locks(m_filter_info->get_locks().get_lighting_locks());
}

void FilterEditorForm::change_global_size(double old_size, double new_size)
{
    const double full = get_full_size();
    GlobalSizeChangeAction action(this, {old_size, full}, {new_size, full});
    if (action.redo())
        m_undo.add(action);
}

void FilterEditorForm::change_random_variation(std::int32_t old_variation, std::int32_t new_variation)
{
    RandomVariationChangeAction action(this, old_variation, new_variation);
    if (action.redo())
        m_undo.add(action);
}

void FilterEditorForm::change_locks_info(const PVNLib::LocksInfo& old_locks, const PVNLib::LocksInfo& new_locks)
{
    LocksInfoChangeAction action(this, old_locks, new_locks);
    if (action.redo())
        m_undo.add(action);
}

void FilterEditorForm::change_seamless(bool seamless)
{
    // The size stays as the flag changes; the step goes from the flag and size before to those after.
    PVNLib::RenderingManager& preview = rendering_preview();
    const PVNLib::RenderingSettings before = preview.get_settings(true);
    set_seamless(seamless, before.size);
    const PVNLib::RenderingSettings after = preview.get_settings(true);
    const double full = get_full_size();
    SeamlessChangeAction action(this, before.seamless, after.seamless, {before.size, full}, {after.size, full});
    if (action.redo())
        m_undo.add(action);
}

void FilterEditorForm::set_paste_offset(std::int32_t offset)
{
    m_paste.offset = offset;
}

// ---- Refreshes the state changes ask for ----

void FilterEditorForm::refresh_randomize(bool rebuild)
{
    if (!m_update_lock.request(EditorUpdateLock::RANDOMIZE, rebuild ? 1 : 0) || !m_filter_controls)
        return;
    if (m_filter_controls->get_row_count() != 0 || m_filter_info)
        m_filter_controls->get_randomize_control().validate_randomize_preset(rebuild);
}

void FilterEditorForm::rebuild_filter_controls()
{
    if (!m_update_lock.request(EditorUpdateLock::FILTER_CONTROLS) || !m_filter_controls || !m_filter_info)
        return;
    if (!m_filter_controls->has_rendering_manager())
        return;
    // The rows take their places in the filter's controls order here: an order still pending is done with.
    m_update_lock.cancel(EditorUpdateLock::CONTROLS_ORDER);
    // The rows take their labels' locks and their places in the filter's controls order.
    m_filter_controls->rebuild(m_preview_slot, m_filter_info.get());
    m_filter_controls->apply_locks(m_filter_info->get_locks());
    m_filter_controls->arrange_rows(*m_filter_info);
    // The rebuild made the size, variation and seamless controls anew, with no range and no value yet: they show
    // the preview's settings at once, also when no settings refresh follows (a change of the controls order).
    if (m_preview_manager && m_preview_manager->has_filter())
        m_panel_events.show_settings_values();
}

void FilterEditorForm::refresh_control_locks()
{
    if (!m_filter_controls || !m_filter_info)
        return;
    // A filter without controls still has the size and variation toggles.
    if (m_filter_controls->has_rendering_manager() && m_filter_controls->has_fixed_controls())
        m_filter_controls->apply_locks(m_filter_info->get_locks());
}

void FilterEditorForm::apply_controls_order(std::uint32_t mode)
{
    if (!m_update_lock.request(EditorUpdateLock::CONTROLS_ORDER, mode) || !m_filter_controls || !m_filter_info)
        return;
    if (m_filter_controls->has_rendering_manager())
        m_filter_controls->arrange_rows(*m_filter_info);
}

void FilterEditorForm::refresh_presets_panel()
{
    if (!m_update_lock.request(EditorUpdateLock::PRESETS) || !m_presets || m_presets->get_filter_info() == nullptr)
        return;
    // Its thumbnails show the presets over the filter as it is now.
    m_presets->refresh_thumbnails();
}

void FilterEditorForm::refresh_component_settings(bool full)
{
    if (!m_update_lock.request(EditorUpdateLock::COMPONENT_SETTINGS, full ? 1 : 0) || !m_component_settings)
        return;
    // A gesture of one of the panel's own controls shows its value already; its rows stay as they are.
    if (m_undo.is_locked())
        return;
    // Values in place first: the change may come from one of the panel's own controls, which a new build would
    // delete under its own event. Rows that no longer fit the item (an input connected or disconnected changes
    // its row's kind), and every row of a full refresh (a change of the component's interface), are built anew on
    // a later pass of the window's environment. A full refresh may have taken a row's property away: that row
    // waits for the new build.
    bool fits = false;
    try
    {
        fits = m_component_settings->reload_values();
    }
    catch (const PVNLib::PropertyNotFoundError&)
    {
        if (!full)
            throw;
    }
    if (fits && !full)
        return;
    if (Zelk::OS::Environment* environment = get_form().get_environment())
        environment->post_event(ComponentSettingsRebuildEvent(this, m_component_settings->get_filter_item(), full));
}

bool FilterEditorForm::posted_rebuild(const ComponentSettingsRebuildEvent& event) const
{
    return event.editor == this;
}

void FilterEditorForm::rebuild_component_settings(const PVNLib::FilterItem* item, bool full)
{
    // Dropped when the panel has gone on to another item meanwhile, or, short of a full refresh, when its rows fit
    // again.
    if (!m_component_settings || m_component_settings->get_filter_item() == nullptr ||
        m_component_settings->get_filter_item() != item)
        return;
    // A gesture or a dialog of one of the panel's controls (the colour picker on a row's colour) holds the undo
    // list: the rows stay under it until it ends, and are built then.
    if (m_undo.is_locked())
    {
        m_deferred_settings_rebuild = m_deferred_settings_rebuild.value_or(false) || full;
        return;
    }
    if (full || !m_component_settings->reload_values())
        m_component_settings->refresh(true);
}

void FilterEditorForm::resume_component_settings()
{
    if (!m_deferred_settings_rebuild || m_undo.is_locked())
        return;
    const bool full = *m_deferred_settings_rebuild;
    m_deferred_settings_rebuild.reset();
    refresh_component_settings(full);
}

void FilterEditorForm::show_size_region(const PVNLib::RenderingSettings& settings)
{
    // A seamless render of a filter with discrete components keeps whole seamless regions: the shade covers the
    // rest of the image. Any other render keeps the whole image.
    if (PVNLib::DataExchange* exchange = m_document_services.get_data_exchange())
    {
        PVNLib::DataExchange::Shade shade = exchange->get_shade();
        shade.m_offset_x = 0;
        shade.m_offset_y = 0;
        if (settings.seamless && settings.sampling_rate > 0 &&
            m_preview_manager->get_component_manager().has_discrete_components())
        {
            std::int32_t width = settings.output_width;
            std::int32_t height = settings.output_height;
            PVNLib::Renderer::fit_discrete_seamless_size(width, height, settings.size / settings.sampling_rate);
            shade.m_offset_x = width;
            shade.m_offset_y = height;
        }
        exchange->set_shade(shade);
    }
    m_preview_area.update_preview_tiling();
}

void FilterEditorForm::refresh_size_control()
{
    if (!m_preview_manager || !m_preview_manager->has_filter() || !m_filter_controls)
        return;
    m_panel_events.show_size_value();
    show_size_region(m_preview_manager->get_settings(true));
}

void FilterEditorForm::refresh_settings_controls()
{
    if (!m_preview_manager)
        throw Zelk::StateError(Zelk::Strings::format(L"Missing rendering manager in filter editor form %p.",
                                                     static_cast<const void*>(this)));
    if (!m_update_lock.request(EditorUpdateLock::SETTINGS_CONTROLS) || !m_filter_controls)
        return;
    if (m_filter_controls->has_rendering_manager())
        m_filter_controls->refresh_values(false);
    if (!m_preview_manager->has_filter())
        return;
    // The Settings page's size, variation, seamless tiling and lighting, and the Filter menu's checks.
    m_panel_events.show_settings_values();
    const PVNLib::RenderingSettings settings = m_preview_manager->get_settings(true);
    if (!settings.seamless)
        mark_preview_image();
    show_size_region(settings);
    // A filter that reads the selection tells so over a picture that has none.
    if (m_controls.preview != nullptr)
    {
        PVNLib::DataExchange* exchange = m_document_services.get_data_exchange();
        m_controls.preview->set_selection_required(
            exchange != nullptr && !exchange->has_selection() &&
            m_preview_manager->get_component_manager().has_connected_selection());
    }
}

} // namespace PVN
