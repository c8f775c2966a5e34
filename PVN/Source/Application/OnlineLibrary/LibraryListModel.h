// What the download window's two lists show, read from the library client: the category rows with their
// separators, counts and bold face, the category of each family, and the rows of a category in the order the
// category and the sort choice ask for. Names and authors come from the network: they are drawn as plain
// text, cut to a length the tiles can show.
#pragma once

#include "Application/OnlineLibrary/DownloadWindowRules.h"

#include "PVNLib/Online/DownloadCategory.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PVNLib
{
class DownloadStorage;
}

namespace PVN
{

class LibraryListModel
{
public:
    struct CategoryRow
    {
        std::wstring name;
        bool separator = false;
        std::uint32_t count = 0;
        bool bold = false;
    };

    explicit LibraryListModel(PVNLib::DownloadStorage& storage) : m_storage(storage) {}

    // The library categories in the client's order, then "Downloads", "Search" and "Updates".
    std::vector<CategoryRow> get_category_rows(bool hide_downloaded) const;
    std::uint32_t get_category_count() const;
    LibraryListKind get_kind(std::uint32_t category) const;
    std::map<std::int32_t, std::uint32_t> map_families() const;

    // The rows of the category in the category's own order, leaving out installed filters when they are hidden.
    std::vector<PVNLib::DownloadCategory::Position> get_rows(std::uint32_t category, bool hide_downloaded) const;
    // Sorts rows of the category in place in its order: "Search" by relevance (a result without relevance fails
    // with the client's ArgumentError), "Downloads" and "Updates" in the library's order, a library category by
    // the newest family, rank 1 families last when popular filters come first.
    void sort_rows(std::uint32_t category, std::vector<PVNLib::DownloadCategory::Position>& rows,
                   bool popular_first) const;

    // The tile's title in the current language and its "by " line, as plain text.
    static std::wstring get_title(const PVNLib::FilterUpdateInfo& entry);
    static std::wstring get_author_line(const PVNLib::FilterUpdateInfo& entry);
    // Installed, or marked viewed in the library structure.
    bool is_viewed(const PVNLib::FilterUpdateInfo& entry) const;
    void mark_viewed(const PVNLib::FilterUpdateInfo& entry);

private:
    std::uint32_t library_count() const;
    PVNLib::DownloadCategory& category_at(std::uint32_t index) const;

    PVNLib::DownloadStorage& m_storage;
};

} // namespace PVN
