/*
 * Works by splitting Bezier arcs at a parameter, which gives arcs of the same kind that can be
 * kept, dropped or split again. To remove a loop, remove_cubic_loops samples the cubic, finds two
 * parameters with the same x, keeps the parts outside them with cubic_subcurve and lets
 * trim_cubic_ends cut back what still runs past the ends. The subdivision functions halve an arc
 * until its control polygon is straight enough, then add one node or segment. They take the left
 * half first, so the output runs from start to end. No state is shared; results go into the
 * arguments or the return value.
 */
#include "PVNLib/Graph/BezierApproximation.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

namespace
{

// At or below this length a vector has no usable direction, so angle tests skip it. It also serves
// as the smallest usable width in x.
constexpr double MIN_LENGTH = 1e-7;

CurveVector operator+(const CurveVector& a, const CurveVector& b)
{
    return {a.x + b.x, a.y + b.y};
}
CurveVector operator-(const CurveVector& a, const CurveVector& b)
{
    return {a.x - b.x, a.y - b.y};
}
CurveVector operator*(const CurveVector& a, double factor)
{
    return {a.x * factor, a.y * factor};
}
double dot(const CurveVector& a, const CurveVector& b)
{
    return a.x * b.x + a.y * b.y;
}
// The sign tells to which side b turns from a; zero means that they are parallel.
double cross(const CurveVector& a, const CurveVector& b)
{
    return a.x * b.y - a.y * b.x;
}
double length(const CurveVector& a)
{
    return std::sqrt(dot(a, a));
}
CurveVector lerp(const CurveVector& a, const CurveVector& b, double t)
{
    return a + (b - a) * t;
}
double lerp(double a, double b, double t)
{
    return a + t * (b - a);
}

CubicBezier left_part(const CubicBezier& cubic, const CubicSplit& split)
{
    return {cubic[0], split.a, split.ab, split.m};
}

CubicBezier right_part(const CubicBezier& cubic, const CubicSplit& split)
{
    return {split.m, split.bc, split.c, cubic[3]};
}

// Evaluates the cubic directly with the Bernstein weights, which sum to 1; cheaper than a split
// when only the point is needed.
CurveVector cubic_point(const CubicBezier& cubic, double t)
{
    const double s = 1.0 - t;
    const double w0 = s * s * s;
    const double w1 = 3 * s * s * t;
    const double w2 = 3 * s * t * t;
    const double w3 = t * t * t;
    return {w0 * cubic[0].x + w1 * cubic[1].x + w2 * cubic[2].x + w3 * cubic[3].x,
            w0 * cubic[0].y + w1 * cubic[1].y + w2 * cubic[2].y + w3 * cubic[3].y};
}

// Smallest cosine between the two arms of a control that counts as a bend. Arms in a straight line
// have cosine -1, so a threshold of 0.01 gives -0.99, and a larger threshold tolerates more bend.
double bend_limit(double threshold)
{
    return -(1.0 - threshold);
}

// Whether the control polygon (u = start - c1, w = c1 - c2, v = end - c2) bends more than the threshold
// allows at either control.
bool cubic_bends(const CurveVector& u, const CurveVector& w, const CurveVector& v, double k)
{
    // The lengths are multiplied into the limit instead of dividing the dot product by them, so
    // short arms cause no division by zero.
    const double lu = length(u);
    const double lw = length(w);
    const double lv = length(v);
    // Both arms must point away from their control: at c1 these are u and -w, at c2 they are w and
    // v. If the controls coincide, w has no direction and the angle between u and v is tested as
    // for a single control.
    if (lw > MIN_LENGTH)
        return (lu > MIN_LENGTH && dot(u, w * -1.0) > k * lu * lw) || (lv > MIN_LENGTH && dot(w, v) > k * lv * lw);
    return lu > MIN_LENGTH && lv > MIN_LENGTH && dot(u, v) > k * lu * lv;
}

// Replaces the cubic by exactly one segment, without measuring the error;
// approximate_cubic_segments has to split it far enough first.
void append_cubic_segment(CurveSegmentList& segments, const CubicBezier& cubic, uint32_t id)
{
    const CurveVector& p0 = cubic[0];
    const CurveVector& c1 = cubic[1];
    const CurveVector& c2 = cubic[2];
    const CurveVector& p3 = cubic[3];
    const CurveVector u = p0 - c1;
    const CurveVector v = p3 - c2;
    const bool short_u = length(u) <= MIN_LENGTH;
    const bool short_v = length(v) <= MIN_LENGTH;
    // A nearly vertical piece or one with both handles collapsed becomes a straight line. With one
    // collapsed handle, the other control alone sets the shape of the quadratic.
    if (std::abs(p3.x - p0.x) <= MIN_LENGTH || (short_u && short_v))
        segments.push_back(std::make_unique<CurveSegmentLinear>(p0, p3, id));
    else if (short_u)
        segments.push_back(std::make_unique<CurveSegmentQuadratic>(p0, p3, c2, id));
    else if (short_v)
        segments.push_back(std::make_unique<CurveSegmentQuadratic>(p0, p3, c1, id));
    else if (std::abs(cross(u, v)) < 1e-10)
        segments.push_back(std::make_unique<CurveSegmentLinear>(p0, p3, id));
    else
    {
        // The control is where the two end tangents meet.
        const CurveVector a = c1 - p0;
        const CurveVector b = c2 - p3;
        // Solves p0 + a * s on the line through c2 and p3. For (0, 0), (1, 1), (3, 1), (4, 0) the
        // crosses are 4 and 2, so s = 2 and the control is (2, 2).
        const double s = cross(c2 - p0, b) / cross(a, b);
        segments.push_back(std::make_unique<CurveSegmentQuadratic>(p0, p3, p0 + a * s, id));
    }
}

} // namespace

