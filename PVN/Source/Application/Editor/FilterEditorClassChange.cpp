// A change of a custom class's definition (a group's or a script's inputs and texts) as one undo step: every
// instance of the class is taken out, the definition replaced and the instances made again from their
// snapshots, now built by the new definition; what no longer fits the new class is skipped on the way back.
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
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/ComponentSnapshotsList.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"

#include "Application/Actions/CommandSteps.h"
#include "Application/Actions/Settings/ControlsOrderChangeAction.h"
#include "Application/Actions/Settings/LockPreviewAction.h"
#include "Application/Actions/SingleUIUpdateGuard.h"
#include "Application/Actions/Workspace/ChangeCustomClassAction.h"
#include "Application/Actions/Workspace/CreateDeleteSnapshotAction.h"
#include "Application/Actions/Workspace/SelectionChangeAction.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Workspace/ComponentSnapshotsList.h"

#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace PVN
{

void EditorEditing::change_custom_class(PVNLib::FilterItem& item, const PVNLib::CustomClassDefinition& old_definition,
                                        const PVNLib::CustomClassDefinition& new_definition,
                                        bool affects_controls_order)
{
    auto* component = dynamic_cast<PVNLib::RenderableComponent*>(&item);
    if (component == nullptr || !component->is_custom_component())
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"Cannot change custom class descriptor for filter item '%ls' (%ls).",
                                  item.get_name().c_str(), Zelk::describe_object(&item).c_str()));
    const std::wstring class_name = component->get_class_info().get_class_name();
    // While a control holds the undo list its step could not be stored: every instance would be remade with no
    // way back and the error told after the change. Nothing is changed then.
    if (m_undo.is_locked())
        return;
    Controls::FilterEditor& workspace = m_operations.get_workspace();
    PVNLib::ComponentManager& master = *workspace.get_component_manager();
    const std::wstring name = component->get_name();
    std::vector<std::wstring> order_before;
    if (affects_controls_order && m_session.get_filter_info())
        order_before = m_session.get_filter_info()->get_controls_order();

    m_operations.set_update_lock(true);
    m_operations.allow_rendering(false);
    std::unique_ptr<BaseAction> step;
    try
    {
        CommandSteps steps(&m_operations, true);
        if (!m_session.get_preview_storage() || m_session.get_preview_storage()->get_root_component() == nullptr)
            throw Zelk::StateError(L"Missing root component for preview rendering storage.");
        // The panel lets go of the item before it is taken out: the shown group's root is selected.
        const FilterEditorSelection before = m_queries.describe_selection();
        workspace.deselect_all();
        workspace.select_group_root();
        SelectionChangeAction to_root(&m_operations, before, m_queries.preview_root_name(),
                                      m_queries.describe_selection());
        steps.execute(to_root);
        std::wstring locked;
        if (m_session.get_preview_storage()->is_locked() &&
            m_session.get_preview_storage()->get_active_root() != nullptr)
        {
            locked = m_session.get_preview_storage()->get_active_root()->get_name();
            LockPreviewAction unlock(&m_operations, locked, std::wstring());
            steps.execute(unlock);
        }

        // Every instance of the class, by the group it lies in, out of the filter.
        std::map<std::wstring, std::set<std::wstring>> instances;
        for (const auto& [instance, candidate] : master.get_components())
            if (candidate->get_class_info().get_class_name() == class_name)
                instances[candidate->get_group_name()].insert(instance);
        std::vector<std::unique_ptr<CreateDeleteSnapshotAction>> removals;
        for (const auto& [group, names] : instances)
        {
            std::unique_ptr<ComponentSnapshotsList> snapshot = m_session.make_snapshot(names, true);
            ComponentSnapshotsList::OverrideInfo info;
            info.component_manager = &master;
            info.parent_groups = {group};
            removals.push_back(std::make_unique<CreateDeleteSnapshotAction>(&m_operations, *snapshot,
                                                                            CreateDeleteSnapshotAction::Delete, info));
            steps.execute(*removals.back());
        }
        ChangeCustomClassAction change(&m_operations, old_definition, new_definition, true);
        steps.execute(change);
        // Back from their snapshots, built by the new definition; values and connections that no longer fit
        // are skipped.
        for (const std::unique_ptr<CreateDeleteSnapshotAction>& removal : removals)
        {
            removal->revert();
            removal->make_sub_commands_conditional();
            removal->get_snapshot().use_custom_class(new_definition);
            // A re-creation that fails takes back what it made, so that the steps before it can be undone.
            steps.run([&] {
                if (removal->redo())
                    steps.add_applied(*removal);
            });
        }

        const FilterEditorSelection restored = m_queries.describe_selection();
        if (workspace.has_item_info(name))
            workspace.select_components({name});
        SelectionChangeAction to_item(&m_operations, restored, name, m_queries.describe_selection());
        steps.execute(to_item);
        if (!locked.empty())
        {
            LockPreviewAction relock(&m_operations, std::wstring(), locked);
            steps.execute(relock);
        }

        SingleUIUpdateGuard guard(&m_operations, BaseAction::Applied);
        if (affects_controls_order && m_session.get_filter_info())
        {
            // The controls order follows the class's controls, outside the guard so that it is shown at once.
            const BatchAction& main = steps.commit();
            guard.set_action(main);
            CommandSteps outer_steps(&m_operations, false);
            outer_steps.add_applied(guard);
            execute_controls_order_step(outer_steps, order_before);
            step.reset(outer_steps.commit().clone());
        }
        else
        {
            guard.set_action(steps.commit());
            step.reset(guard.clone());
        }
    }
    catch (...)
    {
        m_operations.allow_rendering(true);
        m_operations.set_update_lock(false);
        throw;
    }
    m_undo.add(*step);
    m_session.refresh_settings_controls();
    m_operations.allow_rendering(true);
    m_operations.set_update_lock(false);
    m_operations.resume_rendering();
}

} // namespace PVN
