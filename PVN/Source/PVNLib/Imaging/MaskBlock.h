// A rectangle of one channel of mask data: the cell payload of the mask caches.
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <memory>

namespace PVNLib
{

// Channel formats of mask data: 0 8-bit unsigned, 1 16-bit (scale 2^15), 2 16-bit unsigned, 3 half float,
// 4 float, 5 double.
constexpr int32_t MASK_CHANNEL_FORMATS_COUNT = 6;

// Bytes of a mask of that size in that format; 0 for a format outside 0..5 or an empty size.
uint64_t get_mask_block_size(int32_t channel_format, int32_t width, int32_t height);

class MaskBlock : public Zelk::Features::NonCopyable
{
public:
    // A block with its own pixels; raises ArgumentError "Invalid mask bitmap cache channel format %i." for a
    // format of 6 or more and the bitmap's dimension error for a side outside 1..65536.
    MaskBlock(const Zelk::Graphics::IntRect& rect, int32_t channel_format);
    // A block lying over existing pixel memory, rows packed (width x bytes per pixel apart).
    MaskBlock(const Zelk::Graphics::IntRect& rect, int32_t channel_format, void* data);
    ~MaskBlock();

    const Zelk::Graphics::IntRect& get_rect() const { return m_rect; }
    int32_t get_channel_format() const { return m_channel_format; }
    Zelk::Graphics::BitmapBase& get_bitmap() { return *m_bitmap; }
    const Zelk::Graphics::BitmapBase& get_bitmap() const { return *m_bitmap; }

    // The pixel at (x, y) relative to the block, as a value in 0..1 for the integer formats.
    double get_value(int32_t x, int32_t y) const
    {
        const uint8_t* row = m_data + static_cast<std::ptrdiff_t>(y) * m_pitch;
        switch (m_channel_format)
        {
        case 0:
            return row[x] / 255.0;
        case 1:
            return reinterpret_cast<const uint16_t*>(row)[x] * 0.000030517578125;
        case 2:
            return reinterpret_cast<const uint16_t*>(row)[x] / 65535.0;
        case 3:
            return static_cast<float>(reinterpret_cast<const Zelk::Graphics::half*>(row)[x]);
        case 4:
            return reinterpret_cast<const float*>(row)[x];
        case 5:
            return reinterpret_cast<const double*>(row)[x];
        default:
            return 0.0;
        }
    }

    // Converts one row of the buffer (in the given pixel format) into the block's row; a factor other than 1
    // then multiplies every value of that row.
    void load_row(const void* buffer, int32_t pixel_format, int32_t row, double factor);

    void mark_modified() { m_modified = true; }
    bool is_modified() const { return m_modified; }

private:
    void scale_row(int32_t row, double factor);

    Zelk::Graphics::IntRect m_rect;
    int32_t m_channel_format;
    std::unique_ptr<Zelk::Graphics::BitmapBase> m_bitmap;
    uint8_t* m_data = nullptr;
    std::ptrdiff_t m_pitch = 0;
    bool m_modified = false;
};

} // namespace PVNLib
