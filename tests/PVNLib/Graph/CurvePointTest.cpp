/*
 * Checks the two ways a curve connection point gets its curve. A point without the required flag
 * picks a preset from a list by index, and a numeric control can drive that index; a required
 * point falls back on a default curve of its own and refuses the list operations. The fixture
 * rebuilds the manager with a presets resource before it creates the owner map, and the tests add
 * points to that map's interface. Several tests compare whole error messages, so the wording and
 * the object descriptions in them are part of what is checked.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPoints/CurveConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"
#include "PVNLib/Graph/Controls/CurveControlComponent.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/ServiceComponents.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Returns the message for an exact comparison; an exception of any other type escapes and fails
// the test.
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

// An empty curve presets resource: only the reserved preset "Linear" is known.
const DataItem& empty_curve_presets()
{
    // Static, because managers are given its address: the item outlives every fixture that uses
    // it.
    static const DataItem presets = [] {
        DataItem item(L"CurvePresets");
        // The Index has to be there even though it lists no entries.
        item.add_unique_item(L"Index");
        return item;
    }();
    return presets;
}

struct CurveFixture : ModelFixture
{
    CurveFixture() { register_builtin_control_components(); }

    // Curve presets are resolved through the manager, so it is rebuilt with a presets resource.
    TestMap& create_owner()
    {
        // The old manager is released and replaced before the owner is created, because a map made
        // by the old manager would be destroyed with it.
        manager->release();
        manager = std::make_unique<ComponentManager>(dispatcher, &empty_curve_presets());
        return create_map(L"owner");
    }

    // The name also serves as the second descriptor argument. The point is looked up again after
    // being added, and the reference cast throws std::bad_cast if the interface made a different
    // kind of point.
    CurveConnectionPoint& add_point(const std::wstring& name, uint32_t flags, uint32_t group_interface = 0)
    {
        owner.get_interface().add_connection_point(
            ConnectionPointDescriptor(name, name, CONNECTION_POINT_CURVE, flags, group_interface, 0));
        return dynamic_cast<CurveConnectionPoint&>(*owner.get_interface().get_connection_point(name));
    }
    template <class T>
    T& control(const wchar_t* class_name, const std::wstring& name)
    {
        return dynamic_cast<T&>(*manager->create_component(class_name, name));
    }

    // This initializer runs after the ModelFixture base is built but before the constructor body.
    // The manager is therefore replaced before the control classes are registered and before any
    // test can hold a component.
    TestMap& owner = create_owner();
};

} // namespace

TEST(CurvePointTest, PresetPointSelectsTheSharedPresetCurve)
{
    CurveFixture fixture;
    CurveConnectionPoint& point = fixture.add_point(L"Profile", 0);
    EXPECT_EQ(point.get_string_count(), 1u);
    EXPECT_EQ(point.get_string(0), L"Linear");
    // No preset is selected yet. The same all-ones value appears as 4294967295 in the range error
    // of get_curve() below.
    EXPECT_EQ(point.get_stored_value(), 0xFFFFFFFFu);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { point.get_curve(); }),
              L"Strings index 4294967295 is out of range for connection point " + point.describe() + L".");
    // The manager's address is part of the message, so the expected text is formatted from the
    // same pointer.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { point.add_string(L"Missing"); }),
              Zelk::Strings::format(L"Curve preset 'Missing' could not be found in component manager %p, "
                                    L"connection point %ls.",
                                    static_cast<const void*>(fixture.manager.get()), point.describe().c_str()));
    point.set_unsigned_value(0);
    Curve* curve = point.get_curve();
    EXPECT_EQ(curve->get_class_info().get_class_name(), L"DefaultCurve");
    EXPECT_TRUE(fixture.manager->has_curve_preset(&point));
    // Selecting index 0 and fetching its curve leaves the point holding exactly one reference;
    // removing the point brings the count back to 0.
    EXPECT_EQ(fixture.manager->get_curve_preset_references(L"Linear"), 1);
    // Releasing the point gives the preset back.
    fixture.owner.get_interface().remove_connection_point(L"Profile");
    EXPECT_EQ(fixture.manager->get_curve_preset_references(L"Linear"), 0);
}

TEST(CurvePointTest, RequiredPointKeepsItsDefaultCurveBehindConnections)
{
    CurveFixture fixture;
    CurveConnectionPoint& point = fixture.add_point(L"Shape", CONNECTION_POINT_REQUIRED);
    ASSERT_TRUE(point.has_default_curve());
    RenderableComponent* fallback = point.get_default_curve();
    // The default is handed out as a RenderableComponent, so it is cast to Curve before the
    // pointers are compared.
    EXPECT_EQ(point.get_curve(), dynamic_cast<Curve*>(fallback));
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { point.get_unsigned_value(); }),
              L"Cannot get unsigned value for required connection point " + point.describe() + L".");
    EXPECT_THROW(point.get_remapper_target_name(), Zelk::StateError);

    auto& control = fixture.control<CurveControlComponent>(L"CurveControl", L"curve");
    point.connect(&control);
    EXPECT_EQ(point.get_curve(), control.get_curve());
    // The default curve stays attached while the control supplies the curve, which lets
    // connect(nullptr) return to the same object.
    EXPECT_TRUE(fallback->is_connected_to(&point));
    point.connect(nullptr);
    EXPECT_EQ(point.get_curve(), dynamic_cast<Curve*>(fallback));
    auto& slider = fixture.control<IntSliderControlComponent>(L"IntSliderControl", L"int");
    // A required point needs a curve it can sample, so an integer slider is refused here, and so
    // is a map below.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { point.connect(&slider); }),
              L"Connection point '" + point.describe() + L"' requires samplable connected component.");
    EXPECT_THROW(point.connect(&fixture.create_map(L"map")), Zelk::RuntimeError);

    point.set_visible(false);
    // Hiding the point removes it from the default curve's outgoing connections, and showing it
    // puts back a single one.
    EXPECT_EQ(fallback->get_outgoing_connections().count(&point), 0u);
    point.set_visible(true);
    EXPECT_EQ(fallback->get_outgoing_connections().count(&point), 1u);

    // With the extra flag the required point gets no default curve, so it has no source until
    // something is connected, and get_curve() throws instead of returning null.
    CurveConnectionPoint& supplied = fixture.add_point(L"Supplied", CONNECTION_POINT_REQUIRED | 0x2);
    EXPECT_FALSE(supplied.has_samplable_source());
    EXPECT_EQ(message_of<Zelk::StateError>([&] { supplied.get_curve(); }),
              L"Unable to get curve in the connection point Supplied (owner) : default curve is not initialized");
}

TEST(CurvePointTest, ProxyControlTurnsTheDefaultCurveOffAndBack)
{
    CurveFixture fixture;
    CurveConnectionPoint& point = fixture.add_point(L"Shape", CONNECTION_POINT_REQUIRED, 1);
    auto& control = fixture.control<CurveControlComponent>(L"CurveControl", L"curve");
    // A proxy control supplies the curve, so the point drops its default. Clearing the proxy has
    // to restore it, or the required point would be left without a curve.
    point.set_proxy_control_component(&control);
    EXPECT_TRUE(point.is_self_supplied());
    EXPECT_FALSE(point.has_default_curve());
    point.set_proxy_control_component(nullptr);
    EXPECT_FALSE(point.is_self_supplied());
    EXPECT_TRUE(point.has_default_curve());
}

TEST(CurvePointTest, NumericControlsSelectPresetsThroughTheListRemapping)
{
    CurveFixture fixture;
    CurveConnectionPoint& point = fixture.add_point(L"Profile", 0);
    auto& slider = fixture.control<IntSliderControlComponent>(L"IntSliderControl", L"int");
    // The slider counts list entries from 1 and the point from 0, so 1 selects index 0. With a
    // single string, 3 is clamped to that same index, and the clamp warning reports it.
    slider.set_unsigned(1);
    point.connect(&slider);
    EXPECT_EQ(point.get_unsigned_value(), 0u);
    slider.set_unsigned(3); // above the single string: the last one
    EXPECT_EQ(point.get_unsigned_value(), 0u);
    EXPECT_TRUE(point.needs_clamp_warning());
    EXPECT_EQ(point.get_curve()->get_class_info().get_class_name(), L"DefaultCurve");
    // The renderer samples the chosen preset, not the slider.
    EXPECT_EQ(SamplableComponent::get_input_source(point), point.get_curve());
    EXPECT_EQ(point.get_remapper_target_name(), L"List");
    EXPECT_TRUE(point.is_connection_sensible());
    point.connect(nullptr);

    auto& value = fixture.control<ValueControlComponent>(L"ValueControl", L"value");
    point.connect(&value);
    // Turned on after connecting, so the stored item has to carry the source range as well as the
    // source's id.
    value.set_use_remapping(true);
    DataItem item(L"Profile");
    point.store(item);
    EXPECT_EQ(item.get_parameter(L"source").get_id(), L"value");
    EXPECT_TRUE(item.has_item(L"SourceMinimum"));
    PropertiesList properties;
    point.get_properties(properties, PROPERTY_INTERFACE_ALL);
    EXPECT_EQ(properties.size(), 4u);
}

TEST(CurvePointTest, RequiredPointRefusesEveryListOperation)
{
    CurveFixture fixture;
    CurveConnectionPoint& point = fixture.add_point(L"Shape", CONNECTION_POINT_REQUIRED);
    // Two descriptions of the point are in use: some messages contain this one and others the text
    // from describe(), so they cannot be swapped.
    const std::wstring object = Zelk::describe_object(&point);
    const std::wstring count = L"Strings count getter available for non-required connection points " + object + L".";
    const std::wstring remapper = L"Remapper settings are available for non-required connection points only.";
    const std::wstring conversions = L"Conversions to list are available for non-required connection points only.";
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    // The lambdas capture the point and the two range variables by reference, which works because
    // they run within this function. Each case pairs one refused call with its complete message.
    const std::vector<std::pair<std::function<void()>, std::wstring>> cases{
        {[&] { point.get_string_count(); }, count},
        {[&] { point.get_unsigned_range(minimum, maximum); }, count},
        {[&] { point.get_string(0); }, L"Strings getter available for non-required connection points " + object + L"."},
        {[&] { point.add_string(L"Linear"); },
         L"Strings adder available for non-required connection points " + object + L"."},
        {[&] { point.check_string_index(0); }, L"Range checks are available for non-required connection points only."},
        {[&] { point.set_unsigned_value(0); },
         L"Cannot set unsigned value for required connection point " + point.describe() + L"."},
        {[&] { point.reset_remapper(); }, remapper},
        {[&] { point.get_remapper(); }, remapper},
        {[&] { point.convert_bool_to_list(true); }, conversions},
        {[&] { point.convert_ranged_unsigned_to_list(1, 1, 3); }, conversions},
        {[&] {
             point.convert_color_to_list(RGBAColor{1.0, 1.0, 1.0, 1.0});
         },
         conversions},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(message_of<Zelk::RuntimeError>(call), expected);

    // Files and properties leave the list value and its remapper out.
    DataItem item(L"Shape");
    point.store_value(item);
    EXPECT_FALSE(item.has_parameter(L"value"));
    // The item holds no list value, and fetching a required point from it must still succeed.
    point.fetch(item);
    PropertiesList properties;
    point.get_properties(properties, PROPERTY_INTERFACE_ALL);
    EXPECT_FALSE(has_property(properties, L"RemapperChecked"));
    EXPECT_THROW(point.get_property(L"StoredValue", 1), PropertyNotFoundError);
}
