// Registration of the curve classes: their class information, their inputs, and their place in the filter
// file, curve presets and component defaults schemas.
#include "../ClassTable.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/CurvePresets.h"

#include <gtest/gtest.h>

#include <vector>

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

// Another test of these curves has a struct of the same name with other members. Both are in
// unnamed namespaces, so they stay distinct types when linked into one program.
struct Registration
{
    const wchar_t* class_name;
    const wchar_t* display_name;
    const wchar_t* category;
    // Compared in the same place as the display name and category; here too 3 goes with Obsolete
    // and 2 with the rest.
    uint32_t kind;
    // The inputs in the order of the interface description.
    std::vector<const wchar_t*> inputs;
};

// Input lists shared by the generations of a curve. They are defined ahead of REGISTRATIONS
// because objects at namespace scope are initialised in order of definition within a file, and the
// table copies these vectors while it is being built.
const std::vector<const wchar_t*> BIAS = {L"Bias", L"Start", L"End", L"Minimum", L"Maximum", L"Invert"};
const std::vector<const wchar_t*> GAIN = {L"Gain", L"Start", L"End", L"Minimum", L"Maximum", L"Invert"};
const std::vector<const wchar_t*> GAMMA = {L"Gamma", L"Start", L"End", L"Minimum", L"Maximum", L"Invert"};
const std::vector<const wchar_t*> IMPULSE = {L"Position", L"Width",   L"Plateau", L"Shape1", L"Shape2",
                                             L"Balance",  L"Minimum", L"Maximum", L"Smooth", L"Invert"};
const std::vector<const wchar_t*> GAUSSIAN = {L"Width", L"Minimum", L"Maximum", L"Invert"};
const std::vector<const wchar_t*> LINEAR = {L"Start", L"End", L"Minimum", L"Maximum", L"Invert"};
const std::vector<const wchar_t*> INVERT = {L"Source", L"Invert"};
const std::vector<const wchar_t*> STAIRS = {L"Threshold", L"Smooth", L"Start",  L"End",   L"Minimum",
                                            L"Maximum",   L"Steps",  L"Linear", L"Invert"};

// Generations share one list because their input names and order are the same; where they differ
// is in the flags, which a separate test covers. The empty list of BezierCurve doubles as a
// marker: the tests below treat a row without inputs as the Bezier curve, so another class without
// inputs would take the same branches.
const std::vector<Registration> REGISTRATIONS = {
    {L"BiasCurve", L"Bias 6.002", L"Obsolete", 3, BIAS},
    {L"BiasCurve2", L"Bias", L"Curves", 2, BIAS},
    {L"GainCurve", L"Gain 6.002", L"Obsolete", 3, GAIN},
    {L"GainCurve2", L"Gain", L"Curves", 2, GAIN},
    {L"GammaCurve", L"Gamma 6.002", L"Obsolete", 3, GAMMA},
    {L"GammaCurve2", L"Gamma", L"Curves", 2, GAMMA},
    {L"BezierCurve", L"Bezier Curve", L"Curves", 2, {}},
    {L"ImpulseCurve", L"Impulse 6.002", L"Obsolete", 3, IMPULSE},
    {L"ImpulseCurve2", L"Impulse", L"Curves", 2, IMPULSE},
    {L"GaussianCurve", L"Gaussian 6.002", L"Obsolete", 3, GAUSSIAN},
    {L"GaussianCurve2", L"Gaussian", L"Curves", 2, GAUSSIAN},
    {L"LinearCurve", L"Linear 6.002", L"Obsolete", 3, LINEAR},
    {L"LinearCurve2", L"Linear", L"Curves", 2, LINEAR},
    {L"InvertCurve", L"Invert 6.002", L"Obsolete", 3, INVERT},
    {L"InvertCurve2", L"Invert", L"Curve Ops", 2, INVERT},
    {L"RemapAmplitudeCurve", L"Remap Amplitude", L"Curve Ops", 2, {L"Source", L"Remap"}},
    {L"TransitionCurve", L"Transition", L"Curve Ops", 2, {L"SourceA", L"SourceB", L"Transition"}},
    {L"StairsCurve", L"Stairs 6.002", L"Obsolete", 3, STAIRS},
    {L"StairsCurve2", L"Stairs 6.003", L"Obsolete", 3, STAIRS},
    {L"StairsCurve3", L"Stairs", L"Curves", 2, STAIRS},
    {L"NoiseCurve",
     L"Noise",
     L"Curves",
     2,
     {L"Roughness", L"Amplitude", L"Minimum", L"Maximum", L"Scale", L"Details", L"Variation", L"Periodic",
      L"Randomizable"}},
};

} // namespace

