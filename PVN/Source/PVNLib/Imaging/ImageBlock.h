// A rectangle of a source image in one of the six channel formats: the cell payload of the image caches.
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <memory>

namespace PVNLib
{

class ImageBlock : public Zelk::Features::NonCopyable
{
public:
    // ArgumentError "Invalid image bitmap cache channel format %i." for a format outside 0..5.
    static void check_channel_format(std::int32_t channel_format);
    // Bytes of one RGBA pixel of the format: 4, 8, 8, 8, 16, 32.
    static std::int32_t get_pixel_size(std::int32_t channel_format);
    // The RGBA pixel format number of a channel format (5, 9, 13, 17, 21, 25).
    static std::int32_t get_rgba_pixel_format(std::int32_t channel_format);

    // Own pixels of the rectangle's size.
    ImageBlock(const Zelk::Graphics::IntRect& rect, std::int32_t channel_format);
    // Pixels lying over the caller's memory (rows packed), which the block never frees.
    ImageBlock(const Zelk::Graphics::IntRect& rect, std::int32_t channel_format, void* data);
    ~ImageBlock();

    const Zelk::Graphics::IntRect& get_rect() const { return m_rect; }
    std::int32_t get_channel_format() const { return m_channel_format; }
    Zelk::Graphics::BitmapBase& get_bitmap() { return *m_bitmap; }
    const Zelk::Graphics::BitmapBase& get_bitmap() const { return *m_bitmap; }
    bool is_complete() const { return m_complete; }
    void set_complete(bool complete) { m_complete = complete; }

    // First byte of a row of the block (row relative to the block).
    std::uint8_t* get_row(std::int32_t row) { return m_data + row * m_pitch; }
    const std::uint8_t* get_row(std::int32_t row) const { return m_data + row * m_pitch; }

    // The pixel at (x, y) relative to the block as red, green, blue and alpha on the 0..1 scale.
    void read_color(double color[4], std::int32_t x, std::int32_t y) const;
    // The same for a pixel of a block of the channel format at bytes, for loops that choose the format once.
    template <std::int32_t ChannelFormat>
    static void read_pixel(const std::uint8_t* bytes, double color[4])
    {
        using Pixel = Zelk::Graphics::PixelOfFormat<rgba_format_of(ChannelFormat)>;
        const auto* pixel = reinterpret_cast<const Pixel*>(bytes);
        for (int i = 0; i < 4; ++i)
            color[i] = Zelk::Graphics::channel_to_unit<Pixel::channel_format>(pixel->channels[i]);
    }
    static constexpr std::int32_t rgba_format_of(std::int32_t channel_format)
    {
        constexpr std::int32_t formats[6] = {
            Zelk::Graphics::PixelFormat::RGBA_U8,  Zelk::Graphics::PixelFormat::RGBA_U15,
            Zelk::Graphics::PixelFormat::RGBA_U16, Zelk::Graphics::PixelFormat::RGBA_F16,
            Zelk::Graphics::PixelFormat::RGBA_F32, Zelk::Graphics::PixelFormat::RGBA_F64};
        return formats[channel_format];
    }
    std::ptrdiff_t get_pitch() const { return m_pitch; }

    // Converts one scanline of the pixel format into a row of the block, then raises its red, green and blue to
    // the exponent (1 leaves the row as converted).
    void fetch_scanline(const void* source, std::int32_t pixel_format, std::int32_t row, double exponent);

private:
    void create_bitmap(void* data);

    Zelk::Graphics::IntRect m_rect;
    std::int32_t m_channel_format;
    std::unique_ptr<Zelk::Graphics::BitmapBase> m_bitmap;
    std::uint8_t* m_data = nullptr;
    std::ptrdiff_t m_pitch = 0;
    bool m_complete = false;
};

} // namespace PVNLib
