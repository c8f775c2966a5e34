// Point curves: values and checksums inside the point range and under every continuation, the end slopes,
// rebuild rules, threshold checks, narrow pairs, and agreement of both kinds with the exact Bezier curve.
#include "PVNLib/Graph/PointCurve.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace PVNLib;

namespace
{

// Point curves are framework objects: released before they are destroyed.
template <class Kind>
class Released : public Kind
{
public:
    // This body runs before Kind's own destructor, so release() still finds a complete curve.
    ~Released() override { this->release(); }
};

struct Sampled
{
    double value;
    uint32_t checksum;
};

// The value starts at -99.0, which no test expects, so a curve that leaves the field unwritten
// fails the comparison instead of passing by luck.
Sampled sample(const PointCurveBase& curve, double x)
{
    SampleRecord record;
    record.t = x;
    record.value = -99.0;
    curve.sample(record);
    return {record.value, record.checksum};
}

// Folds the values from left to right, starting at 0: mix({2, id}) is merge(merge(0, 2), id).
uint32_t mix(std::initializer_list<uint32_t> values)
{
    uint32_t checksum = 0;
    for (uint32_t value : values)
        checksum = merge_sample_checksum(checksum, value);
    return checksum;
}

// Takes the enumerators by type and casts them here, since CurveDefinition stores continuation
// types as int32_t.
CurveDefinition definition(const std::vector<ControlPoint>& points, CurveContinuationType left,
                           CurveContinuationType right, bool periodic = false)
{
    return CurveDefinition(points, static_cast<int32_t>(left), static_cast<int32_t>(right), periodic);
}

// The straight line from (0, 0) to (1, 1) with the same continuation on both sides. Period and
// rise are both 1, so expected values can be worked out by hand.
CurveDefinition default_with(CurveContinuationType type)
{
    return definition({ControlPoint(Corner, 0.0, 0.0), ControlPoint(Corner, 1.0, 1.0)}, type, type);
}

// Handles are offsets from the point, not positions: (-0.4, 0) on a point at (1, 1) puts the
// control point at (0.6, 1). The first handle faces the previous point, the second the next one.
ControlPoint cusp(double x, double y, CurveVector first, CurveVector second)
{
    ControlPoint point(Cusp, x, y);
    point.set_cusp_handles(first, second);
    return point;
}

template <class Kind>
class PointCurveKinds : public ::testing::Test
{
};

using Kinds = ::testing::Types<PointCurveLinear, PointCurveQuadratic>;
// Each typed test below runs once per kind, so its expectations must hold for the linear and the
// quadratic curve alike.
TYPED_TEST_SUITE(PointCurveKinds, Kinds);

// No definition is set, so this checks the state straight after construction. The checksum starts
// with 1 left of the range, 2 inside it and 3 right of it; only the inside case adds the segment
// id. Both ends, 0.0 and 1.0, count as inside.
TYPED_TEST(PointCurveKinds, DefaultCurveIsTheIdentityWithBorderValues)
{
    Released<TypeParam> curve;
    const uint32_t id = curve.get_first_segment_id();
    EXPECT_EQ(curve.get_last_segment_id(), id);
    for (double x : {0.0, 0.25, 0.5, 1.0})
    {
        const Sampled s = sample(curve, x);
        EXPECT_NEAR(s.value, x, 1e-12) << x;
        EXPECT_EQ(s.checksum, mix({2, id})) << x;
    }
    EXPECT_EQ(sample(curve, -0.5).value, 0.0);
    EXPECT_EQ(sample(curve, -0.5).checksum, mix({1}));
    EXPECT_EQ(sample(curve, 2.0).value, 1.0);
    EXPECT_EQ(sample(curve, 2.0).checksum, mix({3}));
    EXPECT_EQ(curve.get_x_range(), std::make_pair(0.0, 1.0));
}

TYPED_TEST(PointCurveKinds, ContinuationsOfTheDefaultCurve)
{
    Released<TypeParam> curve;
    // Read once from the default curve and expected to stay valid through the loop, where the
    // definitions differ only in their continuation type.
    const uint32_t id = curve.get_first_segment_id();
    struct Case
    {
        CurveContinuationType type;
        double x;
        double value;
        uint32_t checksum;
    };
    // Repeat and Mirror merge the id and then the period number, where 0xFFFFFFFF is -1 as
    // unsigned. Mirror flips odd periods: 1.25 is 0.25 into period 1 and reads 1 - 0.25 = 0.75,
    // while 2.25 reads 0.25 unflipped. RelativeRepeat adds the rise per period, so 1.5 gives 0.5 +
    // 1 = 1.5, clamped to 1. A clamped result adds a mark, 2 at the top and 1 at the bottom, which
    // RelativeRepeat puts before the period number.
    const Case cases[] = {
        {CurveContinuationType::Repeat, 1.25, 0.25, mix({id, 1})},
        {CurveContinuationType::Repeat, -0.75, 0.25, mix({id, 0xFFFFFFFFu})},
        // frac(-1) is 1: a whole number of periods to the left reads the right end.
        {CurveContinuationType::Repeat, -1.0, 1.0, mix({id, 0xFFFFFFFFu})},
        {CurveContinuationType::Mirror, 1.25, 0.75, mix({id, 1})},
        {CurveContinuationType::Mirror, 2.25, 0.25, mix({id, 2})},
        {CurveContinuationType::Mirror, -0.25, 0.25, mix({id, 0xFFFFFFFFu})},
        {CurveContinuationType::RelativeRepeat, 1.5, 1.0, mix({id, 2, 1})},
        {CurveContinuationType::RelativeRepeat, -0.5, 0.0, mix({id, 1, 0xFFFFFFFFu})},
        {CurveContinuationType::Zero, 1.5, 0.0, mix({3})},
        {CurveContinuationType::Zero, -0.5, 0.0, mix({1})},
        {CurveContinuationType::Extrapolation, 1.5, 1.0, mix({2, id, 2})},
        {CurveContinuationType::Extrapolation, -0.5, 0.0, mix({2, id, 1})},
    };
    for (const Case& c : cases)
    {
        curve.set_definition(default_with(c.type));
        const Sampled s = sample(curve, c.x);
        EXPECT_NEAR(s.value, c.value, 1e-12) << static_cast<int>(c.type) << " at " << c.x;
        EXPECT_EQ(s.checksum, c.checksum) << static_cast<int>(c.type) << " at " << c.x;
    }
}

TYPED_TEST(PointCurveKinds, ExtrapolationFollowsTheEndTangents)
{
    Released<TypeParam> curve;
    // The slope is (0.6 - 0.3) / (0.8 - 0.2) = 0.5. At 0.0 that gives 0.3 - 0.2 * 0.5 = 0.2, and
    // at 1.0 it gives 0.6 + 0.2 * 0.5 = 0.7. Neither needs clamping, so the checksum at 0.0 ends
    // with the segment id.
    curve.set_definition(definition({ControlPoint(Corner, 0.2, 0.3), ControlPoint(Corner, 0.8, 0.6)},
                                    CurveContinuationType::Extrapolation, CurveContinuationType::Extrapolation));
    const uint32_t first = curve.get_first_segment_id();
    EXPECT_NEAR(sample(curve, 0.0).value, 0.2, 1e-12);
    EXPECT_EQ(sample(curve, 0.0).checksum, mix({2, first}));
    EXPECT_NEAR(sample(curve, 1.0).value, 0.7, 1e-12);

    // A left end whose handle is zero is vertical and keeps its height; a right end arriving straight up
    // continues at 1.1, clamped to 1.
    curve.set_definition(definition({cusp(0.2, 0.3, {}, {}), cusp(0.8, 0.5, {0.0, -0.2}, {0.0, 0.2})},
                                    CurveContinuationType::Extrapolation, CurveContinuationType::Extrapolation));
    EXPECT_EQ(sample(curve, 0.0).value, 0.3);
    EXPECT_EQ(sample(curve, 0.0).checksum, mix({2, curve.get_first_segment_id()}));
    // The limit is reached by clamping, hence the exact comparison and the trailing 2 in the
    // checksum, which the unclamped left end lacks.
    EXPECT_EQ(sample(curve, 0.9).value, 1.0);
    EXPECT_EQ(sample(curve, 0.9).checksum, mix({2, curve.get_last_segment_id(), 2}));
}

TYPED_TEST(PointCurveKinds, ThresholdLimits)
{
    Released<TypeParam> curve;
    const double before = curve.get_approximation_threshold();
    // A try block instead of EXPECT_THROW lets the message be compared as well; ADD_FAILURE
    // catches the case where nothing is thrown.
    try
    {
        curve.set_approximation_threshold(0.6);
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Approximation threshold 0.6 is greater than max allowed value 0.5");
    }
    try
    {
        curve.set_approximation_threshold(1e-8);
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Approximation threshold 1e-08 is less than min allowed value 1e-07");
    }
    // A refused threshold must leave the old one in force, whichever limit was broken.
    EXPECT_EQ(curve.get_approximation_threshold(), before);
}

// An x that no piece covers (NaN, or every point at one x) gets the nearer end's value, never garbage.
TYPED_TEST(PointCurveKinds, UncoveredArgumentsGiveAnEndValue)
{
    Released<TypeParam> curve;
    curve.set_definition(default_with(CurveContinuationType::Repeat));
    // NaN compares false with every bound, so no range check can place it; the expected fallback
    // is the right end's height.
    const Sampled nan = sample(curve, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.value, 1.0);

    // Both points share one x, so the range has zero width and Repeat has no period to work with.
    // Either height is accepted: the test does not fix which end wins.
    curve.set_definition(definition({ControlPoint(Corner, 0.5, 0.2), ControlPoint(Corner, 0.5, 0.8)},
                                    CurveContinuationType::Repeat, CurveContinuationType::Repeat));
    for (double x : {0.5, 0.0, 0.9})
    {
        const double value = sample(curve, x).value;
        EXPECT_TRUE(value == 0.2 || value == 0.8) << x << ": " << value;
    }
}

TYPED_TEST(PointCurveKinds, FailedBuildKeepsThePreviousCurve)
{
    Released<TypeParam> curve;
    try
    {
        curve.set_definition(definition({ControlPoint(Corner, 0.5, 0.5)}, CurveContinuationType::BorderValues,
                                        CurveContinuationType::BorderValues));
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Control point set must contain at least 2 points");
    }
    // The refused definition is stored all the same, with its single point, while sampling still
    // follows the identity line. After a throw, get_definition() and the sampled curve can
    // therefore disagree.
    EXPECT_EQ(curve.get_definition().get_control_points().size(), 1u);
    EXPECT_NEAR(sample(curve, 0.25).value, 0.25, 1e-12);
}

// A pair that fails after the pairs before it were approximated: the curve keeps sampling the previous one,
// also where the failed pieces would not have reached.
TYPED_TEST(PointCurveKinds, BuildFailingInsideThePointsKeepsThePreviousCurve)
{
    Released<TypeParam> curve;
    // The right handle lies at 0.5 - 0.2 = 0.3, left of its own point, so the third pair is the
    // one refused, after two valid ones.
    ControlPoint backwards(Cusp, 0.5, 0.5);
    backwards.store_handles({-0.1, 0.0}, {-0.2, 0.0});
    ControlPoint last(Cusp, 1.0, 1.0);
    last.store_handles({-0.1, 0.0}, {0.1, 0.0});
    try
    {
        curve.set_definition(
            definition({ControlPoint(Corner, 0.0, 0.0), ControlPoint(Corner, 0.2, 0.2), backwards, last},
                       CurveContinuationType::BorderValues, CurveContinuationType::BorderValues));
        ADD_FAILURE() << "accepted";
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"The x-coord of the right handle cannot be less than x-coord of the point1");
    }
    // 0.75 and 0.95 lie in the refused pair and 0.25 in the pair before it. All must still read
    // the identity line of the default curve.
    for (double x : {0.25, 0.75, 0.95})
        EXPECT_NEAR(sample(curve, x).value, x, 1e-12) << x;
}

