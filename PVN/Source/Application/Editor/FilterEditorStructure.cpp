// The graph commands that change which components the filter holds: creating a component in every instance of
// a group and deleting the selection. Each builds its actions through CommandSteps, so that a failing step
// leaves the filter and the undo list as they were.
#include "Application/Editor/EditorEditing.h"

#include "Application/Actions/UndoRedoList.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorEditingSession.h"
#include "Application/Editor/EditorImageProgress.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/EditorSelectionView.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Editor/GroupMemberNames.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/ComponentSnapshotsList.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Application/Editor/EditorGrouping.h"

#include "Application/Actions/CommandSteps.h"
#include "Application/Actions/Presets/UpdatePresetAction.h"
#include "Application/Actions/Settings/ControlsOrderChangeAction.h"
#include "Application/Actions/Settings/LockPreviewAction.h"
#include "Application/Actions/Settings/LocksInfoChangeAction.h"
#include "Application/Actions/SingleUIUpdateGuard.h"
#include "Application/Actions/Workspace/ChangeComponentsGroupAction.h"
#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"
#include "Application/Actions/Workspace/FilterEditorComponentsResizeMoveAction.h"
#include "Application/Actions/Workspace/CreateComponentAction.h"
#include "Application/Actions/Workspace/CreateDeleteCustomClassAction.h"
#include "Application/Actions/Workspace/CreateDeleteSnapshotAction.h"
#include "Application/Actions/Workspace/EditorSelection.h"
#include "Application/Actions/Workspace/FilterEditorViewportUpdateAction.h"
#include "Application/Actions/Workspace/MakeGroupUniqueAction.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Workspace/ComponentSnapshotsList.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>
#include <map>
#include <vector>

