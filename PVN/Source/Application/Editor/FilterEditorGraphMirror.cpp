// Creating and deleting components in the six copies of the filter, with their boxes in the workspace: what the
// creation actions and the component snapshots ask of the window.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Panels/ComponentSettings.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <set>
#include <vector>

namespace PVN
{

namespace
{

void create_in_copy(PVNLib::ComponentManager& manager, const std::wstring& class_name, const std::wstring& name,
                    const std::wstring& group, const std::wstring& master, const std::wstring& group_id)
{
    PVNLib::FilterComponent* component = master.empty() ? manager.create_component(class_name, name)
                                                        : manager.create_slave_component(class_name, name, master);
    if (group.empty())
        return;
    try
    {
        if (group_id.empty())
            component->set_group_name(group);
        else
            component->set_group_and_name(group, group_id);
    }
    catch (...)
    {
        manager.remove_component(name);
        throw;
    }
}

} // namespace

void FilterEditorForm::create_mirrored_component(const std::wstring& class_name, const std::wstring& name,
                                                 const std::wstring& group, const std::wstring& master,
                                                 const std::wstring& group_id, const WorkspaceRect& rectangle)
{
    PVNLib::ComponentManager& master_copy = m_thumbnails_manager->get_component_manager();
    if (master_copy.has_component(name))
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unable to create component '%ls': the name is taken.", name.c_str()));
    if (!master.empty() && !master_copy.has_component(master))
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Cannot find master component for component %ls in group %ls.",
                                                       name.c_str(), group.c_str()));
    stop_structure_rendering();
    m_mirror.apply([&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) {
        create_in_copy(manager, class_name, name, group, master, group_id);
    });
    // A control made again (an undone deletion, a snapshot) takes the lock the filter keeps for its name: the
    // undo put the locks back before the control existed.
    if (m_filter_info)
    {
        const PVNLib::LocksInfo::ControlLocks& locks = m_filter_info->get_locks().get_control_locks();
        const auto lock = locks.find(name);
        if (lock != locks.end())
            m_mirror.apply([&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) {
                if (auto* control = dynamic_cast<PVNLib::ControlComponent*>(manager.find_component(name)))
                    control->set_locked(lock->second);
            });
    }
    Controls::FilterEditor& workspace = get_workspace();
    // A control made inside a group brings a point of its group's interface: the boxes of that group's class are
    // made again, so that each has a row of it (a connection to that point, made again by an undo, finds it).
    if (!group.empty() && master_copy.has_component(group) &&
        dynamic_cast<const PVNLib::ControlComponent*>(master_copy.get_component(name)) != nullptr)
        workspace.recreate_item_infos_of_class(master_copy.get_component(group)->get_class_info().get_class_name());
    else if (!group.empty() && workspace.has_item_info(group))
        workspace.update_item_of_component(*master_copy.get_component(group));
    // A new component may change what the filter allows (its output size, whether it tiles).
    const PVNLib::RenderingSettings before = m_preview_manager->get_settings(true);
    m_preview_area.reapply_rendering_settings();
    const bool settings_changed = !(m_preview_manager->get_settings(true) == before);
    refresh_settings_controls();
    PVNLib::FilterComponent& created = *master_copy.get_component(name);
    if (!created.is_service_component() && !workspace.has_item_info(name))
        workspace.add_item_info(created, true);
    m_preview_area.refresh_thumbnails(settings_changed ? 1 : 0);
    if (workspace.has_item_info(name))
        workspace.set_item_rectangle(created, {rectangle.left, rectangle.top, rectangle.right, rectangle.bottom});
    relayout_workspace(false);
    resume_rendering();
}

void FilterEditorForm::delete_mirrored_component(const std::wstring& name)
{
    PVNLib::ComponentManager& master_copy = m_thumbnails_manager->get_component_manager();
    if (!master_copy.has_component(name))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Cannot find component '%ls' in component manager %p.",
                                                        name.c_str(), static_cast<const void*>(&master_copy)));
    allow_rendering(false);
    try
    {
        remove_mirrored_component(name);
    }
    catch (...)
    {
        allow_rendering(true);
        throw;
    }
    allow_rendering(true);
    m_preview_area.start_preview();
    refresh_presets_panel();
    refresh_randomize(true);
}

