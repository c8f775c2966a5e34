// A table of built-in pictures loaded into a map of data exchanges: per id its image and its mask.
#pragma once

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/File.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace PVNLib
{
class CacheStorage;
} // namespace PVNLib

namespace PVN
{

// path_of gives the full path of a file the table names; a picture whose working size is not side × side raises
// Error (RuntimeError unless given) with size_error's text for its image file.
template <class Error = Zelk::RuntimeError, class Files>
void load_standard_image_set(PVNLib::DataExchangeMap& images, const std::map<std::wstring, Files>& table,
                             const std::function<std::wstring(const std::wstring&)>& path_of,
                             PVNLib::CacheStorage* cache_storage, double gamma, std::int32_t side,
                             const std::function<std::wstring(const std::wstring&)>& size_error)
{
    const auto read_into = [&](const std::wstring& file_name, auto&& setter) {
        Zelk::IO::File file(path_of(file_name), Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        setter(file);
        closer.close();
    };
    for (const auto& [id, files] : table)
    {
        PVNLib::DataExchange& exchange = images.create_data_exchange(id, cache_storage, true, gamma);
        read_into(files.image_file, [&](Zelk::IO::Stream& stream) { exchange.set_image(stream); });
        std::int32_t width = 0;
        std::int32_t height = 0;
        exchange.get_working_image_size(width, height);
        if (width != side || height != side)
            throw Error(size_error(files.image_file));
        read_into(files.mask_file, [&](Zelk::IO::Stream& stream) { exchange.set_mask(stream); });
    }
}

} // namespace PVN
