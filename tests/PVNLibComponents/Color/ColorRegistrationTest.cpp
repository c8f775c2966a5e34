// Registration of the colour classes: class information, inputs in interface order, and whether ordinary
// readers get a clamped copy of the output.
#include "../ClassTable.h"
#include "../ComponentBench.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// What one class must report about itself. The first four fields are checked against its static
// class information, inputs against its interface description, and clamps_output against a map
// created from it.
struct Registration
{
    // Identifies the class throughout: it is the key for the registry lookup, the item name in the
    // component schema and the argument to create_map.
    const wchar_t* class_name;
    // Not unique, so it cannot serve as a key: Threshold2 and Threshold1 both show as Threshold.
    const wchar_t* display_name;
    const wchar_t* category;
    // In this table the value is 3 for the rows in the Obsolete category and 1 for the others, so
    // moving a class to or from that category means changing both fields.
    uint32_t kind;
    // True where an ordinary reader gets values limited to [0, 1] while an HDR reader still gets
    // the raw ones. Threshold2 is such a class: with a Low of 2 it reads as 1 or as 2.
    bool clamps_output;
    // Order matters here, as the names are listed in interface order. AverageColor and ColorSpace
    // have an empty list.
    std::vector<const wchar_t*> inputs;
};

// These lists are shared by the generations of a class, whose input names did not change. The rows
// below copy them while the program starts; within one source file that happens from top to
// bottom, so they are filled in time. Moved to another source file, they would lose that
// guarantee.
const std::vector<const wchar_t*> LEVELS = {L"Source", L"BlackPoint", L"Gamma", L"WhitePoint", L"PreserveColor"};
const std::vector<const wchar_t*> BRIGHTNESS_CONTRAST = {L"Source", L"Brightness", L"Contrast", L"PreserveColor"};
const std::vector<const wchar_t*> THRESHOLD = {L"Source", L"Threshold", L"Smooth", L"Low", L"High"};
const std::vector<const wchar_t*> TONE_CURVE = {L"Source", L"Curve", L"PreserveColor"};
const std::vector<const wchar_t*> SET_ALPHA = {L"Source", L"NewAlpha", L"InvertAlpha"};
const std::vector<const wchar_t*> ALPHA = {L"Source", L"Invert"};
// Shared by the HSB, HSY, HLS, RGB and Lab extractors, whatever their generation, so a change here
// affects the expectation for all of those rows.
const std::vector<const wchar_t*> EXTRACT = {L"Source", L"Channel", L"Invert"};

