/*
 * Builds the render order by dropping each unfinished block and pass into a numbered bucket and
 * joining the buckets in sequence, so nothing is sorted. Pass numbers fall as the image gets
 * finer, down to 0, and is_pass_complete relies on that when it looks for items at or above a
 * pass.
 */
#include "Application/Documents/Rendering/ProgressiveQueue.h"

#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/RenderPasses.h"

#include <list>

namespace PVN
{

bool ProgressiveQueue::overlaps(const Zelk::Graphics::IntRect& a, const Zelk::Graphics::IntRect& b)
{
    // The comparisons are strict, so rectangles that merely share an edge do not overlap: 0 to 64
    // and 64 to 128 count as apart.
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

bool ProgressiveQueue::is_completed(const PVNLib::RenderingStorage& storage,
                                    const PVNLib::RenderingStorage::QueueItem& item)
{
    // A full restart marks only the first item for component preparation, so a finished item may differ from
    // a rebuilt one in that flag alone.
    PVNLib::RenderingStorage::QueueItem other = item;
    other.prepare_components = !item.prepare_components;
    return storage.is_completed(item) || storage.is_completed(other);
}

std::vector<PVNLib::RenderingStorage::QueueItem> ProgressiveQueue::build(const PVNLib::RenderingStorage& storage,
                                                                         const Sources& sources)
{
    using QueueItem = PVNLib::RenderingStorage::QueueItem;
    const std::int32_t n = sources.passes;
    // Bucket V + B + 2 × (N − pass): the visible half first, then by pass from the coarsest, inside the image
    // before outside.
    std::vector<std::list<QueueItem>> buckets(static_cast<std::size_t>(4 * n + 4));
    const PVNLib::BitmapCache::Size size = sources.geometry->get_wrap_size();
    const PVNLib::BitmapCache::Size cell = sources.geometry->get_cell_size();
    const auto add = [&](std::int32_t x, std::int32_t y, std::int32_t pass, std::int32_t first_bucket) {
        QueueItem item;
        item.origin_x = x;
        item.origin_y = y;
        item.source = sources.root;
        item.pass = pass;
        item.ignore_invalid_pass = !sources.results_reset;
        item.prepare_components = true;
        // On a resume this test is what keeps finished work from being rendered again.
        if (!is_completed(storage, item))
            buckets[static_cast<std::size_t>(first_bucket + 2 * (n - pass))].push_back(item);
    };
    for (std::int32_t y = 0; y < size.height; y += cell.height)
        for (std::int32_t x = 0; x < size.width; x += cell.width)
        {
            const Zelk::Graphics::IntRect block = sources.geometry->get_cell_rect(x, y);
            const std::int32_t first =
                (overlaps(block, sources.visible) ? 0 : 2 * n + 2) + (overlaps(block, sources.image) ? 0 : 1);
            // The step leads from a pass to the coarser one before it, so the number rises until
            // it exceeds n. Adding fine passes first does no harm, since the bucket decides the
            // order.
            for (std::int32_t pass = 1; pass <= n; pass = PVNLib::get_previous_pass(pass))
                add(x, y, pass, first);
            // Pass 0 lies outside the loop, so each block is considered for it even when the pass
            // count is 0.
            add(x, y, 0, first);
        }
    std::list<QueueItem> joined;
    for (std::list<QueueItem>& bucket : buckets)
        joined.splice(joined.end(), bucket);
    return std::vector<QueueItem>(joined.begin(), joined.end());
}

// With only pass 1 and pass 0 items left, pass 2 is complete and pass 1 is not. In-progress items
// count too, as they have left the queue but not finished.
bool ProgressiveQueue::is_pass_complete(const PVNLib::RenderingStorage& storage, std::int32_t passes, std::int32_t pass)
{
    if (passes == 0)
        return false;
    for (const auto& item : storage.get_queue())
        if (item.pass >= pass)
            return false;
    for (const auto& item : storage.get_in_progress())
        if (item.pass >= pass)
            return false;
    return true;
}

} // namespace PVN
