// Hostile values fed through maps to every input of every colour class: the classes compute without a
// fault (the sanitizer build reports any) and render through the root.
#include "../ComponentBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
const double HOSTILE[] = {NaN, INF, -INF, 1e300, -1e300, 0.0, 1.0, -1.0, 4294967296.0, 9.3e18};

const wchar_t* const CLASSES[] = {
    L"Levels", L"Levels2", L"Levels3", L"AverageColor", L"BrightnessContrast", L"BrightnessContrast2", L"BrightnessContrast3", L"HueSaturation",
    L"Desaturate", L"Desaturate2", L"Desaturate3", L"Desaturate4", L"Gamma", L"Gamma2", L"Invert", L"Invert2", L"Threshold", L"Threshold1", L"Threshold2",
    L"ToneCurve", L"ToneCurve2", L"ToneCurve3", L"SetAlpha", L"SetAlpha2", L"SetAlpha3",
    L"MinimumLevel", L"MaximumLevel", L"MinimumLevel2", L"MaximumLevel2", L"MinimumLevel3", L"MaximumLevel3", L"ColorSpace",
    L"AssembleHSY", L"AssembleHSY2", L"AssembleHSY3", L"AssembleHSB", L"AssembleHSB2", L"AssembleHSB3", L"AssembleHLS", L"AssembleRGB", L"AssembleRGB2", L"AssembleRGB3", L"AssembleLab",
    L"GetAlpha", L"GetAlpha2", L"ExtractHSB", L"ExtractHSB2", L"ExtractHSB3", L"ExtractHSB4", L"ExtractHSY", L"ExtractHSY2", L"ExtractHSY3", L"ExtractHSY4", L"ExtractHLS", L"ExtractHLS2", L"ExtractHLS3", L"ExtractRGB", L"ExtractRGB2", L"ExtractRGB3", L"ExtractRGB4", L"ExtractLab", L"ExtractLab2", L"ExtractLab3",
};

} // namespace

TEST(ColorHostile, EveryInputOfEveryClass)
{
    for (const wchar_t* class_name : CLASSES)
        for (double v : HOSTILE)
        {
            SCOPED_TRACE(testing::Message() << std::string(class_name, class_name + wcslen(class_name)) << " " << v);
            ComponentBench bench;
            Map& map = bench.create_map(class_name);
            for (ConnectionPoint* input : map.get_interface())
                if (input->get_type() == CONNECTION_POINT_COLOR ||
                    (input->get_flags() & CONNECTION_POINT_SAMPLABLE) != 0)
                    bench.connect_constant(map, input->get_name(), {v, v, v, 1.0});
            bench.start_pass(map, 4, 4);
            (void)bench.compute(map, v, v);
            (void)bench.sample(map, 0.5, 0.5, false);
            bench.end_pass();
            EXPECT_EQ(bench.render(map, 2, 2).size(), 4u);
        }
}
