// The changes of the undoable actions, carried into the six copies of the filter in their fixed order, and the
// queries the actions make of the master copy. Items are matched between copies by name; a change inside a
// group reaches the same item in every listed instance of the group's class.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Editor/PropertyAttributes.h"

#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "PVNCommon/Preferences/Options.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <vector>

namespace PVN
{

namespace
{

// The names of the component in every listed group instance (none, or only the top level: the name itself).
std::set<std::wstring> instances_of(PVNLib::ComponentManager& manager, const std::wstring& component,
                                    const FilterEditorOperations::GroupSet* groups)
{
    if (groups == nullptr || (groups->size() == 1 && groups->begin()->empty()))
        return {component};
    PVNLib::ComponentManager::NameSet names;
    manager.get_counterpart_names(component, std::vector<std::wstring>(groups->begin(), groups->end()), names);
    return names;
}

PVNLib::ConnectionPoint& point_of(PVNLib::ComponentManager& manager, const std::wstring& component,
                                  const std::wstring& point)
{
    PVNLib::ConnectionPoint* found = manager.get_connection_point(component, point);
    if (found == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Could not find connection point %ls in component %ls.",
                                                     point.c_str(), component.c_str()));
    return *found;
}

} // namespace

// ---- Queries of the master copy ----

bool FilterEditorForm::has_component(const std::wstring& name)
{
    return get_workspace().get_component_manager() != nullptr &&
           get_workspace().get_component_manager()->has_component(name);
}

bool FilterEditorForm::has_connection_point(const std::wstring& component, const std::wstring& point)
{
    PVNLib::ComponentManager* manager = get_workspace().get_component_manager();
    return manager != nullptr && manager->get_renderable_component(component) != nullptr &&
           manager->get_connection_point(component, point) != nullptr;
}

std::unique_ptr<PVNLib::Property> FilterEditorForm::get_component_property(const std::wstring& component,
                                                                           const std::wstring& property,
                                                                           std::uint32_t interface_id)
{
    return m_thumbnails_manager->get_component_manager().get_component(component)->try_get_property(property,
                                                                                                    interface_id);
}

std::unique_ptr<PVNLib::Property> FilterEditorForm::get_connection_point_property(const std::wstring& component,
                                                                                  const std::wstring& point,
                                                                                  const std::wstring& property,
                                                                                  std::uint32_t interface_id)
{
    return point_of(m_thumbnails_manager->get_component_manager(), component, point)
        .try_get_property(property, interface_id);
}

void FilterEditorForm::get_component_properties(const std::wstring& component, PVNLib::PropertiesList& list)
{
    m_thumbnails_manager->get_component_manager().get_component(component)->get_properties(list, 1);
}

void FilterEditorForm::get_connection_point_properties(const std::wstring& component, const std::wstring& point,
                                                       PVNLib::PropertiesList& list)
{
    point_of(m_thumbnails_manager->get_component_manager(), component, point).get_properties(list, 1);
}

std::wstring FilterEditorForm::get_component_class_name(const std::wstring& group)
{
    return m_thumbnails_manager->get_component_manager().get_component(group)->get_class_info().get_class_name();
}

// ---- Mirrored changes ----

