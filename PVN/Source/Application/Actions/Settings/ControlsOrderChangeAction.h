// The order of the filter's controls and its "Automatic" flag, before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include <string>
#include <vector>

namespace PVN
{

class ControlsOrderChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    ControlsOrderChangeAction(FilterEditorOperations* form, const std::vector<std::wstring>& old_order,
                              const std::vector<std::wstring>& new_order, bool old_automatic, bool new_automatic)
        : m_form(form), m_old_order(old_order), m_new_order(new_order), m_old_automatic(old_automatic),
          m_new_automatic(new_automatic)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_controls_order(m_new_automatic, m_new_order);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_controls_order(m_old_automatic, m_old_order);
            return true;
        });
    }
    bool is_empty() const override { return m_old_automatic == m_new_automatic && m_old_order == m_new_order; }
    ControlsOrderChangeAction* clone() const override { return new ControlsOrderChangeAction(*this); }

private:
    FilterEditorOperations* m_form;
    std::vector<std::wstring> m_old_order;
    std::vector<std::wstring> m_new_order;
    bool m_old_automatic;
    bool m_new_automatic;
};

} // namespace PVN
