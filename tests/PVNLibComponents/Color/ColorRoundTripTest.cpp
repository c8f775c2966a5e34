// Every colour class in a filter with settings away from its defaults: saved, loaded and saved again, the
// two files agree byte for byte.
#include "../ComponentBench.h"

#include "PVNLib/FilterFileSchema.h"

#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace PVNLib;
using namespace PVNLib::Serialization;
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

std::string write_filter(TheComponentDispatcher& dispatcher, const ComponentManager& manager)
{
    DataItem root(L"Filter");
    manager.save(root);
    DataItem& information = root.add_unique_item(L"Information");
    information.add_parameter(TYPE_ID, L"author").set_id(L"tester");
    information.add_parameter(TYPE_STRING, L"name").set_string(Zelk::LocalizedString(L"Colours"));
    information.add_parameter(TYPE_UNSIGNED, L"major_version").set_unsigned(1);
    information.add_parameter(TYPE_UNSIGNED, L"minor_version").set_unsigned(0);
    const std::unique_ptr<Schema> schema = create_filter_schema(dispatcher, manager);
    Zelk::IO::MemoryStream stream;
    XMLSerializer(*schema).write(stream, root);
    std::string text(stream.get_size(), '\0');
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    stream.read(text.size(), text.data());
    stream.release();
    return text;
}

std::unique_ptr<DataItem> read_filter(const std::string& text)
{
    Zelk::IO::MemoryStream stream;
    stream.write(text.size(), text.data());
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    std::unique_ptr<DataItem> root;
    try
    {
        root = XMLSerializer(get_filter_schema()).read(stream, false);
    }
    catch (...)
    {
        stream.release();
        throw;
    }
    stream.release();
    return root;
}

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
        const std::string first = write_filter(bench.dispatcher, *bench.manager);
        std::unique_ptr<DataItem> root = read_filter(first);
        DataItem presets(L"CurvePresets");
        presets.add_unique_item(L"Index");
        ComponentManager loaded(bench.dispatcher, &presets, *root);
        const std::string second = write_filter(bench.dispatcher, loaded);
        loaded.release();
        EXPECT_EQ(second, first);
        EXPECT_NE(first.find(std::string("<") + std::string(class_name, class_name + wcslen(class_name)) + " "),
                  std::string::npos);
    }
}
