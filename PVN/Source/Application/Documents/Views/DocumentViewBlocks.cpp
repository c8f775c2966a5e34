#include "Application/Documents/Views/DocumentViewBlocks.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Controls/Preview/RenderedBlocks.h"
#include "Application/Documents/Rendering/ResultTargets.h"

#include "PVNLib/Imaging/ResultBitmapCache.h"

namespace PVN
{

Zelk::Graphics::IntRect DocumentViewBlocks::finished(const PVNLib::RenderingStorage::QueueItem& item)
{
    const PVNLib::ResultBitmapCache& cache = ResultTargets::get_geometry_cache(
        m_document->get_export_channels(), [this](std::uint64_t bit) { return m_document->get_result_cache(bit); });
    const Zelk::Graphics::IntRect rect = cache.get_cell_rect(item.origin_x, item.origin_y);
    m_items[{rect.left, rect.top}] = item;
    return rect;
}

bool DocumentViewBlocks::read_finished_target(const Zelk::Graphics::IntRect& rect,
                                              std::vector<Controls::RenderedBlock>& blocks)
{
    const auto found = m_items.find({rect.left, rect.top});
    if (found == m_items.end())
        return false;
    const PVNLib::RenderingStorage::QueueItem item = found->second;
    m_items.erase(found);
    const PreviewRenderingStorage* storage = m_document->get_preview_storage();
    if (storage == nullptr || !storage->is_completed(item))
        return false;
    for (const PVNLib::RenderingStorage::QueueItem& running : storage->get_in_progress())
        if (running.is_identical(item))
            return false;
    blocks = Controls::RenderedBlocks::describe(storage->get_render_target(item));
    return true;
}

void DocumentViewBlocks::release_read_target()
{
    // The user-interface thread lets go of the cells it read.
    if (PreviewRenderingStorage* storage = m_document->get_preview_storage())
        storage->cleanup();
}

} // namespace PVN
