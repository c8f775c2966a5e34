// Filter files in the tests: a filter's root item written as file text with the schema of a manager's
// classes, such a text read back into its root item, the test data's filter files and the bytes of a file.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterFileSchema.h"

#include "Zelk_IO/MemoryStream.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace ParvaneTests
{

inline std::string write_filter_text(PVNLib::TheComponentDispatcher& dispatcher,
                                     const PVNLib::ComponentManager& manager,
                                     const PVNLib::Serialization::DataItem& root)
{
    const std::unique_ptr<PVNLib::Serialization::Schema> schema = PVNLib::create_filter_schema(dispatcher, manager);
    Zelk::IO::MemoryStream stream;
    PVNLib::Serialization::XMLSerializer(*schema).write(stream, root);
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
    std::unique_ptr<PVNLib::Serialization::DataItem> root;
    try
    {
        root = PVNLib::Serialization::XMLSerializer(PVNLib::get_filter_schema()).read(stream, false);
    }
    catch (...)
    {
        stream.release();
        throw;
    }
    stream.release();
    return root;
}

#ifdef PARVANE_TEST_DATA_DIR
// The path of a filter file among the test data.
inline std::string filter_fixture_path(const char* name)
{
    return std::string(PARVANE_TEST_DATA_DIR) + "/PVNLib/filters/" + name;
}
#endif

inline std::string read_bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace ParvaneTests
