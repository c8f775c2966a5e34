// Truevision TGA: uncompressed true colour, 24 or 32 bits per pixel.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Stream.h"

namespace Zelk::Graphics
{

// An unknown TGA writer format.
ZELK_DECLARE_EXCEPTION(InvalidTruevisionTargaBitmapFormat, Zelk::ArgumentError);

// TGA writer formats: 0 automatic, 1 24 bits, 2 32 bits without alpha,
// 3 32 bits with alpha.
enum TGAFormat : int
{
    tga_automatic = 0,
    tga_24_bits = 1,
    tga_32_bits = 2,
    tga_32_bits_alpha = 3,
};

// False when the data are not an uncompressed true-colour TGA picture.
bool read_tga(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only);

// Writes the picture; `bottom_up` writes the bottom row first.
void write_tga(BitmapBase& bitmap, Zelk::IO::Stream& stream, int format, bool bottom_up);

} // namespace Zelk::Graphics
