// Fuzz target: the XML serializer reading against a small schema that
// declares every parameter type, every item mode, input flags, an item that
// ignores its attributes and a class definition. Each input is read strictly
// and leniently; a tree that was read is written and must read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzImage.h"
#include "PVNLib/Core/Serialization.h"

namespace
{

using namespace PVNLib::Serialization;

Schema make_schema()
{
    Schema root(L"Doc", ITEM_REQUIRED_UNIQUE);
    root.add_parameter(L"flag", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    root.add_parameter(L"count", TYPE_INTEGER, PARAMETER_OPTIONAL);
    root.add_parameter(L"size", TYPE_UNSIGNED, PARAMETER_OPTIONAL);
    root.add_parameter(L"offset", TYPE_LONG_INTEGER, PARAMETER_OPTIONAL);
    root.add_parameter(L"length", TYPE_LONG_UNSIGNED, PARAMETER_OPTIONAL);
    root.add_parameter(L"scale", TYPE_REAL, PARAMETER_OPTIONAL);
    root.add_parameter(L"id", TYPE_ID, PARAMETER_OPTIONAL);
    root.add_parameter(L"title", TYPE_STRING, PARAMETER_OPTIONAL);
    root.add_parameter(L"data", TYPE_BLOB, PARAMETER_OPTIONAL);

    Schema& item = root.add_item(L"Item", ITEM_NORMAL);
    item.add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    item.add_parameter(L"value", TYPE_REAL, PARAMETER_OPTIONAL);
    Schema& inner = item.add_item(L"Inner", ITEM_UNIQUE);
    inner.add_parameter(L"text", TYPE_STRING, PARAMETER_REQUIRED);
    inner.add_item(L"Leaf", ITEM_NORMAL).add_parameter(L"bits", TYPE_BLOB, PARAMETER_OPTIONAL);

    Schema& header = root.add_item(L"Header", ITEM_REQUIRED_UNIQUE);
    header.add_parameter(L"version", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    root.add_item(L"Options", ITEM_UNIQUE, ITEM_FLAG_IGNORE_ATTRIBUTES);

    // Inputs, also stored under a variant name that carries the "required"
    // and "hdr" flags; items of both are named "Input".
    for (const wchar_t* name : {L"Input", L"RequiredHDRInput"})
    {
        Schema& input = root.add_item(name, ITEM_NORMAL, name[0] == L'I' ? 0 : 3);
        input.set_item_name(L"Input");
        input.add_parameter(L"required", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
        input.add_parameter(L"hdr", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    }

    // A class definition makes the reader extend its schema.
    Schema& classes = root.add_item(L"CustomClasses", ITEM_UNIQUE);
    classes.add_item(L"Definition", ITEM_NORMAL, 0, true).add_parameter(L"name", TYPE_ID, PARAMETER_REQUIRED);
    root.add_item(L"Components", ITEM_UNIQUE);
    root.add_item(L"Groups", ITEM_UNIQUE).add_item(L"Group", ITEM_NORMAL).add_item(L"Components", ITEM_UNIQUE);
    return root;
}

const Schema& schema()
{
    static const Schema instance = make_schema();
    return instance;
}

std::unique_ptr<DataItem> read(const std::uint8_t* data, std::size_t size, bool ignore_unknown)
{
    ParvaneFuzz::InputStream input(data, size);
    XMLSerializer serializer(schema());
    return serializer.read(input.get(), ignore_unknown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (bool ignore_unknown : {false, true})
    {
        std::unique_ptr<DataItem> root;
        ParvaneFuzz::expect_clear_error([&] { root = read(data, size, ignore_unknown); });
        if (!root)
            continue;
        // What was read must write and read back.
        Zelk::IO::MemoryStream out;
        std::vector<std::uint8_t> text;
        try
        {
            XMLSerializer serializer(schema());
            serializer.write(out, *root);
            text.assign(out.get_data(), out.get_data() + out.get_size());
        }
        catch (const Zelk::Exception& e)
        {
            out.release();
            ParvaneFuzz::fail(e, "a tree that was read does not write");
        }
        out.release();
        try
        {
            read(text.data(), text.size(), false);
        }
        catch (const Zelk::Exception& e)
        {
            ParvaneFuzz::fail(e, "a written document does not read back");
        }
    }
    return 0;
}
