// Switching the curve's periodic flag; undo sets the opposite and writes back the recorded entries.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Curves/CurveEditorOperations.h"

namespace PVN
{

class CurveSeamlessChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    CurveSeamlessChangeAction(CurveEditorOperations* form, const SeamlessState& info) : m_form(form), m_info(info) {}

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->set_periodic(m_info.periodic);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->restore_periodic(m_info);
            return true;
        });
    }
    bool is_empty() const override { return false; }
    CurveSeamlessChangeAction* clone() const override { return new CurveSeamlessChangeAction(*this); }
    const SeamlessState& get_info() const { return m_info; }

private:
    CurveEditorOperations* m_form;
    SeamlessState m_info;
};

} // namespace PVN
