// Bezier curve: its default shape, the "Curve" property and its change notification.
#include "CurveBench.h"

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Core/Property.h"

using namespace PVNLib;
using ParvaneTests::CurveBench;

namespace
{

using BezierCurveTest = CurveBench;

} // namespace

// The default S-curve runs from (0, 0) through (0.5, 0.5) to (1, 1), so the evaluated curve has to
// meet those three points as well as store them.
TEST_F(BezierCurveTest, ANewCurveHoldsTheDefaultSCurve)
{
    Curve& curve = create(L"BezierCurve");
    const CurveDefinition definition = curve.get_property(L"Curve", 1).get_curve();
    const std::vector<ControlPoint>& points = definition.get_control_points();
    ASSERT_EQ(points.size(), 3u);
    // Each row holds a point's x and y and then its first handle; the second handle is not listed
    // because it must be the exact negation of the first. The middle point's (-0.125, -0.375)
    // therefore implies (0.125, 0.375), and a negated 0.0 still compares equal to 0.0.
    const double expected[3][4] = {{0.0, 0.0, -0.25, 0.0}, {0.5, 0.5, -0.125, -0.375}, {1.0, 1.0, -0.25, 0.0}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(points[i].get_type(), Symmetrical);
        EXPECT_EQ(points[i].get_position().x, expected[i][0]);
        EXPECT_EQ(points[i].get_position().y, expected[i][1]);
        EXPECT_EQ(points[i].get_handle1().x, expected[i][2]);
        EXPECT_EQ(points[i].get_handle1().y, expected[i][3]);
        EXPECT_EQ(points[i].get_handle2().x, -expected[i][2]);
        EXPECT_EQ(points[i].get_handle2().y, -expected[i][3]);
    }
    start();
    EXPECT_NEAR(value(curve, 0.0), 0.0, 1e-12);
    EXPECT_NEAR(value(curve, 0.5), 0.5, 1e-6);
    EXPECT_NEAR(value(curve, 1.0), 1.0, 1e-12);
}

TEST_F(BezierCurveTest, CurvePropertyNotifiesOnlyRealChanges)
{
    Curve& curve = create(L"BezierCurve");
    PropertiesList properties;
    curve.get_properties(properties, PROPERTY_INTERFACE_ALL);
    // Points into properties, so the list has to outlive it and stay unmodified while it is used.
    const Property* listed = nullptr;
    for (const Property& property : properties)
        if (property.get_name() == L"Curve")
            listed = &property;
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->get_type(), PROPERTY_CURVE);
    EXPECT_NE(listed->get_interface() & 0x80u, 0u);

    // One baseline serves both writes: writing back an equal value must leave the counter here,
    // which lets the later check pin the increase on the falling curve alone.
    const uint32_t changes = curve.get_change_counter();
    Property same = curve.get_property(L"Curve", 1);
    curve.set_property(same);
    EXPECT_EQ(curve.get_change_counter(), changes);

    Property falling = curve.get_property(L"Curve", 1);
    // Two corner points make the straight line y = 1 - x, hence 0.75 at 0.25 once the pass has
    // started with the new definition.
    falling.set_curve(CurveDefinition({ControlPoint(Corner, 0.0, 1.0), ControlPoint(Corner, 1.0, 0.0)}, 0, 0, false));
    curve.set_property(falling);
    EXPECT_GT(curve.get_change_counter(), changes);
    start();
    EXPECT_NEAR(value(curve, 0.25), 0.75, 1e-12);
}
