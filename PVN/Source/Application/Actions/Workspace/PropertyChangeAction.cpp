/*
 * Replays property values through the form, with four constructors that all end in the last one.
 * redo and undo pass the new or the old list to apply inside run_group_step, so the class counter
 * moves before any property is written. The component reference is needed only during
 * construction; later steps work from the copied names.
 */
#include "Application/Actions/Workspace/PropertyChangeAction.h"

#include "PVNLib/Graph/FilterComponent.h"

namespace PVN
{

namespace
{

// The caller's flag can only be narrowed, never raised: true with a NonRenderableComponent gives
// false, true with another component stays true, and false stays false.
bool presets_affected(const PVNLib::FilterComponent& component, bool flag)
{
    return flag && dynamic_cast<const PVNLib::NonRenderableComponent*>(&component) == nullptr;
}

} // namespace

// A single property becomes a list of one, and the empty point name marks a change of the
// component itself.
PropertyChangeAction::PropertyChangeAction(FilterEditorOperations* form, const GroupSet& groups,
                                           const PVNLib::FilterComponent& component,
                                           const PVNLib::Property& old_property, const PVNLib::Property& new_property,
                                           bool affects_presets, State state)
    : PropertyChangeAction(form, groups, component, std::wstring(), PVNLib::PropertiesList{old_property},
                           PVNLib::PropertiesList{new_property}, affects_presets, state)
{
}

PropertyChangeAction::PropertyChangeAction(FilterEditorOperations* form, const GroupSet& groups,
                                           const PVNLib::FilterComponent& component, const std::wstring& point_name,
                                           const PVNLib::Property& old_property, const PVNLib::Property& new_property,
                                           bool affects_presets, State state)
    : PropertyChangeAction(form, groups, component, point_name, PVNLib::PropertiesList{old_property},
                           PVNLib::PropertiesList{new_property}, affects_presets, state)
{
}

PropertyChangeAction::PropertyChangeAction(FilterEditorOperations* form, const GroupSet& groups,
                                           const PVNLib::FilterComponent& component,
                                           const PVNLib::PropertiesList& old_properties,
                                           const PVNLib::PropertiesList& new_properties, bool affects_presets,
                                           State state)
    : PropertyChangeAction(form, groups, component, std::wstring(), old_properties, new_properties, affects_presets,
                           state)
{
}

// The base constructor runs first and finds the class to count from the component's group name.
// The component's own name is then copied, so the action holds no pointer to it.
PropertyChangeAction::PropertyChangeAction(FilterEditorOperations* form, const GroupSet& groups,
                                           const PVNLib::FilterComponent& component, const std::wstring& point_name,
                                           const PVNLib::PropertiesList& old_properties,
                                           const PVNLib::PropertiesList& new_properties, bool affects_presets,
                                           State state)
    : GroupClassChangeAction(form, component.get_group_name(), false), m_groups(groups),
      m_item_name(component.get_name()), m_sub_item_name(point_name), m_old_properties(old_properties),
      m_new_properties(new_properties), m_affects_presets(presets_affected(component, affects_presets))
{
    // The base constructor used here takes no state, so it is set in the body.
    set_state(state);
}

bool PropertyChangeAction::redo()
{
    return run_group_step(true, [&] { return apply(m_new_properties); });
}

bool PropertyChangeAction::undo()
{
    return run_group_step(false, [&] { return apply(m_old_properties); });
}

bool PropertyChangeAction::is_empty() const
{
    return PVNLib::properties_equal(m_old_properties, m_new_properties);
}

bool PropertyChangeAction::apply(const PVNLib::PropertiesList& properties)
{
    // Both directions walk their list from front to back; undo does not reverse the order.
    for (const auto& property : properties)
    {
        // A read-only property does not stop the others: of three with the second read-only, the
        // first and third are written.
        if (property.is_read_only())
            continue;
        // The stored point name alone decides between the two setters, and both get the same group
        // set and presets flag.
        if (!m_sub_item_name.empty())
            get_form()->set_connection_point_property(m_item_name, m_sub_item_name, property, m_affects_presets, false,
                                                      &m_groups);
        else
            get_form()->set_component_property(m_item_name, property, m_affects_presets, false, &m_groups);
    }
    // An empty list, or one with only read-only properties, also counts as success; a failure
    // leaves here only as an exception.
    return true;
}

} // namespace PVN
