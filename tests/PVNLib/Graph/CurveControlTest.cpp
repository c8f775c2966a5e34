/*
 * Checks how a curve control works with the sampling source it owns: the control's Curve property
 * is read from and written to the source's control points. The tests follow a curve through the
 * property interface, through storing and fetching, and through a proxy connection point that
 * replaces the drawn curve with another control's curve. Each test builds its own fixture, which
 * registers the built-in control classes before any control is created by name.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPoints/CurveConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"
#include "PVNLib/Graph/Controls/CurveControlComponent.h"
#include "PVNLib/Graph/CurveControlSamplingSource.h"
#include "PVNLib/Graph/PointCurve.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Error has to be named by the caller, while Call is deduced. Other exception types pass through
// and fail the test, and the fallback text makes a missing exception show up as a plain string
// mismatch.
template <class Error, class Call>
std::wstring message_of(Call&& call)
{
    try
    {
        call();
    }
    catch (const Error& error)
    {
        return error.get_message();
    }
    return L"<no exception>";
}

struct CurveControlFixture : ModelFixture
{
    CurveControlFixture() { register_builtin_control_components(); }

    CurveControlComponent& control(const std::wstring& name)
    {
        // The cast is to a reference, so a component of another class raises std::bad_cast instead
        // of yielding null.
        return dynamic_cast<CurveControlComponent&>(*manager->create_component(L"CurveControl", name));
    }
};

// Only the middle point varies: 0.5 puts it on the diagonal, and 0.2 pulls the curve below it.
CurveDefinition make_curve(double middle_y)
{
    return CurveDefinition(
        {ControlPoint(Corner, 0.0, 0.0), ControlPoint(Corner, 0.5, middle_y), ControlPoint(Corner, 1.0, 1.0)}, 0, 0,
        false);
}

} // namespace

TEST(CurveControlTest, CurvePropertyChangesOnlyOnADifferentCurve)
{
    CurveControlFixture fixture;
    CurveControlComponent& control = fixture.control(L"curve");
    CurveControlSamplingSource& source = control.get_sampling_source();
    EXPECT_EQ(control.get_curve(), &source);
    EXPECT_TRUE(PointCurveBase::points_equal(control.get_property(L"Curve", 1).get_curve(),
                                             CurveControlSamplingSource::make_default_definition()));
    // ControlValue is a second way to ask for the same property; the result carries the name
    // Curve.
    EXPECT_EQ(control.get_property(L"ControlValue", 1).get_name(), L"Curve");

    const uint32_t before = source.get_change_counter();
    Property same = control.get_property(L"ControlValue", 1);
    // Writing back the value just read must not count as a change, or the counter would move
    // without any edit.
    control.set_property(same);
    EXPECT_EQ(source.get_change_counter(), before);
    Property other = same;
    other.set_curve(make_curve(0.2));
    control.set_property(other);
    EXPECT_GT(source.get_change_counter(), before);
    EXPECT_TRUE(PointCurveBase::points_equal(source.get_control_points(), make_curve(0.2)));

    PropertiesList properties;
    control.get_properties(properties, PROPERTY_INTERFACE_ORDINARY);
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[1].get_name(), L"Curve");
    EXPECT_THROW(control.set_use_remapping(true), Zelk::StateError);
}

TEST(CurveControlTest, CurveIsStoredInTheControlsOwnItem)
{
    CurveControlFixture fixture;
    CurveControlComponent& control = fixture.control(L"curve");
    Property curve = control.get_property(L"Curve", 1);
    std::vector<ControlPoint> points{ControlPoint(Corner, 0.0, 1.0), ControlPoint(Smooth, 0.4, 0.3),
                                     ControlPoint(Symmetrical, 1.0, 0.0)};
    // A smooth and a symmetrical point are used because their handles have to survive storage
    // along with the positions.
    points[1].set_smooth_handle1({-0.1, 0.05});
    points[2].set_symmetrical_handle({0.2, 0.1}, true);
    curve.set_curve(CurveDefinition(points, 1, 5, false));
    control.set_property(curve);

    DataItem item(L"CurveControl");
    item.add_parameter(TYPE_ID, L"id").set_id(L"curve");
    StoreItemHolder holder(item);
    control.store(holder);
    EXPECT_TRUE(item.has_item(L"ControlPoints"));
    EXPECT_TRUE(item.has_item(L"LeftContinuationType"));
    EXPECT_TRUE(item.has_item(L"Periodic"));
    // A curve control refuses remapping, so its item carries no remapping flag either.
    EXPECT_FALSE(item.has_item(L"UseRemapping"));

    CurveControlComponent& copy = fixture.control(L"copy");
    FetchItemHolder fetch(item);
    copy.fetch(fetch);
    EXPECT_TRUE(PointCurveBase::points_equal(copy.get_sampling_source().get_control_points(),
                                             control.get_sampling_source().get_control_points()));
    // The handle was given with x = 0.2 and its opposite is the mirror image, so -0.2 here shows
    // that the symmetry survived the round trip.
    EXPECT_EQ(copy.get_sampling_source().get_control_points().get_control_points()[2].get_handle2().x, -0.2);

    // Releasing the control deletes its sampling source; the curve is then gone.
    const std::wstring source_name = control.get_sampling_source().get_name();
    // The source's name was copied into a local beforehand, since the source no longer exists
    // after this call.
    fixture.manager->remove_component(L"curve");
    EXPECT_FALSE(fixture.manager->has_component(source_name));
}

TEST(CurveControlTest, ProxyPointWithAConnectedCurveOverridesTheDrawnCurve)
{
    CurveControlFixture fixture;
    CurveControlComponent& inner = fixture.control(L"inner");
    CurveControlComponent& outer = fixture.control(L"outer");
    TestMap& group = fixture.create_map(L"group");
    group.get_interface().add_connection_point(ConnectionPointDescriptor(
        L"Shape", L"Shape", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_SELF_SUPPLIED, 1, 0));
    ConnectionPoint& point = *group.get_interface().get_connection_point(L"Shape");
    // Makes the inner control stand in for the point. From here on the inner source follows
    // whatever is connected to the point: null at first, the outer control's curve after
    // connect(&outer), and null again after connect(nullptr).
    point.set_proxy_control_component(&inner);
    EXPECT_EQ(inner.get_sampling_source().get_connected_curve(), nullptr);
    point.connect(&outer);
    EXPECT_EQ(inner.get_sampling_source().get_connected_curve(), outer.get_curve());
    point.connect(nullptr);
    EXPECT_EQ(inner.get_sampling_source().get_connected_curve(), nullptr);
    EXPECT_EQ(message_of<Zelk::LogicError>([&] { inner.get_remapped_real(point); }),
              L"Getting of the remapped real is not implemented for " + Zelk::describe_object(&inner));
}
