// What lies under the pointer in the curve editor: the nearest point or handle end within the hit
// radius, the points a rubber band covers, and the point a double-click adds (on the curve when it
// passes near, else where the pointer is).
#pragma once

#include "Controls/CurveEditor/CurveSelection.h"
#include "PVNLib/Core/ControlPoints.h"
#include "PVNLib/Graph/PointCurve.h"
#include "Zelk_UI/Geometry.h"

#include <functional>

namespace Controls
{

// Maps a curve position to view coordinates.
using CurveToView = std::function<Zelk::NativePoint(const PVNLib::CurveVector&)>;

// The hit radius of points and handle ends, in view units.
constexpr double CURVE_HIT_RADIUS = 7.5;
// The margin a rubber band takes around the rectangle it spans.
constexpr double CURVE_BAND_MARGIN = 2.5;

// Handles before points of each index; a later candidate wins only when strictly nearer. A
// boundary point's outer handle counts only on a periodic curve.
CurveSelection hit_test_curve(const PVNLib::ControlPointSet& points, const CurveToView& to_view,
                              const Zelk::NativePoint& at);
// The points whose view position lies in the band spanned by a and b, widened by the margin (left
// and top included, right and bottom excluded), in index order.
std::vector<uint64_t> rubber_band_hits(const PVNLib::ControlPointSet& points, const CurveToView& to_view,
                                       const Zelk::NativePoint& a, const Zelk::NativePoint& b);
// The point to add near the curve position p with h view units per curve unit: the nearest of the
// curve's samples at p.x + i/h (i from -8 to 8, inside [0, 1]) within 8 view units, else p
// clamped to the unit square.
PVNLib::CurveVector point_to_add(const PVNLib::PointCurveBase& curve, const PVNLib::CurveVector& p, double h);

} // namespace Controls
