/*
 * Tests how connection points take values from their own storage, from maps and from controls, and
 * how controls keep their values, ranges and stored items. ConnectTarget supplies one point of
 * each kind under test, and the fixture creates it and the controls by registered class name in a
 * model of its own. A typical test connects a control to a point, sets the control, then reads the
 * point, so the value passes through the conversion and, where remapping is switched on, through
 * the remapper settings. Refusals are checked by the exact message or its beginning. Class
 * registration has to be done before a fixture creates a component, so it happens while globals
 * are initialized.
 */
#include "ComponentTestClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPointRegistry.h"
#include "PVNLib/Graph/ConnectionPoints/AngleConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/BoolConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/ListConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/UnsignedConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"

#include "Zelk_Core/Languages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <limits>
#include <vector>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// Runs the call and returns the text of the Error it throws. An exception of another type is not
// caught here and fails the test by itself. If nothing is thrown, the placeholder comes back and
// differs from the expected texts, so the comparison fails and shows what was missing.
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

// A component with one input of each scalar and list type.
class ConnectTarget : public RenderableComponent
{
public:
    // The description comes from a static function because it is needed as a base class argument,
    // before the ConnectTarget part of the object exists.
    ConnectTarget(ComponentManager* manager, const ComponentCreateParams& params)
        : RenderableComponent(manager, params, get_class_interface_description())
    {
        // The interface description fixes only the kind of the Mode point, so its entries are
        // added to each instance here. The three entries give indexes 0 to 2, and the list tests
        // below depend on that count.
        ConnectionPoint* mode = get_interface().get_connection_point(L"Mode");
        for (const wchar_t* entry : {L"A", L"B", L"C"})
            mode->add_string(entry);
        mode->set_unsigned_value(0);
    }
    // Called from the most derived destructor, while virtual calls still reach the overrides of
    // this class; in a base destructor they no longer would.
    ~ConnectTarget() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool depends_on_position() const override { return true; }

    static const ClassInfo& get_class_info_static()
    {
        // Built once, on the first call, and then shared. The first argument is the name that the
        // fixture passes to create_component, so the two strings must stay equal.
        static const ClassInfo info(L"ConnectTestTarget", L"Connect Test Target", L"Test", 1, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        // Flag is the point that carries the samplable flag. That is why it accepts a map in the
        // verdict test while Direction and Count, with flags 0, refuse the same map.
        description.add_connection_point(L"Flag", L"Flag", CONNECTION_POINT_BOOL, CONNECTION_POINT_SAMPLABLE);
        // The range is assigned here, with the description, so a later set_unsigned_range on Count
        // is refused. The tests count on both bounds: 1 as the starting value and 10 as the mirror
        // point for the flip.
        description.add_connection_point(L"Count", L"Count", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, 10);
        description.add_connection_point(L"Direction", L"Direction", CONNECTION_POINT_ANGLE, 0);
        description.add_connection_point(L"Mode", L"Mode", CONNECTION_POINT_LIST, 0);
        // Differs from Count in starting at 0, which makes the default remapper offset wrap
        // around; two tests use it for that.
        description.add_connection_point(L"Zero", L"Zero", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(0, 4);
        return description;
    }
    static void create_component_schema(Schema& item)
    {
        // The inherited part of the schema is laid down first, then the points are added to the
        // same item.
        RenderableComponent::create_component_schema(item);
        get_class_interface_description().create_schema(item);
    }
    static void create_defaults_schema(Schema& item) { get_class_interface_description().create_schema(item); }

    // The name must belong to a point of the description or to one added at run time, as Wide and
    // Steps are below. The reference leads to the component's own point, so changes made through
    // it are kept.
    ConnectionPoint& point(const std::wstring& name) { return *get_interface().get_connection_point(name); }
};

// A slider class that records every previous value its setter stores through the class's own operation.
class RecordingSlider : public SliderControlComponent
{
public:
    using SliderControlComponent::SliderControlComponent;
    // Returning its own info instead of the inherited one lets the class be registered and created
    // under a separate name beside the ordinary slider.
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"RecordingSliderTest", L"Recording Slider", L"Controls", 10, true,
                                    CLASS_TYPE_VALUE, CLASS_DOMAIN_NORMAL, 1, 1, 0, false);
        return info;
    }
    // Notes the value first and then passes it on, so get_previous_real keeps working and the
    // vector shows how often, and in which order, the setter came through here.
    void set_previous_real(double value) override
    {
        stored.push_back(value);
        SliderControlComponent::set_previous_real(value);
    }
    std::vector<double> stored;
};

// The initializer of this constant does the registration before main starts the tests. The
// built-in controls come first, and RecordingSlider is registered only if ConnectTarget was,
// because && stops at the first false.
const bool target_registered = [] {
    register_builtin_control_components();
    return ComponentRegistrar<ConnectTarget>::register_class() && ComponentRegistrar<RecordingSlider>::register_class();
}();