void FilterEditorForm::remove_mirrored_component(const std::wstring& name)
{
    PVNLib::ComponentManager& master_copy = m_thumbnails_manager->get_component_manager();
    stop_structure_rendering();
    // The components it feeds show their inputs anew once it is gone.
    std::set<std::wstring> fed_owners;
    if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(master_copy.get_component(name)))
        for (PVNLib::ConnectionPoint* point : renderable->get_outgoing_connections())
            fed_owners.insert(point->get_component()->get_name());
    Controls::FilterEditor& workspace = get_workspace();
    // The preview must not keep showing a component that goes.
    if (m_preview_storage && m_preview_manager)
    {
        const PVNLib::RenderableComponent* active = m_preview_storage->get_active_root();
        if (m_preview_storage->is_locked() && active != nullptr && active->get_name() == name)
            m_preview_storage->unlock_preview();
        const PVNLib::RenderableComponent* root = m_preview_storage->get_root_component();
        if (root != nullptr && root->get_name() == name)
            m_preview_storage->set_root_component(&m_preview_manager->get_component_manager().get_root_map());
    }
    // The thumbnail queue and its finished items point at the component.
    if (m_thumbnails_storage)
        m_thumbnails_storage->remove_component_items(name);
    // So does the component settings panel when it shows the component or one of its inputs.
    if (m_component_settings && m_component_settings->get_filter_item() != nullptr)
    {
        const PVNLib::FilterItem* shown = m_component_settings->get_filter_item();
        const PVNLib::FilterComponent* going = master_copy.get_component(name);
        const auto* point = dynamic_cast<const PVNLib::ConnectionPoint*>(shown);
        if (shown == going || (point != nullptr && point->get_component() == going))
            m_component_settings->show_filter_item(nullptr, false, 0);
    }
    // A component inside a group may take a point of its group's interface with it: the boxes of that group's
    // class are made again once it is gone, so that none keeps a row of the removed point.
    const std::wstring group = master_copy.get_component(name)->get_group_name();
    std::wstring group_class;
    if (!group.empty() && master_copy.has_component(group))
        group_class = master_copy.get_component(group)->get_class_info().get_class_name();
    // Every component the editor deletes has its box; one without fails here ("Unable to find component info
    // for component '%ls'."), before any copy has changed.
    workspace.deselect_all();
    workspace.remove_item_info(name);
    // The inputs the component fed were marked stale when its box went; they refresh their warnings once the
    // connections are gone, and the workspace cannot paint until they have.
    try
    {
        m_mirror.apply(
            [&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) { manager.remove_component(name); });
    }
    catch (...)
    {
        workspace.refresh_stale_connections();
        throw;
    }
    workspace.refresh_stale_connections();
    m_preview_area.reapply_rendering_settings();
    m_preview_area.refresh_thumbnails(0);
    std::set<PVNLib::ConnectionPoint*> points;
    for (const std::wstring& owner : fed_owners)
        if (auto* component = dynamic_cast<PVNLib::RenderableComponent*>(master_copy.find_component(owner)))
            for (PVNLib::ConnectionPoint* point : component->get_interface())
                points.insert(point);
    refresh_connection_points(points);
    if (!group_class.empty())
        workspace.recreate_item_infos_of_class(group_class);
    rebuild_filter_controls();
    m_preview_area.update_properties_panel();
    refresh_settings_controls();
}

void FilterEditorForm::create_components_in_instances(const std::wstring& class_name, const NameMap& components,
                                                      const NameMap& masters, const std::wstring& group_id,
                                                      const WorkspaceRect& rectangle)
{
    std::vector<std::wstring> created;
    set_update_lock(true);
    try
    {
        for (const auto& [instance, name] : components)
        {
            std::wstring master;
            if (!masters.empty())
            {
                const auto found = masters.find(instance);
                if (found == masters.end())
                    throw Zelk::RuntimeError(
                        Zelk::Strings::format(L"Cannot find master component for component %ls in group %ls.",
                                              name.c_str(), instance.c_str()));
                master = found->second;
            }
            create_mirrored_component(class_name, name, instance, master, group_id, rectangle);
            created.push_back(name);
        }
    }
    catch (...)
    {
        // The instances done so far lose their copy again, so that a failure leaves no half-made creation.
        for (auto name = created.rbegin(); name != created.rend(); ++name)
        {
            try
            {
                delete_mirrored_component(*name);
            }
            catch (...)
            {
            }
        }
        set_update_lock(false);
        throw;
    }
    set_update_lock(false);
}

