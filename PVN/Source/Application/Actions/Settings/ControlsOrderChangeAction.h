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
    using Order = std::vector<std::wstring>;

    ControlsOrderChangeAction(FilterEditorOperations* form, const Order& old_order, const Order& new_order,
                              bool old_automatic, bool new_automatic)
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
    Order m_old_order;
    Order m_new_order;
    bool m_old_automatic;
    bool m_new_automatic;
};

} // namespace PVN
