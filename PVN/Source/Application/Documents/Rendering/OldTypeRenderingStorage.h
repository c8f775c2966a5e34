// A preview over one result cache that its owner keeps, with the owner's data exchange and preview control (whose
// visible image area is rendered first): the control preview window and the filter download window use it.
#pragma once

#include "Application/Documents/Rendering/GridRenderingStorage.h"
#include "Application/Documents/Views/PreviewVisibleRect.h"

#include <cstdint>

namespace PVNLib
{
class DataExchange;
}

namespace PVN
{

class OldTypeRenderingStorage : public GridRenderingStorage
{
public:
    OldTypeRenderingStorage(PVNLib::DataExchange* data_exchange, PVNLib::ResultBitmapCache* result_cache,
                            PVNLib::RenderableComponent* root, Controls::FilterPreview* preview_control,
                            std::int32_t passes);
    ~OldTypeRenderingStorage() override;

    // Stores the mask only; the owner gives one channel bit.
    void set_export_channels(std::uint64_t channels) override;
    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override;
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override;

protected:
    PVNLib::ResultBitmapCache* get_channel_cache(std::uint64_t channel) const override { return m_result_cache; }
    // The own cache is released and gives the grid whatever the mask holds.
    std::uint64_t get_cache_channels() const override { return OWN_CACHE_CHANNEL; }
    Zelk::Graphics::IntRect get_image_rect() const override;

private:
    // The bit the one own cache answers for when the storage walks its caches.
    static constexpr std::uint64_t OWN_CACHE_CHANNEL = 1;

    PVNLib::DataExchange* m_data_exchange;
    PVNLib::ResultBitmapCache* m_result_cache;
    // The preview control's visible image area, which the grid renders first.
    PreviewVisibleRect m_visible_rect;
};

} // namespace PVN