void FilterEditorForm::delete_components(const NameMap& components)
{
    set_update_lock(true);
    try
    {
        for (const auto& [group, name] : components)
            delete_mirrored_component(name);
    }
    catch (...)
    {
        set_update_lock(false);
        throw;
    }
    set_update_lock(false);
}

void FilterEditorForm::change_components_group(const NameTable& first_names, const NameTable& second_names,
                                               const GroupPairs& parent_groups, bool forward)
{
    if (first_names.size() != second_names.size())
        throw Zelk::ArgumentError(L"Current names - new names sizes mismatch");
    if (first_names.empty())
        throw Zelk::ArgumentError(L"Component names cannot be empty");
    for (const std::wstring& name : first_names)
        if (name.empty())
            throw Zelk::ArgumentError(L"Component names cannot be empty");
    if (parent_groups.empty())
        throw Zelk::ArgumentError(L"Parent group names cannot be empty");
    for (const auto& [from, to] : parent_groups)
        if ((from.empty() || to.empty()) && parent_groups.size() != 1)
            throw Zelk::ArgumentError(
                L"If the list of groups contains the empty group, it cannot contain anything else");
    PVNLib::ComponentManager& master_copy = m_thumbnails_manager->get_component_manager();
    // A component is known in a group by its group id and at the top level by its name; forward moves from the
    // first group of each pair to the second, backward the other way.
    const auto find = [](PVNLib::ComponentManager& manager, const std::wstring& group, const std::wstring& id) {
        return group.empty()
                   ? manager.get_component(id)
                   : manager.get_component(manager.get_component(group)->get_group_info().get_component_name(id));
    };
    std::vector<std::wstring> moved;
    for (const auto& [first, second] : parent_groups)
        for (const std::wstring& id : first_names)
            moved.push_back(find(master_copy, forward ? first : second, id)->get_name());
    allow_rendering(false);
    set_update_lock(true);
    try
    {
        stop_structure_rendering();
        m_mirror.apply([&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) {
            for (const auto& [first, second] : parent_groups)
            {
                const std::wstring& from = forward ? first : second;
                const std::wstring& to = forward ? second : first;
                for (std::size_t index = 0; index < first_names.size(); ++index)
                {
                    PVNLib::FilterComponent* component = find(manager, from, first_names[index]);
                    if (to.empty())
                        component->set_group_name(std::wstring());
                    else
                        component->set_group_and_name(to, second_names[index]);
                }
            }
        });
        Controls::FilterEditor& workspace = get_workspace();
        // A control stands for an input of its group: one that leaves a group takes that input away, one that
        // enters brings one. The boxes of those groups' classes are made again first, so that none keeps a row of
        // a removed input.
        std::set<std::wstring> group_classes;
        for (const std::wstring& name : moved)
            if (dynamic_cast<const PVNLib::ControlComponent*>(master_copy.get_component(name)) != nullptr)
                for (const auto& [first, second] : parent_groups)
                    for (const std::wstring* group : {&first, &second})
                        if (!group->empty() && master_copy.has_component(*group))
                            group_classes.insert(master_copy.get_component(*group)->get_class_info().get_class_name());
        for (const std::wstring& class_name : group_classes)
            workspace.recreate_item_infos_of_class(class_name);
        for (const std::wstring& name : moved)
            if (workspace.has_item_info(name))
                workspace.recreate_item_info(*master_copy.get_component(name));
        workspace.apply_component_lock();
        relayout_workspace(true);
    }
    catch (...)
    {
        set_update_lock(false);
        allow_rendering(true);
        throw;
    }
    set_update_lock(false);
    allow_rendering(true);
    resume_rendering();
    refresh_randomize(true);
}

void FilterEditorForm::update_custom_class(const PVNLib::CustomClassDefinition& definition)
{
    m_mirror.apply([&](PVNLib::ComponentManager& manager, EditorMirrorSet::Copy) {
        manager.get_component_dispatcher().update_custom_class(definition);
    });
}

void FilterEditorForm::stop_structure_rendering()
{
    for (PVNLib::RenderingManager* manager : {m_preview_manager.get(), m_thumbnails_manager.get()})
        if (manager != nullptr && manager->has_rendering_storage())
            manager->stop_rendering();
    if (m_thumbnails_storage)
        m_thumbnails_storage->clear_queue();
}

} // namespace PVN
