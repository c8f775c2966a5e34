// Small helpers of the category tree tests: the names of a category's subcategories and filters, and a
// filter file placed in a folder.
#pragma once

#include "../Filters/StorageTestFolder.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ParvaneTests
{

inline std::vector<std::wstring> names_of(const PVNLib::FilterCategory& category)
{
    std::vector<std::wstring> names;
    for (const PVNLib::FilterCategory* subcategory : category.get_subcategories())
        names.push_back(subcategory->get_name());
    return names;
}

inline std::vector<std::wstring> filter_names(const PVNLib::FilterCategory& category)
{
    std::vector<std::wstring> names;
    for (const PVNLib::FilterInfo* filter : category.get_filters())
        names.push_back(filter->get_name());
    return names;
}

// A copy of the small test filter at the path, its folders created.
inline void put_filter(const std::wstring& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(std::filesystem::path(MINIMAL_FILTER_PATH), std::filesystem::path(path),
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace ParvaneTests
