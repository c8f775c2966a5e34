// Every component class the engine and the component library register at static initialisation, counted
// against a table: a class dropped by the link (or never registered) fails, and so does a class missing
// from the table. A family adds one line per class to its group below.
#include "PVNLib/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// Compares component class names in both directions: a table kept by hand against what three
// registries hold when the test runs. Each table line pairs a name with the registry that must
// hold it, and that enum value directly indexes two parallel arrays of name sets, one read from
// the registries and one filled from the table. The first loop looks up each table name among the
// registered ones, and the second looks up each registered name in the table. A comparison of
// totals closes the test. The enum values and the array of registered sets must therefore keep the
// same order.
enum Registry
{
    // Value 0, the set built from get_component_class_registry(). A value inserted before it would
    // shift the lookups onto the wrong sets with no compile error.
    RENDERABLE,
    // Value 1, the set built from get_nonrenderable_class_registry(). Note is the one table line
    // that uses it.
    NON_RENDERABLE,
    // Value 2, the last index. The arrays hold three sets and the reverse loop stops at 3, so a
    // fourth value needs a fourth set and both bounds raised, or the indexing runs past the end.
    CUSTOM_BASE,
};

// One table line, an aggregate whose braces fill the fields by position: {CUSTOM_BASE,
// L"MapGroup"} sets registry to 2 and class_name to that text.
struct Registered
{
    // Serves as an array index, which works because a plain enum converts to an integer by itself;
    // a scoped enum would need a cast at each use.
    Registry registry;
    // Points to a string literal, which lives as long as the program, so nothing has to free it.
    // Lookups build a std::wstring from it, so the text is compared and not the address, and case
    // counts.
    const wchar_t* class_name;
};

