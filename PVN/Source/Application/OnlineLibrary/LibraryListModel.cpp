#include "Application/OnlineLibrary/LibraryListModel.h"

#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "Zelk_Core/Languages.h"

#include <algorithm>
#include <utility>

namespace PVN
{

namespace
{

using Position = PVNLib::DownloadCategory::Position;

} // namespace

std::uint32_t LibraryListModel::library_count() const
{
    return m_storage.get_library_categories_count();
}

std::uint32_t LibraryListModel::get_category_count() const
{
    return library_count() + 3;
}

LibraryListKind LibraryListModel::get_kind(std::uint32_t category) const
{
    const std::uint32_t library = library_count();
    if (category < library)
        return LibraryListKind::library_category;
    if (category == library)
        return LibraryListKind::downloads;
    if (category == library + 1)
        return LibraryListKind::search;
    return LibraryListKind::updates;
}

PVNLib::DownloadCategory& LibraryListModel::category_at(std::uint32_t index) const
{
    return m_storage.get_category(index);
}

std::vector<LibraryListModel::CategoryRow> LibraryListModel::get_category_rows(bool hide_downloaded) const
{
    const std::uint32_t library = library_count();
    std::vector<std::int32_t> groups;
    for (std::uint32_t index = 0; index < library; ++index)
        groups.push_back(m_storage.get_category(index).get_group_order());
    const std::vector<bool> separators = library_category_separators(groups);

    std::vector<CategoryRow> rows;
    for (std::uint32_t index = 0; index < get_category_count(); ++index)
    {
        PVNLib::DownloadCategory& category = category_at(index);
        std::vector<LibraryListItem> items;
        for (auto entry = category.begin(); entry != category.end(); ++entry)
        {
            LibraryListItem item;
            item.state = (*entry)->get_state();
            item.viewed = is_viewed(**entry);
            items.push_back(item);
        }
        const LibraryListKind kind = get_kind(index);
        CategoryRow row;
        row.name = library_display_text(category.get_name());
        row.separator = separators[index];
        row.count = count_library_list(items, kind, hide_downloaded);
        row.bold = row.count > 0 && (kind == LibraryListKind::library_category || kind == LibraryListKind::updates);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::map<std::int32_t, std::uint32_t> LibraryListModel::map_families() const
{
    std::vector<std::vector<std::int32_t>> families;
    for (std::uint32_t index = 0; index < get_category_count(); ++index)
    {
        PVNLib::DownloadCategory& category = category_at(index);
        std::vector<std::int32_t>& ids = families.emplace_back();
        for (auto entry = category.begin(); entry != category.end(); ++entry)
            ids.push_back((*entry)->get_family_id());
    }
    return map_families_to_categories(families);
}

std::vector<Position> LibraryListModel::get_rows(std::uint32_t category, bool hide_downloaded) const
{
    if (category >= get_category_count())
        return {};
    PVNLib::DownloadCategory& list = category_at(category);

    std::vector<Position> rows;
    for (auto entry = list.begin(); entry != list.end(); ++entry)
        if (!hide_downloaded || (*entry)->get_state() != PVNLib::FilterUpdateInfo::STATE_INSTALLED)
            rows.push_back(entry);
    return rows;
}

void LibraryListModel::sort_rows(std::uint32_t category, std::vector<Position>& rows, bool popular_first) const
{
    if (category >= get_category_count())
        return;
    const LibraryListKind kind = get_kind(category);
    if (kind == LibraryListKind::downloads || kind == LibraryListKind::updates)
    {
        std::stable_sort(rows.begin(), rows.end(), PVNLib::FilterOrderByCategory(m_storage.get_store()));
        return;
    }
    std::vector<LibraryListItem> items;
    // The rows of each (family, version), to put the sorted items back in their rows.
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<Position>> rows_of;
    for (const Position& row : rows)
    {
        const PVNLib::FilterUpdateInfo& entry = **row;
        LibraryListItem item;
        item.family_id = entry.get_family_id();
        item.version_id = entry.get_version_id();
        item.state = entry.get_state();
        if (kind == LibraryListKind::search)
        {
            item.has_relevance = true;
            item.relevance = m_storage.get_relevancy(entry);
        }
        else
            item.rank = static_cast<std::int32_t>(entry.get_rank());
        items.push_back(item);
        rows_of[{item.family_id, item.version_id}].push_back(row);
    }
    sort_library_list(items, kind, popular_first);
    for (auto& [key, same] : rows_of)
        std::reverse(same.begin(), same.end());
    rows.clear();
    for (const LibraryListItem& item : items)
    {
        std::vector<Position>& same = rows_of[{item.family_id, item.version_id}];
        rows.push_back(same.back());
        same.pop_back();
    }
}

std::wstring LibraryListModel::get_title(const PVNLib::FilterUpdateInfo& entry)
{
    return library_display_text(entry.get_names().get_value(Zelk::Languages::get_current_language()));
}

std::wstring LibraryListModel::get_author_line(const PVNLib::FilterUpdateInfo& entry)
{
    return L"by " + library_display_text(entry.get_author_stamp());
}

bool LibraryListModel::is_viewed(const PVNLib::FilterUpdateInfo& entry) const
{
    return m_storage.get_store().get_view_state(entry.get_family_id(), entry.get_version_id(),
                                                static_cast<std::uint32_t>(entry.get_state()));
}

void LibraryListModel::mark_viewed(const PVNLib::FilterUpdateInfo& entry)
{
    if (entry.get_state() != PVNLib::FilterUpdateInfo::STATE_INSTALLED)
        m_storage.get_store().set_viewed(entry.get_family_id(), entry.get_version_id(), true);
}

} // namespace PVN