// The control polygon (0,0) (0.4,0) (0.6,1) (1,1), sampled exactly by solving x(t) = x.
double exact_s_curve(double x)
{
    // One coordinate of a cubic Bezier curve in Bernstein form; called with the x values to find t
    // and with the y values for the result.
    const auto point = [](double t, double a, double b, double c, double d) {
        const double s = 1 - t;
        return s * s * s * a + 3 * s * s * t * b + 3 * s * t * t * c + t * t * t * d;
    };
    // Bisection needs x(t) to be increasing, which holds because the x control values 0, 0.4, 0.6,
    // 1 rise. A hundred halvings go past the precision of a double.
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < 100; ++i)
    {
        // The conditional picks the variable to assign: low moves up while x(middle) is left of x,
        // otherwise high moves down. For x = 0.5 the first middle gives x(0.5) = 0.5, so high
        // becomes 0.5.
        const double middle = (low + high) / 2;
        (point(middle, 0.0, 0.4, 0.6, 1.0) < x ? low : high) = middle;
    }
    return point((low + high) / 2, 0.0, 0.0, 1.0, 1.0);
}

TYPED_TEST(PointCurveKinds, BezierCurveFollowsTheExactArc)
{
    Released<TypeParam> curve;
    curve.set_definition(definition({cusp(0.0, 0.0, {}, {0.4, 0.0}), cusp(1.0, 1.0, {-0.4, 0.0}, {})},
                                    CurveContinuationType::BorderValues, CurveContinuationType::BorderValues));
    // 1/64 is exact in binary, so the steps add up without rounding and the last sample falls
    // exactly on 1.0. The tolerance leaves room for the approximation by pieces.
    for (double x = 0.0; x <= 1.0; x += 1.0 / 64)
        EXPECT_NEAR(sample(curve, x).value, exact_s_curve(x), 2e-3) << x;
}

