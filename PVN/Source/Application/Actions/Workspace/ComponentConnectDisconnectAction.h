// Connects a component to an input (or disconnects it), possibly moving the link from another input,
// in every listed group instance. Keeps the input values that a connected control replaced.
#pragma once

#include "Application/Actions/Workspace/GroupClassChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Core/Property.h"

#include <memory>
#include <string>

namespace PVNLib
{
class ConnectionPoint;
class FilterComponent;
}

namespace PVN
{

class ComponentConnectDisconnectAction : public GroupClassChangeAction, public virtual Zelk::Features::NonAssignable
{
public:
    using GroupSet = FilterEditorOperations::GroupSet;

    // component: what to connect to the target, or none for a disconnection; other: the input the link
    // is taken from, or none; initial: what fed the target before, or none.
    ComponentConnectDisconnectAction(FilterEditorOperations* form, const GroupSet& groups,
                                     const PVNLib::ConnectionPoint& target, const PVNLib::FilterComponent* component,
                                     const PVNLib::ConnectionPoint* other, const PVNLib::FilterComponent* initial);
    ComponentConnectDisconnectAction(const ComponentConnectDisconnectAction& other);

    bool redo() override;
    bool undo() override;
    bool is_empty() const override;
    ComponentConnectDisconnectAction* clone() const override { return new ComponentConnectDisconnectAction(*this); }

private:
    bool connect(const std::wstring& component, const std::wstring& point, const std::wstring& source);
    void restore(const std::wstring& component, const std::wstring& point, const PVNLib::PropertiesList* properties);
    bool has_other() const { return !m_other_component.empty(); }

    GroupSet m_groups;
    std::wstring m_target_component;
    std::wstring m_target_point;
    std::wstring m_component;
    std::wstring m_other_component;
    std::wstring m_other_point;
    std::wstring m_initial_component;
    std::unique_ptr<PVNLib::PropertiesList> m_target_properties;
    std::unique_ptr<PVNLib::PropertiesList> m_other_properties;
};

} // namespace PVN
