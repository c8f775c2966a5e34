// A filter written to its file text and read back, for the round trips of the component tests.
#pragma once

#include "PVNLib/ComponentDispatcher.h"
#include "PVNLib/ComponentManager.h"
#include "PVNLib/FilterFileSchema.h"
#include "PVNLib/Serialization.h"

#include "Zelk_IO/MemoryStream.h"

#include <memory>
#include <string>

namespace ParvaneTests
{

// The manager's components saved as a filter file with a fixed information item.
inline std::string filter_text(PVNLib::TheComponentDispatcher& dispatcher, const PVNLib::ComponentManager& manager)
{
    using namespace PVNLib::Serialization;
    DataItem root(L"Filter");
    manager.save(root);
    DataItem& information = root.add_unique_item(L"Information");
    information.add_parameter(TYPE_ID, L"author").set_id(L"tester");
    information.add_parameter(TYPE_STRING, L"name").set_string(Zelk::LocalizedString(L"Round trip"));
    information.add_parameter(TYPE_UNSIGNED, L"major_version").set_unsigned(1);
    information.add_parameter(TYPE_UNSIGNED, L"minor_version").set_unsigned(0);
    const std::unique_ptr<Schema> schema = PVNLib::create_filter_schema(dispatcher, manager);
    Zelk::IO::MemoryStream stream;
    XMLSerializer(*schema).write(stream, root);
    std::string text(stream.get_size(), '\0');
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    stream.read(text.size(), text.data());
    stream.release();
    return text;
}

inline std::unique_ptr<PVNLib::Serialization::DataItem> read_filter_text(const std::string& text)
{
    Zelk::IO::MemoryStream stream;
    stream.write(text.size(), text.data());
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    std::unique_ptr<PVNLib::Serialization::DataItem> root =
        PVNLib::Serialization::XMLSerializer(PVNLib::get_filter_schema()).read(stream, false);
    stream.release();
    return root;
}

// The manager's filter saved, loaded into a new manager and saved again: the second text (equal to the
// first when the round trip keeps every byte). Without curve presets, an empty preset list.
inline std::string reloaded_filter_text(PVNLib::TheComponentDispatcher& dispatcher,
                                        const PVNLib::ComponentManager& manager, const std::string& first,
                                        const PVNLib::Serialization::DataItem* curve_presets = nullptr)
{
    std::unique_ptr<PVNLib::Serialization::DataItem> root = read_filter_text(first);
    PVNLib::Serialization::DataItem no_presets(L"CurvePresets");
    no_presets.add_unique_item(L"Index");
    PVNLib::ComponentManager loaded(dispatcher, curve_presets != nullptr ? curve_presets : &no_presets, *root);
    const std::string second = filter_text(dispatcher, loaded);
    loaded.release();
    return second;
}

} // namespace ParvaneTests
