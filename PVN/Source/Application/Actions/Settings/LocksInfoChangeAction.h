// The locks of the filter's controls before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "PVNLib/Filters/LocksInfo.h"

namespace PVN
{

class LocksInfoChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    LocksInfoChangeAction(FilterEditorOperations* form, const PVNLib::LocksInfo& old_value,
                          const PVNLib::LocksInfo& new_value)
        : m_form(form), m_old_locks(old_value), m_new_locks(new_value)
    {
    }
    LocksInfoChangeAction(const LocksInfoChangeAction& other) = default;
    // The two lock lists are objects of their own: the action releases its copies.
    ~LocksInfoChangeAction() override
    {
        m_old_locks.release();
        m_new_locks.release();
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_locks_info(m_new_locks);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_locks_info(m_old_locks);
            return true;
        });
    }
    bool is_empty() const override { return m_old_locks == m_new_locks; }
    LocksInfoChangeAction* clone() const override { return new LocksInfoChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    PVNLib::LocksInfo m_old_locks;
    PVNLib::LocksInfo m_new_locks;
};

} // namespace PVN
