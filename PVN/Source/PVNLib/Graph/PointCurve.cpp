/*
 * Turns a curve's control points into pieces that can be sampled by x, either a polyline of nodes
 * or a list of straight and quadratic segments. A change of the points or of periodicity triggers
 * a build, which sorts the points, creates the pieces pair by pair, swaps them in and then derives
 * the data for continuing the curve beyond its ends. Evaluation scans from the left, takes the
 * first piece that holds x, mixes that piece's id into the record and clamps the value. The swap
 * has to come before the end data, which reads segment ids from the finished pieces.
 */
#include "PVNLib/Graph/PointCurve.h"

#include "PVNLib/Core/ControlPoints.h"
#include "PVNLib/Graph/BezierApproximation.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVNLib
{

namespace
{

constexpr double MIN_THRESHOLD = 1e-7;
constexpr double MAX_THRESHOLD = 0.5;
// Pairs of points around or below this width are handled as steps or flat pieces instead of being
// subdivided as curves.
constexpr double MIN_WIDTH = 1e-7;

// Both limits are allowed values. The constructors write the threshold directly, without the
// setter's range test, so the builds check it again before they subdivide a cubic.
void check_curvature_threshold(double threshold)
{
    if (threshold < MIN_THRESHOLD)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Curvature threshold %g is less than min allowed value %g",
                                                        threshold, MIN_THRESHOLD));
    if (threshold > MAX_THRESHOLD)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Curvature threshold %g is greater than max allowed value %g",
                                                        threshold, MAX_THRESHOLD));
}

void check_pair_order(const ControlPoint& p, const ControlPoint& q)
{
    // Equal x values pass, which is what lets two points form a vertical step.
    if (p.get_position().x > q.get_position().x)
        throw Zelk::ArgumentError(L"The second point must be to the right of the first one");
}

double squared_length(const CurveVector& v)
{
    return v.x * v.x + v.y * v.y;
}

// The ids of the pieces on both sides of a point without a kink are the same: the curve is continuous
// there, so the checksum need not tell the sides apart.
bool continues_smoothly(const ControlPoint& p)
{
    // The limit applies to the squared length, so a handle must be longer than about 0.0001 to
    // count. A handle (0.001, 0) gives 1e-6 and passes; (0.00005, 0) gives 2.5e-9 and the point is
    // treated as a kink.
    if (p.get_type() == Symmetrical)
        return squared_length(p.get_handle1()) > 1e-8;
    if (p.get_type() == Smooth)
        return squared_length(p.get_handle1()) > 1e-8 && squared_length(p.get_handle2()) > 1e-8;
    return false;
}

// Nodes of the arc between a corner and a point with handles: the quadratic whose control is the handle
// point's control towards the corner, clipped to the pair's x span.
void append_corner_quadratic_nodes(std::vector<CurveVector>& nodes, const ControlPoint& p, const ControlPoint& q,
                                   double threshold)
{
    // Exactly one of the two points must have handles, because the quadratic takes its single
    // control from that point.
    if (!p.has_handles() && !q.has_handles())
        throw Zelk::ArgumentError(L"At least one control point must have type distinct from 'corner'");
    if (p.has_handles() && q.has_handles())
        throw Zelk::ArgumentError(L"At least one control point must have type 'corner'");
    check_pair_order(p, q);
    CurveVector start = p.get_position();
    CurveVector end = q.get_position();
    CurveVector control = p.has_handles() ? p.get_right_control() : q.get_left_control();
    clip_quadratic_control(start, control, end);
    // The original point goes in ahead of the clipped start, so a straight piece joins them if
    // clipping moved the start. If it did not, the pair has zero width and evaluate skips it. The
    // position of q is left to the next pair or to the final push in build.
    nodes.push_back(p.get_position());
    nodes.push_back(start);
    subdivide_quadratic_nodes(nodes, start, control, end, threshold);
    nodes.push_back(end);
}

// The outward slope of an end, or the constant that replaces it beyond an end that does not point
// outwards: 1.1 and -0.1 clamp to 1 and 0, a flat tangent keeps the end's height.
double vertical_end_value(double direction_y, double end_y)
{
    if (std::abs(direction_y) >= CURVE_EPSILON)
    {
        if (direction_y > 0.0)
            return 1.1;
        if (direction_y < 0.0)
            return -0.1;
    }
    return end_y;
}

} // namespace

