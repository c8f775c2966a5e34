/*
 * Turns a colour function into a small picture, encodes it as PNG or PFM in memory and hands the
 * bytes to the fixture's exchange object as a stream. The image and mask setters share one path:
 * the format picks the bitmap type and scale, the pixels are filled and encoded, and a callback
 * reads the result.
 */
#include "ExchangeInputFixture.h"

#include "PVNLib/RenderTarget.h"
#include "PVNLib/SamplableComponent.h"

#include "Zelk_Graphics/FileFormatPFM.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/MemoryStream.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace ParvaneTests
{

namespace
{

// A scale of 0.0 marks a float bitmap and stores the colours as they are. Any other scale
// multiplies and rounds: 0.5 at 255 gives 127.5, stored as 128. Nothing is clamped, so integer
// formats need colours within 0..1.
template <class Bitmap, class Channel>
void fill(Bitmap& bitmap, int32_t width, int32_t height, int channels, double scale,
          const ExchangeFixture::ColorFunction& colour)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const std::array<double, 4> c = colour(x, y);
            for (int i = 0; i < channels; ++i)
                bitmap.get_row(y)[x].channels[i] =
                    scale == 0.0 ? static_cast<Channel>(c[i]) : static_cast<Channel>(std::lround(c[i] * scale));
        }
}

// The picture as a file in memory, handed to the reader.
void read_picture(PictureFormat format, int32_t width, int32_t height, const ExchangeFixture::ColorFunction& colour,
                  const std::function<void(Zelk::IO::Stream&)>& reader)
{
    Zelk::IO::MemoryStream file;
    switch (format)
    {
    case PictureFormat::PNG8: {
        G::BitmapRGBA_U8 bitmap(width, height);
        fill<G::BitmapRGBA_U8, uint8_t>(bitmap, width, height, 4, 255.0, colour);
        G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
        break;
    }
    case PictureFormat::PNG16: {
        G::BitmapRGBA_U16 bitmap(width, height);
        fill<G::BitmapRGBA_U16, uint16_t>(bitmap, width, height, 4, 65535.0, colour);
        G::write_png(bitmap, file, G::png_rgba, G::png_channel_16_bits, G::png_compression_default);
        break;
    }
    // Three channels only: the colour function's fourth value is dropped.
    case PictureFormat::PFM: {
        G::BitmapRGB_F32 bitmap(width, height);
        fill<G::BitmapRGB_F32, float>(bitmap, width, height, 3, 0.0, colour);
        G::write_pfm(bitmap, file, true);
        break;
    }
    }
    Zelk::IO::MemoryStream stream(file.get_data(), file.get_size());
    try
    {
        reader(stream);
    }
    catch (...)
    {
        // Both streams are released on failure too. The bare throw keeps the exception's type,
        // which message_of matches on.
        stream.release();
        file.release();
        throw;
    }
    stream.release();
    file.release();
}

} // namespace

void ExchangeFixture::set_image(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour)
{
    // The stream is released as soon as this call returns.
    read_picture(format, width, height, colour, [&](Zelk::IO::Stream& stream) { exchange->set_image(stream); });
}

void ExchangeFixture::set_mask(PictureFormat format, int32_t width, int32_t height, const ColorFunction& colour)
{
    read_picture(format, width, height, colour, [&](Zelk::IO::Stream& stream) { exchange->set_mask(stream); });
}

} // namespace ParvaneTests