namespace PVN
{

// Fills names with one new component name per instance of the group, keyed by the instance's name,
// for CreateComponentAction to use. Nothing is created here. For a group with three instances,
// three names are generated and each instance gets one of them.
void EditorEditing::generate_instance_component_names(const std::wstring& class_name, const std::wstring& group,
                                                      NameMap& names) const
{
    const PVNLib::ComponentManager& master = m_session.get_thumbnails_manager()->get_component_manager();
    if (group.empty())
    {
        // The top level counts as a single instance under the empty key, so a lookup with the
        // empty group finds the name just as a lookup with a real group does.
        names[std::wstring()] = master.generate_component_name(class_name);
        return;
    }
    const GroupSet instances = m_queries.get_group_instances(group, 1);
    PVNLib::ComponentManager::NameSet generated;
    // The batch has to be as long as the instance set, because the loop below takes one name per
    // instance without testing for the end of the generated set.
    master.generate_component_names(class_name, false, static_cast<std::uint32_t>(instances.size()), generated);
    auto name = generated.begin();
    for (const std::wstring& instance : instances)
        names[instance] = *name++;
}

// Builds the creation action without executing it, so the filter is unchanged when it returns. The
// output parameter receives only the name meant for the given group; the names for the other
// instances travel inside the action. It is assigned last, so a throw leaves the caller's string
// as it was.
std::unique_ptr<CreateComponentAction> EditorEditing::make_create_component_action(const std::wstring& class_name,
                                                                                   const std::wstring& group,
                                                                                   const std::wstring& master_name,
                                                                                   const WorkspaceRect& rectangle,
                                                                                   std::wstring& name) const
{
    const PVNLib::ComponentManager& master = m_session.get_thumbnails_manager()->get_component_manager();
    NameMap names;
    generate_instance_component_names(class_name, group, names);
    NameMap masters;
    // A master is optional. When one is given it must exist, since the component found is used at
    // once. The map pairs each group with the master's name there: a master A in G1 with a
    // counterpart B in G2 gives G1 to A and G2 to B.
    if (!master_name.empty())
    {
        const PVNLib::FilterComponent* component = master.get_component(master_name);
        // The set starts with the master itself, so a master at the top level, for which no
        // counterparts are looked up, still gives one entry, under the empty group name.
        PVNLib::ComponentManager::NameSet counterparts{master_name};
        if (!component->get_group_name().empty())
        {
            const GroupSet groups = m_queries.get_group_instances(component->get_group_name(), 1);
            master.get_counterpart_names(master_name, std::vector<std::wstring>(groups.begin(), groups.end()),
                                         counterparts);
        }
        for (const std::wstring& counterpart : counterparts)
            masters[master.get_component(counterpart)->get_group_name()] = counterpart;
    }
    // The names are keyed by the group's instances, so this lookup relies on the group being
    // listed among its own instances. If it is not, the throw comes before any action exists.
    const auto found = names.find(group);
    if (found == names.end())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unable to find created component name for the group '%ls'", group.c_str()));
    // One group id is passed for the whole action, while component names differ from instance to
    // instance. At the top level there is no group to give an id in, so it stays empty.
    const std::wstring group_id = group.empty() ? std::wstring() : master.generate_group_id(class_name, group);
    auto action =
        std::make_unique<CreateComponentAction>(&m_operations, class_name, names, masters, group_id, rectangle);
    name = found->second;
    return action;
}

// Carries the deletion out at once and returns the action that describes it, already applied.
// Callers must therefore record it as applied and not execute it again. The result is null when
// the selection holds nothing that can be deleted, and in that case nothing has been touched.
std::unique_ptr<BaseAction> EditorEditing::make_delete_selection_action()
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    std::vector<const PVNLib::ConnectionPoint*> connections;
    std::set<std::wstring> components;
    for (const auto& entry : workspace.get_selection_state())
    {
        if (!entry.selected)
            continue;
        if (const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(entry.item))
        {
            // Root-like components are passed over without an error, so selecting a root together
            // with other components deletes the others only, and selecting just the root ends in
            // the null result below.
            if (!PVNLib::ComponentManager::is_root_like(component))
                components.insert(component->get_name());
        }
        else if (const auto* point = dynamic_cast<const PVNLib::ConnectionPoint*>(entry.item))
        {
            // A selected point stands for the connection that arrives at it. Without a connected
            // component there is nothing to cut, and the point does not count as something to
            // delete.
            if (point->has_connected_component())
                connections.push_back(point);
        }
    }
    if (components.empty() && connections.empty())
        return nullptr;
    PVNLib::ComponentManager& manager = *workspace.get_component_manager();
    bool control_deleted = false;
    // Asked now, while the components can still be looked up by name. The answer later decides
    // whether presets are copied and whether the group's control actions are added.
    for (const std::wstring& name : components)
        control_deleted = control_deleted || dynamic_cast<PVNLib::ControlComponent*>(manager.get_component(name));
    // The record can be wider than the selection, as it also takes in what has to go along with
    // the selected components. The plain set of names drawn from it lets the disconnection steps
    // ask quickly whether a control is among them.
    const DeletionRecord record = make_deletion_record(components);
    std::set<std::wstring> deleted;
    for (const auto& entry : record)
        deleted.insert(entry.first);