TEST(PointCurve, DefinitionChangesRebuildOnlyForPointsAndPeriodicity)
{
    Released<PointCurveLinear> curve;
    // A strongly bent arc, so that the number of nodes depends on the threshold; a straight line
    // would not show whether a rebuild took place.
    const std::vector<ControlPoint> arc = {cusp(0.0, 0.0, {}, {0.0, 0.6}), cusp(1.0, 1.0, {-0.6, 0.0}, {})};
    curve.set_definition(definition(arc, CurveContinuationType::BorderValues, CurveContinuationType::BorderValues));
    const std::size_t fine = curve.get_nodes().size();
    // A coarser threshold shows only in the next build.
    curve.set_approximation_threshold(0.5);
    // Only the continuations change. An unchanged node count despite the coarser threshold shows
    // that nothing was rebuilt, and the 0.0 at x = 2.0 shows that the new right continuation
    // applies anyway.
    curve.set_definition(definition(arc, CurveContinuationType::Mirror, CurveContinuationType::Zero));
    EXPECT_EQ(curve.get_nodes().size(), fine);
    EXPECT_EQ(curve.get_definition().get_left_continuation_type(), static_cast<int32_t>(CurveContinuationType::Mirror));
    EXPECT_EQ(sample(curve, 2.0).value, 0.0);
    // Same points and continuations, only the periodic flag differs. The rebuild now uses the
    // threshold 0.5 and yields fewer nodes.
    curve.set_definition(definition(arc, CurveContinuationType::Mirror, CurveContinuationType::Zero, true));
    EXPECT_LT(curve.get_nodes().size(), fine);
    // The stored definition is the caller's, not the normalised points.
    EXPECT_EQ(curve.get_definition().get_control_points()[0].get_position().y, 0.0);
}

