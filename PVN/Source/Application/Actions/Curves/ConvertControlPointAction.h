// A change of the type of control points; empty when every point already has the type.
#pragma once

#include "Application/Actions/BaseAction.h"
#include "Application/Actions/Curves/CurveEditorOperations.h"

#include <algorithm>
#include <vector>

namespace PVN
{

class ConvertControlPointAction : public BaseAction, public Zelk::Features::NonAssignable
{
public:
    ConvertControlPointAction(CurveEditorOperations* form, const std::vector<CurvePointEntry>& points, int32_t type)
        : m_form(form), m_points(points), m_type(type)
    {
    }

    bool redo() override
    {
        return run_step(true, [&] {
            m_form->convert_control_points(m_points, m_type);
            return true;
        });
    }
    bool undo() override
    {
        return run_step(false, [&] {
            m_form->restore_control_points(m_points);
            return true;
        });
    }
    bool is_empty() const override
    {
        return std::all_of(m_points.begin(), m_points.end(),
                           [&](const CurvePointEntry& entry) { return int32_t(entry.point.get_type()) == m_type; });
    }
    ConvertControlPointAction* clone() const override { return new ConvertControlPointAction(*this); }

private:
    CurveEditorOperations* m_form;
    std::vector<CurvePointEntry> m_points;
    int32_t m_type;
};

} // namespace PVN
