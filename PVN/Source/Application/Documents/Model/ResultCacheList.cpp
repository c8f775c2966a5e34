#include "Application/Documents/Model/ResultCacheList.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <bit>

namespace PVN
{

ResultCacheList::ResultCacheList()
{
    m_entries.emplace_back(1, Cache());
}

std::vector<ResultCacheList::Entry> ResultCacheList::set_mask(std::uint64_t mask)
{
    if (mask == m_mask)
        return {};
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(std::popcount(mask)));
    Zelk::DeferredException deferred;
    const std::uint64_t larger = std::max(mask, m_mask);
    std::size_t old_index = 0;
    for (std::uint64_t bit = 1; bit != 0 && bit <= larger; bit <<= 1)
    {
        const bool in_new = (mask & bit) != 0;
        const bool in_old = (m_mask & bit) != 0;
        if (in_new)
        {
            entries.emplace_back(bit, Cache());
            if (in_old && old_index < m_entries.size())
                entries.back().second = std::move(m_entries[old_index].second);
        }
        else if (in_old && old_index < m_entries.size() && m_entries[old_index].second)
        {
            PVNLib::ResultBitmapCache& dropped = *m_entries[old_index].second;
            deferred.run([&] { dropped.release(); });
        }
        if (in_old)
            ++old_index;
    }
    m_mask = mask;
    m_entries.swap(entries);
    deferred.raise_if_any();
    return entries;
}

PVNLib::ResultBitmapCache* ResultCacheList::get(std::uint64_t channel) const
{
    const std::size_t index = static_cast<std::size_t>(std::popcount(m_mask & (channel - 1)));
    if (index >= m_entries.size())
        throw Zelk::StateError(L"No result cache available.");
    if (m_entries[index].first != channel)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Missing result cache for the channel %i.", static_cast<std::int32_t>(channel)));
    return m_entries[index].second.get();
}

void ResultCacheList::update(PVNLib::DataExchange& data_exchange, bool progressive)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    data_exchange.get_working_image_size(width, height);
    for (Entry& entry : m_entries)
    {
        if (entry.second && entry.second->is_progressive() == progressive)
        {
            const PVNLib::BitmapCache::Size size = entry.second->get_wrap_size();
            if (size.width == width && size.height == height)
                continue;
        }
        // The old cache is released first, then the new one takes its place; the old one is freed last.
        if (entry.second)
            entry.second->release();
        Cache fresh = data_exchange.create_result_cache(progressive);
        Cache old = std::move(entry.second);
        entry.second = std::move(fresh);
    }
}

void ResultCacheList::release_all()
{
    // A failed release ends the loop; the caches after it are released when the list lets go of them.
    for (Entry& entry : m_entries)
        if (entry.second)
            entry.second->release();
}

void ResultCacheList::clear()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { release_all(); });
    for (Entry& entry : m_entries)
        entry.second.reset();
    deferred.raise_if_any();
}

} // namespace PVN
