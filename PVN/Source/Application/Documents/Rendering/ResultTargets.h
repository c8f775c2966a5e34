// Render targets over result caches: one (channel bit, block) pair per channel of a mask, the block being the
// cache cell at the item's origin, and the per-thread release of those cells.
#pragma once

#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include <cstdint>
#include <functional>

namespace PVNLib
{
class ResultBitmapCache;
}

namespace PVN
{

class ResultTargets
{
public:
    // The cache of a channel bit (may raise the owner's missing-cache errors; null counts as missing).
    using CacheOf = std::function<PVNLib::ResultBitmapCache*(std::uint64_t channel)>;

    // One pair per bit of the mask, lowest first; writing marks each cell modified.
    static PVNLib::RenderTarget make(std::uint64_t mask, const CacheOf& cache_of,
                                     const PVNLib::RenderingStorage::QueueItem& item, bool writing);
    // One pair (the whole mask, the block of that one cache).
    static PVNLib::RenderTarget make_single(std::uint64_t mask, PVNLib::ResultBitmapCache* cache,
                                            const PVNLib::RenderingStorage::QueueItem& item, bool writing);
    // Gives up the cells the calling thread holds in the cache of every bit (missing caches are skipped).
    static void release_current_cells(std::uint64_t mask, const CacheOf& cache_of);
    // Empties the cache of every bit.
    static void release_cells(std::uint64_t mask, const CacheOf& cache_of);
    // The cache of the lowest bit; StateError "Result bitmap cache is missing" for an empty mask or no cache.
    static PVNLib::ResultBitmapCache& get_geometry_cache(std::uint64_t mask, const CacheOf& cache_of);
};

} // namespace PVN