// De Casteljau's construction by repeated interpolation. The middle point b is not returned
// because neither part uses it as a control.
CubicSplit split_cubic(const CubicBezier& cubic, double t)
{
    CubicSplit split;
    split.a = lerp(cubic[0], cubic[1], t);
    const CurveVector b = lerp(cubic[1], cubic[2], t);
    split.c = lerp(cubic[2], cubic[3], t);
    split.ab = lerp(split.a, b, t);
    split.bc = lerp(b, split.c, t);
    split.m = lerp(split.ab, split.bc, t);
    return split;
}

void cubic_subcurve(CubicBezier& cubic, double a, double b)
{
    // With a at the end nothing is left to keep, and the division by 1 - a below would fail, so
    // the cubic collapses to its end point.
    if (1.0 - a < CURVE_EPSILON)
    {
        cubic.fill(cubic[3]);
        return;
    }
    cubic = right_part(cubic, split_cubic(cubic, a));
    // After the first cut the remaining part runs from 0 to 1 again, so b must be rescaled: a =
    // 0.2 and b = 0.6 give 0.4 / 0.8 = 0.5.
    cubic = left_part(cubic, split_cubic(cubic, (b - a) / (1.0 - a)));
}

std::pair<double, double> find_cubic_parameter(const CubicBezier& cubic, double x_value)
{
    const double x0 = cubic[0].x;
    const double x3 = cubic[3].x;
    if (x3 - x0 < 1e-7)
        return {0.0, 0.0};
    // On an end x the value there would be zero and the sign test below would throw. The shift
    // gives the ends opposite signs.
    if (x3 - x_value < 1e-8)
        x_value = x3 - 1e-8;
    else if (x_value - x0 < 1e-8)
        x_value = x0 + 1e-8;
    // The x coordinates relative to x_value form a one-dimensional Bezier whose zero is the
    // parameter sought; y plays no part.
    double values[4] = {x0 - x_value, cubic[1].x - x_value, cubic[2].x - x_value, x3 - x_value};
    if (values[0] * values[3] >= 0.0)
        throw Zelk::ArgumentError(L"Boundary points cannot lay on x-axis");

    double from = 0.0;
    double to = 1.0;
    // Bisection: each pass halves the interval, so at most 14 passes bring it from 1 to below
    // 1e-4.
    while (to - from > 1e-4)
    {
        const double a = lerp(values[0], values[1], 0.5);
        const double b = lerp(values[1], values[2], 0.5);
        const double c = lerp(values[2], values[3], 0.5);
        const double ab = lerp(a, b, 0.5);
        const double bc = lerp(b, c, 0.5);
        const double m = lerp(ab, bc, 0.5);
        const double middle = (from + to) / 2;
        if (std::abs(m) < CURVE_EPSILON)
            return {middle, middle};
        // Keeps the half whose ends differ in sign, with its own control values, so a crossing
        // stays inside. If x crosses the value several times, just one crossing is found.
        if (values[0] * m < 0.0)
        {
            to = middle;
            values[1] = a;
            values[2] = ab;
            values[3] = m;
        }
        else
        {
            from = middle;
            values[0] = m;
            values[1] = bc;
            values[2] = c;
        }
    }
    return {from, to};
}

