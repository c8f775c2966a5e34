// Bezier arcs between control points: splitting, parameter search, loop removal, clipping of quadratics,
// adaptive node subdivision and conversion into segments.
#include "PVNLib/Graph/BezierApproximation.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace PVNLib;

namespace
{

// Calls release() from the most derived destructor, before the destructor of Kind runs, so a curve
// on the stack is released at the end of its scope, also when a failed ASSERT leaves the test
// early.
template <class Kind>
class Released : public Kind
{
public:
    // Kind is a dependent base, so the name needs this-> to be looked up in it.
    ~Released() override { this->release(); }
};

// The handles are offsets from the point, not positions: a second handle of (0.333, 0) on a point
// at (0, 0) puts the arc's first control at (0.333, 0).
ControlPoint cusp(double x, double y, CurveVector first, CurveVector second)
{
    ControlPoint point(Cusp, x, y);
    point.set_cusp_handles(first, second);
    return point;
}

// A tolerance of 0.0 asks for exact equality; several tests use it for ends that must be carried
// over unchanged.
void expect_point(const CurveVector& actual, double x, double y, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

// x(t) = t, y(t) = t^2 shape: a cubic whose parameter is its x.
const CubicBezier straight_x = {CurveVector{0.0, 0.0}, CurveVector{1.0 / 3, 0.0}, CurveVector{2.0 / 3, 1.0 / 3},
                                CurveVector{1.0, 1.0}};

TEST(Bezier, SplitAndSubcurve)
{
    const CubicSplit half = split_cubic(straight_x, 0.5);
    expect_point(half.m, 0.5, 0.25);

    CubicBezier part = straight_x;
    // The subcurve replaces its input. The ends land on y = x * x at 0.25 and 0.75, and the first
    // control lies a third of the new x range further, at 0.25 + 0.5 / 3.
    cubic_subcurve(part, 0.25, 0.75);
    expect_point(part[0], 0.25, 0.0625);
    expect_point(part[3], 0.75, 0.5625);
    EXPECT_NEAR(part[1].x, 0.25 + 0.5 / 3, 1e-12);

    CubicBezier end = straight_x;
    // An empty range at the end collapses all four points onto the curve's end, exactly.
    cubic_subcurve(end, 1.0, 1.0);
    for (const CurveVector& point : end)
        expect_point(point, 1.0, 1.0, 0.0);
}

TEST(Bezier, FindParameterBracketsTheCrossing)
{
    // As x equals t on this arc, the bracket can be compared with the x looked for. It must hold
    // 0.3 and be at most 1e-4 wide.
    const auto [from, to] = find_cubic_parameter(straight_x, 0.3);
    EXPECT_LE(from, 0.3);
    EXPECT_GE(to, 0.3);
    EXPECT_LE(to - from, 1e-4);

    // At or beyond an end the search works 1e-8 inside it.
    const auto [end_from, end_to] = find_cubic_parameter(straight_x, 1.5);
    EXPECT_LE(end_from, 1.0 - 1e-8);
    EXPECT_GE(end_to, 1.0 - 1e-8);
    const auto [start_from, start_to] = find_cubic_parameter(straight_x, 0.0);
    EXPECT_LE(start_from, 1e-8);
    EXPECT_GE(start_to, 1e-8);

    // Ends only 5e-8 apart in x give the fixed pair (0, 0) instead of a bracket.
    const CubicBezier narrow = {CurveVector{0.5, 0.0}, CurveVector{0.5, 0.3}, CurveVector{0.5, 0.6},
                                CurveVector{0.50000005, 1.0}};
    EXPECT_EQ(find_cubic_parameter(narrow, 0.5), std::make_pair(0.0, 0.0));
}

TEST(Bezier, ControlPolygonTurningBothWaysWithoutLoopStaysOneCubic)
{
    // The control x values 0, 0.333, 0.667 and 1 rise steadily, so nothing is cut. The second
    // control comes from 1 - 0.333.
    const std::vector<CubicBezier> cubics =
        remove_cubic_loops(cusp(0.0, 0.0, {}, {0.333, 0.0}), cusp(1.0, 1.0, {-0.333, 0.0}, {}));
    ASSERT_EQ(cubics.size(), 1u);
    expect_point(cubics[0][1], 0.333, 0.0);
    expect_point(cubics[0][2], 0.667, 1.0);
}

TEST(Bezier, LoopIsCutIntoTwoCubicsWithAVerticalJump)
{
    // Handles that cross make the arc run right, back left and right again.
    const ControlPoint p = cusp(0.2, 0.2, {}, {0.8, 0.6});
    // The control x values are 0.2, 1.0, 0.0 and 0.8. At t = 0.5 the x derivative is 3 * (0.25 *
    // 0.8 - 0.5 * 1.0 + 0.25 * 0.8) = -0.3, so the arc does run backwards there.
    const ControlPoint q = cusp(0.8, 0.8, {-0.8, -0.6}, {});
    const std::vector<CubicBezier> cubics = remove_cubic_loops(p, q);
    ASSERT_EQ(cubics.size(), 2u);
    EXPECT_EQ(cubics[0][0].x, 0.2);
    EXPECT_EQ(cubics[1][3].x, 0.8);
    // Both parts share the x of the cut exactly, while their y values differ: this is the vertical
    // jump.
    EXPECT_EQ(cubics[0][3].x, cubics[1][0].x);
    EXPECT_GT(std::abs(cubics[0][3].y - cubics[1][0].y), 1e-3);
    // Each part runs left to right between its ends.
    for (const CubicBezier& cubic : cubics)
        for (double t = 0.0; t <= 1.0; t += 0.125)
        {
            const CurveVector point = split_cubic(cubic, t).m;
            EXPECT_GE(point.x, cubic[0].x - 1e-4);
            EXPECT_LE(point.x, cubic[3].x + 1e-4);
        }

    // Both curve kinds build from it and stay functions of x.
    for (double threshold : {0.002, 0.0005})
    {
        Released<PointCurveLinear> linear;
        linear.set_approximation_threshold(threshold);
        linear.set_definition(CurveDefinition({p, q}, 0, 0, false));
        const std::vector<CurveVector>& nodes = linear.get_nodes();
        // Nodes with equal x are accepted, because the jump places nodes above one another; only a
        // step back to the left fails.
        for (std::size_t i = 1; i < nodes.size(); ++i)
            EXPECT_LE(nodes[i - 1].x, nodes[i].x + 1e-9) << i;
    }
}

TEST(Bezier, LoopRemovalChecksItsPoints)
{
    const ControlPoint handles = cusp(0.0, 0.0, {}, {0.2, 0.0});
    try
    {
        // The failure after the call is reached only if nothing is thrown, so a missing check
        // cannot pass unnoticed.
        remove_cubic_loops(ControlPoint(Corner, 0.0, 0.0), handles);
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid control point #1 type 0 for building a cubic curve approximation");
    }
    ControlPoint backwards(Cusp, 0.0, 0.0);
    // The right handle points left by 0.2, which would make the arc leave its first point
    // backwards.
    backwards.store_handles({0.0, 0.0}, {-0.2, 0.0});
    try
    {
        remove_cubic_loops(backwards, handles);
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"The x-coord of the right handle cannot be less than x-coord of the point1");
    }
}

TEST(Bezier, ClippingAnOvershootingQuadratic)
{
    CurveVector start{0.0, 0.0};
    CurveVector control{1.5, 0.0};
    CurveVector end{1.0, 1.0};
    // Here x(t) = 3t - 2t * t, which reaches 1 at t = 0.5 already and overshoots after it. The
    // part up to 0.5 is kept: its end is (1, 0.25) and its control is the midpoint of start and
    // control, (0.75, 0).
    clip_quadratic_control(start, control, end);
    expect_point(start, 0.0, 0.0, 0.0);
    expect_point(control, 0.75, 0.0, 1e-7);
    expect_point(end, 1.0, 0.25, 1e-7);

    // The linear curve steps vertically at x = 1 from the cut up to the corner.
    Released<PointCurveLinear> curve;
    curve.set_definition(
        CurveDefinition({cusp(0.0, 0.0, {}, {1.5, 0.0}), ControlPoint(Corner, 1.0, 1.0)}, 0, 0, false));
    const std::vector<CurveVector>& nodes = curve.get_nodes();
    ASSERT_GE(nodes.size(), 4u);
    expect_point(nodes[nodes.size() - 2], 1.0, 0.25, 1e-7);
    expect_point(nodes.back(), 1.0, 1.0, 0.0);

    // An arc starting backwards is cut at its start instead.
    CurveVector back_start{0.0, 0.0};
    CurveVector back_control{-0.5, 1.0};
    CurveVector back_end{1.0, 1.0};
    // Here x(t) = 2t * t - t, which is negative until t = 0.5. The part after it starts at (0,
    // 0.75) with its control at (0.25, 1), so the end stays and the start moves up.
    clip_quadratic_control(back_start, back_control, back_end);
    EXPECT_EQ(back_start.x, 0.0);
    EXPECT_GT(back_start.y, 0.0);
    EXPECT_GE(back_control.x, 0.0);
    expect_point(back_end, 1.0, 1.0, 0.0);
}

TEST(Bezier, SubdivisionFollowsTheThreshold)
{
    std::vector<CurveVector> coarse;
    // The coarse threshold gives the middle point alone, at y = 2 * 0.25 * 0.1 = 0.05; the two
    // ends are not among the nodes.
    subdivide_quadratic_nodes(coarse, {0.0, 0.0}, {0.5, 0.1}, {1.0, 0.0}, 0.5);
    ASSERT_EQ(coarse.size(), 1u);
    expect_point(coarse[0], 0.5, 0.05);

    std::vector<CurveVector> fine;
    subdivide_quadratic_nodes(fine, {0.0, 0.0}, {0.5, 0.1}, {1.0, 0.0}, 1e-7);
    EXPECT_GT(fine.size(), 100u);
    for (std::size_t i = 1; i < fine.size(); ++i)
        EXPECT_LT(fine[i - 1].x, fine[i].x);

    std::vector<CurveVector> cubic_nodes;
    subdivide_cubic_nodes(cubic_nodes, straight_x, 0.002);
    EXPECT_GT(cubic_nodes.size(), 4u);
    // Nodes lie on the curve itself, not on chords between coarser nodes.
    for (const CurveVector& node : cubic_nodes)
        EXPECT_NEAR(node.y, node.x * node.x, 1e-12);
}

TEST(Bezier, SegmentsOfACubic)
{
    // A first control on the start makes a quadratic whose control is the second control.
    CurveSegmentList leaf;
    approximate_cubic_segments(
        leaf, {CurveVector{0.0, 0.0}, CurveVector{0.0, 0.0}, CurveVector{0.6, 0.55}, CurveVector{1.0, 1.0}}, 7, 0.5);
    ASSERT_EQ(leaf.size(), 1u);
    const auto* quadratic = dynamic_cast<const CurveSegmentQuadratic*>(leaf[0].get());
    ASSERT_NE(quadratic, nullptr);
    expect_point(quadratic->get_control(), 0.6, 0.55, 0.0);
    EXPECT_EQ(quadratic->get_id(), 7u);

    // An S-shaped cubic with an inflection becomes a chain of segments joined end to end.
    const CubicBezier s_curve = {CurveVector{0.0, 0.0}, CurveVector{0.5, 0.0}, CurveVector{0.5, 1.0},
                                 CurveVector{1.0, 1.0}};
    CurveSegmentList chain;
    approximate_cubic_segments(chain, s_curve, 3, 0.002);
    ASSERT_GT(chain.size(), 2u);
    expect_point(chain.front()->get_start(), 0.0, 0.0, 0.0);
    expect_point(chain.back()->get_end(), 1.0, 1.0, 0.0);
    for (std::size_t i = 1; i < chain.size(); ++i)
    {
        // The joints are compared without tolerance, so a chain has no gaps, and each segment
        // carries the id passed in.
        expect_point(chain[i]->get_start(), chain[i - 1]->get_end().x, chain[i - 1]->get_end().y, 0.0);
        EXPECT_EQ(chain[i]->get_id(), 3u);
    }

    try
    {
        // The first two points are 5e-8 apart in x, which the constructor itself refuses.
        CurveSegmentQuadratic({0.5, 0.0}, {0.5 + 5e-8, 1.0}, {0.5, 0.5}, 1);
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Quadratic curve segment is too short");
    }
}

} // namespace
