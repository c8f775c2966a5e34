// Control points (handles, type conversions) and control point sets (sorted view, editing, end rules).
#include "PVNLib/Core/ControlPoints.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace PVNLib;

namespace
{

// Runs the action and compares the thrown message with the expected text, character for character.
// The catch takes Error and the types derived from it; an exception of another type leaves the
// helper and is reported by the test framework as a failure of the whole test. A run without an
// exception is recorded by ADD_FAILURE, which does not stop the test, so later checks still run.
template <class Error>
void expect_error(const std::function<void()>& action, const std::wstring& message)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception";
    }
    catch (const Error& error)
    {
        EXPECT_EQ(error.get_message(), message);
    }
}

// The tolerance is absolute, and 1e-15 is only a few rounding steps for values below 1. It absorbs
// the difference between computing a third of a distance and writing 1.0 / 6.0, and hides nothing
// larger.
void expect_vector(const CurveVector& actual, double x, double y, double tolerance = 1e-15)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

// The handles pass through set_cusp_handles and not through the raw store, so its sign rule
// applies: a first handle with positive x or a second with negative x does not arrive as written.
// HandleSettersClampAndKeepTheirRules uses this on purpose.
ControlPoint cusp(double x, double y, CurveVector first, CurveVector second)
{
    ControlPoint point(Cusp, x, y);
    point.set_cusp_handles(first, second);
    return point;
}

TEST(ControlPoint, ConvertCornerDerivesHandlesFromNeighbours)
{
    const ControlPoint left(Corner, 0.0, 0.0);
    const ControlPoint right(Corner, 1.0, 1.0);
    // A derived handle spans a third of the way to the neighbour. Both neighbours lie 0.5 away on
    // each axis, and 0.5 / 3 = 1/6.
    const double sixth = 1.0 / 6.0;

    ControlPoint point(Corner, 0.5, 0.5);
    point.convert(Cusp, &left, &right);
    EXPECT_EQ(point.get_type(), static_cast<uint32_t>(Cusp));
    expect_vector(point.get_handle1(), -sixth, -sixth);
    expect_vector(point.get_handle2(), sixth, sixth);

    // Both derived handles have the same length here, so averaging them for the symmetrical type
    // changes nothing and the expected numbers match the cusp case.
    ControlPoint symmetrical(Corner, 0.5, 0.5);
    symmetrical.convert(Symmetrical, &left, &right);
    EXPECT_EQ(symmetrical.get_type(), static_cast<uint32_t>(Symmetrical));
    expect_vector(symmetrical.get_handle1(), -sixth, -sixth);
    expect_vector(symmetrical.get_handle2(), sixth, sixth);

    // Without a right neighbour the second handle mirrors the first.
    ControlPoint end(Corner, 1.0, 0.4);
    // The converted point from above, at (0.5, 0.5), serves as left neighbour. The offset from
    // (1.0, 0.4) is (-0.5, 0.1), a third of it is (-1/6, 0.1/3), and the second handle is its
    // negation.
    end.convert(Cusp, &point, nullptr);
    expect_vector(end.get_handle1(), -1.0 / 6.0, 0.1 / 3.0);
    expect_vector(end.get_handle2(), 1.0 / 6.0, -0.1 / 3.0);

    // Back to a corner drops the handles.
    point.convert(Corner, &left, &right);
    // Reading handles through get_handle1 and get_handle2 is allowed on a corner and gives zero
    // vectors, unlike the getters in TypeChecks, which throw.
    expect_vector(point.get_handle1(), 0.0, 0.0);
    expect_vector(point.get_handle2(), 0.0, 0.0);
}