bool FilterEditorForm::connect_in_instances(const std::wstring& component, const std::wstring& point,
                                            const std::wstring& source, const GroupSet* groups)
{
    PVNLib::ComponentManager& master = m_thumbnails_manager->get_component_manager();
    std::set<std::pair<std::wstring, std::wstring>> pairs;
    if (source.empty())
        for (const std::wstring& name : instances_of(master, component, groups))
            pairs.emplace(name, std::wstring());
    else if (groups == nullptr)
        pairs.emplace(component, source);
    else
        master.get_counterpart_name_pairs(component, source, std::vector<std::wstring>(groups->begin(), groups->end()),
                                          pairs);
    allow_rendering(false);
    std::set<PVNLib::ConnectionPoint*> refreshed;
    try
    {
        bool first = true;
        for (const auto& [target, from] : pairs)
        {
            PVNLib::ConnectionPoint& input = point_of(master, target, point);
            PVNLib::RenderableComponent* connected = from.empty() ? nullptr : master.get_renderable_component(from);
            // The first instance decides: a refused connection changes nothing. A later one refused means the
            // instances of the class are no longer the same.
            if (connected != nullptr && input.check_connection(connected) != 0)
            {
                if (!first)
                {
                    const PVNLib::FilterComponent* owner = master.get_component(target);
                    const std::wstring group = owner->get_group_name();
                    const std::wstring class_name =
                        group.empty() ? std::wstring() : master.get_component(group)->get_class_info().get_class_name();
                    throw Zelk::StateError(Zelk::Strings::format(
                        L"Instances of the group class '%ls' have different internal states", class_name.c_str()));
                }
                refresh_connection_points(refreshed);
                allow_rendering(true);
                // The hold stopped the preview: it renders again what it showed.
                if (m_allow_rendering_counter == 0)
                    m_preview_area.start_preview();
                return false;
            }
            first = false;
            input.connect(connected);
            if (m_controls.workspace != nullptr && m_controls.workspace->has_item_info(target))
                m_controls.workspace->update_connection_point_info(input, true);
            // The other copies in their order; their check only decides whether to connect.
            for (std::size_t copy = EditorMirrorSet::PREVIEW; copy < EditorMirrorSet::COPY_COUNT; ++copy)
                if (PVNLib::RenderingManager* manager = m_mirror.get_copy(static_cast<EditorMirrorSet::Copy>(copy)))
                    if (manager->has_filter())
                    {
                        PVNLib::ComponentManager& other = manager->get_component_manager();
                        PVNLib::ConnectionPoint& counterpart = point_of(other, target, point);
                        PVNLib::RenderableComponent* other_source =
                            from.empty() ? nullptr : other.get_renderable_component(from);
                        if (other_source == nullptr || counterpart.check_connection(other_source) == 0)
                            counterpart.connect(other_source);
                    }
            refreshed.insert(&input);
            PVNLib::ComponentManager::PointSet fed;
            master.collect_downstream_points(master.get_renderable_component(target), fed, true);
            refreshed.insert(fed.begin(), fed.end());
            refresh_group_control(*master.get_component(target), point);
        }
        refresh_connection_points(refreshed);
    }
    catch (...)
    {
        allow_rendering(true);
        throw;
    }
    allow_rendering(true);
    return true;
}

// ---- Editor state ----

void FilterEditorForm::lock_preview(const std::wstring& component, bool from_session)
{
    if (!m_preview_storage || !m_preview_manager)
        return;
    const PVNLib::RenderableComponent* shown = m_preview_storage->get_active_root();
    const bool same = shown != nullptr && shown->get_name() == component;
    if (same && m_preview_storage->is_locked())
        return;
    const bool complete = m_preview_manager->has_rendering_storage() && m_preview_manager->is_rendering_complete();
    PVNLib::FilterComponent* found = m_preview_manager->get_component_manager().get_component(component);
    if (m_preview_manager->has_rendering_storage())
        m_preview_manager->stop_rendering();
    // The picture shown is the locked component's already: it stays while the component renders again.
    if (same && !from_session)
        m_preview_storage->set_keep_results(true);
    m_preview_storage->lock_preview(found);
    show_map_description();
    show_preview_lock(component);
    m_preview_area.update_preview_panel(false, found, 0);
    if (!same)
    {
        const EditorChannelsState channels = current_channels();
        show_channels(channels.shown, channels.rendered);
        return;
    }
    if (!complete)
        m_preview_area.start_preview();
}

void FilterEditorForm::unlock_preview()
{
    if (!m_preview_storage || !m_preview_storage->is_locked())
        return;
    const PVNLib::RenderableComponent* locked = m_preview_storage->get_active_root();
    const std::wstring locked_name = locked != nullptr ? locked->get_name() : std::wstring();
    if (m_preview_manager->has_rendering_storage())
        m_preview_manager->stop_rendering();
    m_preview_storage->unlock_preview();
    show_preview_lock(std::wstring());
    // The preview follows the selection again, and its area is set up for it.
    const std::vector<EditorPreviewArea::SelectedItem> selected = m_preview_area.get_selected_items();
    m_preview_storage->set_keep_results(false);
    if (selected.size() == 1)
        m_preview_area.update_preview_panel(false, selected.front().item, selected.front().area);
    else
        m_preview_area.update_preview_panel(selected.size() > 1, nullptr, 0);
    const auto* candidate =
        selected.size() == 1 ? dynamic_cast<PVNLib::RenderableComponent*>(selected.front().item) : nullptr;
    if (candidate != nullptr && candidate->has_samplable_source())
    {
        if (candidate->get_name() == locked_name)
            m_preview_storage->set_keep_results(true);
        m_preview_area.set_preview_component(candidate->get_name());
        const EditorChannelsState channels = current_channels();
        show_channels(channels.shown, channels.rendered);
        m_preview_area.start_preview();
    }
    show_map_description();
    enable_render_channels_item();
}

