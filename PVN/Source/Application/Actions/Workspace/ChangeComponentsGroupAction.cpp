/*
 * Runs a group move in either direction through apply, which redo and undo call with opposite
 * flags inside run_step. A pass has three stages: the components change group and name, the
 * property values recorded for that direction are written back, and the workspace is laid out
 * again. The values come second because each is looked up by the name its component carries after
 * the move.
 */
#include "Application/Actions/Workspace/ChangeComponentsGroupAction.h"

#include "Application/Actions/Workspace/PropertyChangeAction.h"

#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"

namespace PVN
{

ChangeComponentsGroupAction::ChangeComponentsGroupAction(FilterEditorOperations* form,
                                                         const FilterEditorOperations::GroupPairs& parent_groups,
                                                         const FilterEditorOperations::NameTable& current_names,
                                                         const FilterEditorOperations::NameTable& new_names,
                                                         const PropertyMap& before, const PropertyMap& after,
                                                         State state)
    : m_form(form), m_parent_groups(parent_groups), m_current_names(current_names), m_new_names(new_names),
      m_properties_before(before), m_properties_after(after)
{
    set_state(state);
}

bool ChangeComponentsGroupAction::apply(bool forward)
{
    // Going back, the two name tables trade places, but the parent pairs stay as stored and the
    // flag carries the direction.
    m_form->change_components_group(forward ? m_current_names : m_new_names, forward ? m_new_names : m_current_names,
                                    m_parent_groups, forward);
    FilterEditorOperations::GroupSet groups;
    // Collects the groups on the receiving side: the pair (A, B) gives B going forward and A going
    // back.
    for (const auto& [current, next] : m_parent_groups)
        groups.insert(forward ? next : current);
    const PropertyMap& values = forward ? m_properties_after : m_properties_before;
    const PropertyMap& others = forward ? m_properties_before : m_properties_after;
    Controls::FilterEditor& workspace = m_form->get_workspace();
    for (const auto& [name, list] : values)
    {
        if (list.empty())
            continue;
        PVNLib::FilterComponent& component = *workspace.get_component_manager()->get_component(name);
        auto old = others.find(name);
        // This nested action is run on the spot and lives for one iteration. A component absent
        // from the opposite map gets an empty list as its old values.
        PropertyChangeAction change(m_form, groups, component,
                                    old != others.end() ? old->second : PVNLib::PropertiesList(), list, true,
                                    NotApplied);
        change.redo();
        workspace.update_item_of_component(component);
    }
    m_form->relayout_workspace(true);
    return true;
}

bool ChangeComponentsGroupAction::redo()
{
    return run_step(true, [&] { return apply(true); });
}

bool ChangeComponentsGroupAction::undo()
{
    return run_step(false, [&] { return apply(false); });
}

} // namespace PVN
