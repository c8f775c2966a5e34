#include "PVNLib/Online/DownloadCategory.h"

#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNLib
{

using Zelk::Strings::format;

FilterUpdateInfo::FilterUpdateInfo(std::int32_t state, std::int32_t family_id, std::int32_t version_id,
                                   const LibraryStructure& store)
    : m_state(state), m_family_id(family_id), m_version_id(version_id),
      m_category_id(store.get_family_category(family_id)), m_store(store)
{
    const LibraryStructure::Filter& filter = store.get_filter(family_id, version_id);
    m_client_version = filter.m_client_version;
    m_names = filter.m_name;
    m_author_stamp = filter.m_author_stamp;
}

std::int32_t FilterUpdateInfo::get_required_client_version() const
{
    if (m_client_version < 0 || m_client_version > 999)
        throw Zelk::StateError(format(L"Unexpected client version (%i).", m_client_version));
    return m_client_version;
}

std::uint32_t FilterUpdateInfo::get_rank() const
{
    return m_store.get_family(m_family_id).m_rank;
}

std::uint32_t FilterUpdateInfo::get_download_count() const
{
    return m_store.get_family(m_family_id).m_download_count;
}

std::wstring FilterUpdateInfo::current_name() const
{
    return m_names.get_value(Zelk::Languages::get_current_language());
}

LibraryFilterInfo& FilterUpdateInfo::get_info() const
{
    if (m_info == nullptr)
        throw Zelk::StateError(format(L"Could not get info for filter '%ls'.", current_name().c_str()));
    return *m_info;
}

const FilterUpdateInfo::Bitmap& FilterUpdateInfo::get_preview() const
{
    if (m_preview == nullptr)
        throw Zelk::StateError(format(L"Could not get preview for filter '%ls'.", current_name().c_str()));
    return *m_preview;
}

void FilterUpdateInfo::set_preview(std::unique_ptr<Bitmap> preview)
{
    if (preview.get() != m_preview.get())
        m_preview = std::move(preview);
}

const FilterUpdateInfo::Bitmap& FilterUpdateInfo::get_small_preview() const
{
    if (m_small_preview == nullptr)
        throw Zelk::StateError(format(L"Could not get small preview for filter '%ls'.", current_name().c_str()));
    return *m_small_preview;
}

void FilterUpdateInfo::set_small_preview(std::unique_ptr<Bitmap> preview)
{
    if (preview.get() != m_small_preview.get())
        m_small_preview = std::move(preview);
}

std::wstring FilterUpdateInfo::get_file_name() const
{
    return LibraryFilterInfo::make_offline_id(m_family_id, m_version_id);
}

std::wstring FilterUpdateInfo::describe() const
{
    static const wchar_t* const names[] = {L"Inst", L"New", L"Upd", L"Req"};
    const wchar_t* state = m_state >= 1 && m_state <= 4 ? names[m_state - 1] : L"";
    return format(L"%ls (%i, %i, %i) %p %p", state, m_family_id, m_version_id, m_category_id,
                  static_cast<const void*>(m_preview.get()), static_cast<const void*>(m_info));
}

DownloadCategory::DownloadCategory(const std::wstring& name, std::int32_t group_order, std::int32_t category_id)
    : m_is_view(false), m_name(name), m_group_order(group_order), m_category_id(category_id)
{
}

DownloadCategory::DownloadCategory(const std::wstring& name) : m_is_view(true), m_name(name)
{
}

DownloadCategory::~DownloadCategory()
{
    clear();
}

DownloadCategory::Position DownloadCategory::push_front(FilterUpdateInfo* record)
{
    m_entries.push_front(record);
    return m_entries.begin();
}

DownloadCategory::Position DownloadCategory::push_back(FilterUpdateInfo* record)
{
    m_entries.push_back(record);
    return std::prev(m_entries.end());
}

void DownloadCategory::remove(FilterUpdateInfo* record)
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), record);
    if (found == m_entries.end())
        throw Zelk::ArgumentError(format(L"Filter '%ls' (family %i, version %i) not present in category '%ls'.",
                                         record->get_names().get_value(Zelk::Languages::get_current_language()).c_str(),
                                         record->get_family_id(), record->get_version_id(), m_name.c_str()));
    if (!m_is_view)
        delete record;
    m_entries.erase(found);
}

void DownloadCategory::clear()
{
    if (!m_is_view)
        for (FilterUpdateInfo* record : m_entries)
            delete record;
    m_entries.clear();
}

UserFilterRecord::UserFilterRecord(std::int32_t family_id, const std::wstring& name, std::int32_t filter_type,
                                   std::int32_t major, std::int32_t minor, bool update_present)
    : m_family_id(family_id), m_name(name), m_filter_type(filter_type), m_update_present(update_present)
{
    if (major < 0)
        throw Zelk::ArgumentError(format(L"Unexpected major version value (%i).", major));
    if (minor < 0)
        throw Zelk::ArgumentError(format(L"Unexpected minor version value (%i).", minor));
    m_client_version = Version(major, minor);
}

} // namespace PVNLib
