// The work queue behind the preview of one document: the blocks of the document's result caches at every
// progressive pass, the visible part of the image first and coarse passes first, rendered straight into the
// cells the preview reads.
#pragma once

#include "Application/Documents/Rendering/GridRenderingStorage.h"

#include <cstdint>

namespace PVN
{

class Document;

class PreviewRenderingStorage : public GridRenderingStorage
{
public:
    PreviewRenderingStorage(Document* document, IGetVisibleRectGetter* getter, PVNLib::RenderableComponent* root,
                            std::int32_t passes);
    ~PreviewRenderingStorage() override;

    // Stores the mask and gives it to the document, which keeps one result cache per channel.
    void set_export_channels(std::uint64_t channels) override;

protected:
    PVNLib::ResultBitmapCache* get_channel_cache(std::uint64_t channel) const override;
    Zelk::Graphics::IntRect get_image_rect() const override;

private:
    Document* m_document;
};

} // namespace PVN