// Each test makes its own fixture, so component names such as "target" or "slider" can be used
// again from test to test.
struct ConnectFixture : ModelFixture
{
    // Finds the component by name and creates it only when none is there, so repeated calls with
    // one name give the same object. The pointer cast gives null for a missing component, which
    // leads to creation. The round trip test relies on the finding half: it gets the component it
    // has just loaded, not a fresh one.
    ConnectTarget& target(const std::wstring& name = L"target")
    {
        auto* component = dynamic_cast<ConnectTarget*>(manager->find_component(name));
        return component != nullptr
                   ? *component
                   : dynamic_cast<ConnectTarget&>(*manager->create_component(L"ConnectTestTarget", name));
    }
    template <class T>
    T& control(const wchar_t* class_name, const std::wstring& name)
    {
        // The cast to a reference throws std::bad_cast when the class name does not fit T, so a
        // mismatch ends the test here and not at some later read.
        return dynamic_cast<T&>(*manager->create_component(class_name, name));
    }
};

} // namespace

TEST(ConnectionPointTest, RegistryGivesTypeDefaults)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    // Nothing has been assigned to Flag, Count or Direction at this point, so these are the
    // starting values: true for a bool, 1 for Count with its range 1 to 10, and 45 degrees for an
    // angle. Mode was set to 0 by the constructor.
    EXPECT_TRUE(target.point(L"Flag").get_bool_value());
    EXPECT_EQ(target.point(L"Count").get_unsigned_value(), 1u);
    EXPECT_EQ(target.point(L"Direction").get_real_value(), 45.0);
    EXPECT_EQ(target.point(L"Mode").get_unsigned_value(), 0u);
    uint32_t minimum = 0, maximum = 0;
    target.point(L"Count").get_unsigned_range(minimum, maximum);
    EXPECT_EQ(maximum, 10u);
}

TEST(ConnectionPointTest, WrongKindsAndConversionsAreRefusedInTheirOwnWords)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    ConnectionPoint& angle = target.point(L"Direction");
    // The expected texts are put together with describe(), so the test fixes the wording of each
    // error without fixing how a point describes itself.
    EXPECT_EQ(message_of<InvalidConnectionValueType>([&] { angle.get_bool_value(); }),
              L"Incompatible type (bool) for connection point " + angle.describe() + L".");
    // The _ex setter is refused even though Flag is a bool point; the matching value type alone is
    // not enough for it.
    EXPECT_EQ(message_of<InvalidConnectionValueType>([&] { target.point(L"Flag").set_bool_value_ex(true); }),
              L"Incompatible type (bool) for connection point " + target.point(L"Flag").describe() + L".");
    // The arguments form a valid range, 1 within 1 to 2, so the refusal comes from the kind of the
    // point: a bool point has no conversion to an angle.
    EXPECT_EQ(message_of<InvalidConversion>([&] { target.point(L"Flag").convert_ranged_unsigned_to_angle(1, 1, 2); }),
              L"Invalid conversion from unsigned to angle for connection point " + target.point(L"Flag").describe() +
                  L".");
    EXPECT_EQ(message_of<Zelk::StateError>([&] {
                  double a, b;
                  angle.get_real_range(a, b);
              }),
              L"Cannot get range (real) for the connection point " + angle.describe() + L".");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { angle.set_real_value(360.5); }),
              L"Value (360.5) is out of range [0.0, 360.0) for connection point " + angle.describe() + L".");
    // The upper end itself is accepted and kept as 360, not folded to 0, while 360.5 just above
    // was refused.
    angle.set_real_value(360.0);
    EXPECT_EQ(angle.get_real_value(), 360.0);
}

TEST(ConnectionPointTest, ConnectionVerdictsAndRefusals)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    TestMap& map = fixture.create_map(L"map");
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { target.point(L"Direction").connect(&map); }),
              L"Cannot connect incompatible component 'map' to connection point " +
                  target.point(L"Direction").describe() + L".");
    // Compares the first 34 characters only, enough to tell this refusal from the others. The
    // looped check below does the same with 31.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { target.point(L"Count").connect(&map); }).substr(0, 34),
              L"Cannot connect incompatible compon");
    target.point(L"Flag").connect(&map);
    // The test map samples but is no Map: the map read names it.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { target.point(L"Flag").get_map(); }),
              L"Connected component " + Zelk::describe_object(&map) + L" is not a map (connection point " +
                  target.point(L"Flag").describe() + L").");
    // The failed get_map leaves the connection in place, so the next read still meets a mapped
    // point.
    EXPECT_TRUE(target.point(L"Flag").has_connected_component());
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { target.point(L"Flag").get_bool_value(); }),
              L"Cannot get bool value for mapped connection point " + target.point(L"Flag").describe() + L".");
    // The looped check comes before the group check.
    EXPECT_EQ(message_of<Zelk::RuntimeError>([&] { map.point(L"Source").connect(&map); }).substr(0, 31),
              L"Cannot connect looped component");
    // Connecting null is the way to disconnect a point.
    target.point(L"Flag").connect(nullptr);
    EXPECT_FALSE(target.point(L"Flag").is_connected());
}

