// The change records of the curve editor control, which the curve actions keep and hand back to
// replay a change: a drag of points or of a tangent handle, an insertion, a deletion, a selection
// change, a change of point types and a periodic change.
#pragma once

#include "PVNLib/Core/ControlPoint.h"

#include <cstdint>
#include <vector>

namespace Controls
{

struct CurvePointEntry
{
    uint64_t index = 0;
    PVNLib::ControlPoint point{0, 0.0, 0.0};
};

struct CurveOffset
{
    double x = 0.0;
    double y = 0.0;
};

struct ModifyPointInfo
{
    std::vector<CurvePointEntry> points;
    CurveOffset start_offset;
    CurveOffset end_offset;
    // 1 and 4 the points, 2 and 3 a tangent handle.
    int32_t hit = 1;
};

struct AddPointInfo
{
    // A corner point at the requested position.
    PVNLib::ControlPoint point{0, 0.0, 0.0};
    // The number of points before the insertion: the point is appended.
    uint64_t index = 0;
    // The leftmost and the rightmost point before the insertion.
    CurvePointEntry before[2];
};

struct DeletePointInfo
{
    // The deleted points with their indexes.
    std::vector<CurvePointEntry> points;
    std::vector<uint64_t> indexes;
    // The whole point set before the deletion, so that undo restores it exactly, whatever was selected.
    std::vector<PVNLib::ControlPoint> all_points;
};

struct CurveSelectionChangeInfo
{
    int32_t old_kind = 0;
    std::vector<uint64_t> old_points;
    int32_t new_kind = 0;
    std::vector<uint64_t> new_points;
    CurveOffset old_offset;
};

struct PointTypeChangeInfo
{
    // The selected points before the change.
    std::vector<CurvePointEntry> points;
    int32_t type = 0;
};

struct SeamlessState
{
    // The periodic flag the change sets: true when the curve was not periodic.
    bool periodic = false;
    // The leftmost and the rightmost point before the change.
    CurvePointEntry points[2];
};

} // namespace Controls