void FilterEditorForm::show_preview_lock(const std::wstring& component)
{
    // However the lock came (the box, the menu, a file, an undo), the box, the menu item, the workspace's mark and
    // the preview's own mark show it.
    if (m_controls.workspace != nullptr && m_controls.workspace->get_component_manager() != nullptr)
        m_controls.workspace->set_locked_component(component);
    if (m_parts.lock_preview != nullptr)
        m_parts.lock_preview->set_checked(!component.empty());
    if (Controls::MenuItem* item = menu_item(FilterEditorMenuIds::LOCK_PREVIEW))
        item->set_checked(!component.empty());
    if (m_controls.preview != nullptr)
        m_controls.preview->set_locked_indicator(!component.empty());
    enable_render_channels_item();
}

bool FilterEditorForm::is_preview_showing_root() const
{
    if (!m_preview_storage || !m_preview_manager || !m_preview_manager->has_filter())
        return false;
    const PVNLib::RenderableComponent* shown = m_preview_storage->get_active_root();
    return shown != nullptr && shown == &m_preview_manager->get_component_manager().get_root_map();
}

void FilterEditorForm::enable_render_channels_item()
{
    if (Controls::MenuItem* channels = menu_item(FilterEditorMenuIds::RENDER_CHANNELS))
        channels->set_enabled(is_preview_showing_root());
}

void FilterEditorForm::mark_preview_image()
{
    if (m_controls.preview == nullptr)
        return;
    // The preview holds a picture: a tiled view of an earlier one ends. Its content state stays as the selection
    // set it: the "No Items Selected" and "Multiple Items Selected" screens tell the selection, and a picture
    // in their place would show a component that nothing selects; every other selection shows a picture already.
    if (m_controls.preview->is_tiled_view())
        m_controls.preview->invalidate_tiled_view(true);
}

void FilterEditorForm::show_map_description()
{
    // The root's channel captions (the map descriptions) show as the options ask; no other component has any.
    if (m_controls.preview != nullptr)
        m_controls.preview->set_channel_label_visible(is_preview_showing_root() &&
                                                      m_services.get_options().get_show_map_description());
}

// ---- Operations of the editor's graph commands, panels and settings ----