    // Updates and rendering are held back while the graph is between states. Both the normal exit
    // and the catch block release them, so a new early return after this point would have to do
    // the same.
    m_operations.set_update_lock(true);
    m_operations.allow_rendering(false);
    // The order is taken before the first step, because it is the undo side of the order change
    // made after the removal. Without a filter it stays empty and that change is skipped.
    const std::vector<std::wstring> order_before =
        m_session.get_filter_info() ? m_session.get_filter_info()->get_controls_order() : std::vector<std::wstring>();
    std::vector<PVNLib::Preset> presets_before;
    // Copies are taken only when a control goes. Otherwise the vector stays empty, and the preset
    // loop in with_order_and_presets_steps, which is bounded by its size, does not run.
    if (m_session.get_filter_info() && control_deleted)
        for (std::uint32_t number = 0; number < m_session.get_filter_info()->get_presets_count(); ++number)
            presets_before.push_back(m_session.get_filter_info()->get_preset(number));
    CommandSteps steps(&m_operations, true);
    try
    {
        // Tested inside the try block so that a throw passes through the catch below and releases
        // the update lock and the rendering hold taken above.
        if (!m_session.get_preview_storage() || m_session.get_preview_storage()->get_root_component() == nullptr)
            throw Zelk::StateError(L"Missing root component for preview rendering storage.");
        // The selection is described, cleared and described again, which gives the action its two
        // sides. It is the first step, so an undo, which runs backwards, restores the selection
        // last, when the deleted components are back.
        const FilterEditorSelection before = m_queries.describe_selection();
        m_operations.get_workspace().deselect_all();
        SelectionChangeAction selection(&m_operations, before, m_queries.preview_root_name(),
                                        m_queries.describe_selection());
        steps.execute(selection);
        // Connections are cut while both of their ends still exist; only then are the components
        // removed. With 2 recorded components and 3 connections, the limit passed for the walk is
        // 5.
        add_disconnection_steps(steps, connections, deleted, record.size() + connections.size());
        if (!record.empty())
            add_removal_steps(steps, record, control_deleted);
        std::unique_ptr<BaseAction> result(steps.commit().clone());
        if (m_session.get_filter_info())
            result = with_order_and_presets_steps(*result, order_before, presets_before);
        m_operations.allow_rendering(true);
        m_operations.set_update_lock(false);
        m_operations.resume_rendering();
        return result;
    }
    catch (...)
    {
        // The roll back runs while updates and rendering are still held, so the half-undone states
        // are not shown. Only afterwards are both released and the error passed on.
        steps.roll_back();
        m_operations.allow_rendering(true);
        m_operations.set_update_lock(false);
        throw;
    }
}

// An empty selection gives an empty record, which is how the caller knows that only connections go
// and that the removal steps can be left out. For the rest, the shared collecting function is
// handed two lookups: one for a component's group members and one for its slaves.
EditorEditing::DeletionRecord EditorEditing::make_deletion_record(const std::set<std::wstring>& selected) const
{
    if (selected.empty())
        return {};
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    // A loop's slaves cannot live without their master: every one goes with it, selected or not, wherever it
    // lies.
    return collect_deletion_record(
        std::vector<std::wstring>(selected.begin(), selected.end()),
        [&master](const std::wstring& name) { return group_member_names(master, name); },
        [&master](const std::wstring& name) {
            std::vector<std::wstring> slaves;
            // Only renderable components are asked for slaves; for another kind the list stays
            // empty.
            if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(master.get_component(name)))
                for (const PVNLib::RenderableComponent* slave : renderable->get_slaves())
                    slaves.push_back(slave->get_name());
            return slaves;
        });
}

// Cuts the selected connections first and then, when a group is open, the outside connections
// whose inputs lose their control. It has to run before add_removal_steps, because it reads the
// owners of the points and the controls behind the group's inputs.
void EditorEditing::add_disconnection_steps(CommandSteps& steps,
                                            const std::vector<const PVNLib::ConnectionPoint*>& connections,
                                            const std::set<std::wstring>& deleted, std::size_t deleted_items)
{
    // The walk never takes more steps than there were items to delete at its start.
    std::size_t iterations = 0;
    for (const PVNLib::ConnectionPoint* point : connections)
    {
        if (++iterations > deleted_items)
            throw Zelk::RuntimeError(Zelk::Strings::format(
                L"Deleted items container @%p has exceeded its iteraton limit of %llu.",
                static_cast<const void*>(&connections), static_cast<unsigned long long>(deleted_items)));
        const PVNLib::FilterComponent* owner = point->get_component();
        // The two null arguments mean that no new source takes over, and the last argument names
        // the present source, which the undo needs to connect again. Passing the instances of the
        // owner's group applies the cut to the counterparts as well.
        ComponentConnectDisconnectAction disconnect(&m_operations,
                                                    m_queries.get_group_instances(owner->get_group_name(), 1), *point,
                                                    nullptr, nullptr, point->get_connected_component());
        steps.execute(disconnect);
    }
    // Inside a group, a deleted control takes the outside connection of the group input it stood for.
    const std::wstring group = m_operations.get_workspace().get_current_group();
    // At the top level there is no enclosing component whose inputs could be fed by a deleted
    // control.
    if (group.empty())
        return;
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    if (auto* owner = dynamic_cast<PVNLib::RenderableComponent*>(master.get_component(group)))
        for (PVNLib::ConnectionPoint* input : owner->get_interface())
        {
            const PVNLib::ControlComponent* control = input->get_proxy_control_component();
            // An input is left alone when it is hidden, has no source, stands for no control, or
            // stands for a control that stays. Only when all four tests pass is there an outside
            // connection to cut.
            if (!input->is_visible() || !input->has_connected_component() || control == nullptr ||
                deleted.count(control->get_name()) == 0)
                continue;
            // The input sits on the group component itself, one level above its contents. The cut
            // therefore runs over the instances of the group's parent, not over those of the group
            // being shown.
            ComponentConnectDisconnectAction cut(&m_operations,
                                                 m_queries.get_group_instances(owner->get_group_name(), 1), *input,
                                                 nullptr, nullptr, input->get_connected_component());
            steps.execute(cut);
        }
}

