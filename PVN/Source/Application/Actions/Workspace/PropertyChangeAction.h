// Property values of a component or of one of its connection points before and after a change, applied
// in every listed group instance; read-only properties are passed over.
#pragma once

#include "Application/Actions/Workspace/GroupClassChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Core/Property.h"

#include <string>

namespace PVNLib
{
class FilterComponent;
}

namespace PVN
{

// Names and property lists are held as copies, so a clone shares only the form pointer in the base
// class with its source.
class PropertyChangeAction : public GroupClassChangeAction, public virtual Zelk::Features::NonAssignable
{
public:
    using GroupSet = FilterEditorOperations::GroupSet;

    // One property of the component itself: undo writes the old value, redo the new one.
    PropertyChangeAction(FilterEditorOperations* form, const GroupSet& groups, const PVNLib::FilterComponent& component,
                         const PVNLib::Property& old_property, const PVNLib::Property& new_property,
                         bool affects_presets, State state);
    // One property of a connection point. An empty point name makes this the same as the form
    // above.
    PropertyChangeAction(FilterEditorOperations* form, const GroupSet& groups, const PVNLib::FilterComponent& component,
                         const std::wstring& point_name, const PVNLib::Property& old_property,
                         const PVNLib::Property& new_property, bool affects_presets, State state);
    PropertyChangeAction(FilterEditorOperations* form, const GroupSet& groups, const PVNLib::FilterComponent& component,
                         const PVNLib::PropertiesList& old_properties, const PVNLib::PropertiesList& new_properties,
                         bool affects_presets, State state);
    // The form the others end in. The two lists are applied separately and nothing pairs their
    // entries.
    PropertyChangeAction(FilterEditorOperations* form, const GroupSet& groups, const PVNLib::FilterComponent& component,
                         const std::wstring& point_name, const PVNLib::PropertiesList& old_properties,
                         const PVNLib::PropertiesList& new_properties, bool affects_presets, State state);
    PropertyChangeAction(const PropertyChangeAction& other) = default;

    bool redo() override;
    bool undo() override;
    // Compares the whole lists, not the values the component has now.
    bool is_empty() const override;
    PropertyChangeAction* clone() const override { return new PropertyChangeAction(*this); }

private:
    bool apply(const PVNLib::PropertiesList& properties);

    // Passed by address to the form on each write.
    GroupSet m_groups;
    std::wstring m_item_name;
    // Empty when the change is to the component itself; apply chooses the setter by it.
    std::wstring m_sub_item_name;
    PVNLib::PropertiesList m_old_properties;
    PVNLib::PropertiesList m_new_properties;
    // Already narrowed by the component's type, so it can be false where the constructor was given
    // true.
    bool m_affects_presets;
};

} // namespace PVN
