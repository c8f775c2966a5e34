// Moves components between groups (one pair of parent groups per group instance) and back, restoring
// the property values that each direction needs afterwards.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Core/Property.h"

#include <map>
#include <string>

namespace PVN
{

// Everything a pass needs is copied in at construction and held by value, so the implicit copy
// made by clone is enough; only the editor pointer is shared.
class ChangeComponentsGroupAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    using PropertyMap = std::map<std::wstring, PVNLib::PropertiesList>;

    ChangeComponentsGroupAction(FilterEditorOperations* form, const FilterEditorOperations::GroupPairs& parent_groups,
                                const FilterEditorOperations::NameTable& current_names,
                                const FilterEditorOperations::NameTable& new_names, const PropertyMap& before,
                                const PropertyMap& after, State state);

    bool redo() override;
    bool undo() override;
    ChangeComponentsGroupAction* clone() const override { return new ChangeComponentsGroupAction(*this); }

private:
    bool apply(bool forward);

    // Not owned: the editor has to outlive the action and its clones.
    FilterEditorOperations* m_form;
    FilterEditorOperations::GroupPairs m_parent_groups;
    FilterEditorOperations::NameTable m_current_names;
    FilterEditorOperations::NameTable m_new_names;
    // Keyed by component name. Undo applies this map once the old names are back, redo applies the
    // other one under the new names, so the keys of the two may differ.
    PropertyMap m_properties_before;
    PropertyMap m_properties_after;
};

} // namespace PVN
