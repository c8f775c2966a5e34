/*
 * Binds the grid queue to a document, which supplies both the result caches and the image
 * rectangle.
 */
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"

#include "Application/Documents/Model/Document.h"

#include "PVNLib/DataExchange/DataExchange.h"

namespace PVN
{

PreviewRenderingStorage::PreviewRenderingStorage(Document* document, IGetVisibleRectGetter* getter,
                                                 PVNLib::RenderableComponent* root, std::int32_t passes)
    : GridRenderingStorage(getter, root, passes, false), m_document(document)
{
}

PreviewRenderingStorage::~PreviewRenderingStorage()
{
    prepare_destruction();
}

void PreviewRenderingStorage::set_export_channels(std::uint64_t channels)
{
    GridRenderingStorage::set_export_channels(channels);
    // The document needs the same mask as the storage, because targets and releases walk the
    // storage's bits and ask the document for the cache of each through get_channel_cache.
    m_document->set_export_channels(channels);
}

PVNLib::ResultBitmapCache* PreviewRenderingStorage::get_channel_cache(std::uint64_t channel) const
{
    return m_document->get_result_cache(channel);
}

Zelk::Graphics::IntRect PreviewRenderingStorage::get_image_rect() const
{
    return m_document->get_data_exchange()->get_image_rect();
}

} // namespace PVN