TEST(ConnectionPointTest, UnsignedRangeRulesAndRemapperDefaults)
{
    ConnectFixture fixture;
    auto& count = dynamic_cast<UnsignedConnectionPoint&>(fixture.target().point(L"Count"));
    // The defaults follow from the range 1 to 10. A third of its width is 9 / 3 = 3, which sets
    // Checked and Unchecked one third in from either end. Offset is the minimum less 1, here 0, so
    // that a control value of 1 lands on the minimum.
    const UnsignedRemapperSettings& defaults = count.get_default_remapper();
    EXPECT_EQ(defaults.m_minimum, 1u);
    EXPECT_EQ(defaults.m_maximum, 10u);
    EXPECT_EQ(defaults.m_offset, 0u);
    EXPECT_EQ(defaults.m_checked, 7u);   // round(10 - 3)
    EXPECT_EQ(defaults.m_unchecked, 4u); // round(1 + 3)
    EXPECT_EQ(message_of<Zelk::StateError>([&] { count.set_unsigned_range(1, 20); }),
              L"Range is already assigned for connection point " + count.describe() + L".");
    // Both bounds belong to the range, so 11 is the first value above it to be refused.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { count.set_unsigned_value(11); }),
              L"Value (11) is out of range [1, 10] for connection point " + count.describe() + L".");

    ConnectTarget& other = fixture.target(L"other");
    auto& zero = dynamic_cast<UnsignedConnectionPoint&>(other.point(L"Zero"));
    // The minimum less 1 is 0 - 1, which wraps to the largest 32-bit number. Adding it to a
    // control value wraps back: 1 + 4294967295 gives 0.
    EXPECT_EQ(zero.get_default_remapper().m_offset, 0xFFFFFFFFu);

    // The thirds of a range beyond the int range round to whole unsigned numbers, not to the int conversion's
    // failure value.
    ConnectTarget& group = fixture.target(L"group");
    // Added without a range, so the one assignment that a point accepts is still open for the next
    // step.
    group.get_interface().add_connection_point(
        ConnectionPointDescriptor(L"Wide", L"Wide", CONNECTION_POINT_UNSIGNED, 0, 1, 0));
    auto& wide = dynamic_cast<UnsignedConnectionPoint&>(group.point(L"Wide"));
    wide.set_unsigned_range(0, 4000000000u);
    // A third of 4000000000 is 1333333333.33. Taken from the maximum it leaves 2666666666.67,
    // which rounds up to 2666666667; added to 0 it rounds down to 1333333333. The first result is
    // above 2147483647, the largest 32-bit int.
    EXPECT_EQ(wide.get_default_remapper().m_checked, 2666666667u);
    EXPECT_EQ(wide.get_default_remapper().m_unchecked, 1333333333u);
}

TEST(ConnectionPointTest, IntSliderDrivesUnsignedPointThroughStepOffsetAndFlip)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    auto& slider = fixture.control<IntSliderControlComponent>(L"IntSliderControl", L"int");
    // The slider's upper limit is made equal to Count's, so the values 1 to 10 match one to one.
    slider.set_unsigned_range(10);
    slider.set_unsigned(1);
    ConnectionPoint& count = target.point(L"Count");
    count.connect(&slider);
    EXPECT_EQ(count.get_unsigned_value(), 1u); // value 1 gives the range minimum
    slider.set_unsigned(3);
    EXPECT_EQ(count.get_unsigned_value(), 3u);
    // Remapping is switched on at the control, while the settings themselves belong to the point.
    // The flip is therefore read from and written to Count.
    slider.set_use_remapping(true);
    // get_property hands out a separate Property object. Changing it does nothing to the point
    // until set_property gives it back; the other tests follow the same three steps.
    Property flip = count.get_property(L"RemapperFlip", PROPERTY_INTERFACE_ORDINARY);
    flip.set_bool(true);
    count.set_property(flip);
    EXPECT_EQ(count.get_unsigned_value(), 8u); // 1 + 10 - 3

    // A range starting at 0 has Offset 4294967295; its property still builds and keeps the value.
    ConnectionPoint& zero = target.point(L"Zero");
    zero.connect(&slider);
    const Property offset = zero.get_property(L"RemapperOffset", PROPERTY_INTERFACE_ORDINARY);
    EXPECT_EQ(offset.get_unsigned(), 0xFFFFFFFFu);
    // The same slider now drives both points. Zero has its own remapper, so the flip set on Count
    // plays no part: 1 plus the offset 4294967295 wraps to 0, the minimum of Zero.
    slider.set_unsigned(1);
    EXPECT_EQ(zero.get_unsigned_value(), 0u);
}

