// What the curve actions ask of the curve editor window: each operation hands the record to the curve
// editor control and refreshes the window's point, continuation and preview controls.
#pragma once

#include "Application/Actions/Curves/CurveEditRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVN
{

class CurveEditorOperations
{
public:
    virtual ~CurveEditorOperations() = default;

    virtual void drag_control_points(const ModifyPointInfo& info) = 0;
    virtual void undo_drag_control_points(const ModifyPointInfo& info) = 0;
    virtual void convert_control_points(const std::vector<CurvePointEntry>& points, int32_t type) = 0;
    virtual void restore_control_points(const std::vector<CurvePointEntry>& points) = 0;
    virtual void insert_control_point(const AddPointInfo& info) = 0;
    virtual void remove_inserted_control_point(const AddPointInfo& info) = 0;
    virtual void delete_control_points(const DeletePointInfo& info) = 0;
    // Puts the whole point set recorded before the deletion back.
    virtual void restore_deleted_control_points(const DeletePointInfo& info) = 0;
    virtual void apply_curve_selection(const CurveSelectionChangeInfo& info) = 0;
    virtual void restore_curve_selection(const CurveSelectionChangeInfo& info) = 0;
    virtual void set_continuation_types(int32_t left, int32_t right) = 0;
    virtual void set_periodic(bool periodic) = 0;
    virtual void restore_periodic(const SeamlessState& info) = 0;
    // A message box over the curve editor window (button set 0, icon 2, default button 1).
    virtual void show_message_box(const std::wstring& message) = 0;
};

} // namespace PVN
