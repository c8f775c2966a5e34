// Registration of the geometry classes (names, category, placement, inputs in order, unclamped output,
// seamless refusal) and a round trip of each through a filter file with its settings off the defaults.
#include "../ClassTable.h"
#include "GeometryBench.h"

#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// One row of the table that drives both tests below: the registration test compares a new
// component with all four fields, while the round-trip test takes just the class name from it. A
// row added to the table is therefore covered by both.
struct GeometryClass
{
    // Initialised in the order class name, shown name, category, placement; the class name is also
    // the key with which the tests create the component.
    ExpectedClass info;
    bool clamps_output;
    bool not_seamless;
    std::vector<const wchar_t*> inputs;
};

// These lists must stay above CLASSES. Objects at namespace scope in one source file are
// initialised in order of definition, and CLASSES copies the vectors into its rows, so a list
// moved below it would be copied before it is constructed.
const std::vector<const wchar_t*> OFFSET_HV = {L"Source", L"OffsetH", L"OffsetV", L"Percentage"};
const std::vector<const wchar_t*> OFFSET_XY = {L"Source", L"OffsetX", L"OffsetY", L"Percentage", L"Mode"};
const std::vector<const wchar_t*> ROTATE = {L"Source", L"Rotation", L"OriginX", L"OriginY", L"Percentage", L"Mode"};
const std::vector<const wchar_t*> KALEIDOSCOPE = {L"Mode",      L"Source",  L"OffsetH", L"OffsetV",
                                                  L"ShapeSize", L"RepeatH", L"RepeatV"};
// The same seven inputs as KALEIDOSCOPE in another order. The names are compared position by
// position, so one list can't serve both: index 0 is Mode there and Source here.
const std::vector<const wchar_t*> KALEIDOSCOPE3 = {L"Source",  L"RepeatH", L"RepeatV",  L"Mode",
                                                   L"OffsetH", L"OffsetV", L"ShapeSize"};
const std::vector<const wchar_t*> FLIP = {L"Source", L"FlipX", L"FlipY", L"OriginX", L"OriginY", L"Mode"};
const std::vector<const wchar_t*> REFRACTION = {L"Source", L"Height", L"Refraction"};
const std::vector<const wchar_t*> NOISE_DISTORTION = {L"Source",  L"Distortion", L"Roughness", L"Scale",
                                                      L"Stretch", L"Angle",      L"Details",   L"Variation"};
const std::vector<const wchar_t*> LOOKUP = {L"Source", L"LookupX", L"LookupY", L"Mode"};

// In the table, OTHERS goes with the category Obsolete and MAPS with every other category.
const uint32_t MAPS = PLACEMENT_MAPS;
const uint32_t OTHERS = PLACEMENT_OTHERS;

