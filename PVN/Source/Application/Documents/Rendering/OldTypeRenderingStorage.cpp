/*
 * Runs the grid queue over a single cache borrowed from the owner, so the export mask only labels
 * the render target and never selects a cache.
 */
#include "Application/Documents/Rendering/OldTypeRenderingStorage.h"

#include "Application/Documents/Rendering/ResultTargets.h"

#include "PVNLib/DataExchange/DataExchange.h"

namespace PVN
{

// The base receives the address of m_visible_rect before that member is constructed, which works
// because the base constructor only stores the pointer. Without a preview control it receives null
// and the queue gets a default visible rectangle.
OldTypeRenderingStorage::OldTypeRenderingStorage(PVNLib::DataExchange* data_exchange,
                                                 PVNLib::ResultBitmapCache* result_cache,
                                                 PVNLib::RenderableComponent* root,
                                                 Controls::FilterPreview* preview_control, std::int32_t passes)
    : GridRenderingStorage(preview_control != nullptr ? &m_visible_rect : nullptr, root, passes, false),
      m_data_exchange(data_exchange), m_result_cache(result_cache), m_visible_rect(preview_control)
{
}

OldTypeRenderingStorage::~OldTypeRenderingStorage()
{
    prepare_destruction();
}

void OldTypeRenderingStorage::set_export_channels(std::uint64_t channels)
{
    GridRenderingStorage::set_export_channels(channels);
}

PVNLib::RenderTarget OldTypeRenderingStorage::get_render_target(const QueueItem& item) const
{
    // The base version would add one pair per mask bit; here the whole mask goes with one block.
    return ResultTargets::make_single(get_export_channels(), m_result_cache, item, false);
}

PVNLib::RenderTarget OldTypeRenderingStorage::get_mutable_render_target(const QueueItem& item)
{
    return ResultTargets::make_single(get_export_channels(), m_result_cache, item, true);
}

Zelk::Graphics::IntRect OldTypeRenderingStorage::get_image_rect() const
{
    return m_data_exchange->get_image_rect();
}

} // namespace PVN
