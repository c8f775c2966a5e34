// Tiled cache of single-channel (grey) values whose cells are mask blocks filled through a callback.
#pragma once

#include "PVNLib/BitmapCache.h"
#include "PVNLib/MaskBlock.h"

#include <cstdint>

namespace PVNLib
{

class MaskBitmapCache : public BitmapCache, public virtual Zelk::Features::NonCopyable
{
public:
    // Fills a block: the block, the callback data and the argument of the fill; returns the fill result.
    using FillCallback = bool (*)(MaskBlock& block, void* callback_data, void* argument);

    // With the spill flag, evicted cells go to a scratch file whose blocks hold one full cell. Raises
    // ArgumentError "Invalid mask bitmap cache channel format %i." for a format of 6 or more and
    // "No callback specified for mask bitmap cache." without a callback.
    MaskBitmapCache(CacheStorage* storage, FillCallback callback, void* callback_data, int32_t channel_format,
                    const Size& cell_size, const Size& wrap_size, bool spill);
    ~MaskBitmapCache() override;

    void release() override;
    void dispose() override;

    int32_t get_channel_format() const { return m_channel_format; }
    void set_callback_data(void* callback_data) { m_callback_data = callback_data; }
    void* get_callback_data() const { return m_callback_data; }

protected:
    void* create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size) override;
    void* restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore) override;
    void free_cell_data(void* data) override;
    void save_cell_state(void* data, void* buffer) override;
    bool is_cell_data_complete(const void* data) const override;
    bool fill_cell(void* data, void* argument) override;

private:
    FillCallback m_callback = nullptr;
    void* m_callback_data = nullptr;
    int32_t m_channel_format = 0;
};

} // namespace PVNLib
