// The seamless flag with the size factor it came with, before and after a change; empty when the
// flag does not change, whatever the sizes.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <cstdint>

namespace PVN
{

class SeamlessChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    SeamlessChangeAction(FilterEditorOperations* form, bool old_seamless, bool new_seamless, double old_size, double new_size)
        : BaseAction(), m_form(form), m_old_seamless(old_seamless), m_old_size(old_size), m_new_seamless(new_seamless), m_new_size(new_size)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_seamless(m_new_seamless, m_new_size);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_seamless(m_old_seamless, m_old_size);
            return true;
        });
    }
    bool is_empty() const override { return m_old_seamless == m_new_seamless; }
    SeamlessChangeAction* clone() const override { return new SeamlessChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    bool m_old_seamless;
    double m_old_size;
    bool m_new_seamless;
    double m_new_size;
};

} // namespace PVN
