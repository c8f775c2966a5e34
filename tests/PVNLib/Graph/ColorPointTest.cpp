/*
 * Exercises colour connection points through their public interface, with a fresh model for each
 * test. A test adds points to an owner map by name and flags, connects maps or control components
 * to them, and reads back the resulting colour, connected map, property list or error text.
 * Property changes go through a copy: get_property returns a value, the test edits it, and nothing
 * reaches the point until set_property. Several checks depend on order, because which properties
 * and value checks apply depends on the connected control, its remapping switch and the point's
 * HDR flag at that moment.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPoints/ColorConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"
#include "PVNLib/Graph/Map.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Runs the call and returns the text of the expected error, so a test can pin the exact wording as
// well as the type. Just Error and types derived from it are caught; another exception leaves the
// helper and fails the test.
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
    // This marker makes a call that did not throw show up as a readable text mismatch instead of
    // passing silently.
    return L"<no exception>";
}

struct ColorFixture : ModelFixture
{
    // Control classes must be registered before control() can create them by class name. The owner
    // map is already built when this body runs, because member initializers come first.
    ColorFixture() { register_builtin_control_components(); }

    // Adds the point to the owner map's interface, then looks it up again by name to get the
    // concrete type. A rejected descriptor throws from the add call, so the lookup is not reached.
    // The reference cast throws std::bad_cast if the point has another type.
    ColorConnectionPoint& add_point(const std::wstring& name, uint32_t flags, uint32_t group_interface = 0)
    {
        owner.get_interface().add_connection_point(
            ConnectionPointDescriptor(name, name, CONNECTION_POINT_COLOR, flags, group_interface, 0));
        return dynamic_cast<ColorConnectionPoint&>(*owner.get_interface().get_connection_point(name));
    }
    // T must match the class registered under class_name; the cast to a reference throws
    // std::bad_cast on a mismatch instead of giving null.
    template <class T>
    T& control(const wchar_t* class_name, const std::wstring& name)
    {
        return dynamic_cast<T&>(*manager->create_component(class_name, name));
    }

    // Initialized after the ModelFixture base, which create_map relies on.
    TestMap& owner = create_map(L"owner");
};

void expect_color(const RGBAColor& color, double r, double g, double b, double a)
{
    // Channels are compared one by one with an absolute tolerance, since values such as 200/255
    // have no exact binary form. A failure names the channel but points to this helper, not to the
    // calling line.
    EXPECT_NEAR(color.r, r, 1e-12);
    EXPECT_NEAR(color.g, g, 1e-12);
    EXPECT_NEAR(color.b, b, 1e-12);
    EXPECT_NEAR(color.a, a, 1e-12);
}

// Keeps the listing order, so comparing the result with a vector checks order as well as content.
std::vector<std::wstring> names_of(const PropertiesList& properties)
{
    std::vector<std::wstring> names;
    for (const Property& property : properties)
        names.push_back(property.get_name());
    return names;
}

} // namespace

TEST(ColorPointTest, RegistryDefaultsAndUnconnectedAccess)
{
    ColorFixture fixture;
    ColorConnectionPoint& point = fixture.add_point(L"Tint", 0);
    // With no flags and nothing connected, the point still yields a colour of its own; only the
    // request for a map fails.
    expect_color(point.get_color_value(), 200.0 / 255.0, 1.0, 160.0 / 255.0, 1.0);
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { point.get_map(); }),
              L"Cannot get map value for unconnected connection point " + point.describe() + L".");
    EXPECT_FALSE(point.has_samplable_source());
    EXPECT_EQ(point.get_remapper_target_name(), L"Color");
    // A flag value the point refuses must leave the interface unchanged, so the name is looked up
    // afterwards.
    EXPECT_THROW(fixture.add_point(L"Bad", 0x20), Zelk::ArgumentError);
    EXPECT_FALSE(fixture.owner.get_interface().has_connection_point(L"Bad"));
}

// try_get_property answers nothing only for a name the item does not serve; any other failure of the read (here
// the proxy interface of a point outside a group interface) reaches the caller.
TEST(ColorPointTest, TryGetPropertyPassesOtherFailuresOn)
{
    ColorFixture fixture;
    ColorConnectionPoint& point = fixture.add_point(L"Tint", 0);
    EXPECT_EQ(point.try_get_property(L"Missing", PROPERTY_INTERFACE_ORDINARY), nullptr);
    // The point serves a property under its own name, even with no control connected.
    EXPECT_NE(point.try_get_property(L"Tint", PROPERTY_INTERFACE_ORDINARY), nullptr);
    EXPECT_THROW(point.try_get_property(L"Tint", PROPERTY_INTERFACE_PROXY), Zelk::StateError);
}

TEST(ColorPointTest, PlaceholderFeedsARequiredPointOnlyWhileNothingIsConnected)
{
    ColorFixture fixture;
    // The flag bits can be read from the three points in this test: 0x8 makes a point required and
    // gives it a placeholder, adding 0x1 switches the placeholder class from Warning to
    // TransparentWarning, and adding 0x2 leaves the point without a placeholder.
    ColorConnectionPoint& point = fixture.add_point(L"Source2", 0x9);
    ASSERT_TRUE(point.has_placeholder());
    RenderableComponent* placeholder = point.get_placeholder();
    EXPECT_EQ(placeholder->get_class_info().get_class_name(), L"TransparentWarning");
    EXPECT_TRUE(placeholder->is_connected_to(&point));
    // The placeholder is itself a map, so get_map succeeds here although the test has connected
    // nothing.
    EXPECT_EQ(point.get_map(), dynamic_cast<Map*>(placeholder));
    EXPECT_TRUE(point.has_samplable_source());
    EXPECT_TRUE(point.has_connected_component());

    TestMap& map = fixture.create_map(L"map");
    point.connect(&map);
    EXPECT_FALSE(placeholder->is_connected_to(&point));
    EXPECT_EQ(point.get_connected_component(), &map);
    // Connecting null removes the map and puts the same placeholder object back, so the pointer
    // taken earlier stays valid while a real map is connected.
    point.connect(nullptr);
    EXPECT_TRUE(placeholder->is_connected_to(&point));
    EXPECT_EQ(point.get_map(), dynamic_cast<Map*>(placeholder));

    // Hiding the point takes it out of the placeholder's outgoing connections, and showing it
    // restores the link; the placeholder itself survives both steps.
    point.set_visible(false);
    EXPECT_EQ(placeholder->get_outgoing_connections().count(&point), 0u);
    point.set_visible(true);
    EXPECT_EQ(placeholder->get_outgoing_connections().count(&point), 1u);

    // Removing the point deletes its placeholder from the manager.
    const std::wstring placeholder_name = placeholder->get_name();
    // The name had to be copied before this call, because the placeholder pointer must not be used
    // after it.
    fixture.owner.get_interface().remove_connection_point(L"Source2");
    EXPECT_FALSE(fixture.manager->has_component(placeholder_name));

    ColorConnectionPoint& plain = fixture.add_point(L"Plain", 0x8);
    EXPECT_EQ(plain.get_placeholder()->get_class_info().get_class_name(), L"Warning");
    ColorConnectionPoint& supplied = fixture.add_point(L"Supplied", 0xA);
    EXPECT_FALSE(supplied.has_placeholder());
    EXPECT_FALSE(supplied.has_samplable_source());
    EXPECT_FALSE(supplied.has_connected_component());
    EXPECT_THROW(supplied.get_map(), Zelk::RuntimeError);
    // A required point has no colour to fall back on: with just its placeholder attached, reading
    // a colour throws, unlike the optional point in the first test.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { plain.get_color_value(); }),
              L"Cannot get color value for required connection point " + plain.describe() + L".");
}

TEST(ColorPointTest, ValueControlsDriveThePointThroughTheRemapper)
{
    ColorFixture fixture;
    ColorConnectionPoint& point = fixture.add_point(L"Tint", 0);
    auto& slider = fixture.control<SliderControlComponent>(L"SliderControl", L"slider");
    slider.set_real(0.25);
    point.connect(&slider);
    // Without remapping the slider value is copied to all three colour channels and alpha is 1.
    expect_color(point.get_color_value(), 0.25, 0.25, 0.25, 1.0);

    // Remapping has to be on before the remapper properties are requested; get_property throws a
    // StateError while it is off.
    slider.set_use_remapping(true);
    Property minimum = point.get_property(L"RemapperMinimum", PROPERTY_INTERFACE_ORDINARY);
    minimum.set_color({1.0, 0.0, 0.0, 1.0});
    point.set_property(minimum);
    Property maximum = point.get_property(L"RemapperMaximum", PROPERTY_INTERFACE_ORDINARY);
    maximum.set_color({0.0, 0.0, 1.0, 1.0});
    point.set_property(maximum);
    // Linear blend from red to blue at 0.25: red is 1 - 0.25 = 0.75 and blue is 0.25.
    expect_color(point.get_color_value(), 0.75, 0.0, 0.25, 1.0);
    // The slider is remapped, so availability is satisfied, but this property belongs to another
    // kind of control. That mismatch is reported even though the point also lacks the HDR flag.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { point.get_property(L"RemapperColorAt0", 1); }),
              L"Unable to get property 'RemapperColorAt0' because of incompatible connected control type for "
              L"connection point " +
                  point.describe() + L".");
    point.connect(nullptr);

    // Angle 90 with the default base colour: full saturation and brightness at hue 90.
    auto& angle = fixture.control<AngleControlComponent>(L"AngleControl", L"angle");
    angle.set_real(90.0);
    point.connect(&angle);
    // Hue 90 lies halfway between yellow (60) and green (120), so red has dropped to 0.5 while
    // green stays at 1.
    expect_color(point.get_color_value(), 0.5, 1.0, 0.0, 1.0);
    point.connect(nullptr);

    auto& value = fixture.control<ValueControlComponent>(L"ValueControl", L"value");
    value.set_value(0.0);
    point.connect(&value);
    // The value is scaled over its source range: (0 + 3) / 6 = 0.5.
    expect_color(point.get_color_value(), 0.5, 0.5, 0.5, 1.0); // default source range -3..3
    point.connect(nullptr);
    ColorConnectionPoint& hdr = fixture.add_point(L"Glow", CONNECTION_POINT_HDR);
    value.set_value(2.0);
    hdr.connect(&value);
    // An HDR point takes the value as it is. The source range would have given (2 + 3) / 6, about
    // 0.83.
    expect_color(hdr.get_color_value(), 2.0, 2.0, 2.0, 1.0);
    EXPECT_EQ(hdr.get_remapper_target_name(), L"HDR Color");
}

TEST(ColorPointTest, ListingAllPropertiesNeedsNoControlAndOmitsGroupSwitchesOnOrdinaryPoints)
{
    ColorFixture fixture;
    PropertiesList properties;
    fixture.add_point(L"Tint", 0).get_properties(properties, PROPERTY_INTERFACE_ALL);
    // Ten names are listed with no control connected, and neither the HDR-only colours nor the
    // group switches are among them.
    EXPECT_EQ(
        names_of(properties),
        (std::vector<std::wstring>{L"RemapperMinimum", L"RemapperMaximum", L"RemapperBaseColor", L"RemapperHueOffset",
                                   L"RemapperChecked", L"RemapperUnchecked", L"RemapperSourceMinimum",
                                   L"RemapperSourceMaximum", L"RemapperTargetMinimum", L"RemapperTargetMaximum"}));

    // Emptied so that the count and indexes below cover the second point alone.
    properties.clear();
    ColorConnectionPoint& group_point = fixture.add_point(L"Inner", CONNECTION_POINT_HDR, 1);
    group_point.get_properties(properties, PROPERTY_INTERFACE_ALL);
    // An assertion that stops the test, because the lines below index up to 9.
    ASSERT_EQ(properties.size(), 10u);
    // On the HDR point this slot holds an HDR-only colour, where the ordinary point listed
    // RemapperSourceMinimum.
    EXPECT_EQ(properties[6].get_name(), L"RemapperColorAt0");
    EXPECT_EQ(properties[8].get_name(), L"RequiredInput");
    EXPECT_EQ(properties[9].get_name(), L"HDRInput");
    EXPECT_EQ(properties[9].get_attributes(), 257u);

    // Interface 1 of a checkbox-driven point: the two checkbox colours, only while remapping is on.
    ColorConnectionPoint& point = fixture.add_point(L"Tint2", 0);
    auto& checkbox = fixture.control<CheckboxControlComponent>(L"CheckboxControl", L"check");
    point.connect(&checkbox);
    properties.clear();
    point.get_properties(properties, PROPERTY_INTERFACE_ORDINARY);
    // Unlike the full listing, this interface follows the connected control, so it stays empty
    // until remapping is turned on.
    EXPECT_TRUE(properties.empty());
    checkbox.set_use_remapping(true);
    point.get_properties(properties, PROPERTY_INTERFACE_ORDINARY);
    EXPECT_EQ(names_of(properties), (std::vector<std::wstring>{L"RemapperChecked", L"RemapperUnchecked"}));
}

TEST(ColorPointTest, HdrSwitchClampsAndChecksFollowTheMode)
{
    ColorFixture fixture;
    ColorConnectionPoint& point = fixture.add_point(L"Inner", CONNECTION_POINT_HDR, 1);
    // While the point is HDR, channels outside 0 to 1 are accepted.
    point.set_color_value({2.0, 0.5, -1.0, 1.0});
    Property hdr = point.get_property(L"HDRInput", PROPERTY_INTERFACE_PROXY);
    hdr.set_bool(false);
    point.set_property(hdr);
    // Turning HDR off clamps the stored colour: 2.0 becomes 1.0, -1.0 becomes 0.0, and 0.5 is
    // kept.
    expect_color(point.get_color_value(), 1.0, 0.5, 0.0, 1.0);
    EXPECT_EQ(point.get_flags() & CONNECTION_POINT_HDR, 0u);

    Property required = point.get_property(L"RequiredInput", PROPERTY_INTERFACE_PROXY);
    required.set_bool(true);
    point.set_property(required);
    EXPECT_TRUE(point.has_placeholder());
    // Setting the same value twice must be harmless: a single false afterwards still removes the
    // placeholder.
    point.set_property(required);
    required.set_bool(false);
    point.set_property(required);
    EXPECT_FALSE(point.has_placeholder());

    // Defaults: an LDR point checks the channels, an HDR point does not.
    DataItem defaults(L"Defaults");
    // The default is stored under the point's own name, which is how the point finds it.
    Utils::write_color(defaults.add_unique_item(L"Inner"), 1.5, 0.0, 0.0, 1.0);
    // The point is no longer HDR here, so 1.5 is rejected with an error rather than clamped as it
    // was by the switch.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { point.apply_default_color_value(&defaults, {}); }),
              L"Color channel 0 value 1.5 is out of channel range [0.0, 1.0].");
    ColorConnectionPoint& glow = fixture.add_point(L"Glow", CONNECTION_POINT_HDR);
    Utils::write_color(defaults.add_unique_item(L"Glow"), 1.5, 0.0, 0.0, 1.0);
    glow.apply_default_color_value(&defaults, {});
    expect_color(glow.get_color_value(), 1.5, 0.0, 0.0, 1.0);
}

TEST(ColorPointTest, RemapperItemsAreCheckedByKind)
{
    ColorFixture fixture;
    ColorConnectionPoint& point = fixture.add_point(L"Tint", 0);
    auto& slider = fixture.control<SliderControlComponent>(L"SliderControl", L"slider");
    // The connected control decides how remapper items are checked, so it must be attached before
    // fetch_remapper.
    point.connect(&slider);
    DataItem item(L"Tint");
    Utils::write_color(item.add_unique_item(L"Minimum"), 1.2, 0.0, 0.0, 1.0);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { point.fetch_remapper(item); }),
              L"Color channel 0 value 1.2 is out of channel range [0.0, 1.0].");
    point.connect(nullptr);

    auto& value = fixture.control<ValueControlComponent>(L"ValueControl", L"value");
    point.connect(&value);
    DataItem value_item(L"Tint");
    Utils::write_color(value_item.add_unique_item(L"TargetMinimum"), 1.2, 0.0, 0.0, 1.0);
    // With a value control the target colour may exceed 1, even on this point without the HDR
    // flag; 1.2 is stored unchanged.
    point.fetch_remapper(value_item);
    EXPECT_EQ(point.get_user_remapper().m_target_minimum.r, 1.2);
}

// The availability check comes before the HDR condition; a value control with remapping on passes it, and the
// LDR point then refuses the HDR-only colours. The hue offset is an angle property that moves the hue at once.
TEST(ColorPointTest, RemapperPropertiesCheckAvailabilityThenTheHdrFlag)
{
    ColorFixture fixture;
    ColorConnectionPoint& point = fixture.add_point(L"Tint", 0);
    // Both refusals throw the same type, so the message text is what shows which check ran first.
    // Nothing is connected yet, and that is reported before the missing HDR flag.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { point.get_property(L"RemapperColorAt0", 1); }),
              L"Remapper property 'RemapperColorAt0' is not available due to whether connection point is not "
              L"controlled or 'use remapper' setting is turned off (connection point '" +
                  point.describe() + L"').");
    auto& value = fixture.control<ValueControlComponent>(L"ValueControl", L"value");
    point.connect(&value);
    value.set_use_remapping(true);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { point.get_property(L"RemapperColorAt0", 1); }),
              L"Property 'RemapperColorAt0' is available for HDR connection points only.");
    Property source = point.get_property(L"RemapperSourceMinimum", 1);
    // The source bounds are plain numbers, not colours like the minimum and maximum of a slider.
    EXPECT_EQ(source.get_type(), PROPERTY_VALUE);
    EXPECT_EQ(source.get_display_name(), L"Source Minimum");
    point.connect(nullptr);

    auto& angle = fixture.control<AngleControlComponent>(L"AngleControl", L"angle");
    angle.set_real(90.0);
    point.connect(&angle);
    angle.set_use_remapping(true);
    Property offset = point.get_property(L"RemapperHueOffset", 1);
    EXPECT_EQ(offset.get_type(), PROPERTY_ANGLE);
    EXPECT_EQ(offset.get_display_name(), L"Hue Offset");
    // The reverse of the slider case: an angle control does not serve the minimum and maximum
    // colours.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { point.get_property(L"RemapperMinimum", 1); }),
              L"Unable to get property 'RemapperMinimum' because of incompatible connected control type for "
              L"connection point " +
                  point.describe() + L".");
    // Taken by value with the offset still untouched, so the later read has something to differ
    // from.
    const RGBAColor before = point.get_color_value();
    offset.set_angle(120.0);
    // set_angle changed just the local copy; this call stores the offset in the point's remapper,
    // and the next colour read uses it.
    point.set_property(offset);
    EXPECT_EQ(point.get_user_remapper().m_offset, 120.0);
    const RGBAColor after = point.get_color_value();
    EXPECT_NE(after.r, before.r) << "the hue moved by the offset";
    // Hue 90 + 120 = 210 at the base colour's saturation and brightness: (0, 0.5, 1).
    expect_color(after, 0.0, 0.5, 1.0, 1.0);
}