TEST(CurveRegistrationTest, EveryClassIsRegisteredWithItsInformationAndInputs)
{
    // Works on the class registry alone, so no dispatcher, manager or component has to be created.
    for (const Registration& r : REGISTRATIONS)
    {
        SCOPED_TRACE(testing::Message() << std::string(r.class_name, r.class_name + wcslen(r.class_name)));
        const std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(r.class_name);
        // Ends the test before the optional is dereferenced; the rows after a missing class are
        // then not checked.
        ASSERT_TRUE(functions.has_value());
        const ClassInfo& info = functions->get_class_info_static();
        ParvaneTests::expect_class_info(info, {r.class_name, r.display_name, r.category, r.kind}, CLASS_TYPE_CURVE);
        EXPECT_EQ(info.get_serialization_kind(), 1u);
        // The Bezier curve is the exception in both checks: it has preset kind 1 and no defaults,
        // while the other rows have preset kind 0 and defaults.
        const bool bezier = r.inputs.empty();
        EXPECT_EQ(info.get_preset_kind(), bezier ? 1u : 0u);
        EXPECT_EQ(info.has_defaults(), !bezier);

        // The Bezier row passes through here as well, with an empty list, so an input added to
        // that class would have to be entered in the table.
        ParvaneTests::expect_inputs(functions->get_class_interface_description(), r.inputs);
    }
}

TEST(CurveRegistrationTest, GenerationsDifferInWhatMapsMayDrive)
{
    // One input of one class with its complete flags value. The comparison is for equality, not
    // for a single bit, so an additional flag also fails the test.
    struct Flags
    {
        const wchar_t* class_name;
        const wchar_t* input;
        uint32_t flags;
    };
    // The stairs show that inputs change one generation at a time: Linear goes from 0 to 16
    // between StairsCurve and StairsCurve2, while Steps is still 0 there and becomes 16 in
    // StairsCurve3. The temporary vector lives until the loop ends, because the range-based for
    // binds it to a reference.
    for (const Flags& f : std::vector<Flags>{{L"BiasCurve", L"Invert", 0},
                                             {L"BiasCurve2", L"Invert", 16},
                                             {L"ImpulseCurve", L"Smooth", 0},
                                             {L"ImpulseCurve2", L"Smooth", 16},
                                             {L"InvertCurve", L"Source", 8},
                                             {L"InvertCurve2", L"Invert", 16},
                                             {L"TransitionCurve", L"Transition", 0},
                                             {L"StairsCurve", L"Linear", 0},
                                             {L"StairsCurve2", L"Linear", 16},
                                             {L"StairsCurve2", L"Steps", 0},
                                             {L"StairsCurve3", L"Steps", 16},
                                             {L"GaussianCurve2", L"Width", 16}})
    {
        // The lookup is dereferenced without a check, so a class added to this list has to be
        // registered; the present ones all have rows in REGISTRATIONS. The description is kept in
        // a local because the descriptor is read out of it.
        const ComponentInterfaceDescription description =
            get_component_class_registry().find(f.class_name)->get_class_interface_description();
        EXPECT_EQ(description.get_descriptor(f.input).get_flags(), f.flags) << f.input;
    }
    const ComponentInterfaceDescription stairs =
        get_component_class_registry().find(L"StairsCurve3")->get_class_interface_description();
    // The declared range starts at 1, so a count of zero steps lies below it.
    EXPECT_EQ(stairs.get_descriptor(L"Steps").get_unsigned_minimum(), 1u);
    EXPECT_EQ(stairs.get_descriptor(L"Steps").get_unsigned_maximum(), 100u);
    // The default map input need not be the first one: Threshold and Smooth come before Start in
    // the list of this class.
    EXPECT_EQ(stairs.get_default_connection(DEFAULT_MAP), L"Start");
    const ComponentInterfaceDescription transition =
        get_component_class_registry().find(L"TransitionCurve")->get_class_interface_description();
    EXPECT_EQ(transition.get_default_connection(DEFAULT_CURVE), L"SourceA");
    // The caption has a space that the name lacks; lookups go by the name, SourceB.
    EXPECT_EQ(transition.get_descriptor(L"SourceB").get_caption(), L"Source B");
}

