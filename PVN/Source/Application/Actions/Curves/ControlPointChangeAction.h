// A move of control points or of a tangent handle, by dragging or through the point fields; empty when
// it ends where it started.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Curves/CurveEditorOperations.h"

namespace PVN
{

class ControlPointChangeAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    ControlPointChangeAction(CurveEditorOperations* form, const ModifyPointInfo& info) : m_form(form), m_info(info) {}

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->drag_control_points(m_info);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->undo_drag_control_points(m_info);
            return true;
        });
    }
    bool is_empty() const override
    {
        return m_info.start_offset.x == m_info.end_offset.x && m_info.start_offset.y == m_info.end_offset.y;
    }
    ControlPointChangeAction* clone() const override { return new ControlPointChangeAction(*this); }
    const ModifyPointInfo& get_info() const { return m_info; }

private:
    CurveEditorOperations* m_form;
    ModifyPointInfo m_info;
};

} // namespace PVN
