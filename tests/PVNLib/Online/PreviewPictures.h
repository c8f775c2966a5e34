// Pictures as the library service sends them, for the tests of the library client.
#pragma once

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"

#include <cstring>
#include <string>

namespace ParvaneTests
{

// The bytes of a PNG picture of the given size.
inline std::string png_bytes(int width, int height)
{
    Zelk::Graphics::BitmapBGR_U8 bitmap(width, height);
    for (int row = 0; row < height; ++row)
        std::memset(bitmap.get_row_data(row), 0x40, static_cast<std::size_t>(width) * 3);
    Zelk::IO::MemoryStream stream;
    Zelk::IO::StreamCloser closer(stream);
    Zelk::Graphics::write_png(bitmap, stream, Zelk::Graphics::png_rgb, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    std::string bytes(reinterpret_cast<const char*>(stream.get_data()), static_cast<std::size_t>(stream.get_size()));
    closer.close();
    return bytes;
}

} // namespace ParvaneTests
