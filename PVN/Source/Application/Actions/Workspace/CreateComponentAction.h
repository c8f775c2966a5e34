// Creates one component of a class in every listed group instance (group to name, group to master), at
// a workspace rectangle; undo deletes them.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <string>

namespace PVN
{

// The component names are fixed at construction, so a redo after an undo recreates the components
// under the same names, and other actions that refer to them by name can still find them.
class CreateComponentAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    using NameMap = FilterEditorOperations::NameMap;

    CreateComponentAction(FilterEditorOperations* form, const std::wstring& class_name, const NameMap& components,
                          const NameMap& masters, const std::wstring& group_id, const WorkspaceRect& rectangle)
        : m_form(form), m_class_name(class_name), m_components(components), m_masters(masters), m_group_id(group_id),
          m_rectangle(rectangle)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->create_components_in_instances(m_class_name, m_components, m_masters, m_group_id, m_rectangle);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            // Deletion needs just the group to name map; class, masters, group id and rectangle
            // serve creation.
            m_form->delete_components(m_components);
            return true;
        });
    }
    CreateComponentAction* clone() const override { return new CreateComponentAction(*this); }

private:
    // Not owned; clones share it, so the editor has to outlive them all.
    FilterEditorOperations* m_form;
    std::wstring m_class_name;
    NameMap m_components;
    NameMap m_masters;
    std::wstring m_group_id;
    WorkspaceRect m_rectangle;
};

} // namespace PVN
