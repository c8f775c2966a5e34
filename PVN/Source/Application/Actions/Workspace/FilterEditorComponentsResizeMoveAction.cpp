/*
 * Replays recorded bounds changes on the workspace in either direction. add_change collects the
 * boxes, and redo and undo then run one shared apply inside run_step, where the direction picks
 * the side of each record. Components are looked up by name at every step, so no component pointer
 * is held between steps.
 */
#include "Application/Actions/Workspace/FilterEditorComponentsResizeMoveAction.h"

#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Rendering/RenderingContext.h"

namespace PVN
{

FilterEditorComponentsResizeMoveAction::FilterEditorComponentsResizeMoveAction(Controls::FilterEditor* workspace,
                                                                               const std::set<std::wstring>& instances,
                                                                               PVNLib::RenderingContext* context)
    : m_workspace(workspace), m_group_instances(instances), m_context(context)
{
}

void FilterEditorComponentsResizeMoveAction::add_change(const std::wstring& component, const WorkspaceRect& old_bounds,
                                                        const WorkspaceRect& new_bounds)
{
    // This keeps is_empty true when nothing really moved: a box with the same bounds on both sides
    // leaves the list as it was.
    if (old_bounds == new_bounds)
        return;
    m_changes.push_back({component, old_bounds, new_bounds});
}

bool FilterEditorComponentsResizeMoveAction::apply(bool forward)
{
    for (const ComponentBoundsChange& change : m_changes)
    {
        const WorkspaceRect& bounds = forward ? change.new_bounds : change.old_bounds;
        // An empty instance set is passed as null, not as a pointer to an empty set.
        m_workspace->set_component_bounds(*m_context->get_component_manager().get_component(change.component_name),
                                          {bounds.left, bounds.top, bounds.right, bounds.bottom},
                                          m_group_instances.empty() ? nullptr : &m_group_instances);
    }
    // One call after the loop serves all the boxes.
    m_workspace->invalidate();
    return true;
}

bool FilterEditorComponentsResizeMoveAction::redo()
{
    return run_step(true, [&] { return apply(true); });
}

bool FilterEditorComponentsResizeMoveAction::undo()
{
    return run_step(false, [&] { return apply(false); });
}

} // namespace PVN
