#include "Application/Browser/InPlaceRename.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

bool InPlaceRename::is_renamable_category(const PVNLib::FilterCategory& category)
{
    switch (category.get_type())
    {
    case PVNLib::CATEGORY_USER:
    case PVNLib::CATEGORY_SHORTCUTS:
    case PVNLib::CATEGORY_PROJECT:
        return true;
    default:
        return false;
    }
}

bool InPlaceRename::is_renamable_row(const PVNLib::FilterCategoryItem& item, const PVNLib::FilterCategory* current)
{
    if (const auto* folder = dynamic_cast<const PVNLib::FilterCategory*>(&item))
        return is_renamable_category(*folder);
    const auto* filter = dynamic_cast<const PVNLib::FilterInfo*>(&item);
    if (filter == nullptr || current == nullptr || !filter->is_user_filter())
        return false;
    const std::uint32_t kind = current->get_type();
    return kind == PVNLib::CATEGORY_USER || kind == PVNLib::CATEGORY_USER_STORAGE || kind == PVNLib::CATEGORY_PROJECT;
}

std::wstring InPlaceRename::clean_name(const std::wstring& text)
{
    std::wstring name = text;
    name.erase(
        std::remove_if(name.begin(), name.end(), [](wchar_t character) { return character < 32 || character == 127; }),
        name.end());
    return Zelk::Strings::trim(name);
}

} // namespace PVN
