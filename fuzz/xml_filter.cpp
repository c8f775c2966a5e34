// Fuzz target: a filter file read by the XML serializer against the filter
// schema, strictly and leniently. A file that reads strictly is written with
// the schema the read left (extended by the file's custom classes) and must
// read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzImage.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/FilterFileSchema.h"

using namespace PVNLib::Serialization;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (bool ignore_unknown : {false, true})
    {
        std::unique_ptr<DataItem> root;
        std::unique_ptr<Schema> extended;
        ParvaneFuzz::expect_clear_error([&] {
            ParvaneFuzz::InputStream input(data, size);
            XMLSerializer serializer(PVNLib::get_filter_schema());
            root = serializer.read(input.get(), ignore_unknown);
            if (serializer.owns_schema())
                extended = serializer.release_schema();
        });
        if (!root || ignore_unknown)
            continue;
        const Schema& schema = extended ? *extended : PVNLib::get_filter_schema();
        Zelk::IO::MemoryStream out;
        std::vector<std::uint8_t> text;
        try
        {
            XMLSerializer writer(schema);
            writer.write(out, *root);
            text.assign(out.get_data(), out.get_data() + out.get_size());
        }
        catch (const Zelk::Exception& e)
        {
            out.release();
            ParvaneFuzz::fail(e, "a filter that was read does not write");
        }
        out.release();
        try
        {
            ParvaneFuzz::InputStream input(text.data(), text.size());
            XMLSerializer reader(schema);
            reader.read(input.get(), false);
        }
        catch (const Zelk::Exception& e)
        {
            ParvaneFuzz::fail(e, "a written filter does not read back");
        }
    }
    return 0;
}
