// The graph commands that change which components the filter holds: creating a component in every instance of
// a group and deleting the selection. Each builds its actions through CommandSteps, so that a failing step
// leaves the filter and the undo list as they were.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Actions/CommandSteps.h"
#include "Application/Actions/Settings/LockPreviewAction.h"
#include "Application/Actions/SingleUIUpdateGuard.h"
#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"
#include "Application/Actions/Workspace/CreateComponentAction.h"
#include "Application/Actions/Workspace/CreateDeleteSnapshotAction.h"
#include "Application/Actions/Workspace/EditorSelection.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Workspace/ComponentSnapshotsList.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <vector>

namespace PVN
{

void FilterEditorForm::generate_instance_component_names(const std::wstring& class_name, const std::wstring& group,
                                                         NameMap& names) const
{
    const PVNLib::ComponentManager& master = m_thumbnails_manager->get_component_manager();
    if (group.empty())
    {
        names[std::wstring()] = master.generate_component_name(class_name);
        return;
    }
    const GroupSet instances = get_group_instances(group, 1);
    PVNLib::ComponentManager::NameSet generated;
    master.generate_component_names(class_name, false, static_cast<std::uint32_t>(instances.size()), generated);
    auto name = generated.begin();
    for (const std::wstring& instance : instances)
        names[instance] = *name++;
}

std::unique_ptr<CreateComponentAction> FilterEditorForm::make_create_component_action(
    const std::wstring& class_name, const std::wstring& group, const std::wstring& master_name,
    const WorkspaceRect& rectangle, std::wstring& name) const
{
    const PVNLib::ComponentManager& master = m_thumbnails_manager->get_component_manager();
    NameMap names;
    generate_instance_component_names(class_name, group, names);
    NameMap masters;
    if (!master_name.empty())
    {
        const PVNLib::FilterComponent* component = master.get_component(master_name);
        PVNLib::ComponentManager::NameSet counterparts{master_name};
        if (!component->get_group_name().empty())
        {
            const GroupSet groups = get_group_instances(component->get_group_name(), 1);
            master.get_counterpart_names(master_name, std::vector<std::wstring>(groups.begin(), groups.end()),
                                         counterparts);
        }
        for (const std::wstring& counterpart : counterparts)
            masters[master.get_component(counterpart)->get_group_name()] = counterpart;
    }
    const auto found = names.find(group);
    if (found == names.end())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unable to find created component name for the group '%ls'", group.c_str()));
    const std::wstring group_id = group.empty() ? std::wstring() : master.generate_group_id(class_name, group);
    auto action = std::make_unique<CreateComponentAction>(const_cast<FilterEditorForm*>(this), class_name, names,
                                                          masters, group_id, rectangle);
    name = found->second;
    return action;
}

std::unique_ptr<BaseAction> FilterEditorForm::make_delete_selection_action()
{
    Controls::FilterEditor& workspace = get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    std::vector<const PVNLib::ConnectionPoint*> connections;
    std::set<std::wstring> components;
    for (const auto& entry : workspace.get_selection_state())
    {
        if (!entry.selected)
            continue;
        if (const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(entry.item))
        {
            if (!PVNLib::ComponentManager::is_root_like(component))
                components.insert(component->get_name());
        }
        else if (const auto* point = dynamic_cast<const PVNLib::ConnectionPoint*>(entry.item))
        {
            if (point->has_connected_component())
                connections.push_back(point);
        }
    }
    if (components.empty() && connections.empty())
        return nullptr;
    if (!m_preview_storage || m_preview_storage->get_root_component() == nullptr)
        throw Zelk::StateError(L"Missing root component for preview rendering storage.");

    set_update_lock(true);
    allow_rendering(false);
    CommandSteps steps(this, true);
    try
    {
        const FilterEditorSelectionRecord before = describe_selection();
        FilterEditorSelectionRecord after;
        after.group = before.group;
        SelectionChangeAction selection(this, before, preview_root_name(), after);
        steps.execute(selection);
        for (const PVNLib::ConnectionPoint* point : connections)
        {
            const PVNLib::FilterComponent* owner = point->get_component();
            ComponentConnectDisconnectAction disconnect(this, get_group_instances(owner->get_group_name(), 1), *point,
                                                        nullptr, nullptr, point->get_connected_component());
            steps.execute(disconnect);
        }
        if (!components.empty())
        {
            const std::wstring group = workspace.get_current_group();
            const PVNLib::RenderableComponent* locked =
                m_preview_storage->is_locked() ? m_preview_storage->get_active_root() : nullptr;
            if (locked != nullptr && components.count(locked->get_name()) != 0)
            {
                LockPreviewAction unlock(this, locked->get_name(), std::wstring());
                steps.execute(unlock);
            }
            std::unique_ptr<ComponentSnapshotsList> snapshot = make_snapshot(components, true);
            ComponentSnapshotsList::OverrideInfo info;
            info.component_manager = &master;
            info.parent_groups = get_group_instances(group, 1);
            CreateDeleteSnapshotAction remove(this, *snapshot, CreateDeleteSnapshotAction::Delete, info);
            steps.execute(remove);
        }
    }
    catch (...)
    {
        steps.roll_back();
        allow_rendering(true);
        set_update_lock(false);
        throw;
    }
    allow_rendering(true);
    set_update_lock(false);
    std::unique_ptr<BaseAction> result(steps.commit().clone());
    return result;
}

void FilterEditorForm::delete_selection()
{
    if (m_undo.is_locked())
        return;
    std::unique_ptr<BaseAction> deletion = make_delete_selection_action();
    if (!deletion)
        return;
    SingleUIUpdateGuard guard(this, BaseAction::Applied);
    guard.set_action(*deletion);
    m_undo.add(guard);
}

} // namespace PVN
