// The operations the curve actions call to do and undo their change: each changes the curve editor's curve
// or selection and brings the form's controls up to date.
#include "Application/Editors/CurveEditorForm.h"

#include "Controls/CurveEditor/CurveEditorControl.h"

namespace PVN
{

void CurveEditorForm::drag_control_points(const ModifyPointInfo& info)
{
    // The same info serves both directions: apply_offset carries out the drag here and
    // restore_points takes it back in undo_drag_control_points. Passing nullptr to the refresh
    // singles out no control.
    m_curve_editor->apply_offset(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::undo_drag_control_points(const ModifyPointInfo& info)
{
    m_curve_editor->restore_points(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::convert_control_points(const std::vector<CurvePointEntry>& points, int32_t type)
{
    // Only the type is new; the entries in points are of the kind that restore_control_points puts
    // back on undo.
    m_curve_editor->set_points_type({points, type});
    refresh_after_change(nullptr);
}

void CurveEditorForm::restore_control_points(const std::vector<CurvePointEntry>& points)
{
    m_curve_editor->set_points(points);
    refresh_after_change(nullptr);
}

void CurveEditorForm::insert_control_point(const AddPointInfo& info)
{
    m_curve_editor->insert_point(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::remove_inserted_control_point(const AddPointInfo& info)
{
    m_curve_editor->remove_added_point(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::delete_control_points(const DeletePointInfo& info)
{
    m_curve_editor->delete_points(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::restore_deleted_control_points(const DeletePointInfo& info)
{
    m_curve_editor->restore_all_points(info);
    refresh_after_change(nullptr);
}

void CurveEditorForm::apply_curve_selection(const CurveSelectionChangeInfo& info)
{
    // A selection change leaves the curve alone, so only the selection panel is updated and the
    // calling control is not given the curve again.
    m_curve_editor->set_selection(info);
    update_selection_panel();
}

void CurveEditorForm::restore_curve_selection(const CurveSelectionChangeInfo& info)
{
    m_curve_editor->restore_selection(info);
    update_selection_panel();
}

void CurveEditorForm::set_continuation_types(int32_t left, int32_t right)
{
    // Both types are checked before the curve editor is touched, so a check that throws on the
    // right type can't leave the left one already changed.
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

void CurveEditorForm::restore_periodic(const SeamlessState& info)
{
    // Undo takes the whole SeamlessState instead of the bare flag that set_periodic gets.
    m_curve_editor->restore_seamless_state(info);
    refresh_after_change(nullptr);
}

} // namespace PVN
