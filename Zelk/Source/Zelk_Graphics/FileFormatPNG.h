// Portable Network Graphics through libpng.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Stream.h"

namespace Zelk::Graphics
{

// Errors of the codec and unsupported PNG layouts.
ZELK_DECLARE_EXCEPTION(PNGError, Zelk::RuntimeError);
// Bad writer options.
ZELK_DECLARE_EXCEPTION(InvalidPNGBitmapFormat, Zelk::ArgumentError);
ZELK_DECLARE_EXCEPTION(InvalidPNGChannelFormat, Zelk::ArgumentError);
ZELK_DECLARE_EXCEPTION(InvalidPNGCompression, Zelk::ArgumentError);

// PNG writer formats: 0 automatic (RGBA when the bitmap has alpha), 1 RGB, 2 RGBA.
enum PNGFormat : int
{
    png_automatic = 0,
    png_rgb = 1,
    png_rgba = 2,
};

// PNG channel formats: 0 automatic (8 bits for 8-bit bitmaps, else 16), 1 8 bits, 2 16 bits.
enum PNGChannelFormat : int
{
    png_channel_automatic = 0,
    png_channel_8_bits = 1,
    png_channel_16_bits = 2,
};

// PNG compression: 0 library default, 1 none, 2 fast, 3 best.
enum PNGCompression : int
{
    png_compression_default = 0,
    png_compression_none = 1,
    png_compression_fast = 2,
    png_compression_best = 3,
};

// Reads a non-interlaced PNG as RGB or RGBA with 8 or 16 bits per sample;
// false when the data are not such a picture or cannot be decoded.
bool read_png(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only);

void write_png(BitmapBase& bitmap, Zelk::IO::Stream& stream, int format, int channel_format, int compression);

} // namespace Zelk::Graphics