TEST(ControlPoint, ConversionsBetweenHandleTypes)
{
    const ControlPoint left(Corner, 0.0, 0.0);
    // A cusp whose handles bend becomes smooth along the mean direction, keeping both lengths.
    ControlPoint point = cusp(0.5, 0.5, {-0.3, 0.0}, {0.0, 0.4});
    // Going from one handle type to another starts from the existing handles, not from the
    // neighbours. One neighbour must still be passed, because convert refuses a call with none.
    point.convert(Smooth, &left, nullptr);
    EXPECT_EQ(point.get_type(), static_cast<uint32_t>(Smooth));
    // The first handle reversed points along (1, 0) and the second along (0, 1). Their mean
    // direction is the diagonal, whose components are both sqrt(0.5). The lengths 0.3 and 0.4 are
    // then laid along it in opposite directions.
    const double r = std::sqrt(0.5);
    expect_vector(point.get_handle1(), -0.3 * r, -0.3 * r);
    expect_vector(point.get_handle2(), 0.4 * r, 0.4 * r);

    // Symmetrical averages the two handles; back to smooth keeps them.
    point.convert(Symmetrical, &left, nullptr);
    // The shared length is (0.3 + 0.4) / 2 = 0.35. The separate lengths are lost at this step,
    // which is why the later return to smooth still gives 0.35.
    expect_vector(point.get_handle1(), -0.35 * r, -0.35 * r);
    expect_vector(point.get_handle2(), 0.35 * r, 0.35 * r);
    point.convert(Smooth, &left, nullptr);
    EXPECT_EQ(point.get_type(), static_cast<uint32_t>(Smooth));
    expect_vector(point.get_handle2(), 0.35 * r, 0.35 * r);

    // To a cusp the left handle becomes the first, whichever handle held it.
    ControlPoint swapped(Symmetrical, 0.5, 0.5);
    // With true the vector goes to the first handle. Its x is positive, so the first handle lies
    // on the right and the second, its mirror (-0.2, -0.1), is the left one. A cusp needs the left
    // handle first, so the conversion has to exchange them.
    swapped.set_symmetrical_handle({0.2, 0.1}, true);
    EXPECT_TRUE(swapped.is_left_handle_second());
    swapped.convert(Cusp, &left, nullptr);
    expect_vector(swapped.get_handle1(), -0.2, -0.1);
    expect_vector(swapped.get_handle2(), 0.2, 0.1);
}

TEST(ControlPoint, ConvertChecksNeighbours)
{
    ControlPoint point(Corner, 0.5, 0.5);
    // Each neighbour is placed on the wrong side of x = 0.5: the left one at 0.7 and the right one
    // at 0.2.
    const ControlPoint far_left(Corner, 0.7, 0.0);
    const ControlPoint far_right(Corner, 0.2, 0.0);
    expect_error<Zelk::ArgumentError>([&] { point.convert(Cusp, nullptr, nullptr); },
                                      L"The control point must have at least one adjacent point");
    expect_error<Zelk::ArgumentError>([&] { point.convert(Cusp, &far_left, nullptr); },
                                      L"The left adjacent point must be to the left of the point");
    expect_error<Zelk::ArgumentError>([&] { point.convert(Cusp, nullptr, &far_right); },
                                      L"The right adjacent point must be to the right of the point");
    // The checks come before any change, so after three refused conversions the point is still a
    // corner.
    EXPECT_EQ(point.get_type(), static_cast<uint32_t>(Corner));
    expect_error<Zelk::ArgumentError>([] { ControlPoint(4, 0.0, 0.0); }, L"Invalid control point type 4");
}

TEST(ControlPoint, HandleSettersClampAndKeepTheirRules)
{
    // A cusp keeps its first handle on the left and its second on the right. The x of 0.2 and of
    // -0.3 are on the wrong sides and become 0, while the y values stay.
    ControlPoint point = cusp(0.5, 0.5, {0.2, 0.1}, {-0.3, 0.2});
    expect_vector(point.get_handle1(), 0.0, 0.1);
    expect_vector(point.get_handle2(), 0.0, 0.2);

    // store_handles limits each component to the range -10 to 10 but does not apply the side rule
    // of the cusp setter: the first handle keeps a positive x of 10.
    point.store_handles({20.0, -30.0}, {-10.5, 3.0});
    expect_vector(point.get_handle1(), 10.0, -10.0);
    expect_vector(point.get_handle2(), -10.0, 3.0);

    ControlPoint smooth(Cusp, 0.5, 0.5);
    smooth.store_handles({-0.3, 0.0}, {0.4, 0.0});
    // The neighbour has the same x as the converted point, 0.5, and is accepted; only a neighbour
    // on the wrong side is refused. The handles already lie on one line, so the conversion leaves
    // them at lengths 0.3 and 0.4.
    smooth.convert(Smooth, nullptr, &point);
    // The other handle turns opposite to the new one and keeps its length.
    smooth.set_smooth_handle1({0.0, 0.5});
    expect_vector(smooth.get_handle1(), 0.0, 0.5);
    expect_vector(smooth.get_handle2(), 0.0, -0.4);
    // A handle of squared length 1e-8 is zeroed and the other stays.
    smooth.set_smooth_handle1({0.0, 0.0001});
    expect_vector(smooth.get_handle1(), 0.0, 0.0);
    expect_vector(smooth.get_handle2(), 0.0, -0.4);
    // The first handle was zeroed above, so it has no length to turn around. It stays zero instead
    // of becoming a mirror of the new second handle.
    smooth.set_smooth_handle2({0.1, 0.0});
    expect_vector(smooth.get_handle2(), 0.1, 0.0);
    expect_vector(smooth.get_handle1(), 0.0, 0.0);
}