TEST(CurveRegistrationTest, SchemasHoldTheCurveClasses)
{
    // The presets and defaults schemas arrive filled by the library for all classes. The
    // components and controls schemas below start empty and are filled row by row through each
    // class's own functions, which shows what a class contributes by itself.
    const std::unique_ptr<Schema> presets = create_curve_presets_schema();
    Schema defaults(L"Defaults", ITEM_REQUIRED_UNIQUE);
    ComponentDefaults::add_defaults_schema(defaults);
    Schema components(L"Components", ITEM_REQUIRED_UNIQUE);
    Schema controls(L"Controls", ITEM_UNIQUE);
    for (const Registration& r : REGISTRATIONS)
    {
        SCOPED_TRACE(testing::Message() << std::string(r.class_name, r.class_name + wcslen(r.class_name)));
        EXPECT_TRUE(presets->has_item(r.class_name));
        const ComponentClassFunctions functions = *get_component_class_registry().find(r.class_name);
        // Adds the item named after the class, which the next line reads back, so this call has to
        // come first.
        functions.create_component_schema(components);
        const Schema& item = components.get_item(r.class_name);
        EXPECT_EQ(item.get_mode(), ITEM_NORMAL);
        EXPECT_TRUE(item.has_parameter(L"id"));
        EXPECT_TRUE(item.has_item(L"Name"));
        for (const wchar_t* input : r.inputs)
            EXPECT_EQ(item.get_item(input).get_mode(), ITEM_UNIQUE);
        // Called for every row, before the branch, because both outcomes are checked: the Bezier
        // curve must add an item to controls and the other classes must add none.
        functions.create_preset_schema(controls);
        // Control points take the place of inputs in this class, so the checks on stored defaults
        // are left out by the continue.
        if (r.inputs.empty())
        {
            // The Bezier curve: its curve in files and presets, no component defaults.
            EXPECT_FALSE(defaults.has_item(r.class_name));
            EXPECT_TRUE(item.has_item(L"ControlPoints"));
            EXPECT_TRUE(controls.get_item(r.class_name).has_item(L"ControlPoints"));
            continue;
        }
        // The presets schema does contain this class, as checked above; it is only the class's own
        // preset function that adds nothing.
        EXPECT_FALSE(controls.has_item(r.class_name));
        ASSERT_TRUE(defaults.has_item(r.class_name));
        const Schema& stored = defaults.get_item(r.class_name);
        EXPECT_EQ(stored.get_mode(), ITEM_UNIQUE);
        // An exact count, so the defaults item holds nothing beyond the inputs: BiasCurve has 6
        // inputs and must have 6 items, without the Name item that its component item has. Whether
        // the names match is left to the next test.
        EXPECT_EQ(stored.get_items().size(), r.inputs.size());
    }
}

TEST(CurveRegistrationTest, DefaultsItemsCanHoldEveryStoredValue)
{
    // The defaults file takes the full input items, so a value stored for any input of a curve class is
    // declared there: greyscale, boolean, integer, list and curve inputs alike.
    std::vector<const wchar_t*> classes = {
        L"StepCurve",  L"StepCurve2",       L"RepeatCurve",      L"RepeatCurve2",   L"WaveCurve",    L"WaveCurve2",
        L"WaveCurve3", L"AmplitudeCurve",   L"AmplitudeCurve2",  L"FrequencyCurve", L"ReverseCurve", L"ReverseCurve2",
        L"MathCurve",  L"MathCurve2",       L"BlendCurve",       L"MaxCurve",       L"MinCurve",     L"FadeCurve",
        L"PhaseCurve", L"CircularArcCurve", L"CircularArcCurve2"};
    // Adds the 20 table classes that have inputs to the 21 listed above, 41 in all with no class
    // twice. The Bezier curve is left out because it has no defaults item to fetch.
    for (const Registration& r : REGISTRATIONS)
        if (!r.inputs.empty())
            classes.push_back(r.class_name);
    Schema defaults(L"Defaults", ITEM_REQUIRED_UNIQUE);
    ComponentDefaults::add_defaults_schema(defaults);
    for (const wchar_t* class_name : classes)
    {
        // The expectation comes from the registered description and not from the table, so the
        // listed classes need no input lists here.
        const ComponentInterfaceDescription description =
            get_component_class_registry().find(class_name)->get_class_interface_description();
        const Schema& stored = defaults.get_item(class_name);
        // Together with the lookup of each name below, the equal count means that the item
        // declares these inputs and no others.
        EXPECT_EQ(stored.get_items().size(), description.size());
        for (const ConnectionPointDescriptor& input : description)
        {
            // A required input still has an item, but one without a value parameter, as there is
            // no constant to store for it. Transition of TransitionCurve has flags 0, so the bit
            // test gives false and its item must have the parameter.
            const bool required = (input.get_flags() & CONNECTION_POINT_REQUIRED) != 0;
            EXPECT_EQ(stored.get_item(input.get_name()).has_parameter(L"value"), !required)
                << std::string(class_name, class_name + wcslen(class_name)) << " "
                << std::string(input.get_name().begin(), input.get_name().end());
        }
    }
}
