// Registration of the curve classes: class information, default connections and schema items.
#include "../ClassTable.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Graph/FilterFileSchema.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

using namespace PVNLib;

namespace
{

// Expected facts about one class. The inputs appear only as a count, because their names are taken
// from the registered description when the schemas are checked.
struct Registration
{
    const wchar_t* class_name;
    const wchar_t* display_name;
    const wchar_t* category;
    // In this table 3 goes with the category Obsolete and 2 with the other categories.
    uint32_t placement;
    // Default connections of a map source and a curve source (empty: none).
    const wchar_t* map_input;
    const wchar_t* curve_input;
    size_t inputs;
};

// Superseded classes keep their rows beside the current ones and carry a number such as 6.002 in
// the display name. Generations of a curve have equal input counts here, except that
// AmplitudeCurve has 5 and AmplitudeCurve2 has 6.
const Registration REGISTRATIONS[] = {
    {L"StepCurve", L"Step 6.002", L"Obsolete", 3, L"Threshold", L"", 5},
    {L"StepCurve2", L"Step", L"Curves", 2, L"Threshold", L"", 5},
    {L"RepeatCurve", L"Repeat 6.002", L"Obsolete", 3, L"", L"Source", 3},
    {L"RepeatCurve2", L"Repeat", L"Curve Ops", 2, L"", L"Source", 3},
    {L"WaveCurve", L"Wave 6.002", L"Obsolete", 3, L"Shape", L"", 11},
    {L"WaveCurve2", L"Wave 6.003", L"Obsolete", 3, L"Shape", L"", 11},
    {L"WaveCurve3", L"Wave", L"Curves", 2, L"Shape", L"", 11},
    {L"AmplitudeCurve", L"Amplitude 6.003", L"Obsolete", 3, L"Amplify", L"Source", 5},
    {L"AmplitudeCurve2", L"Amplitude", L"Curve Ops", 2, L"Amplify", L"Source", 6},
    {L"FrequencyCurve", L"Frequency", L"Curve Ops", 2, L"Frequency", L"Source", 4},
    {L"CircularArcCurve", L"Circular Arc 6.002", L"Obsolete", 3, L"Sector", L"", 6},
    {L"CircularArcCurve2", L"Circular Arc", L"Curves", 2, L"Sector", L"", 6},
    {L"ReverseCurve", L"Reverse 6.002", L"Obsolete", 3, L"", L"Source", 2},
    {L"ReverseCurve2", L"Reverse", L"Curve Ops", 2, L"", L"Source", 2},
    {L"MathCurve", L"Math 6.003", L"Obsolete", 3, L"", L"SourceA", 3},
    {L"MathCurve2", L"Math", L"Curve Ops", 2, L"", L"SourceA", 3},
    {L"BlendCurve", L"Blend", L"Curve Ops", 2, L"Percentage", L"SourceA", 3},
    {L"MaxCurve", L"Max", L"Curve Ops", 2, L"", L"SourceA", 2},
    {L"MinCurve", L"Min", L"Curve Ops", 2, L"", L"SourceA", 2},
    {L"FadeCurve", L"Fade", L"Curve Ops", 2, L"Percentage", L"Source", 4},
    {L"PhaseCurve", L"Phase", L"Curve Ops", 2, L"Phase", L"Source", 3},
    {L"NoiseCurve", L"Noise", L"Curves", 2, L"Amplitude", L"", 9},
};

} // namespace

TEST(CurveOpsRegistrationTest, ClassInformationOfEveryCurveClass)
{
    // The release sits in a destructor because a failing ASSERT returns from the test at once; a
    // plain call at the end would then be skipped. The destructor body runs before the dispatcher
    // member itself is destroyed.
    struct ReleasedDispatcher
    {
        ~ReleasedDispatcher() { dispatcher.release(); }
        TheComponentDispatcher dispatcher;
    } released;
    TheComponentDispatcher& dispatcher = released.dispatcher;
    const std::unique_ptr<Serialization::Schema> presets = create_curve_presets_schema();
    // The schemas are built once, before the loop, and only read for each row.
    Serialization::Schema defaults(L"Defaults", Serialization::ITEM_REQUIRED_UNIQUE);
    ComponentDefaults::add_defaults_schema(defaults);
    const Serialization::Schema& components = get_filter_schema().get_item(L"Components");
    for (const Registration& r : REGISTRATIONS)
    {
        // Narrows the name character by character, which is enough for these ASCII names, and adds
        // it to the failures of this row.
        SCOPED_TRACE(std::string(r.class_name, r.class_name + std::wcslen(r.class_name)));
        const ClassInfo info = dispatcher.get_class_info(r.class_name);
        ParvaneTests::expect_class_info(info, {r.class_name, r.display_name, r.category, r.placement},
                                        CLASS_TYPE_CURVE);
        // The expected flag is derived from the category: StepCurve is Obsolete and must report
        // true, StepCurve2 is in Curves and must report false.
        EXPECT_EQ(info.is_obsolete(), std::wstring(r.category) == L"Obsolete");
        EXPECT_EQ(info.get_serialization_kind(), 1u);
        EXPECT_EQ(info.get_preset_kind(), 0u);
        EXPECT_TRUE(info.has_defaults());

        const ComponentInterfaceDescription description = dispatcher.get_interface_description(r.class_name);
        EXPECT_EQ(description.size(), r.inputs);
        EXPECT_EQ(description.get_default_connection(DEFAULT_MAP), r.map_input);
        EXPECT_EQ(description.get_default_connection(DEFAULT_CURVE), r.curve_input);

        // An ASSERT, since the item is fetched right after; the presets check further down can be
        // an EXPECT because nothing more is read from that item.
        ASSERT_TRUE(components.has_item(r.class_name));
        const Serialization::Schema& item = components.get_item(r.class_name);
        EXPECT_TRUE(item.has_item(L"Name"));
        // Going through the description instead of a list of names means a newly added input is
        // checked here too, once its count in the table is raised.
        for (const ConnectionPointDescriptor& descriptor : description)
            EXPECT_TRUE(item.has_item(descriptor.get_name()));
        EXPECT_TRUE(presets->has_item(r.class_name));
        // The defaults must declare the same inputs as the filter's component item.
        ASSERT_TRUE(defaults.has_item(r.class_name));
        for (const ConnectionPointDescriptor& descriptor : description)
            EXPECT_TRUE(defaults.get_item(r.class_name).has_item(descriptor.get_name()));
    }
}
