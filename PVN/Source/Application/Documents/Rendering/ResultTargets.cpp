/*
 * Turns a channel mask and a queue item into block pointers inside the result caches, and walks
 * the same masks to release cells. The caches are looked up through a callback on every call, so
 * nothing is kept here between calls.
 */
#include "Application/Documents/Rendering/ResultTargets.h"

#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

using ChannelInfo = PVNLib::ExportRenderingInfo::ExportChannelInfo;

namespace
{

PVNLib::RenderingBlock* block_of(PVNLib::ResultBitmapCache* cache, const PVNLib::RenderingStorage::QueueItem& item,
                                 bool writing)
{
    // Building a target needs every cache it names, so a missing one throws here, while the
    // release functions below pass over it.
    if (cache == nullptr)
        throw Zelk::StateError(L"Result bitmap cache is missing");
    PVNLib::BitmapCache::Cell& cell = cache->get_cell(item.origin_x, item.origin_y);
    // The writing path marks the cell modified, so reading callers must pass false.
    void* data = writing ? cache->get_data_for_writing(cell) : cache->get_data(cell);
    return static_cast<PVNLib::RenderingBlock*>(data);
}

} // namespace

PVNLib::RenderTarget ResultTargets::make(std::uint64_t mask, const CacheOf& cache_of,
                                         const PVNLib::RenderingStorage::QueueItem& item, bool writing)
{
    PVNLib::RenderTarget target;
    ChannelInfo::for_each_channel(mask, [&](std::uint64_t bit) {
        target.add(bit, block_of(cache_of(bit), item, writing));
        // Returning true moves on to the next bit; false would end the walk and leave the later
        // channels without a block.
        return true;
    });
    return target;
}

PVNLib::RenderTarget ResultTargets::make_single(std::uint64_t mask, PVNLib::ResultBitmapCache* cache,
                                                const PVNLib::RenderingStorage::QueueItem& item, bool writing)
{
    PVNLib::RenderTarget target;
    // The mask is not split: a mask of 4 gives the single pair (4, block), which is why the owner
    // has to set just one channel bit.
    target.add(mask, block_of(cache, item, writing));
    return target;
}

void ResultTargets::release_current_cells(std::uint64_t mask, const CacheOf& cache_of)
{
    ChannelInfo::for_each_channel(mask, [&](std::uint64_t bit) {
        // Unlike release_cells, this gives up only what the calling thread holds, so each worker
        // has to call it for itself.
        if (PVNLib::ResultBitmapCache* cache = cache_of(bit))
            cache->release_current_cell();
        return true;
    });
}

void ResultTargets::release_cells(std::uint64_t mask, const CacheOf& cache_of)
{
    ChannelInfo::for_each_channel(mask, [&](std::uint64_t bit) {
        if (PVNLib::ResultBitmapCache* cache = cache_of(bit))
            cache->release_cells();
        return true;
    });
}

PVNLib::ResultBitmapCache& ResultTargets::get_geometry_cache(std::uint64_t mask, const CacheOf& cache_of)
{
    PVNLib::ResultBitmapCache* cache = nullptr;
    ChannelInfo::for_each_channel(mask, [&](std::uint64_t bit) {
        cache = cache_of(bit);
        // Stops after the lowest bit. With an empty mask the callback never runs, so the pointer
        // stays null and the check below throws.
        return false;
    });
    if (cache == nullptr)
        throw Zelk::StateError(L"Result bitmap cache is missing");
    return *cache;
}

} // namespace PVN
