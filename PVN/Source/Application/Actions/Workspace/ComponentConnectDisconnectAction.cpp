/*
 * Links a component to an input, or unlinks it, across the stored groups, and puts the earlier
 * links and values back on undo. The constructor reduces the live objects to names and property
 * copies, so later steps do not need those objects to exist still. Redo and undo both run inside
 * run_group_step and go through connect, where an empty source name stands for no link. Undo also
 * calls restore after each link it sets, and a step that succeeds ends with a refresh of the
 * editor.
 */
#include "Application/Actions/Workspace/ComponentConnectDisconnectAction.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

// Null means there is nothing to restore, because the point is missing or is not controlled; a
// controlled point yields a list, even if an empty one.
std::unique_ptr<PVNLib::PropertiesList> controlled_properties(const PVNLib::ConnectionPoint* point)
{
    if (point == nullptr || !point->is_controlled())
        return nullptr;
    auto properties = std::make_unique<PVNLib::PropertiesList>();
    point->get_properties(*properties, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    return properties;
}

std::unique_ptr<PVNLib::PropertiesList> copy_list(const std::unique_ptr<PVNLib::PropertiesList>& list)
{
    return list ? std::make_unique<PVNLib::PropertiesList>(*list) : nullptr;
}

} // namespace

// Must be built before the link changes, since the controlled values are read from the points as
// they stand at this moment.
ComponentConnectDisconnectAction::ComponentConnectDisconnectAction(FilterEditorOperations* form, const GroupSet& groups,
                                                                   const PVNLib::ConnectionPoint& target,
                                                                   const PVNLib::FilterComponent* component,
                                                                   const PVNLib::ConnectionPoint* other,
                                                                   const PVNLib::FilterComponent* initial)
    : GroupClassChangeAction(form, target.get_component()->get_group_name(), false), m_groups(groups),
      m_target_component(target.get_component()->get_name()), m_target_point(target.get_name()),
      m_component(component != nullptr ? component->get_name() : std::wstring()),
      m_other_component(other != nullptr ? other->get_component()->get_name() : std::wstring()),
      m_other_point(other != nullptr ? other->get_name() : std::wstring()),
      m_initial_component(initial != nullptr ? initial->get_name() : std::wstring()),
      m_target_properties(controlled_properties(&target)), m_other_properties(controlled_properties(other))
{
    if (m_target_component.empty())
        throw Zelk::StateError(L"Target component name could not be empty.");
    if (m_target_point.empty())
        throw Zelk::StateError(L"Target connection point name could not be empty.");
    // One side of the change must be named: none to A is a connection, A to none a disconnection,
    // A to B a replacement, but none to none is refused.
    if (m_component.empty() && m_initial_component.empty())
        throw Zelk::StateError(
            L"Component name and initially connected component name could not be empty at the same time.");
    if (m_other_component.empty() != m_other_point.empty())
        throw Zelk::StateError(L"Component name and connection point name must both be either empty or non-empty.");
}

// Virtual bases are initialised by the most derived class, hence their explicit mention. The
// property lists sit in unique_ptr members, so they are duplicated for the clone to own.
ComponentConnectDisconnectAction::ComponentConnectDisconnectAction(const ComponentConnectDisconnectAction& other)
    : Zelk::Mixins::Clonable<BaseAction>(), Zelk::Features::NonAssignable(), GroupClassChangeAction(other),
      m_groups(other.m_groups), m_target_component(other.m_target_component), m_target_point(other.m_target_point),
      m_component(other.m_component), m_other_component(other.m_other_component), m_other_point(other.m_other_point),
      m_initial_component(other.m_initial_component), m_target_properties(copy_list(other.m_target_properties)),
      m_other_properties(copy_list(other.m_other_properties))
{
}

bool ComponentConnectDisconnectAction::connect(const std::wstring& component, const std::wstring& point,
                                               const std::wstring& source)
{
    return get_form()->connect_in_instances(component, point, source, &m_groups);
}

void ComponentConnectDisconnectAction::restore(const std::wstring& component, const std::wstring& point,
                                               const PVNLib::PropertiesList* properties)
{
    if (properties == nullptr)
        return;
    for (const auto& property : *properties)
        if (!property.is_read_only())
            get_form()->set_connection_point_property(component, point, property, true, false, &m_groups);
}

bool ComponentConnectDisconnectAction::redo()
{
    return run_group_step(true, [&] {
        if (!connect(m_target_component, m_target_point, m_component))
            return false;
        // Moving A from input X to input Y first links A to Y, then clears X. A disconnection
        // names no component and leaves the other input alone.
        if (!m_component.empty() && has_other() && !connect(m_other_component, m_other_point, std::wstring()))
            return false;
        get_form()->refresh_all();
        return true;
    });
}

bool ComponentConnectDisconnectAction::undo()
{
    return run_group_step(false, [&] {
        if (!connect(m_target_component, m_target_point, m_initial_component))
            return false;
        // Written after the link is reset, so the values land on an input that has its earlier
        // source back; a null list makes this a no-op.
        restore(m_target_component, m_target_point, m_target_properties.get());
        if (!m_component.empty() && has_other())
        {
            if (!connect(m_other_component, m_other_point, m_component))
                return false;
            restore(m_other_component, m_other_point, m_other_properties.get());
        }
        get_form()->refresh_all();
        return true;
    });
}

// Empty only when a link is dropped on the input it was taken from. A disconnection never counts
// as empty, nor does reconnecting the same component without another input, because the other
// names are then blank while the target's are not.
bool ComponentConnectDisconnectAction::is_empty() const
{
    return !m_component.empty() && m_component == m_initial_component && m_other_component == m_target_component &&
           m_other_point == m_target_point;
}

} // namespace PVN