// The digit in a class name does not tell which generation is current: Threshold2 is the one under
// Adjustments, Threshold is obsolete and Threshold1 sits under Debug. Obsolete rows carry a
// version number in the display name and current ones do not. The clamp flag has to be set row by
// row, since it can differ between generations, as with SetAlpha and SetAlpha2, and between
// related current classes, as with AssembleHSY3 and AssembleHLS.
const std::vector<Registration> REGISTRATIONS = {
    {L"Levels", L"Levels 1.017", L"Obsolete", 3, false, LEVELS},
    {L"Levels2", L"Levels 6.002", L"Obsolete", 3, true, LEVELS},
    {L"Levels3", L"Levels", L"Adjustments", 1, true, LEVELS},
    {L"AverageColor", L"Average Color", L"External", 1, false, {}},
    {L"BrightnessContrast", L"Brightness / Contrast 1.017", L"Obsolete", 3, false, BRIGHTNESS_CONTRAST},
    {L"BrightnessContrast2", L"Brightness / Contrast 6.002", L"Obsolete", 3, false, BRIGHTNESS_CONTRAST},
    {L"BrightnessContrast3", L"Brightness / Contrast", L"Adjustments", 1, false, BRIGHTNESS_CONTRAST},
    {L"HueSaturation", L"Hue / Saturation", L"Adjustments", 1, false, {L"Source", L"Hue", L"Saturation", L"Lightness"}},
    {L"Desaturate", L"Desaturate 1.017", L"Obsolete", 3, false, {L"Source", L"Method"}},
    {L"Desaturate2", L"Desaturate 2.001", L"Obsolete", 3, true, {L"Source", L"Method"}},
    {L"Desaturate3", L"Desaturate 6.003", L"Obsolete", 3, true, {L"Source", L"Method"}},
    {L"Desaturate4", L"Desaturate", L"Adjustments", 1, true, {L"Source", L"Method"}},
    {L"Gamma", L"Gamma 1.017", L"Obsolete", 3, false, {L"Source", L"Gamma"}},
    {L"Gamma2", L"Gamma", L"Adjustments", 1, true, {L"Source", L"Gamma"}},
    {L"Invert", L"Invert 6.002", L"Obsolete", 3, false, {L"Source", L"Invert"}},
    {L"Invert2", L"Invert", L"Adjustments", 1, false, {L"Source", L"Invert"}},
    {L"Threshold2", L"Threshold", L"Adjustments", 1, true, THRESHOLD},
    {L"Threshold", L"Threshold 1.017", L"Obsolete", 3, false, THRESHOLD},
    {L"Threshold1", L"Threshold", L"Debug", 1, false, THRESHOLD},
    {L"ToneCurve3", L"Tone Curve", L"Adjustments", 1, false, TONE_CURVE},
    {L"ToneCurve2", L"Tone Curve 6.002", L"Obsolete", 3, false, TONE_CURVE},
    {L"ToneCurve", L"Tone Curve 1.017", L"Obsolete", 3, false, TONE_CURVE},
    {L"SetAlpha3", L"Set Alpha", L"Channels", 1, true, SET_ALPHA},
    {L"SetAlpha2", L"Set Alpha 6.002", L"Obsolete", 3, true, SET_ALPHA},
    {L"SetAlpha", L"Set Alpha 1.017", L"Obsolete", 3, false, SET_ALPHA},
    {L"MinimumLevel", L"Minimum Level 1.003", L"Obsolete", 3, false, {L"RCutoff", L"GCutoff", L"BCutoff"}},
    {L"MaximumLevel", L"Maximum Level 1.003", L"Obsolete", 3, false, {L"RCutoff", L"GCutoff", L"BCutoff"}},
    {L"MinimumLevel2", L"Minimum Level 6.003", L"Obsolete", 3, false, {L"Cutoff", L"Mode"}},
    {L"MaximumLevel2", L"Maximum Level 6.003", L"Obsolete", 3, false, {L"Cutoff", L"Mode"}},
    {L"MinimumLevel3", L"Minimum Level", L"External", 1, false, {L"Cutoff", L"Mode"}},
    {L"MaximumLevel3", L"Maximum Level", L"External", 1, false, {L"Cutoff", L"Mode"}},
    {L"ColorSpace", L"Color Space", L"Debug", 1, false, {}},
    {L"AssembleHSY", L"Assemble HSY 1.017", L"Obsolete", 3, false, {L"H", L"S", L"Y"}},
    {L"AssembleHSY2", L"Assemble HSY 2.004", L"Obsolete", 3, false, {L"H", L"S", L"Y"}},
    {L"AssembleHSY3", L"Assemble HSY", L"Channels", 1, true, {L"H", L"S", L"Y"}},
    {L"AssembleHSB", L"Assemble HSB 1.017", L"Obsolete", 3, false, {L"H", L"S", L"B"}},
    {L"AssembleHSB2", L"Assemble HSB 2.004", L"Obsolete", 3, false, {L"H", L"S", L"B"}},
    {L"AssembleHSB3", L"Assemble HSB", L"Channels", 1, true, {L"H", L"S", L"B"}},
    {L"AssembleHLS", L"Assemble HLS", L"Channels", 1, false, {L"H", L"L", L"S"}},
    {L"AssembleRGB", L"Assemble RGB 1.017", L"Obsolete", 3, false, {L"R", L"G", L"B"}},
    {L"AssembleRGB2", L"Assemble RGB 2.004", L"Obsolete", 3, false, {L"R", L"G", L"B"}},
    {L"AssembleRGB3", L"Assemble RGB", L"Channels", 1, true, {L"R", L"G", L"B"}},
    {L"AssembleLab", L"Assemble Lab", L"Channels", 1, false, {L"L", L"a", L"b"}},
    {L"GetAlpha", L"Get Alpha 6.002", L"Obsolete", 3, false, ALPHA},
    {L"GetAlpha2", L"Get Alpha", L"Channels", 1, false, ALPHA},
    {L"ExtractHSB", L"Extract HSB 1.017", L"Obsolete", 3, false, EXTRACT},
    {L"ExtractHSB2", L"Extract HSB 6.002", L"Obsolete", 3, true, EXTRACT},
    {L"ExtractHSB3", L"Extract HSB 6.003", L"Obsolete", 3, true, EXTRACT},
    {L"ExtractHSB4", L"Extract HSB", L"Channels", 1, true, EXTRACT},
    {L"ExtractHSY", L"Extract HSY 1.017", L"Obsolete", 3, false, EXTRACT},
    {L"ExtractHSY2", L"Extract HSY 6.002", L"Obsolete", 3, true, EXTRACT},
    {L"ExtractHSY3", L"Extract HSY 6.003", L"Obsolete", 3, true, EXTRACT},
    {L"ExtractHSY4", L"Extract HSY", L"Channels", 1, true, EXTRACT},
    {L"ExtractHLS", L"Extract HLS 6.002", L"Obsolete", 3, false, EXTRACT},
    {L"ExtractHLS2", L"Extract HLS 6.003", L"Obsolete", 3, false, EXTRACT},
    {L"ExtractHLS3", L"Extract HLS", L"Channels", 1, false, EXTRACT},
    {L"ExtractRGB", L"Extract RGB 1.017", L"Obsolete", 3, false, EXTRACT},
    {L"ExtractRGB2", L"Extract RGB 6.002", L"Obsolete", 3, true, EXTRACT},
    {L"ExtractRGB3", L"Extract RGB 6.003", L"Obsolete", 3, true, EXTRACT},
    {L"ExtractRGB4", L"Extract RGB", L"Channels", 1, true, EXTRACT},
    {L"ExtractLab", L"Extract Lab 6.002", L"Obsolete", 3, false, EXTRACT},
    {L"ExtractLab2", L"Extract Lab 6.003", L"Obsolete", 3, false, EXTRACT},
    {L"ExtractLab3", L"Extract Lab", L"Channels", 1, false, EXTRACT},
};

} // namespace

