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

    virtual void apply_point_change(const ModifyPointInfo& info) = 0;
    virtual void revert_point_change(const ModifyPointInfo& info) = 0;
    virtual void apply_point_conversion(const std::vector<CurvePointEntry>& points, int32_t type) = 0;
    virtual void revert_point_conversion(const std::vector<CurvePointEntry>& points) = 0;
    virtual void apply_point_addition(const AddPointInfo& info) = 0;
    virtual void revert_point_addition(const AddPointInfo& info) = 0;
    virtual void apply_point_deletion(const DeletePointInfo& info) = 0;
    // Puts the whole point set recorded before the deletion back.
    virtual void revert_point_deletion(const DeletePointInfo& info) = 0;
    virtual void apply_selection_change(const CurveSelectionChangeInfo& info) = 0;
    virtual void revert_selection_change(const CurveSelectionChangeInfo& info) = 0;
    virtual void set_continuation_types(int32_t left, int32_t right) = 0;
    virtual void set_periodic(bool periodic) = 0;
    virtual void revert_periodic_change(const SeamlessState& info) = 0;
    // A message box over the curve editor window (button set 0, icon 2, default button 1).
    virtual void show_message_box(const std::wstring& message) = 0;
};

} // namespace PVN