// The order of the steps matters: view and preview lock are handled while the components exist,
// then the components go, and classes, group inputs and locks follow, since these depend on what
// is left.
void EditorEditing::add_removal_steps(CommandSteps& steps, const DeletionRecord& record, bool control_deleted)
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    const std::wstring group = workspace.get_current_group();
    // The snapshot holds every component that goes, each marked as the user chose it or not, taken from the group
    // the workspace shows.
    auto snapshot = std::make_unique<ComponentSnapshotsList>(record, master, workspace, group, true, false);
    ComponentSnapshotsList::OverrideInfo info;
    info.component_manager = &master;
    info.parent_groups = m_queries.get_group_instances(group, 1);
    std::set<std::wstring> snapshot_names;
    // The custom classes of the deleted groups and scripts, which go with their last component.
    std::set<std::wstring> classes;
    const PVNLib::TheComponentDispatcher& dispatcher = master.get_component_dispatcher();
    // Names and classes are read before the removal, as the components cannot be looked up
    // afterwards. Classes go into a set, so one used by several deleted components is considered
    // once.
    for (const auto& entry : snapshot->get_component_names())
    {
        snapshot_names.insert(entry.first);
        const std::wstring& class_name = master.get_component(entry.first)->get_class_info().get_class_name();
        if (dispatcher.has_custom_class(class_name))
            classes.insert(class_name);
    }
    // Undone, the deletion brings the view to what comes back in the group it shows.
    FilterEditorViewportUpdateAction::Items deleted;
    // Only components lying directly in the shown group are given to the view. Counterparts in
    // other instances carry another group name and are left out.
    for (const auto& entry : record)
        if (master.get_component(entry.first)->get_group_name() == group)
            deleted.push_back(ViewportItem{entry.first, 0});
    FilterEditorViewportUpdateAction view(&workspace, deleted);
    steps.execute(view);
    // A preview locked on any component that goes, one inside a deleted group too, is unlocked first: the lock
    // must not outlive its component.
    const PVNLib::RenderableComponent* locked =
        m_session.get_preview_storage()->is_locked() ? m_session.get_preview_storage()->get_active_root() : nullptr;
    if (locked != nullptr && snapshot_names.count(locked->get_name()) != 0)
    {
        LockPreviewAction unlock(&m_operations, locked->get_name(), std::wstring());
        steps.execute(unlock);
    }
    CreateDeleteSnapshotAction remove(&m_operations, *snapshot, CreateDeleteSnapshotAction::Delete, info);
    steps.execute(remove);
    // Counting after the removal tells whether the class still has users. If one of two groups of
    // a class is deleted, the count is 1 and the class stays; if both go, it is 0 and the class is
    // unloaded. The second test keeps get_custom_class from being asked for a class that has gone
    // since the names were collected.
    for (const std::wstring& class_name : classes)
        if (master.count_components_of_class(class_name) == 0 && dispatcher.has_custom_class(class_name))
        {
            CreateDeleteCustomClassAction unload(&m_operations, dispatcher.get_custom_class(class_name), 1);
            steps.execute(unload);
        }
    // A control inside a group stood for one of the group's inputs: the class loses that input, so that no
    // instance made or copied later has it.
    if (control_deleted && !group.empty())
        add_group_control_actions(steps, group);
    if (m_session.get_filter_info())
    {
        // The copy is brought up to date from the components that remain, so this must follow the
        // removal. The filter itself still holds the old locks here, and they become the undo side
        // of the action.
        PVNLib::LocksInfo locks = m_session.get_filter_info()->get_locks();
        locks.take_from_components(master);
        LocksInfoChangeAction locks_change(&m_operations, m_session.get_filter_info()->get_locks(), locks);
        steps.execute(locks_change);
    }
}

