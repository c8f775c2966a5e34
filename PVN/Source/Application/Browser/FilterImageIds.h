// Which images a filter may load by naming them in its presets: built-in images and the open project's images
// always; a file path only for the user's own filters, or a file the user chose himself in this run, and only when
// it names a regular image file. A library filter (downloaded from anywhere) therefore cannot read an arbitrary
// local file into a preview that may later be saved or submitted.
#pragma once

#include "PVNLib/DataExchange/DataExchangeStorageBase.h"

#include <functional>
#include <mutex>
#include <set>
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

    // A file the user chose (an open dialog's, a recent entry's): any filter may load it from now on.
    void allow_chosen_file(const std::wstring& path);

    // An absolute path of an existing regular file (after links) with an image file's extension.
    static bool is_image_file(const std::wstring& path);

private:
    PVNLib::DataExchangeStorageBase::ImageIDConverter& m_program_ids;
    std::function<bool()> m_allows_paths;
    // Read by the storages' loading threads, written on the user-interface thread.
    std::mutex m_chosen_mutex;
    std::set<std::wstring> m_chosen;
};

} // namespace PVN
