// Registration and storage of the blur and sharpen classes: class information, inputs in interface order,
// clamped output, the input cache settings item of the blur-based classes, and a byte-for-byte round trip of a
// filter using each class with settings away from its defaults.
#include "../ClassTable.h"
#include "../ComponentBench.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLibComponents/Blurs/BlurGeneration.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// One row of expected facts about a registered class. Both the registration test and the round
// trip loop over these rows, so a new row puts a class under both; the generation test keeps its
// own list.
struct Registration
{
    const wchar_t* class_name;
    const wchar_t* display_name;
    const wchar_t* category;
    // In the table, 1 goes with the category Processing and 3 with Obsolete.
    uint32_t kind;
    bool clamps_output;
    // Decides three things: whether the Source schema item must hold InputCacheSettings, what
    // is_metadata_suppressor(1) must return, and whether the round trip sets the cache property.
    bool input_cache;
    std::vector<const wchar_t*> inputs;
};

// These shared lists must stay above REGISTRATIONS. Namespace-scope objects in one source file are
// initialised in order of definition, and the table copies the vectors, so lists defined below it
// would be copied before they were constructed.
const std::vector<const wchar_t*> BLUR = {L"Source", L"Radius", L"Gaussian"};
const std::vector<const wchar_t*> MOTION = {L"Source", L"Radius", L"Directional", L"Angle", L"Gaussian"};
const std::vector<const wchar_t*> SHARPEN = {L"Source", L"Amount", L"Radius", L"PreserveColor"};
const std::vector<const wchar_t*> HIGH_PASS = {L"Source", L"Radius", L"Contrast", L"Monochrome"};
const std::vector<const wchar_t*> EDGES = {L"Source", L"Radius",     L"Amplitude", L"Formula",
                                           L"Mode",   L"Uniformity", L"AlphaMode"};

// Versions of one filter can differ in clamping: Blur2 clamps its output while Blur does not, and
// no HighPass row does. Take the flag from the class itself, not from its neighbour.
const std::vector<Registration> REGISTRATIONS = {
    {L"Blur2", L"Blur", L"Processing", 1, true, true, BLUR},
    {L"Blur", L"Blur 1.017", L"Obsolete", 3, false, true, BLUR},
    {L"MotionBlur3", L"Motion Blur", L"Processing", 1, true, true, MOTION},
    {L"MotionBlur2", L"Motion Blur 2.001", L"Obsolete", 3, true, true, MOTION},
    {L"MotionBlur", L"Motion Blur 1.017", L"Obsolete", 3, false, true, MOTION},
    {L"Sharpen3", L"Sharpen", L"Processing", 1, true, true, SHARPEN},
    {L"Sharpen2", L"Sharpen 6.002", L"Obsolete", 3, true, true, SHARPEN},
    {L"Sharpen", L"Sharpen 1.017", L"Obsolete", 3, false, true, SHARPEN},
    {L"HighPass4", L"High Pass", L"Processing", 1, false, true, HIGH_PASS},
    {L"HighPass3", L"High Pass 6.002", L"Obsolete", 3, false, true, HIGH_PASS},
    {L"HighPass2", L"High Pass 2.001", L"Obsolete", 3, false, true, HIGH_PASS},
    {L"HighPass", L"High Pass 1.017", L"Obsolete", 3, false, true, HIGH_PASS},
    {L"EdgeDetector3", L"Edge Detector", L"Processing", 1, true, false, EDGES},
    {L"EdgeDetector2", L"Edge Detector 6.003", L"Obsolete", 3, true, false, EDGES},
    {L"EdgeDetector", L"Edge Detector 5.008", L"Obsolete", 3, true, false, EDGES},
    {L"Median",
     L"Median",
     L"Processing",
     1,
     false,
     true,
     {L"Source", L"Radius", L"Supersampling", L"HighPrecisionHistogram"}},
    {L"Minimum", L"Minimum", L"Processing", 1, false, true, {L"Source", L"Radius", L"Supersampling"}},
    {L"Maximum", L"Maximum", L"Processing", 1, false, true, {L"Source", L"Radius", L"Supersampling"}},
    {L"Percentile",
     L"Percentile",
     L"Processing",
     1,
     false,
     true,
     {L"Source", L"Radius", L"Percentile", L"Supersampling", L"HighPrecisionHistogram"}},
};

} // namespace

