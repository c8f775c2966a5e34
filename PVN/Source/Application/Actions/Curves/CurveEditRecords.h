// The change records of the curve editor control that the curve actions keep and hand back: a drag
// of points or of a tangent handle, an insertion, a deletion, a selection change and a periodic change.
#pragma once

#include "PVNLib/Core/ControlPoint.h"

#include <cstdint>
#include <vector>

namespace PVN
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
    PVNLib::ControlPoint point{0, 0.0, 0.0};
    uint64_t index = 0;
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

struct CurveSeamlessChangeInfo
{
    bool periodic = false;
    CurvePointEntry points[2];
};

} // namespace PVN
