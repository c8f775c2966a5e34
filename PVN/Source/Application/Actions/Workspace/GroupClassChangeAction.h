// Base of the graph actions: a change inside a group changes that group's class, so redo counts the
// class's change counter up and undo counts it down again, keeping it in step with the history.
#pragma once

#include "Application/Actions/BaseAction.h"

#include <string>

namespace PVN
{

class FilterEditorOperations;

class GroupClassChangeAction : public BaseAction, public virtual Zelk::Features::NonAssignable
{
public:
    // The class name is that of the group component (empty at the top level).
    GroupClassChangeAction(FilterEditorOperations* form, const std::wstring& group_name, bool revertible);
    GroupClassChangeAction(const GroupClassChangeAction& other) = default;

    bool redo() override;
    bool undo() override;
    const std::wstring& get_class_name() const { return m_class_name; }

protected:
    FilterEditorOperations* get_form() const { return m_form; }
    // The base step, the counter step, then the change. The counter stays moved when the change answers
    // false or throws, as the state does.
    template <class Change>
    bool run_group_step(bool forward, Change&& change)
    {
        return run_step(forward, [&] {
            count(forward);
            return change();
        });
    }

private:
    void count(bool increase);

    FilterEditorOperations* m_form;
    std::wstring m_class_name;
};

} // namespace PVN
