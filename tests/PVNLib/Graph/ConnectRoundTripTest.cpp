/*
 * Loads filter text into a component manager, drives the inputs of one test component from control
 * components, and checks that saving gives the same text back. ConnectAllTarget supplies the
 * inputs, and ConnectRoundTripTest owns the dispatcher and the manager that the tests load into,
 * edit and save from. Its load replaces the whole manager, so references to components or points
 * obtained earlier are dead afterwards. The first two tests compare complete saved texts, while
 * the last hands remapper items straight to a point and compares what it stores, using
 * remapper_items_for as input and describe_items as readable output.
 */
#include "ComponentTestClasses.h"

#include "support/FilterText.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/ConnectionPoints/ColorConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/CurveConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"
#include "PVNLib/Graph/Controls/ColorMapControlComponent.h"
#include "PVNLib/Graph/Controls/ControlClasses.h"
#include "PVNLib/Graph/Controls/CurveControlComponent.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/MapControlSamplingSources.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Languages.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

// A component with one input of every connection point type, several in more than one mode.
class ConnectAllTarget : public SamplableComponent
{
public:
    ConnectAllTarget(ComponentManager* manager, const ComponentCreateParams& params)
        : SamplableComponent(manager, params, get_class_interface_description())
    {
        // The base constructor has already received the interface description, so the points can
        // be looked up by name here. What follows is set on the instance because the description
        // does not carry it.
        ConnectionPoint& mode = point(L"Mode");
        for (const wchar_t* entry : {L"A", L"B", L"C"})
            mode.add_string(entry);
        // The index is set after the entries are added, so 0 refers to an existing entry, "A".
        mode.set_unsigned_value(0);
        // Real values of this point are fractions of this range: 1.35 in user-interface units is
        // 1.35 / 3.6 = 0.375.
        point(L"Level").set_real_ui_range(0.0, 3.6);
        point(L"Profile").set_unsigned_value(0);
    }
    // Called from the most derived destructor, while virtual calls still reach this class. In a
    // base destructor the overrides here would no longer be used.
    ~ConnectAllTarget() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    bool depends_on_position() const override { return true; }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"ConnectAllTarget", L"Connect All Target", L"Test", PLACEMENT_MAPS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        // This description is the single source of the inputs: the constructor and both schema
        // functions use it, so a point added here appears in all three. Tint and Glow, and
        // likewise Level and Amount, differ in the HDR flag, which changes the remapper items they
        // keep under a ValueControl.
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Flag", L"Flag", CONNECTION_POINT_BOOL, CONNECTION_POINT_SAMPLABLE);
        // The range 1 to 10 also limits the remapper values a test may offer; those in
        // remapper_items_for run from 2 to 9.
        description.add_connection_point(L"Count", L"Count", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, 10);
        description.add_connection_point(L"Direction", L"Direction", CONNECTION_POINT_ANGLE, 0);
        description.add_connection_point(L"Tint", L"Tint", CONNECTION_POINT_COLOR, 0);
        description.add_connection_point(L"Glow", L"Glow", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR);
        description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED);
        description.add_connection_point(L"Level", L"Level", CONNECTION_POINT_GRAYSCALE, 0);
        description.add_connection_point(L"Amount", L"Amount", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_HDR);
        description.add_connection_point(L"Mask", L"Mask", CONNECTION_POINT_GRAYSCALE,
                                         CONNECTION_POINT_REQUIRED | CONNECTION_POINT_SAMPLABLE);
        description.add_connection_point(L"Profile", L"Profile", CONNECTION_POINT_CURVE, 0);
        description.add_connection_point(L"Shape", L"Shape", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED);
        description.add_connection_point(L"Mode", L"Mode", CONNECTION_POINT_LIST, 0);
        return description;
    }
    static void create_component_schema(Schema& item)
    {
        // A component's item holds the common renderable part plus the inputs, while the defaults
        // schema below holds the inputs alone.
        RenderableComponent::create_component_schema(item);
        get_class_interface_description().create_schema(item);
    }
    static void create_defaults_schema(Schema& item) { get_class_interface_description().create_schema(item); }

    // The lookup result is dereferenced unchecked, so the name must be one from the interface
    // description.
    ConnectionPoint& point(const std::wstring& name) const { return *get_interface().get_connection_point(name); }
};