// The lines end up in sets, so their order has no effect and the groups only help the reader. The
// pairing does matter: a name under the wrong registry fails twice, once as not registered where
// the table puts it and once as registered but not in the table where it really is. Names that
// differ by a digit, such as Blur and Blur2, are separate entries and each needs its own line.
const Registered CLASSES[] = {
    // Engine: controls and their sampling sources.
    {RENDERABLE, L"AngleControl"},
    {RENDERABLE, L"CheckboxControl"},
    {RENDERABLE, L"ColorControl"},
    {RENDERABLE, L"ColorMapControl"},
    {RENDERABLE, L"ColorMapControlImageSource"},
    {RENDERABLE, L"ColorMapControlSampleSource"},
    {RENDERABLE, L"CurveControl"},
    {RENDERABLE, L"CurveControlSamplingSource"},
    {RENDERABLE, L"GrayscaleMapControl"},
    {RENDERABLE, L"GrayscaleMapControlImageSource"},
    {RENDERABLE, L"GrayscaleMapControlSampleSource"},
    {RENDERABLE, L"IntSliderControl"},
    {RENDERABLE, L"SliderControl"},
    {RENDERABLE, L"ValueControl"},
    // Engine: root, groups, loops, service and size components.
    {RENDERABLE, L"Result"},
    {RENDERABLE, L"CurveGroupResult"},
    {RENDERABLE, L"MapGroupResult"},
    {RENDERABLE, L"Loop"},
    {RENDERABLE, L"LoopAccumulated"},
    {RENDERABLE, L"LoopIteration"},
    {RENDERABLE, L"LoopPosition"},
    {RENDERABLE, L"LoopRandomizer"},
    {RENDERABLE, L"DefaultCurve"},
    {RENDERABLE, L"TransparentWarning"},
    {RENDERABLE, L"Warning"},
    {RENDERABLE, L"ImageHeight"},
    {RENDERABLE, L"ImageWidth"},
    {RENDERABLE, L"PixelX"},
    {RENDERABLE, L"PixelY"},
    {NON_RENDERABLE, L"Note"},
    {CUSTOM_BASE, L"CurveGroup"},
    {CUSTOM_BASE, L"MapGroup"},
    // Image inputs.
    {RENDERABLE, L"Image"},
    {RENDERABLE, L"Image2"},
    {RENDERABLE, L"Image3"},
    {RENDERABLE, L"Selection"},
    {RENDERABLE, L"Selection2"},
    {RENDERABLE, L"Selection3"},
    // Curves.
    {RENDERABLE, L"BezierCurve"},
    {RENDERABLE, L"BiasCurve"},
    {RENDERABLE, L"BiasCurve2"},
    {RENDERABLE, L"GainCurve"},
    {RENDERABLE, L"GainCurve2"},
    {RENDERABLE, L"GammaCurve"},
    {RENDERABLE, L"GammaCurve2"},
    {RENDERABLE, L"GaussianCurve"},
    {RENDERABLE, L"GaussianCurve2"},
    {RENDERABLE, L"ImpulseCurve"},
    {RENDERABLE, L"ImpulseCurve2"},
    {RENDERABLE, L"InvertCurve"},
    {RENDERABLE, L"InvertCurve2"},
    {RENDERABLE, L"LinearCurve"},
    {RENDERABLE, L"LinearCurve2"},
    {RENDERABLE, L"RemapAmplitudeCurve"},
    {RENDERABLE, L"StairsCurve"},
    {RENDERABLE, L"StairsCurve2"},
    {RENDERABLE, L"StairsCurve3"},
    {RENDERABLE, L"TransitionCurve"},
    {RENDERABLE, L"AmplitudeCurve"},
    {RENDERABLE, L"AmplitudeCurve2"},
    {RENDERABLE, L"BlendCurve"},
    {RENDERABLE, L"CircularArcCurve"},
    {RENDERABLE, L"CircularArcCurve2"},
    {RENDERABLE, L"FadeCurve"},
    {RENDERABLE, L"FrequencyCurve"},
    {RENDERABLE, L"MathCurve"},
    {RENDERABLE, L"MathCurve2"},
    {RENDERABLE, L"MaxCurve"},
    {RENDERABLE, L"MinCurve"},
    {RENDERABLE, L"NoiseCurve"},
    {RENDERABLE, L"PhaseCurve"},
    {RENDERABLE, L"RepeatCurve"},
    {RENDERABLE, L"RepeatCurve2"},
    {RENDERABLE, L"ReverseCurve"},
    {RENDERABLE, L"ReverseCurve2"},
    {RENDERABLE, L"StepCurve"},
    {RENDERABLE, L"StepCurve2"},
    {RENDERABLE, L"WaveCurve"},
    {RENDERABLE, L"WaveCurve2"},
    {RENDERABLE, L"WaveCurve3"},
    // Noises.
    {RENDERABLE, L"Blocks"},
    {RENDERABLE, L"Blocks2"},
    {RENDERABLE, L"Cells"},
    {RENDERABLE, L"Cells2"},
    {RENDERABLE, L"Chaffs"},
    {RENDERABLE, L"Chaffs2"},
    {RENDERABLE, L"DebugNoise"},
    {RENDERABLE, L"PerlinNoise"},
    {RENDERABLE, L"PerlinNoise2"},
    {RENDERABLE, L"Pyramids"},
    {RENDERABLE, L"Pyramids2"},
    {RENDERABLE, L"Stones"},
    {RENDERABLE, L"Stones2"},
    {RENDERABLE, L"Techno"},
    {RENDERABLE, L"Techno2"},
    // Gradients.
    {RENDERABLE, L"ColorGradient3"},
    {RENDERABLE, L"ColorGradient5"},
    {RENDERABLE, L"Color3Gradient"},
    {RENDERABLE, L"Color5Gradient"},
    {RENDERABLE, L"Color3Gradient3"},
    {RENDERABLE, L"Color5Gradient3"},
    {RENDERABLE, L"ElevationGradient"},
    {RENDERABLE, L"ElevationGradient2"},
    {RENDERABLE, L"ElevationGradient3"},
    {RENDERABLE, L"ElevationGradient4"},
    {RENDERABLE, L"ElevationGradient5"},
    {RENDERABLE, L"ElevationGradient6"},
    {RENDERABLE, L"ProfileGradient"},
    {RENDERABLE, L"ProfileGradient2"},
    {RENDERABLE, L"ProfileGradient3"},
    {RENDERABLE, L"ProfileGradient4"},
    {RENDERABLE, L"FreeGradient"},
    {RENDERABLE, L"FreeGradient2"},
    {RENDERABLE, L"NoiseGradient"},
    {RENDERABLE, L"NoiseGradient2"},
    {RENDERABLE, L"NoiseGradient3"},
    {RENDERABLE, L"Spectrum"},
    {RENDERABLE, L"Spectrum2"},
    {RENDERABLE, L"GradientMap"},
    {RENDERABLE, L"GradientMap2"},
    // Colour adjustments.
    {RENDERABLE, L"Levels"},
    {RENDERABLE, L"Levels2"},
    {RENDERABLE, L"Levels3"},
    {RENDERABLE, L"AverageColor"},
    {RENDERABLE, L"BrightnessContrast"},
    {RENDERABLE, L"BrightnessContrast2"},
    {RENDERABLE, L"BrightnessContrast3"},
    {RENDERABLE, L"HueSaturation"},
    {RENDERABLE, L"Desaturate"},
    {RENDERABLE, L"Desaturate2"},
    {RENDERABLE, L"Desaturate3"},
    {RENDERABLE, L"Desaturate4"},
    {RENDERABLE, L"Gamma"},
    {RENDERABLE, L"Gamma2"},
    {RENDERABLE, L"Invert"},
    {RENDERABLE, L"Invert2"},
    {RENDERABLE, L"Threshold"},
    {RENDERABLE, L"Threshold1"},
    {RENDERABLE, L"Threshold2"},
    {RENDERABLE, L"ToneCurve"},
    {RENDERABLE, L"ToneCurve2"},
    {RENDERABLE, L"ToneCurve3"},
    {RENDERABLE, L"SetAlpha"},
    {RENDERABLE, L"SetAlpha2"},
    {RENDERABLE, L"SetAlpha3"},
    {RENDERABLE, L"MinimumLevel"},
    {RENDERABLE, L"MaximumLevel"},
    {RENDERABLE, L"MinimumLevel2"},
    {RENDERABLE, L"MaximumLevel2"},
    {RENDERABLE, L"MinimumLevel3"},
    {RENDERABLE, L"MaximumLevel3"},
    {RENDERABLE, L"ColorSpace"},
    // Channel assemble components.
    {RENDERABLE, L"AssembleHSY"},
    {RENDERABLE, L"AssembleHSY2"},
    {RENDERABLE, L"AssembleHSY3"},
    {RENDERABLE, L"AssembleHSB"},
    {RENDERABLE, L"AssembleHSB2"},
    {RENDERABLE, L"AssembleHSB3"},
    {RENDERABLE, L"AssembleHLS"},
    {RENDERABLE, L"AssembleRGB"},
    {RENDERABLE, L"AssembleRGB2"},
    {RENDERABLE, L"AssembleRGB3"},
    {RENDERABLE, L"AssembleLab"},
    // Channel extract components.
    {RENDERABLE, L"GetAlpha"},
    {RENDERABLE, L"GetAlpha2"},
    {RENDERABLE, L"ExtractHSB"},
    {RENDERABLE, L"ExtractHSB2"},
    {RENDERABLE, L"ExtractHSB3"},
    {RENDERABLE, L"ExtractHSB4"},
    {RENDERABLE, L"ExtractHSY"},
    {RENDERABLE, L"ExtractHSY2"},
    {RENDERABLE, L"ExtractHSY3"},
    {RENDERABLE, L"ExtractHSY4"},
    {RENDERABLE, L"ExtractHLS"},
    {RENDERABLE, L"ExtractHLS2"},
    {RENDERABLE, L"ExtractHLS3"},
    {RENDERABLE, L"ExtractRGB"},
    {RENDERABLE, L"ExtractRGB2"},
    {RENDERABLE, L"ExtractRGB3"},
    {RENDERABLE, L"ExtractRGB4"},
    {RENDERABLE, L"ExtractLab"},
    {RENDERABLE, L"ExtractLab2"},
    {RENDERABLE, L"ExtractLab3"},
    // Blends and switches.
    {RENDERABLE, L"Blend"},
    {RENDERABLE, L"Blend2"},
    {RENDERABLE, L"Blend3"},
    {RENDERABLE, L"Blend4"},
    {RENDERABLE, L"Blend5"},
    {RENDERABLE, L"Blend6"},
    {RENDERABLE, L"BlendHDR"},
    {RENDERABLE, L"BlendHDR2"},
    {RENDERABLE, L"Multiblend"},
    {RENDERABLE, L"Multiblend2"},
    {RENDERABLE, L"Mix"},
    {RENDERABLE, L"If"},
    {RENDERABLE, L"If2"},
    {RENDERABLE, L"Switch"},
    {RENDERABLE, L"Switch2"},
    {RENDERABLE, L"Switch3"},
    {RENDERABLE, L"Switch4"},
    {RENDERABLE, L"Switch5"},
    {RENDERABLE, L"SwitchCurve"},
    {RENDERABLE, L"SwitchCurve2"},
    {RENDERABLE, L"SwitchCurve3"},
    {RENDERABLE, L"MapSwitch"},
    {RENDERABLE, L"MapSwitch2"},
    // Maths.
    {RENDERABLE, L"Add"},
    {RENDERABLE, L"Subtract"},
    {RENDERABLE, L"Multiply"},
    {RENDERABLE, L"Min"},
    {RENDERABLE, L"Max"},
    {RENDERABLE, L"Divide"},
    {RENDERABLE, L"Modulo"},
    {RENDERABLE, L"Modulo2"},
    {RENDERABLE, L"Power"},
    {RENDERABLE, L"Power2"},
    {RENDERABLE, L"Root"},
    {RENDERABLE, L"Root2"},
    {RENDERABLE, L"Log"},
    {RENDERABLE, L"BinaryArcTangent"},
    {RENDERABLE, L"BinaryArcTangent2"},
    {RENDERABLE, L"Negate"},
    {RENDERABLE, L"Abs"},
    {RENDERABLE, L"Ceil"},
    {RENDERABLE, L"Floor"},
    {RENDERABLE, L"Round"},
    {RENDERABLE, L"Ceil2"},
    {RENDERABLE, L"Floor2"},
    {RENDERABLE, L"Round2"},
    {RENDERABLE, L"Sine"},
    {RENDERABLE, L"Cosine"},
    {RENDERABLE, L"Tangent"},
    {RENDERABLE, L"ArcSine"},
    {RENDERABLE, L"ArcCosine"},
    {RENDERABLE, L"ArcTangent"},
    {RENDERABLE, L"Sine2"},
    {RENDERABLE, L"Cosine2"},
    {RENDERABLE, L"Tangent2"},
    {RENDERABLE, L"ArcSine2"},
    {RENDERABLE, L"ArcCosine2"},
    {RENDERABLE, L"ArcTangent2"},
    {RENDERABLE, L"Lerp"},
    {RENDERABLE, L"Lerp2"},
    {RENDERABLE, L"DoubleLerp"},
    {RENDERABLE, L"Derivative"},
    // Blurs.
    {RENDERABLE, L"Blur"},
    {RENDERABLE, L"Blur2"},
    {RENDERABLE, L"MotionBlur"},
    {RENDERABLE, L"MotionBlur2"},
    {RENDERABLE, L"MotionBlur3"},
    {RENDERABLE, L"Sharpen"},
    {RENDERABLE, L"Sharpen2"},
    {RENDERABLE, L"Sharpen3"},
    {RENDERABLE, L"HighPass"},
    {RENDERABLE, L"HighPass2"},
    {RENDERABLE, L"HighPass3"},
    {RENDERABLE, L"HighPass4"},
    {RENDERABLE, L"EdgeDetector"},
    {RENDERABLE, L"EdgeDetector2"},
    {RENDERABLE, L"EdgeDetector3"},
    {RENDERABLE, L"Median"},
    {RENDERABLE, L"Minimum"},
    {RENDERABLE, L"Maximum"},
    {RENDERABLE, L"Percentile"},
    // Bitmap cache.
    {RENDERABLE, L"BitmapCache"},
    // Classes of this test program (the component bench and the frame tests).
    {RENDERABLE, L"CurveBenchMap"},
    {RENDERABLE, L"BenchConstantMap"},
    {RENDERABLE, L"BenchCurve"},
    {RENDERABLE, L"BenchProbeMap"},
    {RENDERABLE, L"FrameBrokenMap"},
    {RENDERABLE, L"FrameTestCurve"},
    {RENDERABLE, L"FrameTestMap"},
};

