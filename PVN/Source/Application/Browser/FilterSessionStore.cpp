#include "Application/Browser/FilterSessionStore.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;

namespace
{

constexpr std::int32_t LIGHT_ITEM = 4;

} // namespace

void FilterSessionStore::check_lighting_selection(std::int32_t item, std::int32_t light_index)
{
    const bool valid = item == LIGHT_ITEM ? light_index >= 0 : light_index == -1;
    if (valid)
        return;
    if (item == LIGHT_ITEM && light_index < -1)
        throw Zelk::ArgumentError(format(L"Invalid selected light index = %d", static_cast<int>(light_index)));
    throw Zelk::ArgumentError(format(L"Invalid combination of selected light index = %d and selected lighting item = %d",
                                     static_cast<int>(light_index), static_cast<int>(item)));
}

void FilterSessionStore::store(const std::wstring& filter_id, const ArtboardFilterState& record)
{
    check_lighting_selection(record.get_selected_lighting_item(), record.get_selected_light_index());
    m_records.insert_or_assign(filter_id, record);
}

void FilterSessionStore::store_result_filter(const std::wstring& filter_id, const ArtboardFilterState& record)
{
    check_lighting_selection(record.get_selected_lighting_item(), record.get_selected_light_index());
    if (!m_records.emplace(filter_id, record).second)
        throw Zelk::RuntimeError(L"Cannot store session info for result filter.");
}

const ArtboardFilterState* FilterSessionStore::find(const std::wstring& filter_id) const
{
    const auto found = m_records.find(filter_id);
    return found == m_records.end() ? nullptr : &found->second;
}

} // namespace PVN