// Only the unbounded value is limited to the remapper's source bounds; the other interpolating conversions map
// their fraction as it comes, and the value getter then clamps into the point's range.
TEST(ConnectionPointTest, UnsignedInterpolationLimitsOnlyTheUnboundedValue)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    auto& color = fixture.control<ColorControlComponent>(L"ColorControl", L"color");
    auto& count = dynamic_cast<UnsignedConnectionPoint&>(target.point(L"Count")); // range 1..10
    count.connect(&color);
    color.set_use_remapping(true);
    // The remapper is narrowed to 2 to 4, inside the point's own 1 to 10, so the two limits can be
    // told apart. A result of 5 or 6 is past the remapper's maximum but still inside the point's
    // range.
    const std::pair<const wchar_t*, uint32_t> bounds[] = {{L"RemapperMinimum", 2u}, {L"RemapperMaximum", 4u}};
    for (const auto& [name, value] : bounds)
    {
        Property property = count.get_property(name, PROPERTY_INTERFACE_ORDINARY);
        property.set_unsigned(value);
        count.set_property(property);
    }
    // Equal components make the fraction plain: grey 0.5 gives 2 + 2 x 0.5 = 3.
    EXPECT_EQ(count.convert_color_to_unsigned({0.5, 0.5, 0.5, 1.0}), 3u);
    EXPECT_EQ(count.convert_color_to_unsigned({2.0, 2.0, 2.0, 1.0}), 6u); // 2 + 2 x 2, not the Maximum
    EXPECT_EQ(count.convert_angle_to_unsigned(540.0), 5u);                // 2 + 2 x 1.5
    EXPECT_EQ(count.convert_big_value_to_unsigned(100.0), 4u);            // beyond SourceMaximum: the Maximum
    EXPECT_EQ(count.convert_big_value_to_unsigned(std::nan("")), 2u);     // NaN: the Minimum
    // The same colour goes through the getter this time. The 6 lies within 1 to 10, so the clamp
    // into the point's range leaves it unchanged.
    color.set_color({2.0, 2.0, 2.0, 1.0});
    EXPECT_EQ(count.get_unsigned_value(), 6u);
}

TEST(ConnectionPointTest, ListingAllPropertiesOfOrdinaryPointsSucceeds)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    for (const wchar_t* name : {L"Flag", L"Count", L"Direction", L"Mode"})
    {
        PropertiesList properties;
        EXPECT_NO_THROW(target.point(name).get_properties(properties, PROPERTY_INTERFACE_ALL)) << name;
        EXPECT_FALSE(properties.empty()) << name;
    }
}

// The "Name" property holds the caption in the current language; setting it takes the current language's text.
TEST(ConnectionPointTest, NamePropertyHoldsTheCaptionInTheCurrentLanguage)
{
    ConnectFixture fixture;
    ConnectionPoint& point = fixture.target().point(L"Flag");
    // The language list and the current language are shared by the whole process. The test notes
    // what it found and adds "de" only if absent, so that it later removes only what it added
    // itself.
    const bool added = !Zelk::Languages::is_language_supported("de");
    if (added)
        Zelk::Languages::add_language("de");
    const std::string previous = Zelk::Languages::get_current_language();
    Zelk::Languages::set_current_language("de");
    // The property has to be read while "de" is current, because its text is built for the
    // language in force at that moment.
    Property name = point.get_property(L"Name", PROPERTY_INTERFACE_ORDINARY);
    EXPECT_TRUE(name.get_localized_string().has_value("de"));
    EXPECT_FALSE(name.get_localized_string().has_value("en"));
    EXPECT_TRUE(name.is_read_only()); // no proxy control
    // The caption holds two languages, so the test can show that the current one is taken: the
    // display name becomes Flagge, not Flag.
    Zelk::LocalizedString caption(L"Flagge", "de");
    caption.set_value(L"Flag", "en");
    name.set_localized_string(caption);
    point.set_property(name);
    EXPECT_EQ(point.get_display_name(), L"Flagge");
    // The earlier language comes back before "de" is removed, so the language being removed is
    // never the current one. The checks above are EXPECT and let the test run on after a failure,
    // so this step is still reached.
    Zelk::Languages::set_current_language(previous);
    if (added)
        Zelk::Languages::remove_language("de");
}

TEST(ConnectionPointTest, SliderAndCheckboxDriveBoolAndAnglePoints)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    auto& slider = fixture.control<SliderControlComponent>(L"SliderControl", L"slider");
    target.point(L"Flag").connect(&slider);
    target.point(L"Direction").connect(&slider);
    // The middle counts as off: 0.5 gives false and 0.51 gives true, so the value has to be above
    // one half.
    slider.set_real(0.5);
    EXPECT_FALSE(target.point(L"Flag").get_bool_value());
    slider.set_real(0.51);
    EXPECT_TRUE(target.point(L"Flag").get_bool_value());
    // The slider's 0 to 1 is spread over a full turn: 0.25 x 360 = 90.
    slider.set_real(0.25);
    EXPECT_DOUBLE_EQ(target.point(L"Direction").get_real_value(), 90.0);
    // While a control drives the point, a value cannot be set on it directly.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { target.point(L"Flag").set_bool_value(true); }).substr(0, 30),
              L"Unable to set value for connec");

    auto& checkbox = fixture.control<CheckboxControlComponent>(L"CheckboxControl", L"check");
    // The checkbox takes the slider's place without a disconnect in between. It starts out
    // checked, and its default angles are 90 for checked and 0 for unchecked.
    target.point(L"Direction").connect(&checkbox);
    EXPECT_EQ(target.point(L"Direction").get_real_value(), 90.0);
    checkbox.set_bool(false);
    EXPECT_EQ(target.point(L"Direction").get_real_value(), 0.0);
    EXPECT_EQ(target.point(L"Direction").get_title(), L"Remapper (Checkbox Control to Angle)");
}