// The two bools are clamps_output, then not_seamless. Swapping them still compiles, so check the
// order when adding a row: {true, false} on Offset4 expects clamped output and no seamless
// refusal.
const std::vector<GeometryClass> CLASSES = {
    {{L"Offset", L"Offset 1.017", L"Obsolete", OTHERS}, false, false, OFFSET_HV},
    {{L"Offset2", L"Offset 2.004", L"Obsolete", OTHERS}, true, false, OFFSET_HV},
    {{L"Offset3", L"Offset 6.003", L"Obsolete", OTHERS}, true, false, OFFSET_XY},
    {{L"Offset4", L"Offset", L"Transform", MAPS}, true, false, OFFSET_XY},
    {{L"Rotate", L"Rotate 6.003", L"Obsolete", OTHERS}, true, true, ROTATE},
    {{L"Rotate2", L"Rotate", L"Transform", MAPS}, true, true, ROTATE},
    {{L"Scale", L"Scale 6.003", L"Obsolete", OTHERS},
     true,
     true,
     {L"Source", L"Scale", L"Squash", L"OriginX", L"OriginY", L"Percentage", L"Mode"}},
    {{L"Scale2", L"Scale", L"Transform", MAPS},
     true,
     true,
     {L"Source", L"Scale2", L"Squash", L"OriginX", L"OriginY", L"Percentage", L"Mode"}},
    {{L"Kaleidoscope", L"Kaleidoscope 1.017", L"Obsolete", OTHERS}, false, false, KALEIDOSCOPE},
    {{L"Kaleidoscope2", L"Kaleidoscope 6.003", L"Obsolete", OTHERS}, true, false, KALEIDOSCOPE},
    {{L"Kaleidoscope3", L"Kaleidoscope", L"Patterns", MAPS}, true, false, KALEIDOSCOPE3},
    {{L"Flip", L"Flip 6.002", L"Obsolete", OTHERS}, true, false, FLIP},
    {{L"Flip2", L"Flip 6.003", L"Obsolete", OTHERS}, true, false, FLIP},
    {{L"Flip3", L"Flip", L"Transform", MAPS}, true, false, FLIP},
    {{L"Refraction", L"Refraction 1.017", L"Obsolete", OTHERS}, false, false, REFRACTION},
    {{L"Refraction2", L"Refraction 2.001", L"Obsolete", OTHERS}, true, false, REFRACTION},
    {{L"Refraction3", L"Refraction", L"Processing", MAPS}, true, false, REFRACTION},
    {{L"NoiseDistortion", L"Noise Distortion 1.017", L"Obsolete", OTHERS}, false, false, NOISE_DISTORTION},
    {{L"NoiseDistortion2", L"Noise Distortion", L"Processing", MAPS}, true, false, NOISE_DISTORTION},
    {{L"Lookup", L"Lookup 6.003", L"Obsolete", OTHERS}, true, false, LOOKUP},
    {{L"Lookup2", L"Lookup", L"Transform", MAPS}, true, false, LOOKUP},
    {{L"PolarCoordinates", L"Polar Coordinates", L"Debug", MAPS},
     true,
     true,
     {L"Source", L"OriginX", L"OriginY", L"Arc", L"Radius", L"Transform", L"Mode"}},
    {{L"PolarCoordinates2", L"Polar Coordinates 2", L"Debug", MAPS},
     true,
     false,
     {L"Source", L"OriginX", L"OriginY", L"CenterX", L"CenterY", L"Arc", L"Radius", L"Transform", L"Mode"}},
    {{L"CrossSection", L"Cross Section", L"Debug", MAPS}, false, false, {L"Image", L"Offset", L"Orientation"}},
};

TEST(GeometryClasses, RegisteredWithTheirInformationAndInputs)
{
    for (const GeometryClass& row : CLASSES)
    {
        // The checks are shared by all rows, so the trace is what names the failing class.
        SCOPED_TRACE(narrow(row.info.class_name));
        ComponentBench bench;
        Map& map = bench.create_map(row.info.class_name);
        expect_class_info(map.get_class_info(), row.info, CLASS_TYPE_MAP);
        std::vector<const wchar_t*> names;
        for (const ConnectionPoint* input : map.get_interface())
            names.push_back(input->get_name().c_str());
        // This has to be an ASSERT: the loop below indexes row.inputs with positions taken from
        // names, and an extra input would read past its end. A mismatch ends the whole test,
        // leaving the later rows unchecked.
        ASSERT_EQ(names.size(), row.inputs.size());
        // Both sides are wrapped in std::wstring to compare the text; two wchar_t pointers would
        // compare as addresses.
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(std::wstring(names[i]), std::wstring(row.inputs[i])) << i;
        EXPECT_EQ(map.clamps_output(), row.clamps_output);
        const Perks perks = map.get_own_perks();
        EXPECT_EQ(perks[PERK_SIZABLE], 1);
        EXPECT_EQ(perks[PERK_BASE], 1);
        // The perk is compared as a number, so the expected bool is turned into 1 or 0: 1 for
        // Rotate2, 0 for Flip3.
        EXPECT_EQ(perks[PERK_NOT_SEAMLESS], row.not_seamless ? 1 : 0);
    }
}

// The persistent names differ from the class names for two generations: they are what filter files hold.
TEST(GeometryClasses, EveryClassLoadsAndSavesByteForByte)
{
    for (const GeometryClass& row : CLASSES)
    {
        const wchar_t* class_name = row.info.class_name;
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        Map& map = bench.create_map(class_name);
        bench.root().get_interface().get_connection_point(L"Source")->connect(&map);
        // Must come before the round trip: a setting still at its default would look right after
        // loading even if it had never been saved.
        set_off_defaults(bench, map);
        expect_round_trip(bench, class_name);
    }
}

} // namespace
