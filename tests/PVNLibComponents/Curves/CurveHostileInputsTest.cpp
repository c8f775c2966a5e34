// Every curve class fed hostile values on every map-driven input and every source curve, sampled at hostile
// arguments: nothing throws, and the sanitizer build reports nothing (no overflow, no undefined conversion).
#include "CurveBench.h"

#include "PVNLib/Graph/ConnectionPoint.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <limits>
#include <string>
#include <vector>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

namespace
{

const wchar_t* const CURVE_CLASSES[] = {
    L"StepCurve",        L"StepCurve2",        L"RepeatCurve",    L"RepeatCurve2",    L"WaveCurve",
    L"WaveCurve2",       L"WaveCurve3",        L"AmplitudeCurve", L"AmplitudeCurve2", L"FrequencyCurve",
    L"CircularArcCurve", L"CircularArcCurve2", L"ReverseCurve",   L"ReverseCurve2",   L"MathCurve",
    L"MathCurve2",       L"BlendCurve",        L"MaxCurve",       L"MinCurve",        L"FadeCurve",
    L"PhaseCurve",       L"NoiseCurve",
};

// The last value is 2^32 + 0.5: finite, but too large for a 32-bit unsigned integer, so an
// unguarded conversion would be undefined where 1e300 is not the only trigger.
const double HOSTILE[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          1e300,
                          -1e300,
                          0.0,
                          1.0,
                          4294967296.5};

} // namespace

// Makes one input hostile at a time, so a failure points to a single class, input and value. Each
// such combination gets a fresh bench and one pass, in which the curve is read at all eight
// hostile arguments.
TEST(CurveHostileInputsTest, EveryInputAndArgument)
{
    int samples = 0;
    for (const wchar_t* class_name : CURVE_CLASSES)
    {
        // The inputs that take a map or a curve.
        std::vector<std::wstring> inputs;
        {
            // The probe lives only long enough to list the inputs; their names are copied as
            // strings because the connection points go away with it.
            ComponentBench probe;
            for (ConnectionPoint* point : probe.create_curve(class_name).get_interface())
                if ((point->get_flags() & 0x18) != 0)
                    inputs.push_back(point->get_name());
        }
        for (const std::wstring& hostile_input : inputs)
        {
            for (double value : HOSTILE)
            {
                // Stays in force until the end of the loop body and adds the combination to any
                // failure message. The wide names are narrowed character by character, which is
                // enough for ASCII class names.
                SCOPED_TRACE(testing::Message()
                             << std::string(class_name, class_name + std::wcslen(class_name)) << " "
                             << std::string(hostile_input.begin(), hostile_input.end()) << " " << value);
                ComponentBench bench;
                Curve& curve = bench.create_curve(class_name);
                // Every curve input is connected, hostile or not, because an operator such as
                // BlendCurve gives plain 0 while a source is missing and the hostile value would
                // never be used. Map inputs other than the hostile one keep their defaults, so the
                // 0.5 only ever reaches curve inputs.
                for (const std::wstring& input : inputs)
                {
                    const bool curve_input =
                        curve.get_interface().get_connection_point(input)->get_type() == CONNECTION_POINT_CURVE;
                    const double fed = input == hostile_input ? value : 0.5;
                    if (curve_input)
                        bench.connect_linear_curve(curve, input, input == hostile_input ? 0.0 : 1.0, fed);
                    else if (input == hostile_input)
                        bench.connect_grey(curve, input, fed);
                }
                bench.start_pass(curve, 1, 1);
                for (double x : HOSTILE)
                {
                    // The value is dropped on purpose: NaN or infinity is an acceptable answer
                    // here, an exception is not.
                    EXPECT_NO_THROW((void)bench.curve_value(curve, x));
                    ++samples;
                }
            }
        }
    }
    // Every class has inputs that a map or a curve feeds.
    EXPECT_GT(samples, 21 * 8 * 8);
}
