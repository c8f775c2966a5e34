#include "Controls/CurveEditor/CurveHitTest.h"

#include "PVNLib/Graph/SamplingContext.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

double squared_distance(const Zelk::NativePoint& a, const Zelk::NativePoint& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

CurveSelection hit_test_curve(const PVNLib::ControlPointSet& points, const CurveToView& to_view,
                              const Zelk::NativePoint& at)
{
    double best = CURVE_HIT_RADIUS * CURVE_HIT_RADIUS;
    int32_t code = CURVE_HIT_EMPTY;
    uint64_t found = 0;
    const auto& list = points.get_points();
    const bool periodic = points.is_periodic();
    const auto consider = [&](const PVNLib::CurveVector& position, int32_t candidate, uint64_t index) {
        const double d = squared_distance(to_view(position), at);
        if (d < best)
        {
            best = d;
            code = candidate;
            found = index;
        }
    };
    for (uint64_t i = 0; i < list.size(); ++i)
    {
        const PVNLib::ControlPoint& point = list[i];
        if (point.has_handles())
        {
            const bool left_second = point.is_left_handle_second();
            const PVNLib::CurveVector& position = point.get_position();
            const auto end = [&](bool second) {
                const PVNLib::CurveVector& h = second ? point.get_handle2() : point.get_handle1();
                return PVNLib::CurveVector{position.x + h.x, position.y + h.y};
            };
            if (periodic || i != points.get_leftmost_index())
                consider(end(left_second), left_second ? CURVE_HIT_SECOND_HANDLE : CURVE_HIT_FIRST_HANDLE, i);
            if (periodic || i != points.get_rightmost_index())
                consider(end(!left_second), left_second ? CURVE_HIT_FIRST_HANDLE : CURVE_HIT_SECOND_HANDLE, i);
        }
        consider(point.get_position(), CURVE_HIT_POINT, i);
    }
    if (code == CURVE_HIT_EMPTY)
        return {};
    return CurveSelection(code, {found});
}

std::vector<uint64_t> rubber_band_hits(const PVNLib::ControlPointSet& points, const CurveToView& to_view,
                                       const Zelk::NativePoint& a, const Zelk::NativePoint& b)
{
    const double left = std::min(a.x, b.x) - CURVE_BAND_MARGIN;
    const double right = std::max(a.x, b.x) + CURVE_BAND_MARGIN;
    const double top = std::min(a.y, b.y) - CURVE_BAND_MARGIN;
    const double bottom = std::max(a.y, b.y) + CURVE_BAND_MARGIN;
    std::vector<uint64_t> hits;
    const auto& list = points.get_points();
    for (uint64_t i = 0; i < list.size(); ++i)
    {
        const Zelk::NativePoint p = to_view(list[i].get_position());
        if (left <= p.x && p.x < right && top <= p.y && p.y < bottom)
            hits.push_back(i);
    }
    return hits;
}

PVNLib::CurveVector point_to_add(const PVNLib::PointCurveBase& curve, const PVNLib::CurveVector& p, double h)
{
    if (!(h > 0) || !std::isfinite(h))
        return {std::clamp(p.x, 0.0, 1.0), std::clamp(p.y, 0.0, 1.0)};
    double best = (8 / h) * (8 / h);
    bool found = false;
    PVNLib::CurveVector result;
    for (int i = -8; i <= 8; ++i)
    {
        const double x = p.x + i / h;
        if (x < 0)
            continue;
        if (x > 1)
            break;
        PVNLib::SampleRecord record;
        record.t = x;
        curve.sample(record);
        const double dx = x - p.x;
        const double dy = record.value - p.y;
        const double d = dx * dx + dy * dy;
        if (d < best)
        {
            best = d;
            result = {x, record.value};
            found = true;
        }
    }
    if (found)
        return result;
    return {std::clamp(p.x, 0.0, 1.0), std::clamp(p.y, 0.0, 1.0)};
}

} // namespace Controls
