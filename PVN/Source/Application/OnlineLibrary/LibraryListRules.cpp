#include "Application/OnlineLibrary/LibraryListRules.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <tuple>

namespace PVN
{

void sort_library_list(std::vector<LibraryListItem>& items, LibraryListKind kind, bool popular_first)
{
    switch (kind)
    {
    case LibraryListKind::search:
        for (const LibraryListItem& item : items)
            if (!item.has_relevance)
                throw Zelk::ArgumentError(Zelk::Strings::format(
                    L"Unexpected filter (%u, %u), could not get it's relevancy.", static_cast<unsigned>(item.family_id),
                    static_cast<unsigned>(item.version_id)));
        std::stable_sort(items.begin(), items.end(),
                         [](const LibraryListItem& a, const LibraryListItem& b) { return a.relevance > b.relevance; });
        return;
    case LibraryListKind::downloads:
    case LibraryListKind::updates:
        std::stable_sort(items.begin(), items.end(), [](const LibraryListItem& a, const LibraryListItem& b) {
            return std::make_tuple(a.group_position, a.category_position, -static_cast<std::int64_t>(a.family_id)) <
                   std::make_tuple(b.group_position, b.category_position, -static_cast<std::int64_t>(b.family_id));
        });
        return;
    case LibraryListKind::library_category:
        std::stable_sort(items.begin(), items.end(),
                         [popular_first](const LibraryListItem& a, const LibraryListItem& b) {
                             if (popular_first && (a.rank == 1) != (b.rank == 1))
                                 return b.rank == 1;
                             return a.family_id > b.family_id;
                         });
        return;
    }
}

std::uint32_t count_library_list(const std::vector<LibraryListItem>& items, LibraryListKind kind, bool hide_downloaded)
{
    const auto count_if = [&items](auto condition) {
        return static_cast<std::uint32_t>(std::count_if(items.begin(), items.end(), condition));
    };
    switch (kind)
    {
    case LibraryListKind::downloads:
        return static_cast<std::uint32_t>(items.size());
    case LibraryListKind::search:
        if (!hide_downloaded)
            return static_cast<std::uint32_t>(items.size());
        return count_if([](const LibraryListItem& item) { return item.state != 1; });
    case LibraryListKind::library_category:
    case LibraryListKind::updates:
        break;
    }
    return count_if([](const LibraryListItem& item) { return item.state != 1 && !item.viewed; });
}

} // namespace PVN
