// Which picture (a thumbnail type of FilterStorageVisual) a category shows as a tree entry and as a row of the
// filter list, by its kind and whether it is the default folder of its root.
#pragma once

#include <cstdint>

namespace PVNLib
{
class FilterCategory;
} // namespace PVNLib

namespace PVN
{

class CategoryImages
{
public:
    // The small picture (10-18) or the root picture (19-24) of the tree entry; 0 for a kind the tree never shows.
    static std::int32_t tree_type(std::uint32_t kind, bool is_default);
    // The large picture (1-9) of a list row; 0 for a kind that is never a row.
    static std::int32_t row_type(std::uint32_t kind, bool is_default);
    // Whether the category is the default folder of the user, project or favourites root.
    static bool is_default(const PVNLib::FilterCategory& category);
    static std::int32_t tree_type(const PVNLib::FilterCategory& category);
    static std::int32_t row_type(const PVNLib::FilterCategory& category);
};

} // namespace PVN