TEST(PointCurve, NarrowPairs)
{
    // The points are 5e-8 apart in x while the handles reach 0.1, far past the opposite point.
    const std::vector<ControlPoint> points = {cusp(0.5, 0.2, {}, {0.1, 0.0}), cusp(0.50000005, 0.8, {-0.1, 0.0}, {})};
    const CurveDefinition narrow =
        definition(points, CurveContinuationType::BorderValues, CurveContinuationType::BorderValues);

    Released<PointCurveQuadratic> quadratic;
    quadratic.set_definition(narrow);
    // ASSERT stops the test here, because front() on an empty list would be undefined.
    ASSERT_EQ(quadratic.get_segments().size(), 1u);
    const auto& segment = *quadratic.get_segments().front();
    // The single piece spans the gap but stays flat at 0.2; the second point's height of 0.8 does
    // not appear in it.
    EXPECT_EQ(segment.get_start().y, 0.2);
    EXPECT_EQ(segment.get_end().y, 0.2);
    EXPECT_EQ(segment.get_end().x, 0.50000005);

    // Points with handles this close make a vertical step.
    Released<PointCurveLinear> linear;
    linear.set_definition(narrow);
    const std::vector<CurveVector>& nodes = linear.get_nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].y, 0.2);
    EXPECT_EQ(nodes[1].y, 0.8);
    EXPECT_EQ(nodes[1].x, 0.50000005);
}

