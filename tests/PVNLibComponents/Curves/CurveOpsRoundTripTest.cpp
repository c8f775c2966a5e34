// Every curve class in a filter with non-default values loads, saves and loads again byte for byte.
#include "CurveBench.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ConnectionPoint.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace PVNLib;
using namespace PVNLib::Serialization;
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

// Gives every input of the curve a value other than its default: greys 0.3 plus a step per input, flags the
// other way, indices 1 (Variation 7), required curves a probe.
void set_non_defaults(ComponentBench& bench, Curve& curve)
{
    double grey = 0.3;
    for (ConnectionPoint* point : curve.get_interface())
    {
        switch (point->get_type())
        {
        case CONNECTION_POINT_GRAYSCALE:
            point->set_real_value(grey);
            grey += 0.0625;
            break;
        case CONNECTION_POINT_BOOL:
            point->set_bool_value(!point->get_bool_value());
            break;
        case CONNECTION_POINT_LIST:
            point->set_unsigned_value(1);
            break;
        case CONNECTION_POINT_UNSIGNED:
            point->set_unsigned_value(7);
            break;
        case CONNECTION_POINT_CURVE:
            bench.connect_linear_curve(curve, point->get_name());
            break;
        default:
            break;
        }
    }
}

// Saves a filter holding the class with non-default values, loads and saves it twice more.
void round_trip(const wchar_t* class_name)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(class_name);
    set_non_defaults(bench, curve);
    const std::string first = bench.save_filter_text();

    const std::unique_ptr<ComponentManager> loaded = bench.load_components(*bench.load_filter_text(first));
    const std::string second = bench.save_filter_text(*loaded);
    EXPECT_EQ(second, first);
    // The values came back: the first grey input reads 0.3 again.
    const auto& component = dynamic_cast<const RenderableComponent&>(*loaded->find_component(curve.get_name()));
    for (ConnectionPoint* point : component.get_interface())
        if (point->get_type() == CONNECTION_POINT_GRAYSCALE)
        {
            EXPECT_NEAR(point->get_real_value(), 0.3, 1e-15);
            break;
        }

    EXPECT_EQ(bench.reloaded_filter_text(second), second);
    loaded->release();
}

} // namespace

TEST(CurveOpsRoundTripTest, EveryClassLoadsSavesAndLoadsByteForByte)
{
    for (const wchar_t* class_name : CURVE_CLASSES)
    {
        SCOPED_TRACE(testing::Message() << std::string(class_name, class_name + std::wcslen(class_name)));
        try
        {
            round_trip(class_name);
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << std::string(error.get_message().begin(), error.get_message().end());
        }
    }
}