TEST(ControlPoint, TypeChecks)
{
    ControlPoint corner(Corner, 0.5, 0.5);
    // The getters and setters that depend on the handle type throw StateError for an unsuitable
    // point, and the message carries the numeric type. The setter messages also name the type they
    // need.
    expect_error<Zelk::StateError>([&] { corner.get_left_handle(); },
                                   L"Invalid control point type 0 for handles getting");
    expect_error<Zelk::StateError>([&] { corner.get_handle2_position(); },
                                   L"Invalid control point type 0 for handles getting");
    expect_error<Zelk::StateError>([&] { corner.set_cusp_handles({}, {}); },
                                   L"Invalid control point type 0 (must be 2)");
    ControlPoint smooth(Smooth, 0.5, 0.5);
    expect_error<Zelk::StateError>([&] { smooth.set_symmetrical_handle({}, true); },
                                   L"Invalid control point type 1 (must be 3)");
}

TEST(ControlPoint, SortOrder)
{
    // Points are compared by x, then y, then type, then handles, each step deciding only when the
    // earlier ones are equal. In the last of these cases the first handles' x values, -0.2 and
    // -0.1, decide.
    EXPECT_TRUE(ControlPoint::less(ControlPoint(Corner, 0.5, 0.2), ControlPoint(Corner, 0.5, 0.8)));
    EXPECT_FALSE(ControlPoint::less(ControlPoint(Corner, 0.5, 0.8), ControlPoint(Corner, 0.5, 0.2)));
    EXPECT_TRUE(ControlPoint::less(ControlPoint(Corner, 0.5, 0.5), ControlPoint(Smooth, 0.5, 0.5)));
    EXPECT_FALSE(ControlPoint::less(ControlPoint(Corner, 0.5, 0.5), ControlPoint(Corner, 0.5, 0.5)));
    EXPECT_TRUE(ControlPoint::less(cusp(0.5, 0.5, {-0.2, 0.0}, {0.1, 0.0}), cusp(0.5, 0.5, {-0.1, 0.0}, {0.1, 0.0})));
    // A NaN coordinate from a damaged file still leaves a strict weak order: NaN sorts last.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ControlPoint broken(Corner, nan, 0.5);
    // A plain < would make NaN equivalent to every number, which breaks the ordering that standard
    // sorting requires. These three checks cover a point against itself and a NaN against a number
    // in both directions.
    EXPECT_FALSE(ControlPoint::less(broken, broken));
    EXPECT_TRUE(ControlPoint::less(ControlPoint(Corner, 1.0, 0.5), broken));
    EXPECT_FALSE(ControlPoint::less(broken, ControlPoint(Corner, 1.0, 0.5)));
}

TEST(ControlPointSet, SortedViewAndNeighbours)
{
    // The points are given from right to left so that user order and sorted order differ at every
    // position. Sorted, the original indices read 3, 2, 1, 0.
    ControlPointSet set({ControlPoint(Corner, 0.9, 0.1), ControlPoint(Corner, 0.5, 0.8), ControlPoint(Corner, 0.5, 0.2),
                         ControlPoint(Corner, 0.1, 0.3)},
                        false);
    // Same x sorts by y, the lower first.
    EXPECT_EQ(set.get_original_index(0), 3u);
    EXPECT_EQ(set.get_original_index(1), 2u);
    EXPECT_EQ(set.get_original_index(2), 1u);
    EXPECT_EQ(set.get_sorted_index(0), 3u);
    EXPECT_EQ(set.get_leftmost_index(), 3u);
    EXPECT_EQ(set.get_rightmost_index(), 0u);
    // The neighbour queries take and return indices in the user's order, not sorted positions.
    // Point 1 at (0.5, 0.8) has point 2 at (0.5, 0.2) on its left, although both share the same x.
    EXPECT_EQ(set.get_left_point(1), 2u);
    EXPECT_EQ(set.get_right_point(2), 1u);
    expect_error<Zelk::ArgumentError>([&] { set.get_left_point(3); },
                                      L"Unable to get left point for the leftmost point");
    expect_error<Zelk::ArgumentError>([&] { set.get_right_point(0); },
                                      L"Unable to get right point for the rightmost point");
    // An index equal to the number of points is already out of range here, whereas insert_point
    // accepts it as the place after the last point.
    expect_error<Zelk::ArgumentError>([&] { set.get_sorted_index(4); },
                                      L"Control point index 4 is greater than the number of the control points 4");
    expect_error<Zelk::ArgumentError>([] { ControlPointSet({ControlPoint(Corner, 0.0, 0.0)}, false); },
                                      L"Control point set must contain at least 2 points");
}