const bool target_registered = [] {
    // Runs during static initialisation, before any test starts, because loading and
    // create_component look classes up by name. The result is kept in a constant so that the
    // registration happens once per program run.
    register_builtin_control_components();
    return ComponentRegistrar<ConnectAllTarget>::register_class();
}();

const DataItem& empty_curve_presets()
{
    // Each manager is given the address of this item, so it has static lifetime and outlives all
    // of them.
    static const DataItem presets = [] {
        DataItem item(L"CurvePresets");
        item.add_unique_item(L"Index");
        return item;
    }();
    return presets;
}

// The filter information every saved filter carries, taken from the model's own fixture.
const DataItem& information()
{
    // Held by value, since the tree it is taken from is destroyed at the end of this statement.
    // The file is read once, on the first save.
    static const DataItem item =
        ParvaneTests::read_filter_text(ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("round_trip.pvxml")))
            ->get_item(L"Information");
    return item;
}

class ConnectRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language list is shared by the whole process and outlasts a single test, so the
        // language is added only when it is not there yet.
        if (!Zelk::Languages::is_language_supported("de"))
            Zelk::Languages::add_language("de");
        (void)target_registered;
        (void)RootComponent::get_class_info_static();
        // The defaults instance is global as well; each test installs its own and TearDown removes
        // it.
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    }
    void TearDown() override
    {
        // The order matters: the manager was built on the dispatcher, so it goes first, then the
        // dispatcher is released, and the global defaults are removed last, when no component is
        // left to use them.
        unload();
        dispatcher.release();
        ComponentDefaults::remove_instance();
    }

    void unload()
    {
        // Lets load call this before the first filter exists and TearDown call it for a test that
        // loaded nothing.
        if (!manager)
            return;
        // The explicit release comes before destruction, so components are let go while the
        // manager is still a complete object.
        manager->release();
        manager.reset();
    }
    void load(const std::string& text)
    {
        // The old manager is gone before the new one is built on the same dispatcher. Every
        // reference from target, control or point ends here and must be fetched again.
        unload();
        std::unique_ptr<DataItem> root = ParvaneTests::read_filter_text(text);
        manager = std::make_unique<ComponentManager>(dispatcher, &empty_curve_presets(), *root);
    }
    std::string save()
    {
        DataItem root(L"Filter");
        manager->save(root);
        // The information is added from the fixture rather than from the loaded filter. A file
        // compared byte for byte with this output therefore has to carry the same Information item
        // as round_trip.pvxml.
        root.add_unique_item(information());
        return ParvaneTests::write_filter_text(dispatcher, *manager, root);
    }
    // The filter must contain a component named "target"; one of another class makes the reference
    // cast throw std::bad_cast, which fails the test.
    ConnectAllTarget& target() const { return dynamic_cast<ConnectAllTarget&>(*manager->get_component(L"target")); }
    template <class T>
    T& control(const wchar_t* name) const
    {
        return dynamic_cast<T&>(*manager->get_component(name));
    }
    void set_control_value(const wchar_t* name, const std::function<void(Property&)>& edit)
    {
        // The edit works on a local Property, and set_property then hands it to the component, so
        // a change takes the component's regular property path instead of a direct setter.
        FilterComponent& component = *manager->get_component(name);
        Property property = ControlComponent::get_control_value_property(component);
        edit(property);
        component.set_property(property);
    }

    // Declared before the manager so that it is destroyed after it; the manager is constructed
    // with a reference to it.
    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
};

} // namespace