void trim_cubic_ends(CubicBezier& cubic)
{
    // The cuts hit the end x values only approximately, so the exact ones are saved here and put
    // back at the end. The y values stay those of the cuts, so an end can move vertically.
    const double x0 = cubic[0].x;
    const double x3 = cubic[3].x;
    if (cubic[1].x < cubic[0].x)
    {
        // A first control left of the start makes the curve run backwards first. The target lies
        // just inside the start, so the search finds the later return to it and not the start
        // itself.
        const auto [from, to] = find_cubic_parameter(cubic, cubic[0].x + 1e-8);
        cubic = right_part(cubic, split_cubic(cubic, (from + to) / 2));
    }
    // The mirrored case: the curve passes the end x and comes back, so the part after the first
    // passage is dropped.
    if (cubic[3].x < cubic[2].x)
    {
        const auto [from, to] = find_cubic_parameter(cubic, cubic[3].x - 1e-8);
        cubic = left_part(cubic, split_cubic(cubic, (from + to) / 2));
    }
    cubic[0].x = x0;
    cubic[3].x = x3;
}

double interpolate_sample_parameter(const CurveSample& lo, const CurveSample& hi, double x_value)
{
    // The samples are ordered by x, so hi.t may be smaller than lo.t and the formula still holds:
    // x from 0.2 to 0.4 with t from 0.5 to 0.4 gives 0.45 at x = 0.3.
    const double width = hi.x - lo.x;
    const double weight = width > CURVE_EPSILON ? (x_value - lo.x) / width : 0.0;
    return lo.t + (hi.t - lo.t) * weight;
}

