// Every colour class in a filter with settings away from its defaults: saved, loaded and saved again, the
// two files agree byte for byte.
#include "../ComponentBench.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

const wchar_t* const CLASSES[] = {
    L"Levels", L"Levels2", L"Levels3", L"AverageColor", L"BrightnessContrast", L"BrightnessContrast2", L"BrightnessContrast3", L"HueSaturation",
    L"Desaturate", L"Desaturate2", L"Desaturate3", L"Desaturate4", L"Gamma", L"Gamma2", L"Invert", L"Invert2", L"Threshold", L"Threshold1", L"Threshold2",
    L"ToneCurve", L"ToneCurve2", L"ToneCurve3", L"SetAlpha", L"SetAlpha2", L"SetAlpha3",
    L"MinimumLevel", L"MaximumLevel", L"MinimumLevel2", L"MaximumLevel2", L"MinimumLevel3", L"MaximumLevel3", L"ColorSpace",
    L"AssembleHSY", L"AssembleHSY2", L"AssembleHSY3", L"AssembleHSB", L"AssembleHSB2", L"AssembleHSB3", L"AssembleHLS", L"AssembleRGB", L"AssembleRGB2", L"AssembleRGB3", L"AssembleLab",
    L"GetAlpha", L"GetAlpha2", L"ExtractHSB", L"ExtractHSB2", L"ExtractHSB3", L"ExtractHSB4", L"ExtractHSY", L"ExtractHSY2", L"ExtractHSY3", L"ExtractHSY4", L"ExtractHLS", L"ExtractHLS2", L"ExtractHLS3", L"ExtractRGB", L"ExtractRGB2", L"ExtractRGB3", L"ExtractRGB4", L"ExtractLab", L"ExtractLab2", L"ExtractLab3",
};

} // namespace

TEST(ColorRoundTrip, EveryClassLoadsAndSavesByteForByte)
{
    for (const wchar_t* class_name : CLASSES)
    {
        SCOPED_TRACE(testing::Message() << std::string(class_name, class_name + wcslen(class_name)));
        ComponentBench bench;
        Map& map = bench.create_map(class_name);
        bench.root().get_interface().get_connection_point(L"Source")->connect(&map);
        for (ConnectionPoint* input : map.get_interface())
        {
            switch (input->get_type())
            {
            case CONNECTION_POINT_GRAYSCALE:
                if ((input->get_flags() & CONNECTION_POINT_HDR) != 0)
                    input->set_big_value(1.5);
                else
                    input->set_real_value(0.3);
                break;
            case CONNECTION_POINT_BOOL:
                input->set_bool_value(!input->get_bool_value());
                break;
            case CONNECTION_POINT_UNSIGNED:
                input->set_unsigned_value(input->get_unsigned_value() + 1);
                break;
            case CONNECTION_POINT_LIST:
                input->set_unsigned_value(1);
                break;
            case CONNECTION_POINT_COLOR:
                if (!input->is_required())
                    input->set_color_value(RGBAColor{0.25, 0.5, 0.75, 1.0});
                break;
            }
        }
        const std::string first = bench.save_filter_text(*bench.manager);
        const std::unique_ptr<ComponentManager> loaded = bench.load_components(*bench.load_filter_text(first));
        const std::string second = bench.save_filter_text(*loaded);
        loaded->release();
        EXPECT_EQ(second, first);
        EXPECT_NE(first.find(std::string("<") + std::string(class_name, class_name + wcslen(class_name)) + " "),
                  std::string::npos);
    }
}
