// The jitter amount of the filter's rendering before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

namespace PVN
{

class JitterChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    JitterChangeAction(FilterEditorOperations* form, double old_jitter, double new_jitter)
        : m_form(form), m_old_jitter(old_jitter), m_new_jitter(new_jitter)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_jitter(m_new_jitter);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_jitter(m_old_jitter);
            return true;
        });
    }
    bool is_empty() const override { return m_old_jitter == m_new_jitter; }
    JitterChangeAction* clone() const override { return new JitterChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    double m_old_jitter;
    double m_new_jitter;
};

} // namespace PVN