TEST(ControlPointSet, InsertAndDelete)
{
    ControlPointSet set(
        {ControlPoint(Corner, 0.0, 0.0), ControlPoint(Corner, 1.0, 1.0), ControlPoint(Corner, 0.5, 0.5)}, false);
    expect_error<Zelk::StateError>(
        [&] {
            // Removing two of three points would leave one, below the minimum of two. The call is
            // refused as a whole, so all three points remain.
            set.delete_points({0, 2});
        },
        L"Unable to delete 2 control points from the point set");
    EXPECT_EQ(set.get_points().size(), 3u);
    // The argument is a number of points to delete, not an index: 3 - 2 = 1 is too few, 3 - 1 = 2
    // is enough.
    EXPECT_FALSE(set.can_delete(2));
    EXPECT_TRUE(set.can_delete(1));

    set.insert_point(ControlPoint(Corner, 0.25, 0.1), 3);
    ASSERT_EQ(set.get_points().size(), 4u);
    EXPECT_EQ(set.get_points()[3].get_position().x, 0.25);
    // The new point is last in the user's order, but its x of 0.25 comes second among 0, 0.25, 0.5
    // and 1, so the sorted view must be rebuilt by the insertion.
    EXPECT_EQ(set.get_sorted_index(3), 1u);
    expect_error<Zelk::ArgumentError>([&] { set.insert_point(ControlPoint(Corner, 0.3, 0.1), 5); },
                                      L"Insertion place index 5 is greater than the number of the control points 4");
    // Inserting at the front moves the others up by one. The x values now read 0.75, 0.0, 1.0,
    // 0.5, 0.25, and the leftmost point moves from index 0 to 1.
    set.insert_point(ControlPoint(Corner, 0.75, 0.1), 0);
    EXPECT_EQ(set.get_points()[0].get_position().x, 0.75);
    EXPECT_EQ(set.get_leftmost_index(), 1u);

    // Both indices refer to the list as it was before the call, so 0.75 and 0.5 go. Removing index
    // 0 first and then index 3 of the shortened list would take out 0.25 instead.
    set.delete_points({0, 3});
    ASSERT_EQ(set.get_points().size(), 3u);
    EXPECT_EQ(set.get_points()[0].get_position().x, 0.0);
    EXPECT_EQ(set.get_points()[1].get_position().x, 1.0);
    EXPECT_EQ(set.get_points()[2].get_position().x, 0.25);
    EXPECT_EQ(set.get_rightmost_index(), 1u);
}

TEST(ControlPointSet, BoundaryPointsBecomeCuspsMirroringTheInnerHandle)
{
    ControlPoint first(Smooth, 0.0, 0.2);
    // At the left end the inner handle is the second, (0.2, 0.1). Building the set replaces the
    // outer handle (-0.1, -0.05) with its mirror (-0.2, -0.1), so the outer length given here does
    // not survive.
    first.store_handles({-0.1, -0.05}, {0.2, 0.1});
    ControlPointSet set({first, ControlPoint(Corner, 1.0, 0.7)}, false);
    const ControlPoint& point = set.get_points()[0];
    EXPECT_EQ(point.get_type(), static_cast<uint32_t>(Cusp));
    expect_vector(point.get_handle1(), -0.2, -0.1);
    expect_vector(point.get_handle2(), 0.2, 0.1);

    // The same at the right end, after an edit that makes the last point symmetrical.
    ControlPoint last(Symmetrical, 1.0, 0.7);
    last.set_symmetrical_handle({-0.3, 0.1}, true);
    set.set_point(1, last);
    const ControlPoint& end = set.get_points()[1];
    EXPECT_EQ(end.get_type(), static_cast<uint32_t>(Cusp));
    expect_vector(end.get_handle1(), -0.3, 0.1);
    expect_vector(end.get_handle2(), 0.3, -0.1);
}

