// A preview over one result cache that its owner keeps, with the owner's data exchange and visible area: the
// control preview window and the filter download window use it.
#pragma once

#include "Application/Documents/Rendering/GridRenderingStorage.h"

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
                            PVNLib::RenderableComponent* root, IGetVisibleRectGetter* getter, std::int32_t passes);
    ~OldTypeRenderingStorage() override;

    // One channel bit; ArgumentError otherwise.
    void set_export_channels(std::uint64_t channels) override;
    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override;
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override;

protected:
    PVNLib::ResultBitmapCache* get_channel_cache(std::uint64_t channel) const override { return m_result_cache; }
    Zelk::Graphics::IntRect get_image_rect() const override;

private:
    PVNLib::DataExchange* m_data_exchange;
    PVNLib::ResultBitmapCache* m_result_cache;
};

} // namespace PVN
