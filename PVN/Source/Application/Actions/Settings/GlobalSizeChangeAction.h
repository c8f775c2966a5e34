// The size factor of the editor's rendering before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <cstdint>

namespace PVN
{

class GlobalSizeChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    GlobalSizeChangeAction(FilterEditorOperations* form, double old_size, double new_size)
        : BaseAction(), m_form(form), m_old_size(old_size), m_new_size(new_size)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_global_size(m_new_size);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_global_size(m_old_size);
            return true;
        });
    }
    bool is_empty() const override { return m_old_size == m_new_size; }
    GlobalSizeChangeAction* clone() const override { return new GlobalSizeChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    double m_old_size;
    double m_new_size;
};

} // namespace PVN
