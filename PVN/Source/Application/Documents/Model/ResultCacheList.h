// One result cache per export channel of a render, ordered by channel bit, so that the cache of bit b sits at
// index popcount(mask & (b - 1)). Changing the mask keeps the caches of the channels that stay, releases those
// that go and leaves the new ones empty until the next update.
#pragma once

#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace PVNLib
{
class DataExchange;
}

namespace PVN
{

class ResultCacheList
{
public:
    using Cache = Zelk::SharedObjectRef<PVNLib::ResultBitmapCache>;
    using Entry = std::pair<std::uint64_t, Cache>;

    // The colour channel alone, without a cache.
    ResultCacheList();

    std::uint64_t get_mask() const { return m_mask; }
    const std::vector<Entry>& get_entries() const { return m_entries; }
    // Nothing when the mask is the current one; else the entries follow it (see above), a cache of a bit no longer
    // in the mask released as the walk meets it. Returns the old list with those caches: the caller frees it once
    // the caches are refreshed. The first failure to release is raised after the list has changed.
    [[nodiscard]] std::vector<Entry> set_mask(std::uint64_t mask);
    // The cache of the channel bit: StateError "Missing result cache for the channel %i." when the entry at
    // its index has another bit, "No result cache available." past the end; null when the entry has no cache.
    PVNLib::ResultBitmapCache* get(std::uint64_t channel) const;
    // Gives every entry a cache of the exchange's working size and the progressive kind, keeping those that
    // have both already; a replaced cache is released.
    void update(PVNLib::DataExchange& data_exchange, bool progressive);
    // Releases every cache (they stay in the list); a failing release ends the walk and passes out.
    void release_all();
    // Releases and drops every cache.
    void clear();

private:
    std::uint64_t m_mask = 1;
    std::vector<Entry> m_entries;
};

} // namespace PVN
