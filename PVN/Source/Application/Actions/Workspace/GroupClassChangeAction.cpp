/*
 * Looks the class name up once, at construction, and uses that same name for every counter step,
 * so redo and undo move the same counter even if the group's class name changes in between.
 */
#include "Application/Actions/Workspace/GroupClassChangeAction.h"

#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

GroupClassChangeAction::GroupClassChangeAction(FilterEditorOperations* form, const std::wstring& group_name,
                                               bool revertible)
    : BaseAction(false, revertible, false), m_form(form)
{
    if (!group_name.empty())
        m_class_name = form->get_component_class_name(group_name);
}

bool GroupClassChangeAction::redo()
{
    // There is no change of its own here, so the step is the counter move alone.
    return run_group_step(true, [] { return true; });
}

bool GroupClassChangeAction::undo()
{
    return run_group_step(false, [] { return true; });
}

void GroupClassChangeAction::count(bool increase)
{
    if (!m_class_name.empty())
        m_form->change_custom_class_counter(m_class_name, increase);
}

} // namespace PVN
