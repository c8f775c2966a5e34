/*
 * These tests pin down how a grayscale connection point converts between two scales: the
 * user-interface range its value is stored in, and the real range callers read. A fixture builds
 * points on one owner map and creates control components by class name, so each test can set
 * ranges, connect controls and read the result through the same point. Ranges are assigned before
 * values are checked, because every conversion uses both of them. Failures are compared by
 * exception type and mostly by full message text, which makes the wording part of the tested
 * behaviour.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Runs the call and hands back the message of the expected exception type. An exception of another
// type is not caught here and fails the test by itself, while a call that throws nothing yields a
// marker text that matches none of the expected messages.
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

struct GrayscaleFixture : ModelFixture
{
    // The owner map is a member, so it already exists when this body runs. Registration has to
    // come before a test asks the manager for a control by its class name.
    GrayscaleFixture() { register_builtin_control_components(); }

    // Adds the point through a descriptor and then looks it up again by name, so a test gives each
    // point it keeps a name of its own. The cast to a reference throws std::bad_cast if the
    // interface produced another kind of point, which ends the test at once instead of leaving a
    // null pointer to follow.
    GrayscaleConnectionPoint& add_point(const std::wstring& name, uint32_t flags, uint32_t group_interface = 0)
    {
        owner.get_interface().add_connection_point(
            ConnectionPointDescriptor(name, name, CONNECTION_POINT_GRAYSCALE, flags, group_interface, 0));
        return dynamic_cast<GrayscaleConnectionPoint&>(*owner.get_interface().get_connection_point(name));
    }
    template <class T>
    T& control(const wchar_t* class_name, const std::wstring& name)
    {
        return dynamic_cast<T&>(*manager->create_component(class_name, name));
    }

    TestMap& owner = create_map(L"owner");
};

} // namespace

TEST(GrayscalePointTest, UserInterfaceUnitsAreRemappedIntoTheRealRange)
{
    GrayscaleFixture fixture;
    GrayscaleConnectionPoint& point = fixture.add_point(L"Radius", 0);
    // The real range is still (0, 1) here, so 1.8 out of 3.6 reads as 1.8 / 3.6 = 0.5, and a real
    // 0.25 is stored as 0.25 * 3.6 = 0.9.
    point.set_real_ui_range(0.0, 3.6);
    point.set_ui_value(1.8);
    EXPECT_DOUBLE_EQ(point.get_real_value(), 0.5);
    point.set_real_value(0.25);
    EXPECT_DOUBLE_EQ(point.get_stored_value(), 0.9);
    // The limit is checked against the real range and not the user-interface one: 1.2 would fit
    // into [0, 3.6] but lies outside [0, 1].
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { point.set_real_value(1.2); }),
              L"Value (1.2) is out of range [0, 1] for connection point " + point.describe() + L".");
    // The user-interface range can be assigned once; a second assignment is a state error even
    // when the new range is itself valid.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { point.set_real_ui_range(0.0, 2.0); }),
              L"User interface range is already assigned for connection point " + point.describe() + L".");
    point.set_real_range(0.0, 2.0); // the constructor's own (0, 1) assignment does not count
    EXPECT_THROW(point.set_real_range(0.0, 3.0), Zelk::StateError);

    // "StoredValue" and "CurrentValue" read user-interface units.
    point.set_ui_value(1.8);
    EXPECT_DOUBLE_EQ(point.get_property(L"StoredValue", 1).get_real(), 1.8);
    EXPECT_DOUBLE_EQ(point.get_property(L"CurrentValue", 1).get_real(), 1.8);
    // Writing back the property just read must leave the value at 1.8. If one direction used real
    // units, the real range of (0, 2) would turn 1.8 into 1.0.
    point.set_property(point.get_property(L"StoredValue", 1));
    EXPECT_DOUBLE_EQ(point.get_stored_value(), 1.8);
}

// A range of one value is accepted; the remap out of it is what fails, on every read of a real value through a
// singular user-interface range and on every real value set into a singular real range.
TEST(GrayscalePointTest, SingularRangesFailWhereTheyAreRemapped)
{
    GrayscaleFixture fixture;
    GrayscaleConnectionPoint& point = fixture.add_point(L"Level", 0);
    // Reading a real value divides by the width of this range, which is 2.0 - 2.0 = 0.
    point.set_real_ui_range(2.0, 2.0);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { point.get_real_value(); }),
              L"Cannot remap value because of zero initial range.");
    // The opposite direction divides by the width of the real range, 1, and multiplies by 0, so
    // any accepted real value lands on 2.0.
    point.set_real_value(0.75);
    EXPECT_DOUBLE_EQ(point.get_stored_value(), 2.0);
    // A singular range counts as assigned, so it cannot be replaced later by a wider one.
    EXPECT_THROW(point.set_real_ui_range(1.0, 3.0), Zelk::StateError);

    GrayscaleConnectionPoint& flat = fixture.add_point(L"Flat", 0);
    // Now the real range is the one without width. Reading maps 0.25 to 0.5 + 0.25 * 0 = 0.5, but
    // setting 0.5 has to divide by that zero width and fails although 0.5 lies within the range.
    flat.set_real_range(0.5, 0.5);
    flat.set_ui_value(0.25);
    EXPECT_DOUBLE_EQ(flat.get_real_value(), 0.5);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { flat.set_real_value(0.5); }),
              L"Cannot remap value because of zero initial range.");

    GrayscaleConnectionPoint& inverted = fixture.add_point(L"Inverted", 0);
    // Unlike a range of one value, a range whose minimum exceeds its maximum is refused on
    // assignment.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { inverted.set_real_ui_range(1.0, 0.0); }),
              L"Inverted user interface range is not supported for connection point " + inverted.describe() + L".");
}

TEST(GrayscalePointTest, FlagsDecideConstructionDefaultsAndPlaceholder)
{
    GrayscaleFixture fixture;
    // No value is set on these points, so 0.3 is what construction leaves in them; the HDR point
    // is read through its big value.
    EXPECT_DOUBLE_EQ(fixture.add_point(L"Samplable", CONNECTION_POINT_SAMPLABLE).get_real_value(), 0.3);
    EXPECT_DOUBLE_EQ(fixture.add_point(L"Hdr", CONNECTION_POINT_HDR).get_big_value(), 0.3);
    EXPECT_THROW(fixture.add_point(L"Bad", CONNECTION_POINT_REQUIRED), Zelk::ArgumentError);
    EXPECT_THROW(fixture.add_point(L"Bad", 0x1), Zelk::ArgumentError);
    // With these flags the point is created with a placeholder already connected: a component of
    // class Warning that counts as a samplable source, without any connect call.
    GrayscaleConnectionPoint& required = fixture.add_point(L"Required", 0x18);
    ASSERT_TRUE(required.has_placeholder());
    EXPECT_TRUE(required.has_samplable_source());
    EXPECT_EQ(required.get_connected_component()->get_class_info().get_class_name(), L"Warning");

    ConnectionPointDescriptor ranged(L"Ranged", L"Ranged", CONNECTION_POINT_GRAYSCALE, 0, 0, 0);
    // A range given in the descriptor becomes the real range of the point built from it, so no
    // separate set_real_range call is needed.
    ranged.set_double_range(0.0, 3.0);
    fixture.owner.get_interface().add_connection_point(ranged);
    double minimum = 0.0, maximum = 0.0;
    fixture.owner.get_interface().get_connection_point(L"Ranged")->get_real_range(minimum, maximum);
    EXPECT_EQ(maximum, 3.0);

    // The checkbox defaults follow the user-interface range and the samplable flag.
    GrayscaleConnectionPoint& plain = fixture.add_point(L"Plain", 0);
    // Without the samplable flag the defaults sit at two thirds and one third of the range: 3.0
    // gives 2.0 for checked and 1.0 for unchecked. The samplable point below takes the ends of the
    // range, 3.0 and 0.0.
    plain.set_real_ui_range(0.0, 3.0);
    EXPECT_EQ(plain.get_default_remapper().m_checked, 2.0);
    EXPECT_EQ(plain.get_default_remapper().m_unchecked, 1.0);
    GrayscaleConnectionPoint& samplable = fixture.add_point(L"Samplable2", CONNECTION_POINT_SAMPLABLE);
    samplable.set_real_ui_range(0.0, 3.0);
    EXPECT_EQ(samplable.get_default_remapper().m_checked, 3.0);
    EXPECT_EQ(samplable.get_default_remapper().m_unchecked, 0.0);

    // An externally fed point stores nothing and reads nothing.
    GrayscaleConnectionPoint& fed = fixture.add_point(L"Fed", CONNECTION_POINT_EXTERNALLY_FED);
    DataItem item(L"Fed");
    fed.store(item);
    EXPECT_FALSE(item.has_parameter(L"value"));
    // The parameter is added by hand because store wrote none. Fetch must ignore it even when it
    // is there, so the stored value stays 0.0 and does not become 0.7.
    item.add_parameter(TYPE_REAL, L"value").set_real(0.7);
    fed.fetch(item);
    EXPECT_DOUBLE_EQ(fed.get_stored_value(), 0.0);
}

TEST(GrayscalePointTest, ControlsDriveThePointThroughItsRemapper)
{
    GrayscaleFixture fixture;
    auto& checkbox = fixture.control<CheckboxControlComponent>(L"CheckboxControl", L"check");
    GrayscaleConnectionPoint& plain = fixture.add_point(L"Plain", 0);
    // Both ranges are set to the same span, so remapping between them changes nothing and the
    // expected numbers are those of the checkbox remapper alone.
    plain.set_real_ui_range(0.0, 100.0);
    plain.set_real_range(0.0, 100.0);
    GrayscaleConnectionPoint& samplable = fixture.add_point(L"Samplable", CONNECTION_POINT_SAMPLABLE);
    samplable.set_real_ui_range(0.0, 100.0);
    samplable.set_real_range(0.0, 100.0);
    // One checkbox drives two points with different results, since the checked and unchecked
    // values belong to the point's remapper and not to the control.
    plain.connect(&checkbox);
    samplable.connect(&checkbox);
    // The checkbox has not been touched yet, and the points read their checked values. The thirds
    // have no exact double form, hence the tolerance.
    EXPECT_NEAR(plain.get_real_value(), 200.0 / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(samplable.get_real_value(), 100.0);
    checkbox.set_bool(false);
    EXPECT_NEAR(plain.get_real_value(), 100.0 / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(samplable.get_real_value(), 0.0);
    // While a control is connected the value comes from it, so setting one directly is a state
    // error.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { plain.set_ui_value(5.0); }),
              L"Unable to set ui value for connected connection point " + plain.describe() + L".");

    // A remapper setting outside the user-interface range is refused and leaves the setting alone.
    auto& slider = fixture.control<SliderControlComponent>(L"SliderControl", L"slider");
    GrayscaleConnectionPoint& driven = fixture.add_point(L"Driven", 0);
    driven.connect(&slider);
    slider.set_use_remapping(true);
    Property minimum = driven.get_property(L"RemapperMinimum", PROPERTY_INTERFACE_ORDINARY);
    Property out_of_range(L"RemapperMinimum", L"Minimum", PROPERTY_REAL, 1, PROPERTY_INTERFACE_ORDINARY, false);
    out_of_range.set_real(1.5);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { driven.set_property(out_of_range); }),
              L"Value (1.5) is out of ui range [0, 1] for connection point " + driven.describe() + L".");
    EXPECT_EQ(driven.get_user_remapper().m_minimum, 0.0);
    // The point has no HDR flag, so asking for an HDR remapper property throws and does not return
    // an empty property.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { driven.get_property(L"RemapperOffset", 0x82); }),
              L"Property 'RemapperOffset' available for HDR remappers only.");

    // A colour drives an LDR point by its mean weighted by alpha; an HDR point passes a value through.
    auto& color = fixture.control<ColorControlComponent>(L"ColorControl", L"color");
    // The mean of the first three parts is (1.0 + 0.5 + 0.0) / 3 = 0.5, and times the alpha of 0.5
    // this gives 0.25.
    color.set_color({1.0, 0.5, 0.0, 0.5});
    GrayscaleConnectionPoint& by_color = fixture.add_point(L"ByColor", 0);
    by_color.connect(&color);
    EXPECT_DOUBLE_EQ(by_color.get_real_value(), 0.25);
    auto& value = fixture.control<ValueControlComponent>(L"ValueControl", L"value");
    value.set_value(7.5);
    GrayscaleConnectionPoint& hdr = fixture.add_point(L"Hdr", CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE, 1);
    hdr.connect(&value);
    EXPECT_DOUBLE_EQ(hdr.get_big_value(), 7.5);
    hdr.set_big_value(7.5); // accepted while connected
    // The point must be disconnected first so that the next line sets a value of its own. Leaving
    // HDR mode then brings 7.5 down to 1.0, the top of the default range.
    hdr.connect(nullptr);
    hdr.set_big_value(7.5);
    hdr.set_hdr(false);
    EXPECT_DOUBLE_EQ(hdr.get_stored_value(), 1.0);
}

TEST(GrayscalePointTest, ListingAllPropertiesOfAnOrdinaryPointSucceeds)
{
    GrayscaleFixture fixture;
    // Four shared remapper properties, then four for LDR points or two for HDR points.
    for (uint32_t flags : {0u, uint32_t(CONNECTION_POINT_SAMPLABLE), uint32_t(CONNECTION_POINT_HDR)})
    {
        GrayscaleConnectionPoint& point = fixture.add_point(L"P" + std::to_wstring(flags), flags);
        PropertiesList properties;
        point.get_properties(properties, PROPERTY_INTERFACE_ALL);
        EXPECT_EQ(properties.size(), flags == CONNECTION_POINT_HDR ? 6u : 8u);
    }
    // A point created with a group interface lists two more properties than the same point without
    // one: 8 + 2 = 10. They follow the remapper properties, which puts RequiredInput at index 8.
    GrayscaleConnectionPoint& group_point = fixture.add_point(L"Inner", CONNECTION_POINT_SAMPLABLE, 1);
    PropertiesList properties;
    group_point.get_properties(properties, PROPERTY_INTERFACE_ALL);
    ASSERT_EQ(properties.size(), 10u);
    EXPECT_EQ(properties[8].get_name(), L"RequiredInput");
    Property required = properties[8];
    required.set_bool(true);
    group_point.set_property(required);
    EXPECT_TRUE(group_point.has_placeholder());
    // Setting the flag a second time must be harmless: the placeholder from the first call is
    // still there.
    group_point.set_property(required);
    EXPECT_TRUE(group_point.has_placeholder());

    // This point belongs to a group interface too but is not samplable, so the HDR switch is
    // refused.
    GrayscaleConnectionPoint& slider_point = fixture.add_point(L"SliderInner", 0, 1);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { slider_point.get_property(L"HDRInput", 2); }),
              L"Property 'HDRInput' available for samplable connection points only.");
}
