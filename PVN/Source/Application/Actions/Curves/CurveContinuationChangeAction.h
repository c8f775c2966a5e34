// The left and right continuation types of a curve before and after a change.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Curves/CurveEditorOperations.h"

#include <cstdint>

namespace PVN
{

struct CurveContinuationChange
{
    int32_t old_left = 0;
    int32_t new_left = 0;
    int32_t old_right = 0;
    int32_t new_right = 0;
};

class CurveContinuationChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    CurveContinuationChangeAction(CurveEditorOperations* form, const CurveContinuationChange& change)
        : m_form(form), m_change(change)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_continuation_types(m_change.new_left, m_change.new_right);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->set_continuation_types(m_change.old_left, m_change.old_right);
            return true;
        });
    }
    bool is_empty() const override
    {
        return m_change.old_left == m_change.new_left && m_change.old_right == m_change.new_right;
    }
    CurveContinuationChangeAction* clone() const override { return new CurveContinuationChangeAction(*this); }

private:
    CurveEditorOperations* m_form;
    CurveContinuationChange m_change;
};

} // namespace PVN