// Takes each class from its registry entry through the static functions, which need no instance,
// and creates a map only for the last check.
TEST(ColorRegistration, EveryClassWithItsInformationInputsAndOutput)
{
    for (const Registration& r : REGISTRATIONS)
    {
        SCOPED_TRACE(testing::Message() << std::string(r.class_name, r.class_name + wcslen(r.class_name)));
        const std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(r.class_name);
        // Has to be an ASSERT because the optional is dereferenced right after it. It leaves the
        // test function, so one unregistered class also stops the checks of the rows that follow;
        // the trace names the class.
        ASSERT_TRUE(functions.has_value());
        const ClassInfo& info = functions->get_class_info_static();
        expect_class_info(info, {r.class_name, r.display_name, r.category, r.kind}, CLASS_TYPE_MAP);
        // A preset kind of 0 goes with the check below that the class adds no item to the preset
        // schema.
        EXPECT_EQ(info.get_preset_kind(), 0u);
        // No preset item, and no failure for want of one.
        Serialization::Schema presets(L"Controls", Serialization::ITEM_NORMAL);
        // The schema is made anew for each row, so an item found in it could only come from this
        // class.
        EXPECT_NO_THROW(functions->create_preset_schema(presets));
        EXPECT_FALSE(presets.has_item(r.class_name));
        Serialization::Schema components(L"Components", Serialization::ITEM_NORMAL);
        functions->create_component_schema(components);
        // The counterpart of the preset check: here the class must add an item, under its class
        // name and not its display name.
        EXPECT_TRUE(components.has_item(r.class_name));

        expect_inputs(functions->get_class_interface_description(), r.inputs);

        ComponentBench bench;
        // Whether the output is clamped is asked of a map object and not of the class information,
        // so a bench and an instance are needed. No pass is started, as nothing is sampled.
        Map& map = bench.create_map(r.class_name);
        EXPECT_EQ(map.clamps_output(), r.clamps_output);
    }
}