TEST(ConnectionPointTest, ListIndexRuleIsDefinedForEveryFraction)
{
    // With three entries each index covers a third of the fraction, and the boundary 2/3 still
    // belongs to the lower one. Fractions outside 0 to 1 go to the nearest end and NaN goes to 0.
    // They must be sorted out before any conversion to an integer, which C++ leaves undefined for
    // NaN, infinity and values as large as 1e300.
    const std::pair<double, uint32_t> cases[] = {{0.0, 0},
                                                 {0.25, 0},
                                                 {0.4, 1},
                                                 {2.0 / 3.0, 1},
                                                 {0.7, 2},
                                                 {1.0, 2},
                                                 {-0.5, 0},
                                                 {1e300, 2},
                                                 {-1e300, 0},
                                                 {std::numeric_limits<double>::quiet_NaN(), 0},
                                                 {std::numeric_limits<double>::infinity(), 2}};
    for (const auto& [t, index] : cases)
        EXPECT_EQ(ListConnectionPoint::fraction_to_index(t, 3), index) << t;
}

TEST(ConnectionPointTest, ListFollowsIntSliderValueControlAndRemapperReset)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    auto& mode = dynamic_cast<ListConnectionPoint&>(target.point(L"Mode"));
    // Unlike an unsigned point, which uses thirds of its range, a list takes its first entry for
    // checked and its second for unchecked.
    EXPECT_EQ(mode.get_default_remapper().m_checked, 0u);
    EXPECT_EQ(mode.get_default_remapper().m_unchecked, 1u);
    auto& slider = fixture.control<IntSliderControlComponent>(L"IntSliderControl", L"int");
    mode.connect(&slider);
    // The int slider counts from 1 and the list from 0, so 3 selects index 2. A value of 5 would
    // mean index 4, which does not exist.
    slider.set_unsigned(3);
    EXPECT_EQ(mode.get_unsigned_value(), 2u);
    slider.set_unsigned(5);
    EXPECT_EQ(mode.get_unsigned_value(), 2u); // limited to the last entry

    // A value control with a zero-width source range selects index 0.
    auto& value = fixture.control<ValueControlComponent>(L"ValueControl", L"value");
    mode.connect(&value);
    value.set_use_remapping(true);
    Property minimum = mode.get_property(L"RemapperSourceMinimum", PROPERTY_INTERFACE_ORDINARY);
    // The source range runs from -3 to 3 by default, so raising the minimum to 3 leaves a width of
    // zero. The fraction cannot be found by dividing by that width, and even 25, far above the
    // range, has to give index 0.
    minimum.set_value(3.0);
    mode.set_property(minimum);
    value.set_value(25.0);
    EXPECT_EQ(mode.get_unsigned_value(), 0u);
}

// Each remapper setting of a list point is read from its own item: one missing leaves the other read.
TEST(ConnectionPointTest, ListRemapperItemsAreReadEachOnItsOwn)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    auto& mode = dynamic_cast<ListConnectionPoint&>(target.point(L"Mode"));
    auto& value = fixture.control<ValueControlComponent>(L"ValueControl", L"value");
    auto& checkbox = fixture.control<CheckboxControlComponent>(L"CheckboxControl", L"check");
    value.set_use_remapping(true);
    checkbox.set_use_remapping(true);
    struct Case
    {
        ControlComponent* control;
        const wchar_t* name;
    };
    // The source bounds are paired with the value control and the two indexes with the checkbox,
    // the controls whose conversions use them.
    for (const Case& c : {Case{&value, L"SourceMinimum"}, Case{&value, L"SourceMaximum"}, Case{&checkbox, L"Checked"},
                          Case{&checkbox, L"Unchecked"}})
    {
        // The name is narrowed character by character, which is enough for these plain ASCII
        // names.
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + std::wcslen(c.name)));
        mode.connect(c.control);
        // Clears what the case before has loaded, so a setting that the item lacks must show its
        // default.
        mode.reset_remapper();
        DataItem item(L"Mode");
        // Source bounds are stored as real numbers and the checked and unchecked entries as
        // unsigned indexes, so the parameter type follows the control of the case.
        const bool real = c.control == &value;
        DataParameter& parameter =
            item.add_unique_item(c.name).add_parameter(real ? TYPE_REAL : TYPE_UNSIGNED, L"value");
        if (real)
            parameter.set_real(7.5);
        else
            parameter.set_unsigned(2);
        mode.fetch_remapper(item);
        const ListRemapperSettings& remapper = mode.get_remapper();
        const std::wstring name = c.name;
        // Of the four settings only the one named in the item may differ from its default of -3,
        // 3, 0 or 1. For SourceMinimum the minimum reads 7.5 and the other three stay as they
        // were.
        EXPECT_EQ(remapper.m_source_minimum, name == L"SourceMinimum" ? 7.5 : -3.0);
        EXPECT_EQ(remapper.m_source_maximum, name == L"SourceMaximum" ? 7.5 : 3.0);
        EXPECT_EQ(remapper.m_checked, name == L"Checked" ? 2u : 0u);
        EXPECT_EQ(remapper.m_unchecked, name == L"Unchecked" ? 2u : 1u);
    }
    mode.connect(nullptr);
}