// Reduces a registry's entries to their names. As a template it accepts any range whose elements
// have a first that fits a std::wstring, so the three registries may differ in what they store
// beside the name. That second part is not read here.
template <class Entries>
std::set<std::wstring> names_of(const Entries& entries)
{
    // A set answers count() with 0 or 1, which the comparisons with 1u below rely on. A key that
    // occurred twice would collapse into one name.
    std::set<std::wstring> names;
    // Taken by reference, so whatever an entry carries beside its name is not copied.
    for (const auto& entry : entries)
        names.insert(entry.first);
    // The set owns its copies of the names, so the result no longer depends on the registry it was
    // read from.
    return names;
}

// Makes a name printable in a failure message, which is a narrow stream. It converts character by
// character without any encoding, which is exact for the plain ASCII names of the table; a
// character beyond that would come out garbled in the message but would not change the outcome of
// a check.
std::string narrow(const std::wstring& text)
{
    // Each wchar_t becomes one char, so the length stays the same: L"Loop" gives the four
    // characters of "Loop".
    return std::string(text.begin(), text.end());
}

// The checks are EXPECT and not ASSERT, so one run reports all the mismatches, which helps when a
// whole family is missing.
TEST(RegisteredClasses, EveryClassIsRegisteredAndListed)
{
    // Position decides the meaning: element 0 answers for RENDERABLE, 1 for NON_RENDERABLE and 2
    // for CUSTOM_BASE. The sets are built in the test body, when static initialisation has already
    // filled the registries.
    const std::set<std::wstring> registered[] = {
        names_of(PVNLib::get_component_class_registry().get_entries()),
        names_of(PVNLib::get_nonrenderable_class_registry().get_entries()),
        names_of(PVNLib::get_custom_component_class_registry().get_entries()),
    };
    // Starts as three empty sets. The next loop has to fill them completely before the reverse
    // check reads them, or listed classes would be reported as absent from the table.
    std::set<std::wstring> listed[3];
    for (const Registered& entry : CLASSES)
    {
        // The second member of insert's result is false if the name was already in that set, so a
        // second {RENDERABLE, L"Blur"} line fails here. The same name under two different
        // registries passes this check and is judged by the lookup below.
        EXPECT_TRUE(listed[entry.registry].insert(entry.class_name).second)
            << "listed twice: " << narrow(entry.class_name);
        // Looks only in the registry the line names, so a class registered elsewhere still counts
        // as not registered.
        EXPECT_EQ(registered[entry.registry].count(entry.class_name), 1u)
            << "not registered: " << narrow(entry.class_name);
    }
    // The opposite direction: it finds a class that was registered without a table line, which the
    // loop over the table cannot notice.
    for (int registry = 0; registry < 3; ++registry)
        for (const std::wstring& name : registered[registry])
            EXPECT_EQ(listed[registry].count(name), 1u) << "registered but not in the table: " << narrow(name);
    // The right side counts table lines, repeats included, while the left side counts distinct
    // names. Equal totals alone would prove little, since one missing and one extra class cancel
    // out, so the loops above do the naming.
    EXPECT_EQ(registered[0].size() + registered[1].size() + registered[2].size(), std::size(CLASSES));
}

} // namespace