PointCurveBase::CurveSegmentBase::CurveSegmentBase(const CurveVector& start, const CurveVector& end, uint32_t id)
    : m_start(start), m_end(end), m_id(id)
{
    // Evaluation tests start.x <= x <= end.x, so the ends must be in ascending order. Exchanging
    // them does not alter a quadratic, since a Bezier with the same control traces the same points
    // backwards.
    if (m_start.x > m_end.x)
        std::swap(m_start, m_end);
}

CurveSegmentLinear::CurveSegmentLinear(const CurveVector& start, const CurveVector& end, uint32_t id)
    : CurveSegmentBase(start, end, id)
{
}

CurveSegmentQuadratic::CurveSegmentQuadratic(const CurveVector& start, const CurveVector& end,
                                             const CurveVector& control, uint32_t id)
    : CurveSegmentBase(start, end, id), m_control(control)
{
    if (std::abs(end.x - start.x) <= MIN_WIDTH)
        throw Zelk::ArgumentError(L"Quadratic curve segment is too short");
}

PointCurveBase::PointCurveBase() = default;

PointCurveBase::~PointCurveBase()
{
    prepare_destruction();
}

void PointCurveBase::set_definition(const CurveDefinition& definition)
{
    // This reference points into m_definition, so both comparisons must be made before the
    // assignment below; afterwards they would compare the new definition with itself. A change of
    // continuation types alone is stored without a build, as the pieces do not depend on it.
    const std::vector<ControlPoint>& old_points = m_definition.get_control_points();
    const bool same_points = old_points == definition.get_control_points();
    const bool periodic_changed = m_definition.is_periodic() != definition.is_periodic();
    m_definition = definition;
    if (!same_points || periodic_changed)
        build();
}

void PointCurveBase::set_approximation_threshold(double threshold)
{
    if (threshold < MIN_THRESHOLD)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Approximation threshold %g is less than min allowed value %g",
                                                        threshold, MIN_THRESHOLD));
    if (threshold > MAX_THRESHOLD)
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Approximation threshold %g is greater than max allowed value %g", threshold, MAX_THRESHOLD));
    // Only the number is stored here; existing pieces keep the precision they were built with
    // until the next build.
    m_threshold = threshold;
}

// Compares the continuation types and periodicity as well as the points. The address test merely
// spares the point comparison when both arguments are the same object.
bool PointCurveBase::points_equal(const CurveDefinition& a, const CurveDefinition& b)
{
    return (&a == &b || a.get_control_points() == b.get_control_points()) &&
           a.get_left_continuation_type() == b.get_left_continuation_type() &&
           a.get_right_continuation_type() == b.get_right_continuation_type() && a.is_periodic() == b.is_periodic();
}

// Needs at least two sorted points, since it reads the neighbour of each end. The outward
// direction comes from the end's own inner handle if it has one, else from the neighbour's
// control, else from the neighbour's position.
void PointCurveBase::compute_end_data(const ControlPointSet& set)
{
    const std::vector<const ControlPoint*>& sorted = set.get_sorted();
    const ControlPoint& first = *sorted.front();
    const ControlPoint& second = *sorted[1];
    const ControlPoint& second_to_last = *sorted[sorted.size() - 2];
    const ControlPoint& last = *sorted.back();

    m_x_min = first.get_position().x;
    m_y_at_min = first.get_position().y;
    m_x_max = last.get_position().x;
    m_y_at_max = last.get_position().y;

    // Direction away from the curve on the left.
    CurveVector left;
    bool left_vertical = false;
    if (first.has_handles())
    {
        const CurveVector handle = first.get_right_handle();
        left = {-handle.x, -handle.y};
    }
    else if (second.has_handles())
    {
        const CurveVector control = second.get_left_control();
        left = {m_x_min - control.x, m_y_at_min - control.y};
        left_vertical = left.x > 0.0;
    }
    else
        left = {m_x_min - second.get_position().x, m_y_at_min - second.get_position().y};
    m_left_vertical = left_vertical || left.x > -CURVE_EPSILON;
    // The slope is the rise per unit moved outwards, hence the division by -left.x. For corners
    // (0.2, 0.5) and (0.4, 0.7) the direction is (-0.2, -0.2) and the slope -1: moving 0.1 to the
    // left lowers the curve by 0.1. When the vertical flag is set the field holds a replacement
    // height instead, so the two must be read together.
    m_left_slope = m_left_vertical ? vertical_end_value(left.y, m_y_at_min) : left.y / -left.x;

    // Direction away from the curve on the right.
    CurveVector right;
    bool right_vertical = false;
    if (last.has_handles())
    {
        const CurveVector handle = last.get_left_handle();
        right = {-handle.x, -handle.y};
    }
    else if (second_to_last.has_handles())
    {
        const CurveVector control = second_to_last.get_right_control();
        right = {m_x_max - control.x, m_y_at_max - control.y};
        right_vertical = right.x < 0.0;
    }
    else
        right = {m_x_max - second_to_last.get_position().x, m_y_at_max - second_to_last.get_position().y};
    m_right_vertical = right_vertical || right.x < CURVE_EPSILON;
    // Outwards is positive x on this side, so there is no sign change: the same rising line that
    // gives -1 on the left gives 1 here.
    m_right_slope = m_right_vertical ? vertical_end_value(right.y, m_y_at_max) : right.y / right.x;

    m_first_segment_id = get_first_segment_id();
    m_last_segment_id = get_last_segment_id();
}