TEST_F(ConnectRoundTripTest, FilterWithEveryPointTypeLoadsEditsAndSavesUnchanged)
{
    const std::string original =
        ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("connect_all_points.pvxml"));
    // Stops the test on an empty text, because the lines below dereference components that would
    // not have been loaded.
    ASSERT_FALSE(original.empty());
    load(original);
    ConnectAllTarget& loaded = target();

    // The controls drive their points through the stored remapper settings.
    EXPECT_TRUE(loaded.point(L"Level").is_controlled());
    // Slider 0.5 between Minimum 0.9 and Maximum 1.8 gives 1.35 of the user-interface range 0..3.6.
    EXPECT_NEAR(loaded.point(L"Level").get_real_value(), 0.375, 1e-12);
    // The expected 7 lies above 1, which the HDR point is expected to keep. It has the
    // multiply-and-add form of the Multiplier and Offset items that this point stores under a
    // ValueControl.
    EXPECT_DOUBLE_EQ(loaded.point(L"Amount").get_big_value(), 2.0 * 3.0 + 1.0);
    EXPECT_EQ(loaded.point(L"Tint").get_color_value().g, 1.0);
    // Compares addresses: the point must refer to the control's own image source, and an equal
    // copy would not pass.
    EXPECT_EQ(loaded.point(L"Mask").get_map(), &control<GrayscaleMapControlComponent>(L"grey").get_image_source());
    EXPECT_EQ(loaded.point(L"Shape").get_curve(), control<CurveControlComponent>(L"curve").get_curve());
    EXPECT_EQ(loaded.point(L"Count").get_unsigned_value(), 4u);
    // Checked before any edit, so a difference here comes from loading or saving alone.
    EXPECT_EQ(save(), original);

    // Edited through the control values, saved and loaded again, the filter reads back unchanged.
    set_control_value(L"slider", [](Property& property) { property.set_real(0.25); });
    set_control_value(L"value", [](Property& property) { property.set_value(-1.5); });
    set_control_value(L"angle", [](Property& property) { property.set_angle(200.0); });
    set_control_value(L"check", [](Property& property) { property.set_bool(false); });
    set_control_value(L"int", [](Property& property) { property.set_unsigned(2); });
    set_control_value(L"color", [](Property& property) {
        // Starting from the current value keeps the settings this edit does not touch. The alpha
        // of 0.4 is looked for again after the reload.
        ColorMapControlValue value = property.get_color_map_value();
        value.set_alpha_enabled(true);
        value.set_color(0.1, 0.2, 0.3, 0.4);
        property.set_color_map_value(value);
    });
    set_control_value(L"grey", [](Property& property) {
        GrayscaleMapControlValue value = property.get_grayscale_map_value();
        value.set_value(0.9);
        property.set_grayscale_map_value(value);
    });
    set_control_value(L"curve", [](Property& property) {
        property.set_curve(
            CurveDefinition({ControlPoint(Corner, 0.0, 1.0), ControlPoint(Corner, 1.0, 0.0)}, 2, 4, false));
    });
    // Both values are copied out because the coming load destroys the components. By the slider
    // arithmetic above, 0.25 should give 0.9 + 0.25 * 0.9 = 1.125, or 0.3125 of the range; the
    // test compares only before and after the reload.
    const double level = target().point(L"Level").get_real_value();
    const RGBAColor tint = target().point(L"Tint").get_color_value();
    const std::string edited = save();
    // Without this check, edits that had no effect on the saved text would still pass the round
    // trip below.
    EXPECT_NE(edited, original);
    load(edited);
    EXPECT_DOUBLE_EQ(target().point(L"Level").get_real_value(), level);
    EXPECT_TRUE(colors_identical(target().point(L"Tint").get_color_value(), tint));
    // The count was 4 in the original filter, so 2 shows that the edit itself came through the
    // file.
    EXPECT_EQ(target().point(L"Count").get_unsigned_value(), 2u);
    EXPECT_EQ(control<ColorMapControlComponent>(L"color").get_color().a, 0.4);
    EXPECT_EQ(save(), edited);
}

