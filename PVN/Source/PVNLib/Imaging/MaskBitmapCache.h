// Tiled cache of single-channel (grey) values whose cells are mask blocks filled through a callback.
#pragma once

#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/MaskBlock.h"

#include <cstddef>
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

    // The value at a point (wrapped into the cache when it has a wrap size), on the 0..1 scale of the block.
    double get_value(int32_t x, int32_t y)
    {
        if (is_wrapped())
            wrap_point(x, y);
        Cell& cell = get_cell(x, y);
        const MaskBlock& block = *static_cast<const MaskBlock*>(get_data(cell));
        return block.get_value(x - block.get_rect().left, y - block.get_rect().top);
    }

    // Raw values from the start point to the right (`get_row`) or down the column -1 - y of the picture turned
    // by a quarter (`get_rotated_row`); the cache must hold F64 values for double and F32 values for float
    // buffers, else ArgumentError.
    void get_row(int32_t x, int32_t y, double* values, std::size_t count);
    void get_row(int32_t x, int32_t y, float* values, std::size_t count);
    void get_rotated_row(int32_t x, int32_t y, double* values, std::size_t count);
    void get_rotated_row(int32_t x, int32_t y, float* values, std::size_t count);
    // Bilinear samples along the direction (a, b) from the centre of the start pixel.
    void sample_row_along(int32_t x, int32_t y, double a, double b, double* values, std::size_t count);
    void sample_row_along(int32_t x, int32_t y, double a, double b, float* values, std::size_t count);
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
    template <class Value>
    void read_row(int32_t x, int32_t y, Value* values, std::size_t count, bool rotated);
    template <class Value>
    void sample_along(int32_t x, int32_t y, double a, double b, Value* values, std::size_t count);

    FillCallback m_callback = nullptr;
    void* m_callback_data = nullptr;
    int32_t m_channel_format = 0;
};

} // namespace PVNLib