PointCurveLinear::PointCurveLinear()
{
    // Must be set before build, which uses it for every subdivided pair.
    m_threshold = 0.0005;
    try
    {
        // The virtual call reaches this class's build because the base part is already complete;
        // from the base constructor it could not.
        build();
    }
    catch (...)
    {
        // This class's destructor does not run when its constructor throws, so the release is made
        // by hand before the exception goes on.
        Object::release();
        throw;
    }
}

PointCurveLinear::~PointCurveLinear()
{
    prepare_destruction();
}

void PointCurveLinear::build()
{
    const ControlPointSet set(m_definition.get_control_points(), m_definition.is_periodic());
    const std::vector<const ControlPoint*>& sorted = set.get_sorted();

    // Built aside and swapped in, so that a failed build leaves the previous approximation to sample.
    std::vector<CurveVector> nodes;
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
    {
        const ControlPoint& p = *sorted[i];
        const ControlPoint& q = *sorted[i + 1];
        // Two corners need only the left node; the right one is added by the next pair or by the
        // push after the loop.
        if (!p.has_handles() && !q.has_handles())
            nodes.push_back(p.get_position());
        else if (p.has_handles() && q.has_handles())
        {
            check_curvature_threshold(m_threshold);
            check_pair_order(p, q);
            nodes.push_back(p.get_position());
            if (q.get_position().x - p.get_position().x <= MIN_WIDTH)
            {
                // Points this close make a vertical step.
                nodes.push_back(q.get_position());
                continue;
            }
            // Each cubic adds both its end points, so joints appear twice in the list. The
            // repeated nodes have no width and do not affect the sampled value, though they do
            // advance the numbering evaluate uses as ids.
            for (const CubicBezier& cubic : remove_cubic_loops(p, q))
            {
                nodes.push_back(cubic[0]);
                subdivide_cubic_nodes(nodes, cubic, m_threshold);
                nodes.push_back(cubic[3]);
            }
        }
        else
            append_corner_quadratic_nodes(nodes, p, q, m_threshold);
    }
    nodes.push_back(sorted.back()->get_position());
    if (nodes.size() < 2)
        throw Zelk::LogicError(L"Node points container must contain at least 2 elements");
    m_nodes.swap(nodes);
    compute_end_data(set);
}

void PointCurveLinear::evaluate(SampleRecord& record, double x) const
{
    const std::size_t count = m_nodes.size();
    for (std::size_t k = 1; k < count; ++k)
    {
        const CurveVector& p = m_nodes[k - 1];
        const CurveVector& q = m_nodes[k];
        // Skipping pairs without width avoids a division by zero and settles steps in favour of
        // the left height. With nodes (0, 0), (0.5, 0.2), (0.5, 0.8), (1, 1), x = 0.5 is found in
        // the first pair and gives 0.2 with id 1, while an x just above it falls in the third pair
        // with id 3.
        if (p.x <= x && x <= q.x && q.x - p.x > 0.0)
        {
            record.value = interpolate_straight(p, q, x);
            mix_curve_choice(record, static_cast<uint32_t>(k));
            clamp_curve_value(record);
            return;
        }
    }
    // No piece of positive width holds x (all points share one x, or x is NaN): the nearer end's value,
    // the last node's when neither is nearer.
    const bool first_end = x < m_nodes.front().x;
    record.value = first_end ? m_nodes.front().y : m_nodes.back().y;
    // These are the numbers the loop would give to the first and last pair.
    mix_curve_choice(record, first_end ? 1u : static_cast<uint32_t>(count - 1));
    clamp_curve_value(record);
}