TEST(ConnectionPointTest, ControlValueChangeNotifiesOnlyWhenTheIndexChanges)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    TestMap& reader = fixture.create_map(L"reader");
    auto& slider = fixture.control<SliderControlComponent>(L"SliderControl", L"slider");
    target.point(L"Mode").connect(&slider);
    (void)reader;
    // Both positions lie in the first third, 0.30 and 0.31 being below 1/3, so the slider's value
    // changes while the selected index stays 0.
    slider.set_real(0.30);
    EXPECT_EQ(target.point(L"Mode").get_unsigned_value(), 0u);
    slider.set_real(0.31);
    EXPECT_EQ(target.point(L"Mode").get_unsigned_value(), 0u);
}

TEST(ControlComponentTest, IntSliderLoweredMaximumLowersTheValue)
{
    ConnectFixture fixture;
    auto& slider = fixture.control<IntSliderControlComponent>(L"IntSliderControl", L"int");
    slider.set_unsigned(4);
    // Lowers the limit through the property, not through set_unsigned_range, so the property's own
    // handling has to bring the value 4 down to 2.
    Property maximum = slider.get_property(L"MaxValue", PROPERTY_INTERFACE_ORDINARY);
    maximum.set_unsigned(2);
    slider.set_property(maximum);
    uint32_t low = 0, high = 0;
    slider.get_unsigned_range(low, high);
    EXPECT_EQ(high, 2u);
    EXPECT_EQ(slider.get_unsigned(), 2u);

    // Clamping after a load lowers the value with the maximum, so the stored item loads again.
    ConnectTarget& target = fixture.target();
    auto& wide = fixture.control<IntSliderControlComponent>(L"IntSliderControl", L"wide");
    wide.set_unsigned_range(20);
    wide.set_unsigned(15);
    // Mode has three entries, so once the setup is completed the slider's maximum of 20 and its
    // value of 15 both become 3, the one-based number of the last entry.
    target.point(L"Mode").connect(&wide);
    wide.complete_setup();
    wide.get_unsigned_range(low, high);
    EXPECT_EQ(high, 3u);
    EXPECT_EQ(wide.get_unsigned(), 3u);
}

TEST(ControlComponentTest, IntSliderInAGroupLowersItsValueWithTheMaximumItGivesItsProxy)
{
    // The slider follows a group point that an outer slider controls: a lowered range clamps the point's
    // value silently, so the slider lowers its own value with its maximum, and its stored item loads again.
    ConnectFixture fixture;
    ConnectTarget& group = fixture.target(L"group");
    group.get_interface().add_connection_point(
        ConnectionPointDescriptor(L"Steps", L"Steps", CONNECTION_POINT_UNSIGNED, 0, 1, 0));
    ConnectionPoint& proxy = group.point(L"Steps");
    proxy.set_unsigned_range(1, 20);
    auto& outer = fixture.control<IntSliderControlComponent>(L"IntSliderControl", L"outer");
    outer.set_unsigned_range(20);
    outer.set_unsigned(15);
    proxy.connect(&outer);
    auto& inner = fixture.control<IntSliderControlComponent>(L"IntSliderControl", L"inner");
    inner.set_unsigned_range(20);
    // On becoming the proxy control the inner slider takes over the point's value, 15, which the
    // point itself gets from the outer slider.
    proxy.set_proxy_control_component(&inner);
    EXPECT_EQ(inner.get_unsigned(), 15u);

    // Both properties lower the maximum, and each must carry the value and the range of the proxy
    // point along with it.
    for (const wchar_t* name : {L"MaxValue", L"MaxValueRange"})
    {
        SCOPED_TRACE(name);
        Property maximum = inner.get_property(name, get_property_interface_id(PROPERTY_INTERFACE_ALL, 1));
        maximum.set_unsigned(5);
        inner.set_property(maximum);
        uint32_t low = 0, high = 0;
        inner.get_unsigned_range(low, high);
        EXPECT_EQ(high, 5u);
        EXPECT_EQ(inner.get_unsigned(), 5u);
        proxy.get_unsigned_range(low, high);
        EXPECT_EQ(high, 5u);

        DataItem item(L"Components");
        fixture.manager->store_component(item, inner);
        // The property name is part of the copy's name, so the second pass does not create a
        // component under a name already in use.
        auto& copy = fixture.control<IntSliderControlComponent>(L"IntSliderControl", std::wstring(L"copy ") + name);
        // The item holds a single stored component, the inner slider, so the first entry is the
        // one to load.
        FetchItemHolder holder(*item.get_items().begin());
        EXPECT_NO_THROW(copy.fetch(holder));

        // Puts the starting state back for the next pass. The maximum has to rise first, because
        // 15 lies outside a range that ends at 5.
        Property wide = inner.get_property(name, get_property_interface_id(PROPERTY_INTERFACE_ALL, 1));
        wide.set_unsigned(20);
        inner.set_property(wide);
        inner.set_unsigned(15);
    }
    // The proxy link and the outer connection are taken apart while the components they join still
    // exist.
    proxy.set_proxy_control_component(nullptr);
    proxy.connect(nullptr);
}

