// Which images a filter may load by naming them in its presets: built-in images and the open project's images
// always; a file path only for the user's own filters, and only when it names a regular image file. A library
// filter (downloaded from anywhere) therefore cannot read an arbitrary local file into a preview that may later be
// saved or submitted.
#pragma once

#include "PVNLib/DataExchange/DataExchangeStorageBase.h"

#include <functional>
#include <string>

namespace PVN
{

class FilterImageIds : public PVNLib::DataExchangeStorageBase::ImageIDConverter
{
public:
    // The program's ids give the built-in and project images (an id they do not know comes back unchanged);
    // `allows_paths` tells whether the filter that loads now is the user's own.
    FilterImageIds(PVNLib::DataExchangeStorageBase::ImageIDConverter& program_ids, std::function<bool()> allows_paths);

    // The file of the id; RuntimeError "The image '%ls' cannot be used by this filter." for a path the filter may
    // not load.
    std::wstring convert(const std::wstring& id) override;

    // An absolute path of an existing regular file (after links) with an image file's extension.
    static bool is_image_file(const std::wstring& path);

private:
    PVNLib::DataExchangeStorageBase::ImageIDConverter& m_program_ids;
    std::function<bool()> m_allows_paths;
};

} // namespace PVN