PointCurveQuadratic::PointCurveQuadratic()
{
    m_threshold = 0.002;
    try
    {
        build();
    }
    catch (...)
    {
        m_segments.clear();
        Object::release();
        throw;
    }
}

PointCurveQuadratic::~PointCurveQuadratic()
{
    prepare_destruction();
}

void PointCurveQuadratic::release()
{
    m_segments.clear();
    PointCurveBase::release();
}

void PointCurveQuadratic::dispose()
{
    m_segments.clear();
}

void PointCurveQuadratic::build()
{
    const ControlPointSet set(m_definition.get_control_points(), m_definition.is_periodic());
    const std::vector<const ControlPoint*>& sorted = set.get_sorted();

    // Built aside and swapped in, so that a failed build leaves the previous approximation to sample.
    CurveSegmentList segments;
    // The counter is raised before a piece that begins at a kink, so a curve starting with a
    // corner has 2 as its first id, and one starting with a smooth point has 1. Three corners give
    // the ids 2 and 3; three smooth points with long enough handles and no cut loop share id 1.
    uint32_t id = 1;
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
    {
        const ControlPoint& p = *sorted[i];
        const ControlPoint& q = *sorted[i + 1];
        check_pair_order(p, q);
        const CurveVector& from = p.get_position();
        const CurveVector& to = q.get_position();
        if (to.x - from.x < MIN_WIDTH)
        {
            // Too narrow for an arc: a flat piece at the left point's height.
            ++id;
            segments.push_back(std::make_unique<CurveSegmentLinear>(from, CurveVector{to.x, from.y}, id));
            continue;
        }
        if (!continues_smoothly(p))
            ++id;
        if (!p.has_handles() && !q.has_handles())
            segments.push_back(std::make_unique<CurveSegmentLinear>(from, to, id));
        else if (!q.has_handles())
            segments.push_back(std::make_unique<CurveSegmentQuadratic>(from, to, p.get_right_control(), id));
        else if (!p.has_handles())
            segments.push_back(std::make_unique<CurveSegmentQuadratic>(from, to, q.get_left_control(), id));
        else
        {
            check_curvature_threshold(m_threshold);
            const std::vector<CubicBezier> cubics = remove_cubic_loops(p, q);
            approximate_cubic_segments(segments, cubics.front(), id, m_threshold);
            // A second cubic gets its own id so that the checksum separates it from the first, and
            // the following pairs go on counting from there.
            if (cubics.size() > 1)
                approximate_cubic_segments(segments, cubics[1], ++id, m_threshold);
        }
    }
    if (segments.empty())
        throw Zelk::LogicError(L"Curve segments container must contain at least 1 element");
    m_segments.swap(segments);
    compute_end_data(set);
}

// Needs a non-empty list, which build guarantees but release and dispose undo, so no sample may
// follow either of them.
void PointCurveQuadratic::evaluate(SampleRecord& record, double x) const
{
    for (const auto& segment : m_segments)
    {
        // Both bounds are inclusive, so an x shared by two segments belongs to the left one, with
        // its value and id.
        if (segment->get_start().x <= x && x <= segment->get_end().x)
        {
            record.value = segment->evaluate(x);
            mix_curve_choice(record, segment->get_id());
            clamp_curve_value(record);
            return;
        }
    }
    // No segment holds x (a NaN argument): the nearer end's value, the last one's when neither is nearer.
    const CurveSegmentBase& first = *m_segments.front();
    const CurveSegmentBase& last = *m_segments.back();
    const bool first_end = x < first.get_start().x;
    record.value = first_end ? first.get_start().y : last.get_end().y;
    mix_curve_choice(record, first_end ? first.get_id() : last.get_id());
    clamp_curve_value(record);
}

uint32_t PointCurveQuadratic::get_first_segment_id() const
{
    // Ids given by build start at 1 or higher, so 0 can only mean that there are no segments.
    return m_segments.empty() ? 0 : m_segments.front()->get_id();
}

uint32_t PointCurveQuadratic::get_last_segment_id() const
{
    return m_segments.empty() ? 0 : m_segments.back()->get_id();
}

} // namespace PVNLib
