// The order of the library categories that the category page of the submission wizard offers: by the display
// order of their groups, then by name code unit by code unit, a prefix before the longer name.
#pragma once

#include <cstdint>
#include <string>

namespace PVN
{

struct OfferedCategory
{
    std::int32_t category_id = 0;
    std::int32_t group_display_order = 0;
    // In the current language.
    std::wstring name;
    // Its group in the library structure.
    std::int32_t group_id = 0;
};

// A strict weak order: equal orders and names are less in neither direction.
bool category_goes_first(const OfferedCategory& a, const OfferedCategory& b);

} // namespace PVN