TEST_F(ConnectRoundTripTest, EachPointTypeRoundTripsOnItsOwn)
{
    // Constants of the new point types, unconnected: saved, loaded and saved again byte for byte.
    const std::string original = ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("connect_constants.pvxml"));
    ASSERT_FALSE(original.empty());
    load(original);
    EXPECT_DOUBLE_EQ(target().point(L"Level").get_real_value(), 0.5);
    EXPECT_EQ(target().point(L"Glow").get_color_value().r, 2.5);
    // Source is a required input with nothing connected, and it is expected to hold a placeholder.
    // The cast is needed to reach the colour point's own method.
    EXPECT_TRUE(dynamic_cast<ColorConnectionPoint&>(target().point(L"Source")).has_placeholder());
    EXPECT_EQ(save(), original);

    // Every value control type on the colour and greyscale points writes and reads its own remapper items.
    for (const wchar_t* control_class :
         {L"ColorControl", L"SliderControl", L"AngleControl", L"IntSliderControl", L"ValueControl", L"CheckboxControl"})
    {
        // Each control type starts from the fixture again, so the name "driver" is free and no
        // connection of the previous type remains.
        load(original);
        RenderableComponent& driving =
            dynamic_cast<RenderableComponent&>(*manager->create_component(control_class, L"driver"));
        // Remapping is switched on before connecting, so the points are connected to a control
        // that already uses it.
        dynamic_cast<ControlComponent&>(driving).set_use_remapping(true);
        for (const wchar_t* name : {L"Tint", L"Glow", L"Level", L"Amount", L"Profile"})
            target().point(name).connect(&driving);
        const std::string saved = save();
        // The comparison is with the first save, not with the fixture, since the fixture has
        // neither the driver nor its connections.
        load(saved);
        EXPECT_EQ(save(), saved) << control_class;
    }
}

namespace
{

// The remapper items a point may read, each with a value its range checks accept, in the kind the point reads.
DataItem remapper_items_for(const std::wstring& point)
{
    // The same item name can need another kind or scale for another point: Offset is the unsigned
    // 3 for Count, the real 45 for the colours and the real 0.75 for the rest.
    DataItem item(point);
    auto real = [&](const wchar_t* name, double value) {
        item.add_unique_item(name).add_parameter(TYPE_REAL, L"value").set_real(value);
    };
    auto count = [&](const wchar_t* name, uint32_t value) {
        item.add_unique_item(name).add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(value);
    };
    auto flag = [&](const wchar_t* name, bool value) {
        item.add_unique_item(name).add_parameter(TYPE_BOOLEAN, L"value").set_boolean(value);
    };
    auto color = [&](const wchar_t* name, double level) {
        // One level gives four different channels, so swapped channels show up: level 0.2 becomes
        // (0.2, 0.1, 0.05, 0.8).
        Utils::write_color(item.add_unique_item(name), level, level / 2.0, level / 4.0, 1.0 - level);
    };
    if (point == L"Flag")
    {
        flag(L"Invert", true);
        real(L"Threshold", 0.3);
    }
    else if (point == L"Count")
    {
        count(L"Offset", 3);
        count(L"Step", 2);
        flag(L"Flip", true);
        real(L"SourceMinimum", 0.25);
        real(L"SourceMaximum", 0.75);
        count(L"Minimum", 2);
        count(L"Maximum", 9);
        count(L"Checked", 8);
        count(L"Unchecked", 4);
    }
    else if (point == L"Tint" || point == L"Glow")
    {
        const wchar_t* colors[] = {L"Minimum",  L"Maximum",  L"BaseColor",     L"Checked",      L"Unchecked",
                                   L"ColorAt0", L"ColorAt1", L"TargetMinimum", L"TargetMaximum"};
        // Levels run from 0.1 to 0.9 in array order, so each value identifies its item: BaseColor
        // starts with 0.3 and TargetMaximum with 0.9. Reordering the array changes the texts
        // expected in the table of cases.
        for (int index = 0; index < 9; ++index)
            color(colors[index], 0.1 * (index + 1));
        real(L"Offset", 45.0);
        real(L"SourceMinimum", 0.125);
        real(L"SourceMaximum", 0.875);
    }
    else
    {
        // Angle and greyscale points: every value lies in [0, 3.6].
        const wchar_t* names[] = {L"Minimum", L"Maximum",   L"Offset",        L"Multiplier",
                                  L"Checked", L"Unchecked", L"SourceMinimum", L"SourceMaximum"};
        // Steps of 0.25 again make every value unique: Minimum is 0.25, Multiplier 1 and
        // SourceMaximum 2. The expected texts rely on this order too.
        for (int index = 0; index < 8; ++index)
            real(names[index], 0.25 * (index + 1));
    }
    return item;
}

// The stored items in file order: "Name=value" or "Name=(r,g,b,a)", space separated.
std::string describe_items(const DataItem& item)
{
    std::string text;
    // The expected texts depend on this iteration order, which puts Maximum before Minimum
    // although Minimum is added first.
    for (const auto& [name, child] : item.get_unique_items())
    {
        // Narrows the name character by character, which is enough for the plain ASCII item names
        // used here.
        text += (text.empty() ? "" : " ") + std::string(name.begin(), name.end()) + "=";
        std::string values;
        for (const wchar_t* channel : {L"red", L"green", L"blue", L"alpha", L"value"})
        {
            // An item has either colour channels or a single value, so absent parameters are
            // skipped and one loop serves both forms.
            if (!child.has_parameter(channel))
                continue;
            const DataParameter& parameter = child.get_parameter(channel);
            char number[32];
            // Six significant digits hide rounding noise, so 0.1 * 3 prints as 0.3. The "u" suffix
            // below keeps the kinds apart: an unsigned 3 written back as a real would read "3"
            // instead of "3u" and fail.
            if (parameter.get_type() == TYPE_REAL)
                std::snprintf(number, sizeof number, "%g", parameter.get_real());
            else if (parameter.get_type() == TYPE_UNSIGNED)
                std::snprintf(number, sizeof number, "%uu", parameter.get_unsigned());
            else
                std::snprintf(number, sizeof number, "%s", parameter.get_boolean() ? "true" : "false");
            values += (values.empty() ? "" : ",") + std::string(number);
        }
        text += child.has_parameter(L"value") ? values : "(" + values + ")";
    }
    return text;
}

} // namespace

