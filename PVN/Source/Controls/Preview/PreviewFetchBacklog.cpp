/*
 * Holds finished rectangles in arrival order and turns them into cache updates, one bounded slice
 * per call. fetch_slice picks a rectangle through next_index, takes it out of the queue, reads its
 * blocks from the source and hands them to the caches. A source must be set first, since a slice
 * without one only empties the queue.
 */
#include "Controls/Preview/PreviewFetchBacklog.h"

#include <algorithm>

namespace Controls
{

using Zelk::Graphics::IntRect;

namespace
{

bool same(const IntRect& a, const IntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool overlaps(const IntRect& a, const IntRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::size_t area(const IntRect& rect)
{
    // Without this test a negative side would become a huge unsigned number.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return 0;
    return std::size_t(rect.right - rect.left) * std::size_t(rect.bottom - rect.top);
}

} // namespace

void PreviewFetchBacklog::set_source(RenderedBlockSource* source)
{
    if (source != m_source)
        m_waiting.clear();
    m_source = source;
}

void PreviewFetchBacklog::add(const IntRect& rect)
{
    if (std::none_of(m_waiting.begin(), m_waiting.end(), [&](const IntRect& waiting) { return same(waiting, rect); }))
        m_waiting.push_back(rect);
}

std::size_t PreviewFetchBacklog::next_index(const IntRect& visible) const
{
    for (std::size_t index = 0; index < m_waiting.size(); ++index)
        if (overlaps(m_waiting[index], visible))
            return index;
    // Nothing waiting is visible, so the oldest goes next. An empty queue also gives 0, so the
    // caller must check for that first.
    return 0;
}

std::vector<IntRect> PreviewFetchBacklog::fetch_slice(PreviewImageCaches& caches,
                                                      const PreviewImageCaches::FetchSettings& settings,
                                                      const IntRect& visible, std::size_t pixel_bound)
{
    std::vector<IntRect> fetched;
    if (m_source == nullptr)
    {
        m_waiting.clear();
        return fetched;
    }
    std::size_t pixels = 0;
    std::vector<RenderedBlock> blocks;
    while (!m_waiting.empty())
    {
        const std::size_t index = next_index(visible);
        const IntRect rect = m_waiting[index];
        // With a bound of 1000, areas of 600 and 500 end the slice after the first, and the second
        // stays queued.
        if (!fetched.empty() && pixels + area(rect) > pixel_bound)
            break;
        // Removed before the read, so a target that throws is not tried again in the next slice.
        m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(index));
        blocks.clear();
        bool read = false;
        try
        {
            read = m_source->read_finished_target(rect, blocks);
            if (read)
                caches.fetch_rendered_blocks(blocks, settings);
        }
        catch (...)
        {
            m_source->release_read_target();
            throw;
        }
        // Release follows a refused read too, and comes only after the caches have worked through
        // the blocks.
        m_source->release_read_target();
        if (read && !blocks.empty())
        {
            fetched.push_back(rect);
            pixels += area(rect);
        }
    }
    return fetched;
}

} // namespace Controls
