#include "PVNLibComponents/Gradients/GradientBench.h"

#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/ComponentManager.h"
#include "PVNLib/FilterFileSchema.h"

#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>

using namespace PVNLib;

namespace ParvaneTests
{

namespace
{

std::string write_filter(TheComponentDispatcher& dispatcher, const ComponentManager& manager)
{
    using namespace PVNLib::Serialization;
    DataItem root(L"Filter");
    manager.save(root);
    DataItem& information = root.add_unique_item(L"Information");
    information.add_parameter(TYPE_ID, L"author").set_id(L"tester");
    information.add_parameter(TYPE_STRING, L"name").set_string(Zelk::LocalizedString(L"Gradients"));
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

std::unique_ptr<Serialization::DataItem> read_filter(const std::string& text)
{
    Zelk::IO::MemoryStream stream;
    stream.write(text.size(), text.data());
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    std::unique_ptr<Serialization::DataItem> root = Serialization::XMLSerializer(get_filter_schema()).read(stream, false);
    stream.release();
    return root;
}

} // namespace

void expect_round_trip(GradientBench& bench, const std::wstring& class_name)
{
    const std::string first = write_filter(bench.dispatcher, *bench.manager);
    std::unique_ptr<Serialization::DataItem> root = read_filter(first);
    ComponentManager loaded(bench.dispatcher, &bench.curve_presets(), *root);
    const std::string second = write_filter(bench.dispatcher, loaded);
    loaded.release();
    EXPECT_EQ(second, first);
    EXPECT_NE(first.find("<" + narrow(class_name) + " "), std::string::npos);
}

void set_non_default_values(RenderableComponent& component)
{
    for (ConnectionPoint* input : component.get_interface())
    {
        if (input->get_flags() & CONNECTION_POINT_REQUIRED)
            continue;
        switch (input->get_type())
        {
        case CONNECTION_POINT_GRAYSCALE:
            if (input->get_flags() & CONNECTION_POINT_HDR)
                input->set_big_value(1.75);
            else
                input->set_real_value(0.3);
            break;
        case CONNECTION_POINT_BOOL:
            input->set_bool_value(!input->get_bool_value());
            break;
        case CONNECTION_POINT_UNSIGNED:
            input->set_unsigned_value(12);
            break;
        case CONNECTION_POINT_LIST:
        case CONNECTION_POINT_CURVE:
            input->set_unsigned_value(2);
            break;
        case CONNECTION_POINT_COLOR:
            input->set_color_value({0.25, 0.5, 0.75, 1.0});
            break;
        default:
            break;
        }
    }
}

} // namespace ParvaneTests
