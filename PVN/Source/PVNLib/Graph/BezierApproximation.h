// Bezier arcs between neighbouring control points made usable as functions of x (clipped to their x span,
// loops cut away) and approximated by polyline nodes or by straight and quadratic segments.
#pragma once

#include "PVNLib/Core/ControlPoint.h"
#include "PVNLib/Graph/PointCurve.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace PVNLib
{

// Start, first control, second control, end.
using CubicBezier = std::array<CurveVector, 4>;

// The points of a split at parameter t: the left part is (start, a, ab, m), the right part (m, bc, c, end).
struct CubicSplit
{
    CurveVector a;
    CurveVector ab;
    CurveVector m;
    CurveVector bc;
    CurveVector c;
};

// A point of a cubic with the parameter at which it lies.
struct CurveSample
{
    double x = 0.0;
    double y = 0.0;
    double t = 0.0;
};

CubicSplit split_cubic(const CubicBezier& cubic, double t);
// Replaces the cubic by its part between the parameters a < b.
void cubic_subcurve(CubicBezier& cubic, double a, double b);
// A parameter interval, at most 1e-4 wide, in which the cubic's x crosses x_value (pulled 1e-8 inside the
// ends); (0, 0) for a cubic narrower than 1e-7.
std::pair<double, double> find_cubic_parameter(const CubicBezier& cubic, double x_value);
// Cuts away the ends of a cubic whose x runs outside its own end x values.
void trim_cubic_ends(CubicBezier& cubic);
// Parameter at x_value on the straight line between two samples; lo's parameter for a degenerate pair.
double interpolate_sample_parameter(const CurveSample& lo, const CurveSample& hi, double x_value);
// The cubic between two points with handles as one or two cubics whose x runs from p.x to q.x.
std::vector<CubicBezier> remove_cubic_loops(const ControlPoint& p, const ControlPoint& q);
// Clips the quadratic between a corner and a handle point to start.x <= x <= end.x.
void clip_quadratic_control(CurveVector& start, CurveVector& control, CurveVector& end);
// Append the interior nodes of an adaptive subdivision; the caller appends the ends.
void subdivide_quadratic_nodes(std::vector<CurveVector>& nodes, const CurveVector& start, const CurveVector& control,
                               const CurveVector& end, double threshold);
void subdivide_cubic_nodes(std::vector<CurveVector>& nodes, const CubicBezier& cubic, double threshold);
// Appends straight and quadratic segments approximating the cubic, all with the given id.
void approximate_cubic_segments(CurveSegmentList& segments, const CubicBezier& cubic, uint32_t id, double threshold);

} // namespace PVNLib
