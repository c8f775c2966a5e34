// The operations the curve actions call to do and undo their change: each changes the curve editor's curve
// or selection and brings the form's controls up to date.
#include "Application/Editors/CurveEditorForm.h"

#include "Controls/CurveEditor/CurveEditorControl.h"

namespace PVN
{

void CurveEditorForm::apply_point_change(const ModifyPointInfo& info)
{
    m_curve_editor->apply_offset(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::revert_point_change(const ModifyPointInfo& info)
{
    m_curve_editor->restore_points(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::apply_point_conversion(const std::vector<CurvePointEntry>& points, int32_t type)
{
    m_curve_editor->set_points_type({points, type});
    refresh_after_change(nullptr);
}

void CurveEditorForm::revert_point_conversion(const std::vector<CurvePointEntry>& points)
{
    m_curve_editor->set_points(points);
    refresh_after_change(nullptr);
}

void CurveEditorForm::apply_point_addition(const AddPointInfo& info)
{
    m_curve_editor->insert_point(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::revert_point_addition(const AddPointInfo& info)
{
    m_curve_editor->remove_added_point(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::apply_point_deletion(const DeletePointInfo& info)
{
    m_curve_editor->delete_points(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::revert_point_deletion(const DeletePointInfo& info)
{
    m_curve_editor->restore_all_points(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::apply_selection_change(const CurveSelectionChangeInfo& info)
{
    m_curve_editor->set_selection(info);
    update_selection_panel();
}

void CurveEditorForm::revert_selection_change(const CurveSelectionChangeInfo& info)
{
    m_curve_editor->restore_selection(info);
    update_selection_panel();
}

void CurveEditorForm::set_continuation_types(int32_t left, int32_t right)
{
    PVNLib::CurveDefinition::check_continuation_type(left);
    PVNLib::CurveDefinition::check_continuation_type(right);
    m_curve_editor->set_continuation_types(left, right);
    refresh_after_change(nullptr);
}

void CurveEditorForm::set_periodic(bool periodic)
{
    m_curve_editor->set_periodic(periodic);
    refresh_after_change(nullptr);
}

void CurveEditorForm::revert_periodic_change(const SeamlessState& info)
{
    m_curve_editor->restore_seamless_state(info);
    refresh_after_change(nullptr);
}

} // namespace PVN
