// The curve editor's point selection before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Curves/CurveEditorOperations.h"

namespace PVN
{

class CurveSelectionChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    CurveSelectionChangeAction(CurveEditorOperations* form, const CurveSelectionChangeInfo& info)
        : m_form(form), m_info(info)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->apply_curve_selection(m_info);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->restore_curve_selection(m_info);
            return true;
        });
    }
    bool is_empty() const override
    {
        return m_info.old_kind == m_info.new_kind && m_info.old_points == m_info.new_points;
    }
    CurveSelectionChangeAction* clone() const override { return new CurveSelectionChangeAction(*this); }
    const CurveSelectionChangeInfo& get_info() const { return m_info; }

private:
    CurveEditorOperations* m_form;
    CurveSelectionChangeInfo m_info;
};

} // namespace PVN