void FilterEditorForm::change_custom_class_counter(const std::wstring& class_name, bool increase)
{
    m_mirror.apply([&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) {
        manager.get_component_dispatcher().change_custom_class_counter(class_name, increase);
    });
}
void FilterEditorForm::load_custom_class(const PVNLib::CustomClassDefinition& definition)
{
    m_mirror.apply([&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) {
        manager.get_component_dispatcher().add_custom_class(definition);
    });
}
void FilterEditorForm::unload_custom_class(const std::wstring& class_name)
{
    m_mirror.apply([&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) {
        manager.get_component_dispatcher().unload_custom_class(class_name);
    });
}
void FilterEditorForm::replace_custom_class(const std::wstring& class_name,
                                            const PVNLib::CustomClassDefinition& definition, bool refresh_items)
{
    if (class_name != definition.get_class_name())
        throw Zelk::ArgumentError(L"Class name - descriptor class name mismatch");
    stop_structure_rendering();
    const PVNLib::CustomClassDefinition old_definition =
        m_thumbnails_manager->get_component_manager().get_component_dispatcher().get_custom_class(class_name);
    unload_custom_class(class_name);
    try
    {
        load_custom_class(definition);
    }
    catch (...)
    {
        // The class stays defined as it was.
        load_custom_class(old_definition);
        throw;
    }
    if (refresh_items)
        get_workspace().recreate_item_infos_of_class(class_name);
    resume_rendering();
}
void FilterEditorForm::set_custom_class_name(const std::wstring& component, const std::wstring& class_name,
                                             const GroupSet& groups)
{
    PVNLib::ComponentManager& master = m_thumbnails_manager->get_component_manager();
    if (master.get_component(component)->get_class_info().get_class_name() == class_name)
        return;
    // The component in every listed instance of its group.
    PVNLib::ComponentManager::NameSet names{component};
    if (!groups.empty() && !groups.begin()->empty())
        master.get_counterpart_names(component, std::vector<std::wstring>(groups.begin(), groups.end()), names);
    for (const std::wstring& name : names)
        if (dynamic_cast<PVNLib::RenderableComponent*>(master.get_component(name)) == nullptr)
            throw Zelk::LogicError(L"Non-renderable component cannot have a custom class name.");
    stop_structure_rendering();
    m_mirror.apply([&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) {
        PVNLib::TheComponentDispatcher& dispatcher = manager.get_component_dispatcher();
        const PVNLib::CustomClassDefinition& definition = dispatcher.get_custom_class(class_name);
        for (const std::wstring& name : names)
        {
            auto& renderable = dynamic_cast<PVNLib::RenderableComponent&>(*manager.get_component(name));
            // Both classes describe the inputs the instance has now.
            dispatcher.refresh_custom_class(renderable);
            renderable.set_custom_class(definition);
        }
    });
    Controls::FilterEditor& workspace = get_workspace();
    for (const std::wstring& name : names)
        if (workspace.has_item_info(name))
            workspace.recreate_item_info(*master.get_component(name));
    relayout_workspace(false);
    resume_rendering();
}
// A paste that cannot instance its group copy says why in a notice over the preview that stays until closed.
void FilterEditorForm::show_group_classes_replacement_notice()
{
    m_images.state().remove_notice(L"GroupClassesReplacementMessageID");
    m_images.state().show_notice(*m_controls.workspace_holder,
                                 L"The contents of the group you're pasting has changed since<br>you copied it to the "
                                 L"clipboard. The new copy will not be instanced.",
                                 L"GroupClassesReplacementMessageID", -1);
}

void FilterEditorForm::show_group_hierarchy_loops_notice()
{
    m_images.state().remove_notice(L"GroupHierarchyLoopsMessageID");
    m_images.state().show_notice(
        *m_controls.workspace_holder,
        L"You've pasted the group into itself.<br>Recursion is not permitted, so the new copy will "
        L"not be instanced.",
        L"GroupHierarchyLoopsMessageID", -1);
}

std::wstring FilterEditorForm::shown_script_component() const
{
    // The component whose settings the panel shows: selection steps on the undo list bring it back before
    // a step on it is undone or redone.
    const PVNLib::FilterItem* item = m_component_settings ? m_component_settings->get_filter_item() : nullptr;
    const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(item);
    if (component == nullptr)
        throw Zelk::StateError(L"Undefined filter item in script settings setter.");
    return component->get_name();
}

void FilterEditorForm::change_script_component(const std::function<void(PVNLib::FilterComponent&)>& change)
{
    const std::wstring name = shown_script_component();
    // A copy's renderer reads the component's script and settings while it prepares: every copy that renders
    // takes the change stopped, and renders again afterwards.
    stop_structure_rendering();
    if (m_filter_controls)
        m_filter_controls->stop_thumbnails();
    if (m_component_settings)
        m_component_settings->stop_thumbnails();
    const bool showing = m_control_preview && m_control_preview->is_executing();
    if (showing)
        m_control_preview->stop_preview_rendering();
    const auto resume = [&] {
        if (showing)
            m_control_preview->restart_preview_rendering();
        if (m_component_settings && m_component_settings->get_filter_item() != nullptr)
            m_component_settings->request_thumbnails();
        if (m_filter_controls)
            m_filter_controls->resume_thumbnails();
        resume_rendering();
    };
    try
    {
        m_mirror.apply(
            [&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) { change(*manager.get_component(name)); });
    }
    catch (...)
    {
        resume();
        throw;
    }
    resume();
}

void FilterEditorForm::set_script_settings(const PVNLib::ScriptSettings& settings)
{
    change_script_component([&](PVNLib::FilterComponent& component) { component.set_script_settings(settings); });
    refresh_settings_controls();
}

void FilterEditorForm::set_script_property(const PVNLib::Property& property)
{
    change_script_component([&](PVNLib::FilterComponent& component) { component.set_property(property); });
    refresh_settings_controls();
    m_preview_area.update_properties_panel();
}

} // namespace PVN
