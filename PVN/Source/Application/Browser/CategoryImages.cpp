#include "Application/Browser/CategoryImages.h"

#include "PVNLib/Library/FilterCategory.h"

namespace PVN
{

namespace
{

struct KindImages
{
    std::uint32_t kind;
    std::int32_t tree;
    std::int32_t tree_default;
    std::int32_t row;
    std::int32_t row_default;
};

constexpr KindImages KINDS[] = {
    {PVNLib::CATEGORY_LIBRARY, 12, 12, 3, 3},       {PVNLib::CATEGORY_LIBRARY_GROUP, 12, 12, 3, 3},
    {PVNLib::CATEGORY_LIBRARY_ROOT, 21, 21, 0, 0},  {PVNLib::CATEGORY_USER, 10, 10, 1, 1},
    {PVNLib::CATEGORY_USER_STORAGE, 10, 16, 1, 7},  {PVNLib::CATEGORY_USER_ROOT, 19, 19, 0, 0},
    {PVNLib::CATEGORY_SHORTCUTS, 13, 18, 4, 9},     {PVNLib::CATEGORY_FAVORITES_ROOT, 22, 22, 0, 0},
    {PVNLib::CATEGORY_SEARCH_RESULT, 14, 14, 5, 5}, {PVNLib::CATEGORY_SEARCH_ROOT, 23, 23, 0, 0},
    {PVNLib::CATEGORY_RECENT, 15, 15, 6, 6},        {PVNLib::CATEGORY_RECENT_ROOT, 24, 24, 0, 0},
    {PVNLib::CATEGORY_PROJECT, 11, 17, 2, 8},       {PVNLib::CATEGORY_PROJECT_ROOT, 20, 20, 0, 0},
};

const KindImages* find(std::uint32_t kind)
{
    for (const KindImages& images : KINDS)
        if (images.kind == kind)
            return &images;
    return nullptr;
}

} // namespace

std::int32_t CategoryImages::tree_type(std::uint32_t kind, bool is_default)
{
    const KindImages* images = find(kind);
    return images == nullptr ? 0 : is_default ? images->tree_default : images->tree;
}

std::int32_t CategoryImages::row_type(std::uint32_t kind, bool is_default)
{
    const KindImages* images = find(kind);
    return images == nullptr ? 0 : is_default ? images->row_default : images->row;
}

bool CategoryImages::is_default(const PVNLib::FilterCategory& category)
{
    // The default folder of each of these roots is the one folder the user cannot remove.
    const std::uint32_t kind = category.get_type();
    return (kind == PVNLib::CATEGORY_USER_STORAGE || kind == PVNLib::CATEGORY_SHORTCUTS ||
            kind == PVNLib::CATEGORY_PROJECT) &&
           !category.is_removable();
}

std::int32_t CategoryImages::tree_type(const PVNLib::FilterCategory& category)
{
    return tree_type(category.get_type(), is_default(category));
}

std::int32_t CategoryImages::row_type(const PVNLib::FilterCategory& category)
{
    return row_type(category.get_type(), is_default(category));
}

} // namespace PVN
