// The orders and counts of the download window's lists without a window: the filters of a category in the
// order the category and the sort choice ask for, and the count shown after a category's name.
#pragma once

#include <cstdint>
#include <vector>

namespace PVN
{

struct LibraryListItem
{
    std::int32_t family_id = 0;
    std::int32_t version_id = 0;
    // 1 installed, 2 new, 3 update, 4 needs a newer program.
    std::int32_t state = 2;
    // 1 to 3; 1 is the least popular.
    std::int32_t rank = 2;
    bool viewed = false;
    // The relevance to the last search, when the item is a search result.
    bool has_relevance = false;
    double relevance = 0;
    // The positions of the family's category group and category in the library.
    std::int32_t group_position = 0;
    std::int32_t category_position = 0;
};

enum class LibraryListKind
{
    library_category,
    search,
    downloads,
    updates,
};

// Search results by relevance, highest first (ArgumentError "Unexpected filter (%u, %u), could not get it's
// relevancy." for one without); the download list and the updates in the library's order (group, then
// category, then the newest family first); a library category newest family first, and with popular_first the
// families of rank 1 after all others. Equal items keep the order they had.
void sort_library_list(std::vector<LibraryListItem>& items, LibraryListKind kind, bool popular_first);
// The count after a category's name: the downloads all, search results all or, hiding installed filters, those
// not installed; any other category the items not viewed.
std::uint32_t count_library_list(const std::vector<LibraryListItem>& items, LibraryListKind kind, bool hide_downloaded);

} // namespace PVN
