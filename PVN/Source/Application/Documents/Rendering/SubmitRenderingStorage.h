// The preview of the filter submission wizard: a grid preview over a list of result caches, one per export
// channel, that the wizard owns and this storage keeps in line with the channel mask.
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

class ResultCacheList;

class SubmitRenderingStorage : public GridRenderingStorage
{
public:
    SubmitRenderingStorage(PVNLib::DataExchange* data_exchange, ResultCacheList* result_caches,
                           PVNLib::RenderableComponent* root, Controls::FilterPreview* preview_control);
    ~SubmitRenderingStorage() override;

    // A new mask keeps the caches of the channels that stay, releases the others and creates the missing ones.
    void set_export_channels(std::uint64_t channels) override;
    void update_result_caches();
    // "Missing result cache for the channel %i." / "No result cache available." as the document's.
    PVNLib::ResultBitmapCache* get_result_cache(std::uint64_t channel) const;

protected:
    PVNLib::ResultBitmapCache* get_channel_cache(std::uint64_t channel) const override
    {
        return get_result_cache(channel);
    }
    Zelk::Graphics::IntRect get_image_rect() const override;

private:
    PVNLib::DataExchange* m_data_exchange;
    ResultCacheList* m_result_caches;
    // The preview control's visible image area, which the grid renders first.
    PreviewVisibleRect m_visible_rect;
};

} // namespace PVN