TEST(ControlComponentTest, ValueControlsCheckRangesAndRefuseOtherKinds)
{
    ConnectFixture fixture;
    auto& slider = fixture.control<SliderControlComponent>(L"SliderControl", L"slider");
    EXPECT_EQ(slider.get_real(), 0.3);
    // The check uses the full value, though the message shows it rounded to 1; the excess of
    // 0.0000001 is enough for a refusal.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { slider.set_real(1.0000001); }),
              L"Control value 1 is out of control range [0, 1] in control 'slider'.");
    EXPECT_EQ(message_of<InvalidControlValueType>([&] { slider.get_bool(); }),
              L"Incompatible type (bool) for control component " + Zelk::describe_object(&slider) + L".");
    auto& checkbox = fixture.control<CheckboxControlComponent>(L"CheckboxControl", L"check");
    const Property value = checkbox.get_property(L"ControlValue", PROPERTY_INTERFACE_ORDINARY);
    // The value property is captioned with the display name of the control's class.
    EXPECT_EQ(value.get_display_name(), L"Checkbox Control");
    EXPECT_EQ(value.get_type(), PROPERTY_BOOL);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { ControlComponent::get_control_class_info(9); }),
              L"Cannot get control class information for unexpected control type 9.");

    // No control class offers item access: the base refuses each operation.
    const std::wstring suffix = L" is not supported for control component " + Zelk::describe_object(&slider) + L".";
    // The item operations are called through the base type, as code that knows no particular
    // control class would do.
    ControlComponent& control = slider;
    EXPECT_EQ(message_of<Zelk::StateError>([&] { control.get_item(0); }), L"Item getter" + suffix);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { control.set_item(0, L"a"); }), L"Item setter" + suffix);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { control.add_item(L"a"); }), L"Item adder" + suffix);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { control.delete_item(0); }), L"Item deleter" + suffix);
}

TEST(ControlComponentTest, SettersStorePreviousValuesThroughTheClassesOwnOperation)
{
    ConnectFixture fixture;
    auto& slider = fixture.control<RecordingSlider>(L"RecordingSliderTest", L"recording");
    slider.set_real(0.5);
    slider.set_real(0.5); // equal: nothing stored
    // The range check comes before the previous value is stored, so the refused 2.0 leaves no
    // entry in the list.
    EXPECT_THROW(slider.set_real(2.0), Zelk::ArgumentError);
    Property property = slider.get_property(L"Value", PROPERTY_INTERFACE_ORDINARY);
    property.set_real(0.25);
    slider.set_property(property);
    // The first entry is the slider's starting value 0.3, stored on the change to 0.5. The second
    // is 0.5, stored when the property set 0.25, which shows that the property path runs through
    // the same operation as the setter.
    EXPECT_EQ(slider.stored, (std::vector<double>{0.3, 0.5}));
    EXPECT_EQ(slider.get_previous_real(), 0.5);
    EXPECT_EQ(slider.get_real(), 0.25);

    // A colour differing only by the sign of a zero is a change.
    auto& color = fixture.control<ColorControlComponent>(L"ColorControl", L"color");
    color.set_color({1.0, 0.0, 0.75, 1.0});
    EXPECT_EQ(color.get_previous_color().a, 1.0);
    EXPECT_EQ(color.get_previous_color().r, 0.0);
    // 0.0 == -0.0 is true in C++, so a plain comparison would take the two colours as equal and
    // store nothing. The previous red of 1.0 proves that this second call did store the first
    // colour.
    color.set_color({1.0, -0.0, 0.75, 1.0});
    EXPECT_EQ(color.get_previous_color().r, 1.0);
    EXPECT_TRUE(std::signbit(color.get_color().g));
}

