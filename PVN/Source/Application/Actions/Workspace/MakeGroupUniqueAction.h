// Gives a group component (in every listed group instance) a class name of its own, and back on undo.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <string>

namespace PVN
{

// Both class names and the group set are copied at construction, so each step writes a known name
// and never has to read the current one.
class MakeGroupUniqueAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    MakeGroupUniqueAction(FilterEditorOperations* form, const FilterEditorOperations::GroupSet& groups,
                          const std::wstring& item_name, const std::wstring& old_class_name,
                          const std::wstring& new_class_name)
        : m_form(form), m_groups(groups), m_item_name(item_name), m_old_class_name(old_class_name),
          m_new_class_name(new_class_name)
    {
    }

    // Sets the name outright instead of toggling it, so the result does not depend on the name
    // found there.
    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_custom_class_name(m_item_name, m_new_class_name, m_groups);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_custom_class_name(m_item_name, m_old_class_name, m_groups);
            return true;
        });
    }
    // Equal names make the action empty, as there is nothing to write in either direction.
    bool is_empty() const override { return m_old_class_name == m_new_class_name; }
    MakeGroupUniqueAction* clone() const override { return new MakeGroupUniqueAction(*this); }

private:
    // Not owned: the form must outlive this action and its clones, which copy the pointer.
    FilterEditorOperations* m_form;
    FilterEditorOperations::GroupSet m_groups;
    // The component is named to the form at each step, so it may have been re-created in between.
    std::wstring m_item_name;
    std::wstring m_old_class_name;
    std::wstring m_new_class_name;
};

} // namespace PVN
