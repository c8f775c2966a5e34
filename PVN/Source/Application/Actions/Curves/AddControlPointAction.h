// The insertion of one control point; undo removes it and writes back the two entries recorded with it.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Curves/CurveEditorOperations.h"

namespace PVN
{

class AddControlPointAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    AddControlPointAction(CurveEditorOperations* form, const AddPointInfo& info) : m_form(form), m_info(info) {}

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->insert_control_point(m_info);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->remove_inserted_control_point(m_info);
            return true;
        });
    }
    bool is_empty() const override { return false; }
    AddControlPointAction* clone() const override { return new AddControlPointAction(*this); }
    const AddPointInfo& get_info() const { return m_info; }

private:
    CurveEditorOperations* m_form;
    AddPointInfo m_info;
};

} // namespace PVN
