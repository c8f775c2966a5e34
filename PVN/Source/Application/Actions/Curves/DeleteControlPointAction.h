// The deletion of control points; undo puts back the whole point set recorded before it.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Curves/CurveEditorOperations.h"

namespace PVN
{

class DeleteControlPointAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    DeleteControlPointAction(CurveEditorOperations* form, const DeletePointInfo& info) : m_form(form), m_info(info) {}

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->delete_control_points(m_info);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->restore_deleted_control_points(m_info);
            return true;
        });
    }
    bool is_empty() const override { return false; }
    DeleteControlPointAction* clone() const override { return new DeleteControlPointAction(*this); }
    const DeletePointInfo& get_info() const { return m_info; }

private:
    CurveEditorOperations* m_form;
    DeletePointInfo m_info;
};

} // namespace PVN