// The old order serves as the starting point that the component manager adjusts, so the remaining
// controls are worked out from their earlier places. The automatic setting is passed unchanged for
// both sides. The filter info must exist; the caller sees to that.
void EditorEditing::execute_controls_order_step(CommandSteps& steps, const std::vector<std::wstring>& order_before)
{
    const bool automatic = m_session.get_filter_info()->is_controls_order_automatic();
    std::vector<std::wstring> order_after = order_before;
    m_operations.get_workspace().get_component_manager()->get_controls_order(order_after, automatic);
    ControlsOrderChangeAction order_change(&m_operations, order_before, order_after, automatic, automatic);
    steps.execute(order_change);
}

// Wraps the finished deletion and its follow-up changes into one action, so that a single undo
// reverts them together. The deletion has already happened and is only recorded, while the order
// and preset steps are executed here. It is called only when there is a filter info.
std::unique_ptr<BaseAction> EditorEditing::with_order_and_presets_steps(
    const BaseAction& deletion, const std::vector<std::wstring>& order_before,
    const std::vector<PVNLib::Preset>& presets_before)
{
    PVNLib::ComponentManager& master = *m_operations.get_workspace().get_component_manager();
    // The controls order loses the deleted controls in the same step.
    CommandSteps outer(&m_operations, false);
    outer.add_applied(deletion);
    execute_controls_order_step(outer, order_before);
    // So do the presets lose the deleted controls' values, so that the undo gives them back even after a save has
    // written the presets without them.
    if (m_session.presets_panel())
        for (std::uint32_t number = 0;
             number < m_session.get_filter_info()->get_presets_count() && number < presets_before.size(); ++number)
        {
            PVNLib::Preset updated = m_session.get_filter_info()->get_preset(number);
            // Only the local copy is updated. The filter's preset changes when the action runs,
            // and a preset that still equals its earlier copy gets no action at all.
            master.update_preset(updated);
            if (updated == presets_before[number])
                continue;
            UpdatePresetAction update(m_session.presets_panel(), static_cast<std::int32_t>(number),
                                      presets_before[number], updated, false);
            outer.execute(update);
        }
    return std::unique_ptr<BaseAction>(outer.commit().clone());
}

// Tells whether another component uses the selected group's class: a count of 1 means the group is
// its only user, a count of 3 means it is shared. With no group selected the answer is false,
// which make_group_unique turns into an error.
bool EditorEditing::is_selected_group_shared() const
{
    const std::wstring group = m_controls.workspace->get_selected_group_name();
    if (group.empty())
        return false;
    const PVNLib::ComponentManager& master = m_session.get_thumbnails_manager()->get_component_manager();
    return master.count_components_of_class(master.get_component(group)->get_class_info().get_class_name()) != 1;
}

