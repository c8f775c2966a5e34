#include "PVNLib/Library/FilterSearchRequests.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterStorageBase.h"

#include <climits>
#include <cstdint>
#include <cwctype>

namespace PVNLib::FilterSearch
{

FilterInfo* find_filter_of_key(const FilterStorageBase& library, const std::wstring& key)
{
    // A decimal integer at the start, after white space and a sign, as the C library scans "%d"; a value
    // outside the int range names no filter.
    std::size_t position = 0;
    while (position < key.size() && std::iswspace(static_cast<wint_t>(key[position])))
        ++position;
    bool negative = false;
    if (position < key.size() && (key[position] == L'+' || key[position] == L'-'))
        negative = key[position++] == L'-';
    if (position >= key.size() || key[position] < L'0' || key[position] > L'9')
        return library.find_filter(key);
    std::int64_t value = 0;
    for (; position < key.size() && key[position] >= L'0' && key[position] <= L'9'; ++position)
    {
        value = value * 10 + (key[position] - L'0');
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            return nullptr;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        return nullptr;
    return library.get_library_filter(static_cast<std::int32_t>(value));
}

} // namespace PVNLib::FilterSearch