TEST(ControlPointSet, PeriodicEndsShareHeightAndHandles)
{
    ControlPointSet set(
        {ControlPoint(Corner, 0.0, 0.2), ControlPoint(Corner, 0.5, 0.9), ControlPoint(Corner, 1.0, 0.6)}, true);
    // These references are read again after set_point below and are expected to show the new
    // values, so the set must update its points in place and not move them to another array.
    const ControlPoint& first = set.get_points()[0];
    const ControlPoint& last = set.get_points()[2];
    // Both ends take the mean height, (0.2 + 0.6) / 2 = 0.4.
    EXPECT_DOUBLE_EQ(first.get_position().y, 0.4);
    EXPECT_DOUBLE_EQ(last.get_position().y, 0.4);
    // Corners became cusps with handles a third of the way to their neighbours, shared by both ends.
    EXPECT_EQ(first.get_type(), static_cast<uint32_t>(Cusp));
    // The handles come from the heights before averaging. The first is a third of the last point's
    // way to the middle, (-0.5, 0.9 - 0.6) / 3; the second is a third of the first point's way,
    // (0.5, 0.9 - 0.2) / 3. Using 0.4 for both ends would give 0.5 / 3 as height instead.
    expect_vector(first.get_handle1(), -0.5 / 3, 0.3 / 3);
    expect_vector(first.get_handle2(), 0.5 / 3, 0.7 / 3);
    EXPECT_EQ(first.get_handle1().x, last.get_handle1().x);
    EXPECT_EQ(first.get_handle2().y, last.get_handle2().y);

    // Editing the left end copies it, handles included, onto the right end at the right end's x.
    ControlPoint edited = first;
    edited.set_position(0.0, 0.1);
    edited.set_cusp_handles({-0.2, 0.0}, {0.1, 0.3});
    set.set_point(0, edited);
    EXPECT_EQ(last.get_position().x, 1.0);
    EXPECT_EQ(last.get_position().y, 0.1);
    expect_vector(last.get_handle1(), -0.2, 0.0);
    expect_vector(last.get_handle2(), 0.1, 0.3);

    // Turning periodicity off keeps the points but applies the boundary rules.
    set.set_periodic(false);
    EXPECT_FALSE(set.is_periodic());
    // The left end now mirrors its inner handle (0.1, 0.3), and the handle (-0.2, 0.0) it had
    // while periodic is replaced.
    expect_vector(set.get_points()[0].get_handle1(), -0.1, -0.3);
}

TEST(ControlPointSet, ConvertAndEditPointLists)
{
    ControlPointSet set(
        {ControlPoint(Corner, 0.0, 0.0), ControlPoint(Corner, 0.5, 0.5), ControlPoint(Corner, 1.0, 1.0)}, false);
    // The set finds the neighbours itself from its sorted view, so the caller passes indices
    // alone. The distance to either side is 0.5, which again gives handles of 1/6.
    set.convert_points({1}, Symmetrical);
    const ControlPoint& middle = set.get_points()[1];
    EXPECT_EQ(middle.get_type(), static_cast<uint32_t>(Symmetrical));
    expect_vector(middle.get_handle2(), 1.0 / 6.0, 1.0 / 6.0);

    expect_error<Zelk::ArgumentError>(
        [&] {
            // The first entry is valid and the second is not. The height of point 0 is still 0.0
            // afterwards, so the indices are checked before anything is written.
            set.set_point_list({{0, ControlPoint(Corner, 0.0, 0.3)}, {3, middle}});
        },
        L"Control point index 3 is greater than the number of the control points 3");
    EXPECT_EQ(set.get_points()[0].get_position().y, 0.0);
    set.set_point_list({{0, ControlPoint(Corner, 0.0, 0.3)}, {2, ControlPoint(Corner, 1.0, 0.7)}});
    EXPECT_EQ(set.get_points()[0].get_position().y, 0.3);
    EXPECT_EQ(set.get_points()[2].get_position().y, 0.7);
}

} // namespace
