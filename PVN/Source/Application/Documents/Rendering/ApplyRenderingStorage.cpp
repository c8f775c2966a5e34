#include "Application/Documents/Rendering/ApplyRenderingStorage.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/ResultTargets.h"

#include "PVNLib/Imaging/ResultBitmapCache.h"

namespace PVN
{

ApplyRenderingStorage::ApplyRenderingStorage(DocumentServices& services, PVNLib::RenderableComponent* root)
    : PVNLib::RenderingStorage(KIND_ONE_FILTER, true), m_services(services), m_root(root)
{
}

ApplyRenderingStorage::~ApplyRenderingStorage()
{
    prepare_destruction();
}

PVNLib::ResultBitmapCache& ApplyRenderingStorage::get_cache() const
{
    Document* document = m_services.get_active_document();
    if (document == nullptr)
        throw Zelk::StateError(L"No active document for the apply render.");
    PVNLib::ResultBitmapCache* cache = document->get_result_cache(get_export_channels());
    if (cache == nullptr)
        throw Zelk::StateError(L"Result bitmap cache is missing");
    return *cache;
}

void ApplyRenderingStorage::set_export_channels(std::uint64_t channels)
{
    PVNLib::RenderingStorage::set_export_channels(channels);
    if (Document* document = m_services.get_active_document())
        document->set_export_channels(channels);
}

PVNLib::RenderTarget ApplyRenderingStorage::get_render_target(const QueueItem& item) const
{
    return ResultTargets::make_single(get_export_channels(), &get_cache(), item, false);
}

PVNLib::RenderTarget ApplyRenderingStorage::get_mutable_render_target(const QueueItem& item)
{
    return ResultTargets::make_single(get_export_channels(), &get_cache(), item, true);
}

void ApplyRenderingStorage::cleanup()
{
    get_cache().release_current_cell();
}

void ApplyRenderingStorage::do_rebuild_queue(std::int32_t, std::uint64_t)
{
    clear_completed();
    build_queue();
}

void ApplyRenderingStorage::rebuild_queue()
{
    PVNLib::RenderingStorage::rebuild_queue();
    build_queue();
}

void ApplyRenderingStorage::build_queue()
{
    const PVNLib::ResultBitmapCache& cache = get_cache();
    const PVNLib::BitmapCache::Size size = cache.get_wrap_size();
    const PVNLib::BitmapCache::Size cell = cache.get_cell_size();
    std::vector<QueueItem> items;
    for (std::int32_t y = 0; y < size.height; y += cell.height)
        for (std::int32_t x = 0; x < size.width; x += cell.width)
        {
            QueueItem item;
            item.origin_x = x;
            item.origin_y = y;
            item.source = m_root;
            item.jump_ahead = true;
            item.reset_progressive_info = true;
            item.prepare_components = true;
            if (!is_completed(item))
                items.push_back(item);
        }
    set_queue(items);
}

std::uint32_t ApplyRenderingStorage::get_block_count() const
{
    const PVNLib::ResultBitmapCache& cache = get_cache();
    const PVNLib::BitmapCache::Size size = cache.get_wrap_size();
    const PVNLib::BitmapCache::Size cell = cache.get_cell_size();
    return static_cast<std::uint32_t>(((size.width + cell.width - 1) / cell.width) *
                                      ((size.height + cell.height - 1) / cell.height));
}

} // namespace PVN