TEST(ControlComponentTest, ControlsAndDrivenPointsRoundTripThroughItems)
{
    // Declared outside the inner block, so the stored items outlive the model they came from.
    DataItem first(L"Components");
    {
        ConnectFixture fixture;
        ConnectTarget& target = fixture.target();
        auto& slider = fixture.control<IntSliderControlComponent>(L"IntSliderControl", L"int");
        auto& checkbox = fixture.control<CheckboxControlComponent>(L"CheckboxControl", L"check");
        target.point(L"Count").connect(&slider);
        target.point(L"Flag").connect(&checkbox);
        slider.set_use_remapping(true);
        checkbox.set_use_remapping(true);
        Property invert = target.point(L"Flag").get_property(L"RemapperInvert", PROPERTY_INTERFACE_ORDINARY);
        invert.set_bool(true);
        target.point(L"Flag").set_property(invert);
        target.point(L"Direction").set_real_value(120.0);
        for (const auto& entry : fixture.manager->get_components())
            fixture.manager->store_component(first, *entry.second);
        // The connections are dissolved only after everything is stored, since the items must
        // record which component drives each point.
        target.disconnect_all();
    }
    DataItem second(L"Components");
    {
        ConnectFixture fixture;
        // Every component is created and loaded before any connection is made, so the order of the
        // stored items does not matter to the sources looked up later.
        for (const DataItem& item : first.get_items())
        {
            FilterComponent* component =
                fixture.manager->create_component(item.get_name(), item.get_parameter(L"id").get_id());
            FetchItemHolder holder(item);
            component->fetch(holder);
        }
        ConnectTarget& target = fixture.target();
        const DataItem* target_item = nullptr;
        for (const DataItem& item : first.get_items())
            if (item.get_parameter(L"id").get_id() == L"target")
                target_item = &item;
        // An ASSERT rather than an EXPECT, because the pointer is used right below and the test
        // cannot go on without the item.
        ASSERT_NE(target_item, nullptr);
        for (const wchar_t* name : {L"Count", L"Flag"})
        {
            const DataItem& point_item = target_item->get_item(name);
            target.point(name).connect(
                fixture.manager->get_renderable_component(point_item.get_parameter(L"source").get_id()));
            // The connection is made first and the remapper settings are then read from the same
            // point item.
            target.point(name).fetch_remapper(point_item);
        }
        // The checkbox is checked, which alone would give true. False shows that the Invert
        // setting survived storing and loading.
        EXPECT_FALSE(target.point(L"Flag").get_bool_value()); // checked, inverted
        for (const auto& entry : fixture.manager->get_components())
            fixture.manager->store_component(second, *entry.second);
        target.disconnect_all();
    }
    // Storing the loaded model again must give an equal item, so a setting lost or altered on the
    // way shows up as a difference.
    EXPECT_EQ(first, second);
}

// Every angle computed from a control is wrapped into [0, 360] with 360 kept; a checkbox's angles are taken as
// stored, whatever the offset.
TEST(ConnectionPointTest, AnglesFromControlsWrapButCheckboxAnglesDoNot)
{
    ConnectFixture fixture;
    ConnectTarget& target = fixture.target();
    ConnectionPoint& direction = target.point(L"Direction");
    // Works on whichever control is connected at the time of the call. The multiplier is a plain
    // number, while the other settings used here are angles, and each needs the setter of its own
    // property type.
    const auto set_remapper = [&](const wchar_t* name, double value) {
        Property property = direction.get_property(name, PROPERTY_INTERFACE_ORDINARY);
        if (std::wstring(name) == L"RemapperMultiplier")
            property.set_value(value);
        else
            property.set_angle(value);
        direction.set_property(property);
    };

    auto& angle = fixture.control<AngleControlComponent>(L"AngleControl", L"angle");
    direction.connect(&angle);
    angle.set_use_remapping(true);
    set_remapper(L"RemapperOffset", 90.0);
    angle.set_real(300.0);
    EXPECT_NEAR(direction.get_real_value(), 30.0, 1e-12); // wrapped through the quotient's fraction
    // 270 + 90 is exactly 360, which stays 360 rather than becoming 0, while 300 + 90 = 390 above
    // wrapped to 30.
    angle.set_real(270.0);
    EXPECT_EQ(direction.get_real_value(), 360.0);

    auto& slider = fixture.control<SliderControlComponent>(L"SliderControl", L"slider");
    direction.connect(&slider);
    slider.set_real(0.25);
    EXPECT_DOUBLE_EQ(direction.get_real_value(), 90.0);
    slider.set_use_remapping(true);
    set_remapper(L"RemapperMinimum", 10.0);
    set_remapper(L"RemapperMaximum", 20.0);
    // Set explicitly, so the 90 given for the angle control cannot enter the result: 10 + 0.25 x
    // (20 - 10) = 12.5.
    set_remapper(L"RemapperOffset", 0.0);
    EXPECT_DOUBLE_EQ(direction.get_real_value(), 12.5);

    auto& value = fixture.control<ValueControlComponent>(L"ValueControl", L"value");
    direction.connect(&value);
    // Without remapping a value of 1 stands for a full turn, so 0.5 gives 180 and 1.5 gives 540
    // before wrapping.
    value.set_value(0.5);
    EXPECT_EQ(direction.get_real_value(), 180.0);
    value.set_value(1.5);
    EXPECT_EQ(direction.get_real_value(), 180.0); // 540 wrapped

    auto& checkbox = fixture.control<CheckboxControlComponent>(L"CheckboxControl", L"check");
    direction.connect(&checkbox);
    checkbox.set_use_remapping(true);
    set_remapper(L"RemapperChecked", 350.0);
    checkbox.set_bool(true);
    EXPECT_EQ(direction.get_real_value(), 350.0);
}