// Dissolves the selected group: outside inputs are cut, the contents move to the parent, the
// consumers are fed directly from inside, and the empty shell is deleted. Without a selected
// group, or with the undo list locked, it returns quietly.
void EditorEditing::ungroup_selected_group()
{
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    const std::wstring group = workspace.get_selected_group_name();
    if (group.empty() || m_undo.is_locked())
        return;
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    PVNLib::FilterComponent& group_component = *master.get_component(group);
    if (!group_component.is_a_group())
        return;
    m_operations.allow_rendering(false);
    m_operations.set_update_lock(true);
    CommandSteps steps(&m_operations, true);
    try
    {
        PVNLib::GroupInfo& info = group_component.get_group_info();
        // Maps component names to their ids in the group. The root is erased because it stays
        // behind and goes with the group; erase returning 0 means it was not in the table. What is
        // left is exactly what moves.
        std::map<std::wstring, std::wstring> inner = info.get_names().get_ids_by_component();
        const PVNLib::SamplableComponent* root = info.has_root_component() ? info.get_root_component() : nullptr;
        if (root == nullptr || inner.erase(root->get_name()) == 0)
            throw Zelk::StateError(L"The list of group names doesn't contain name of the root component");
        const std::wstring parent = group_component.get_group_name();
        // The ids the components leave with and those they take in the parent: the name at the top level, a
        // fresh id of the parent's names table inside a group.
        NameTable current_ids;
        NameTable new_ids;
        PVNLib::ComponentGroupNames parent_names;
        if (!parent.empty())
            parent_names = master.get_component(parent)->get_group_info().get_names();
        for (const auto& [name, id] : inner)
        {
            // The two tables run in parallel: entry i of one and entry i of the other belong to
            // the same component, so each pass must add to both.
            current_ids.push_back(id);
            if (parent.empty())
                new_ids.push_back(name);
            else
            {
                const std::wstring fresh =
                    parent_names.generate_group_id(master.get_component(name)->get_class_info().get_class_name());
                // Registered in the local copy of the parent's table, so that a second component
                // of the same class does not receive the same id. The parent's own table is not
                // altered by this.
                parent_names.add(name, fresh);
                new_ids.push_back(fresh);
            }
        }
        const GroupSet parent_instances = m_queries.get_group_instances(parent, 1);
        // The group itself comes first, then its counterparts in the parent's instances. At the
        // top level the set holds only the group; inside a parent with two instances it holds two
        // names.
        GroupSet group_instances{group};
        if (!parent.empty())
        {
            PVNLib::ComponentManager::NameSet names;
            master.get_counterpart_names(
                group, std::vector<std::wstring>(parent_instances.begin(), parent_instances.end()), names);
            group_instances.insert(names.begin(), names.end());
        }
        auto& renderable = dynamic_cast<PVNLib::RenderableComponent&>(group_component);
        // Copied before any step runs, because the consumers are needed again after the contents
        // have moved.
        const std::set<PVNLib::ConnectionPoint*> consumers = renderable.get_outgoing_connections();
        steps.run([&] {
            // The group's inputs lose their outside sources. A required input's warning placeholder belongs to the
            // input and goes with it: it is no source, and no instance holds a counterpart of it.
            for (PVNLib::ConnectionPoint* input : renderable.get_interface())
                if (input->has_connected_component() && !input->get_connected_component()->is_service_component())
                {
                    ComponentConnectDisconnectAction cut(&m_operations, parent_instances, *input, nullptr, nullptr,
                                                         input->get_connected_component());
                    steps.execute(cut);
                }
            // What fed the group's result feeds the group's consumers afterwards.
            PVNLib::RenderableComponent* outlet = nullptr;
            // The outlet is the component that fed the group's root. It stays null when the root
            // had no source or only a service component, and then the consumers are not connected
            // to anything new.
            if (PVNLib::ConnectionPoint* source = master.get_connection_point(root->get_name(), L"Source");
                source != nullptr && source->has_connected_component() &&
                !source->get_connected_component()->is_service_component())
            {
                outlet = source->get_connected_component();
                // The root lies inside the group, so this cut covers the instances of the group,
                // whereas the input cuts above cover those of the parent.
                ComponentConnectDisconnectAction cut(&m_operations, group_instances, *source, nullptr, nullptr, outlet);
                steps.execute(cut);
            }
            if (!inner.empty())
            {
                // The group's place is measured first, as the contents are later centred on it.
                // The pairs then say where each instance's contents go: G inside P and H inside Q
                // give G to P and H to Q.
                const Controls::FilterEditor::Rect group_box = workspace.get_item_rectangle(group_component);
                GroupPairs pairs;
                for (const std::wstring& instance : group_instances)
                    pairs.emplace(instance, master.get_component(instance)->get_group_name());
                // The properties the move changes are kept on both sides, so that undo and redo give them back.
                const auto snapshot = [&master, &inner] {
                    ChangeComponentsGroupAction::PropertyMap properties;
                    for (const auto& entry : inner)
                    {
                        PVNLib::PropertiesList list;
                        master.get_component(entry.first)->get_properties(list, 1);
                        if (!list.empty())
                            properties.emplace(entry.first, list);
                    }
                    return properties;
                };
                // The order is fixed: properties are read, the move is made directly, and they are
                // read again for the redo side. As the move has then already happened, the action
                // is only recorded.
                const ChangeComponentsGroupAction::PropertyMap before = snapshot();
                m_operations.change_components_group(current_ids, new_ids, pairs, true);
                ChangeComponentsGroupAction moved(&m_operations, pairs, current_ids, new_ids, before, snapshot(),
                                                  BaseAction::Applied);
                steps.add_applied(moved);
                // The moved components keep their layout, centred where the group was.
                std::set<PVNLib::FilterComponent*> members;
                for (const auto& entry : inner)
                    members.insert(master.get_component(entry.first));
                const Controls::FilterEditor::Rect bounds = workspace.get_components_bounding_rectangle(members);
                // The centre is worked out in whole units: 10 to 25 gives 10 plus 7, that is 17.
                // If the contents span 100 to 141, their centre is 120 and the shift is 17 minus
                // 120, or -103.
                const auto centre = [](double low, double high) {
                    return std::trunc(low) + std::trunc((std::trunc(high) - std::trunc(low)) / 2);
                };
                const double dx = centre(double(group_box.left), double(group_box.right)) -
                                  centre(double(bounds.left), double(bounds.right));
                const double dy = centre(double(group_box.top), double(group_box.bottom)) -
                                  centre(double(bounds.top), double(bounds.bottom));
                FilterEditorComponentsResizeMoveAction place(&workspace, parent_instances,
                                                             m_session.get_thumbnails_manager());
                for (PVNLib::FilterComponent* member : members)
                {
                    const Controls::FilterEditor::Rect box = workspace.get_item_rectangle(*member);
                    const WorkspaceRect from{double(box.left), double(box.top), double(box.right), double(box.bottom)};
                    // One shift applies to both edges of each member, so sizes and distances
                    // between members are kept.
                    place.add_change(member->get_name(), from,
                                     {from.left + dx, from.top + dy, from.right + dx, from.bottom + dy});
                }
                steps.execute(place);
                // Reconnecting waits until the outlet lies in the same group as the consumers. The
                // group is passed as the old source, so the undo leads each consumer back to it.
                // It also has to precede the group's deletion.
                if (outlet != nullptr)
                    for (PVNLib::ConnectionPoint* consumer : consumers)
                    {
                        ComponentConnectDisconnectAction feed(&m_operations, parent_instances, *consumer, outlet,
                                                              nullptr, &renderable);
                        steps.execute(feed);
                    }
            }
            // The group, with its result, goes; the selection still holds it alone.
            workspace.deselect_all();
            workspace.select(group_component);
            // The nested deletion works from the selection, which is why the group was selected
            // alone just before. It comes back already applied and becomes one more step of the
            // ungrouping.
            if (std::unique_ptr<BaseAction> deletion = make_delete_selection_action())
                steps.add_applied(*deletion);
        });
    }
    catch (...)
    {
        m_operations.set_update_lock(false);
        m_operations.allow_rendering(true);
        throw;
    }
    // All the work is done by now, so the guard is marked as applied and the whole ungrouping
    // enters the undo list as a single entry.
    SingleUIUpdateGuard guard(&m_operations, BaseAction::Applied);
    guard.set_action(steps.commit());
    m_undo.add(guard);
    m_operations.set_update_lock(false);
    m_operations.allow_rendering(true);
    m_operations.resume_rendering();
}