// Checks what the registry knows without an instance first, namely class information, schema and
// interface description, and then creates the map to ask it for its flags.
TEST(BlursRegistration, EveryClassWithItsInformationInputsAndOutput)
{
    for (const Registration& r : REGISTRATIONS)
    {
        SCOPED_TRACE(narrow(r.class_name));
        const std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(r.class_name);
        // A failed ASSERT leaves the whole test, so later rows are not run; going on would
        // dereference an empty optional.
        ASSERT_TRUE(functions.has_value());
        const ClassInfo& info = functions->get_class_info_static();
        expect_class_info(info, {r.class_name, r.display_name, r.category, r.kind}, CLASS_TYPE_MAP);
        EXPECT_EQ(info.get_preset_kind(), 0u);
        // A new schema for each row, so that an item found under the class name comes from this
        // class's own call and not from an earlier row.
        Serialization::Schema components(L"Components", Serialization::ITEM_NORMAL);
        functions->create_component_schema(components);
        ASSERT_TRUE(components.has_item(r.class_name));
        const Serialization::Schema& source = components.get_item(r.class_name).get_item(L"Source");
        // Compared for equality, so the three EdgeDetector rows fail if the item appears, just as
        // the others fail if it is absent.
        EXPECT_EQ(source.has_item(L"InputCacheSettings"), r.input_cache);
        if (r.input_cache)
        {
            for (const wchar_t* name : {L"antialiasing", L"edges_only", L"jittering", L"resolution"})
                EXPECT_TRUE(source.get_item(L"InputCacheSettings").has_parameter(name));
        }
        expect_inputs(functions->get_class_interface_description(), r.inputs);

        ComponentBench bench;
        Map& map = bench.create_map(r.class_name);
        EXPECT_EQ(map.clamps_output(), r.clamps_output);
        EXPECT_EQ(map.is_metadata_suppressor(1), r.input_cache);
    }
}

// Each blur class renders through the engine class of its generation.
TEST(BlursRegistration, EveryBlurClassDerivesFromTheEngineOfItsGeneration)
{
    struct Case
    {
        const wchar_t* class_name;
        // Follows the engine class, not the digit in the name: Sharpen3 is generation 2, and
        // MotionBlur3 is the one case of generation 3.
        int generation;
    };
    for (const Case& c : {Case{L"Blur", 1}, Case{L"Blur2", 2}, Case{L"MotionBlur", 1}, Case{L"MotionBlur2", 2},
                          Case{L"MotionBlur3", 3}, Case{L"Sharpen", 1}, Case{L"Sharpen2", 2}, Case{L"Sharpen3", 2}})
    {
        SCOPED_TRACE(narrow(c.class_name));
        ASSERT_TRUE(get_component_class_registry().find(c.class_name).has_value());
        ComponentBench bench;
        Map& map = bench.create_map(c.class_name);
        EXPECT_NE(dynamic_cast<BlurBase*>(&map), nullptr);
        // Each cast must succeed for its own generation and fail for the others. Generation 1
        // therefore has to fail both while still being a BlurBase, and a generation 3 map must not
        // also be a BlurBase2.
        EXPECT_EQ(dynamic_cast<BlurBase2*>(&map) != nullptr, c.generation == 2);
        EXPECT_EQ(dynamic_cast<BlurBase3*>(&map) != nullptr, c.generation == 3);
    }
}

// Moves the inputs handled by the switch to new values according to their type, then the cache
// settings where the class has them, and only then saves and loads, so that the changed values
// take part in the comparison.
TEST(BlursRoundTrip, EveryClassLoadsAndSavesByteForByte)
{
    for (const Registration& r : REGISTRATIONS)
    {
        SCOPED_TRACE(narrow(r.class_name));
        ComponentBench bench;
        Map& map = bench.create_map(r.class_name);
        // Joins the map to the root's Source input, making it part of the filter that is saved.
        bench.root().get_interface().get_connection_point(L"Source")->connect(&map);
        bench.connect_constant(map, L"Source", {0.2, 0.4, 0.6, 1.0});
        for (ConnectionPoint* input : map.get_interface())
        {
            switch (input->get_type())
            {
            case CONNECTION_POINT_GRAYSCALE:
                // The HDR flag is tested before the name, so the small value for Radius applies
                // only where that input is not HDR. An HDR input gets 1.5, which lies above 1.
                if ((input->get_flags() & CONNECTION_POINT_HDR) != 0)
                    input->set_big_value(1.5);
                else
                    input->set_real_value(input->get_name() == L"Radius" ? 0.03 : 0.3);
                break;
            case CONNECTION_POINT_ANGLE:
                input->set_real_value(45.0);
                break;
            case CONNECTION_POINT_BOOL:
                // Inverting the current value changes the input whichever default the class gives
                // it; a fixed true or false would match some defaults.
                input->set_bool_value(!input->get_bool_value());
                break;
            case CONNECTION_POINT_LIST:
                input->set_unsigned_value(2);
                break;
            default:
                break;
            }
        }
        if (r.input_cache)
        {
            // The property name is the input's name followed by InputCacheSettings. The edited
            // property goes back through set_property; the EdgeDetector classes skip this block.
            Property property = map.get_property(L"SourceInputCacheSettings", PROPERTY_INTERFACE_ORDINARY);
            property.set_object(InputCacheSettingsProrperty(L"Source", InputCacheSettings{true, 3, 0.5, 0.75}));
            map.set_property(property);
        }
        expect_round_trip(bench, r.class_name);
    }
}