std::vector<CubicBezier> remove_cubic_loops(const ControlPoint& p, const ControlPoint& q)
{
    if (!p.has_handles())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid control point #1 type %d for building a cubic curve approximation",
                                  static_cast<int>(p.get_type())));
    if (!q.has_handles())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid control point #2 type %d for building a cubic curve approximation",
                                  static_cast<int>(q.get_type())));
    // Handles are offsets from their point. Each must point towards the other point or straight up
    // or down.
    if (p.get_right_handle().x < 0.0)
        throw Zelk::ArgumentError(L"The x-coord of the right handle cannot be less than x-coord of the point1");
    if (q.get_left_handle().x > 0.0)
        throw Zelk::ArgumentError(L"The x-coord of the left handle cannot be greater than x-coord of the point2");

    const CubicBezier whole = {p.get_position(), p.get_right_control(), q.get_left_control(), q.get_position()};
    const CurveVector e1 = whole[1] - whole[0];
    const CurveVector e2 = whole[2] - whole[1];
    const CurveVector e3 = whole[3] - whole[2];
    // A control polygon that turns one way, by at most a right angle at each control, has no loop.
    if (cross(e1, e2) * cross(e2, e3) >= 0.0 && dot(e1, e2) >= 0.0 && dot(e2, e3) >= 0.0)
        return {whole};

    // 101 samples: both exact ends and 99 points in steps of 0.01 between them.
    std::vector<CurveSample> samples;
    samples.reserve(101);
    samples.push_back({whole[0].x, whole[0].y, 0.0});
    for (double t = 0.01; t < 1.0; t += 0.01)
    {
        const CurveVector point = cubic_point(whole, t);
        samples.push_back({point.x, point.y, t});
    }
    samples.push_back({whole[3].x, whole[3].y, 1.0});

    // Walk inwards from both ends until a step near the start and a step near the end overlap in x.
    std::ptrdiff_t i = 0;
    std::ptrdiff_t j = static_cast<std::ptrdiff_t>(samples.size()) - 1;
    double t1 = 0.0;
    double t2 = 0.0;
    bool loop = false;
    // The limit keeps i + 2 and j - 2 in range and at least one step between the two compared.
    // Neighbouring steps share a sample and would always overlap.
    while (i < j - 2)
    {
        const auto [lo1, hi1] = std::minmax(samples[i], samples[i + 1],
                                            [](const CurveSample& a, const CurveSample& b) { return a.x < b.x; });
        const auto [lo2, hi2] = std::minmax(samples[j - 1], samples[j],
                                            [](const CurveSample& a, const CurveSample& b) { return a.x < b.x; });
        if (hi1.x < lo2.x || hi2.x < lo1.x)
        {
            if (samples[i + 2].x < samples[i + 1].x && samples[j - 1].x < samples[j - 2].x)
                throw Zelk::LogicError(L"Unexpected case: unable to move left and right bounds simultaneously");
            // A side that would turn back in x waits at its turning point while the other moves
            // on. The throw above rules out that both wait, so each pass makes progress.
            if (samples[i + 1].x <= samples[i + 2].x)
                ++i;
            if (samples[j - 2].x <= samples[j - 1].x)
                --j;
            continue;
        }
        // The middle of the overlap: x ranges 0.40 to 0.44 and 0.42 to 0.48 overlap from 0.42 to
        // 0.44 and give 0.43.
        const double x_value = (std::min(hi1.x, hi2.x) + std::max(lo1.x, lo2.x)) / 2;
        t1 = interpolate_sample_parameter(lo1, hi1, x_value);
        t2 = interpolate_sample_parameter(lo2, hi2, x_value);
        loop = true;
        break;
    }
    if (!loop)
        return {whole};

    // The part between t1 and t2 is dropped. The outer x values are set again because the splits
    // can round them.
    CubicBezier first = whole;
    cubic_subcurve(first, 0.0, t1);
    first[0].x = whole[0].x;
    CubicBezier second = whole;
    cubic_subcurve(second, t2, 1.0);
    second[3].x = whole[3].x;
    // Both parts meet at the mean x of the cut, leaving a vertical jump where the loop was.
    const double middle = (first[3].x + second[0].x) / 2;
    first[3].x = middle;
    second[0].x = middle;

    // A part this narrow has no usable span in x and is left out; it must not reach
    // trim_cubic_ends, which searches by x.
    const bool first_valid = first[3].x - first[0].x > 5e-8;
    if (first_valid)
        trim_cubic_ends(first);
    const bool second_valid = second[3].x - second[0].x > 5e-8;
    if (second_valid)
        trim_cubic_ends(second);

    if (first_valid && second_valid)
        return {first, second};
    if (!first_valid && !second_valid)
        throw Zelk::LogicError(L"No valid internals after curve loops removing");
    // The one remaining part has to cover the whole span, so its ends take the outer x values.
    CubicBezier only = first_valid ? first : second;
    only[0].x = whole[0].x;
    only[3].x = whole[3].x;
    return {only};
}