void EditorEditing::group_selected_components()
{
    EditorGrouping(m_operations, m_queries, *this, m_undo, m_images.state(), *m_controls.workspace_holder,
                   m_session.get_form(), *m_session.get_thumbnails_manager())
        .group_selected_components();
}

// Gives the selected group a class of its own, so that later changes to it no longer concern the
// other users of the old class. A group whose class has no other user is refused with an
// exception, while a locked undo list just ends the call.
void EditorEditing::make_group_unique()
{
    if (!is_selected_group_shared())
        throw Zelk::StateError(
            L"Unable to to make a group unique. The current selection is not valid for this operation");
    if (m_undo.is_locked())
        return;
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    m_operations.allow_rendering(false);
    CommandSteps steps(&m_operations, true);
    try
    {
        const std::wstring group = workspace.get_selected_group_name();
        PVNLib::FilterComponent& component = *master.get_component(group);
        add_select_only_step(steps, component);
        // A copy of the shared class under the next free name of its base.
        const PVNLib::TheComponentDispatcher& dispatcher = master.get_component_dispatcher();
        const PVNLib::CustomClassDefinition& shared =
            dispatcher.get_custom_class(component.get_class_info().get_class_name());
        const std::wstring name = dispatcher.make_subclass_name(shared.get_base_class_name());
        const PVNLib::ClassInfo& info = shared.get_class_info();
        // Everything but the name is taken over from the shared class. The interface description
        // in the definition below, by contrast, is created from the selected component.
        const PVNLib::ClassInfo own_info(name, info.get_display_name(), info.get_category(), info.get_placement(),
                                         info.is_public(), info.get_class_type(), info.get_class_domain(),
                                         info.get_serialization_kind(), info.get_preset_kind(),
                                         info.get_instantiation_kind(), info.has_defaults());
        PVNLib::CustomClassDefinition own(
            name, shared.get_base_class_name(), own_info,
            dynamic_cast<PVNLib::RenderableComponent&>(component).get_interface().create_interface_description(),
            shared.get_display_name());
        // The new definition receives its own descriptor object instead of sharing the old one. A
        // class without a descriptor gives a copy without one.
        if (shared.get_group_descriptor() != nullptr)
            own.set_group_descriptor(std::make_unique<PVNLib::GroupDescriptor>(*shared.get_group_descriptor()));
        // The class has to be defined before the next step can switch the group over to it; an
        // undo goes the other way and removes the class once nothing uses it.
        CreateDeleteCustomClassAction define(&m_operations, own, 0);
        steps.execute(define);
        // The instances of the parent are passed along, so the counterparts of this group inside
        // them change class too and the parent's instances stay alike.
        MakeGroupUniqueAction detach(&m_operations, m_queries.get_group_instances(component.get_group_name(), 1), group,
                                     shared.get_class_name(), name);
        steps.execute(detach);
    }
    catch (...)
    {
        steps.roll_back();
        m_operations.allow_rendering(true);
        throw;
    }
    m_undo.add(steps.commit());
    m_operations.allow_rendering(true);
    m_operations.resume_rendering();
}

void EditorEditing::on_group_clicked(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { group_selected_components(); });
}

// The event arguments are not used; which group is dissolved is read from the workspace's
// selection.
void EditorEditing::on_ungroup_clicked(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { ungroup_selected_group(); });
}

// The undo lock is tested first because building the deletion already changes the filter. When
// there is nothing to delete, no entry is added, so the undo list gets no empty step.
void EditorEditing::delete_selection()
{
    if (m_undo.is_locked())
        return;
    std::unique_ptr<BaseAction> deletion = make_delete_selection_action();
    if (!deletion)
        return;
    SingleUIUpdateGuard guard(&m_operations, BaseAction::Applied);
    guard.set_action(*deletion);
    m_undo.add(guard);
}

} // namespace PVN