TEST_F(ConnectRoundTripTest, EachPointKeepsTheRemapperItemsOfItsControlType)
{
    // Offered every remapper item, each point driven by each value control type reads the items of that type
    // and writes exactly those back, with the values read: the items a filter file keeps.
    struct Case
    {
        // The control class to create, the point it drives, and the text describe_items must give
        // for what the point stores.
        const wchar_t* control_class;
        const wchar_t* point;
        const char* stored;
    };
    // Six control types times seven points. Tint and Glow, like Level and Amount, differ only
    // under ValueControl, where the plain point keeps source and target ranges and the HDR one
    // keeps two colours or a multiplier and an offset. An empty text means that nothing may be
    // stored, as for a colour control on a colour point.
    const Case cases[] = {
        {L"ColorControl", L"Flag", "Invert=true Threshold=0.3"},
        {L"ColorControl", L"Count", "Maximum=9u Minimum=2u"},
        {L"ColorControl", L"Direction", "Maximum=0.5 Minimum=0.25 Offset=0.75"},
        {L"ColorControl", L"Tint", ""},
        {L"ColorControl", L"Glow", ""},
        {L"ColorControl", L"Level", "Maximum=0.5 Minimum=0.25"},
        {L"ColorControl", L"Amount", "Maximum=0.5 Minimum=0.25"},
        {L"SliderControl", L"Flag", "Invert=true Threshold=0.3"},
        {L"SliderControl", L"Count", "Maximum=9u Minimum=2u"},
        {L"SliderControl", L"Direction", "Maximum=0.5 Minimum=0.25 Offset=0.75"},
        {L"SliderControl", L"Tint", "Maximum=(0.2,0.1,0.05,0.8) Minimum=(0.1,0.05,0.025,0.9)"},
        {L"SliderControl", L"Glow", "Maximum=(0.2,0.1,0.05,0.8) Minimum=(0.1,0.05,0.025,0.9)"},
        {L"SliderControl", L"Level", "Maximum=0.5 Minimum=0.25"},
        {L"SliderControl", L"Amount", "Maximum=0.5 Minimum=0.25"},
        {L"AngleControl", L"Flag", "Invert=true Threshold=0.3"},
        {L"AngleControl", L"Count", "Maximum=9u Minimum=2u"},
        {L"AngleControl", L"Direction", "Offset=0.75"},
        {L"AngleControl", L"Tint", "BaseColor=(0.3,0.15,0.075,0.7) Offset=45"},
        {L"AngleControl", L"Glow", "BaseColor=(0.3,0.15,0.075,0.7) Offset=45"},
        {L"AngleControl", L"Level", "Maximum=0.5 Minimum=0.25"},
        {L"AngleControl", L"Amount", "Maximum=0.5 Minimum=0.25"},
        {L"IntSliderControl", L"Flag", "Invert=true Threshold=0.3"},
        {L"IntSliderControl", L"Count", "Flip=true Offset=3u Step=2u"},
        {L"IntSliderControl", L"Direction", "Maximum=0.5 Minimum=0.25 Offset=0.75"},
        {L"IntSliderControl", L"Tint", "Maximum=(0.2,0.1,0.05,0.8) Minimum=(0.1,0.05,0.025,0.9)"},
        {L"IntSliderControl", L"Glow", "Maximum=(0.2,0.1,0.05,0.8) Minimum=(0.1,0.05,0.025,0.9)"},
        {L"IntSliderControl", L"Level", "Maximum=0.5 Minimum=0.25"},
        {L"IntSliderControl", L"Amount", "Maximum=0.5 Minimum=0.25"},
        {L"ValueControl", L"Flag", "Invert=true Threshold=0.3"},
        {L"ValueControl", L"Count", "Maximum=9u Minimum=2u SourceMaximum=0.75 SourceMinimum=0.25"},
        {L"ValueControl", L"Direction", "Multiplier=1 Offset=0.75"},
        {L"ValueControl", L"Tint",
         "SourceMaximum=0.875 SourceMinimum=0.125 TargetMaximum=(0.9,0.45,0.225,0.1) TargetMinimum=(0.8,0.4,0.2,0.2)"},
        {L"ValueControl", L"Glow", "ColorAt0=(0.6,0.3,0.15,0.4) ColorAt1=(0.7,0.35,0.175,0.3)"},
        {L"ValueControl", L"Level", "Maximum=0.5 Minimum=0.25 SourceMaximum=2 SourceMinimum=1.75"},
        {L"ValueControl", L"Amount", "Multiplier=1 Offset=0.75"},
        {L"CheckboxControl", L"Flag", "Invert=true"},
        {L"CheckboxControl", L"Count", "Checked=8u Unchecked=4u"},
        {L"CheckboxControl", L"Direction", "Checked=1.25 Unchecked=1.5"},
        {L"CheckboxControl", L"Tint", "Checked=(0.4,0.2,0.1,0.6) Unchecked=(0.5,0.25,0.125,0.5)"},
        {L"CheckboxControl", L"Glow", "Checked=(0.4,0.2,0.1,0.6) Unchecked=(0.5,0.25,0.125,0.5)"},
        {L"CheckboxControl", L"Level", "Checked=1.25 Unchecked=1.5"},
        {L"CheckboxControl", L"Amount", "Checked=1.25 Unchecked=1.5"},
    };
    for (const Case& c : cases)
    {
        // A fresh load for every case keeps remapper settings of one control type from reaching
        // the next.
        load(ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("connect_constants.pvxml")));
        auto& driving = dynamic_cast<RenderableComponent&>(*manager->create_component(c.control_class, L"driver"));
        dynamic_cast<ControlComponent&>(driving).set_use_remapping(true);
        ConnectionPoint& point = target().point(c.point);
        // Connecting has to come before fetch_remapper, because the type of the connected control
        // decides which of the offered items the point reads.
        point.connect(&driving);
        point.fetch_remapper(remapper_items_for(c.point));
        DataItem stored(c.point);
        // The target item starts empty, so it ends up with just what the point writes. A missing
        // item, an extra one or a changed value all make the texts differ.
        point.store_remapper(stored);
        EXPECT_EQ(describe_items(stored), c.stored) << std::wstring(c.control_class) << L" " << std::wstring(c.point);
    }
}