// Changes its arguments in place: besides the control, the y of start or end can move.
void clip_quadratic_control(CurveVector& start, CurveVector& control, CurveVector& end)
{
    if (start.x <= control.x && control.x <= end.x)
        return;
    // Without width there is no arc over x; the midpoint as control makes it a straight line.
    if (end.x - start.x <= MIN_LENGTH)
    {
        control = (start + end) * 0.5;
        return;
    }
    if (control.x > end.x)
    {
        // The arc overshoots to the right: keep its part up to end.x.
        const double t = quadratic_curve_parameter(start.x, control.x, end.x, end.x);
        // For (0, 0), (2, 1), (1, 2) the arc first reaches x = 1 at t = 1/3. A cut there gives the
        // control (2/3, 1/3) and the end (1, 2/3).
        const CurveVector a = lerp(start, control, t);
        const CurveVector d = lerp(control, end, t);
        const CurveVector b = lerp(a, d, t);
        control = a;
        end = {end.x, b.y};
    }
    else
    {
        // The arc starts backwards: keep its part from start.x on.
        const double t = quadratic_curve_parameter(start.x, control.x, end.x, start.x);
        const CurveVector a = lerp(start, control, t);
        const CurveVector d = lerp(control, end, t);
        const CurveVector b = lerp(a, d, t);
        control = d;
        start = {start.x, b.y};
    }
}

// Each piece that is straight enough adds its own midpoint, not the split points: one split gives
// nodes at t = 0.25 and 0.75, none at 0.5. An arc that needs no split still adds one node.
void subdivide_quadratic_nodes(std::vector<CurveVector>& nodes, const CurveVector& start, const CurveVector& control,
                               const CurveVector& end, double threshold)
{
    const CurveVector u = start - control;
    const CurveVector v = end - control;
    const CurveVector left = (start + control) * 0.5;
    const CurveVector right = (control + end) * 0.5;
    const CurveVector middle = (left + right) * 0.5;
    const double lu = length(u);
    const double lv = length(v);
    // Recursion stops when the arms are straight enough or one has shrunk to MIN_LENGTH.
    if (lu > MIN_LENGTH && lv > MIN_LENGTH && dot(u, v) > bend_limit(threshold) * lu * lv)
    {
        subdivide_quadratic_nodes(nodes, start, left, middle, threshold);
        subdivide_quadratic_nodes(nodes, middle, right, end, threshold);
    }
    else
        nodes.push_back(middle);
}

void subdivide_cubic_nodes(std::vector<CurveVector>& nodes, const CubicBezier& cubic, double threshold)
{
    const CurveVector u = cubic[0] - cubic[1];
    const CurveVector w = cubic[1] - cubic[2];
    const CurveVector v = cubic[3] - cubic[2];
    // Split before the test because both branches need it: the halves to go on, or the midpoint as
    // the node.
    const CubicSplit split = split_cubic(cubic, 0.5);
    if (cubic_bends(u, w, v, bend_limit(threshold)))
    {
        subdivide_cubic_nodes(nodes, left_part(cubic, split), threshold);
        subdivide_cubic_nodes(nodes, right_part(cubic, split), threshold);
    }
    else
        nodes.push_back(split.m);
}

void approximate_cubic_segments(CurveSegmentList& segments, const CubicBezier& cubic, uint32_t id, double threshold)
{
    const CurveVector u = cubic[0] - cubic[1];
    const CurveVector w = cubic[1] - cubic[2];
    const CurveVector v = cubic[3] - cubic[2];
    bool subdivide = cubic_bends(u, w, v, bend_limit(threshold));
    // An inflection inside cannot be matched by one quadratic.
    if (!subdivide && length(w) > MIN_LENGTH)
        subdivide = cross(u, w) * cross(v, w) < 0.0;
    if (!subdivide)
    {
        append_cubic_segment(segments, cubic, id);
        return;
    }
    const CubicSplit split = split_cubic(cubic, 0.5);
    // Left before right keeps the appended segments in order along the curve.
    approximate_cubic_segments(segments, left_part(cubic, split), id, threshold);
    approximate_cubic_segments(segments, right_part(cubic, split), id, threshold);
}

} // namespace PVNLib