TEST(PointCurve, SmoothPointsShareTheSegmentId)
{
    // The handles are opposite and equal, so the curve passes through the middle point without a
    // kink and both sides keep id 2.
    ControlPoint middle(Smooth, 0.5, 0.5);
    middle.store_handles({-0.1, -0.1}, {0.1, 0.1});
    Released<PointCurveQuadratic> curve;
    curve.set_definition(definition({ControlPoint(Corner, 0.0, 0.0), middle, ControlPoint(Corner, 1.0, 0.2)},
                                    CurveContinuationType::BorderValues, CurveContinuationType::BorderValues));
    EXPECT_EQ(curve.get_first_segment_id(), 2u);
    EXPECT_EQ(curve.get_last_segment_id(), 2u);

    // A corner in its place starts a new id.
    curve.set_definition(
        definition({ControlPoint(Corner, 0.0, 0.0), ControlPoint(Corner, 0.5, 0.5), ControlPoint(Corner, 1.0, 0.2)},
                   CurveContinuationType::BorderValues, CurveContinuationType::BorderValues));
    EXPECT_EQ(curve.get_last_segment_id(), 3u);
    // Here 2 is the inside mark and 3 the segment id, not the mark for the right side. The value
    // is halfway between 0.5 and 0.2, which is 0.35.
    EXPECT_EQ(sample(curve, 0.75).checksum, mix({2, 3}));
    EXPECT_NEAR(sample(curve, 0.75).value, 0.35, 1e-12);
}

TEST(PointCurve, PointsEqual)
{
    const CurveDefinition a = default_with(CurveContinuationType::Repeat);
    EXPECT_TRUE(PointCurveBase::points_equal(a, a));
    EXPECT_TRUE(PointCurveBase::points_equal(a, default_with(CurveContinuationType::Repeat)));
    // The comparison covers more than the points: a different continuation type or periodic flag
    // also makes two definitions unequal.
    EXPECT_FALSE(PointCurveBase::points_equal(a, default_with(CurveContinuationType::Mirror)));
    CurveDefinition periodic = a;
    periodic.set_periodic(true);
    EXPECT_FALSE(PointCurveBase::points_equal(a, periodic));
    EXPECT_FALSE(
        PointCurveBase::points_equal(a, definition({ControlPoint(Corner, 0.0, 0.0), ControlPoint(Corner, 1.0, 0.9)},
                                                   CurveContinuationType::Repeat, CurveContinuationType::Repeat)));
}

} // namespace
