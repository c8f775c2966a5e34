// Windows bitmaps (BMP): 24 and 32 bits per pixel, uncompressed or bit fields.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Stream.h"

#include <cstdint>

namespace Zelk::Graphics
{

// An unknown BMP writer format.
ZELK_DECLARE_EXCEPTION(InvalidWindowsBitmapFormat, Zelk::ArgumentError);

// BMP writer formats: 0 automatic (32 bits for a blue-green-red-padding bitmap,
// else 24), 1 24 bits, 2 32 bits.
enum BMPFormat : int
{
    bmp_automatic = 0,
    bmp_24_bits = 1,
    bmp_32_bits = 2,
};

// Reads a BMP file, or a bare information header followed by pixels.
// False when the data are not a BMP picture this reader supports.
bool read_bmp(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only);

// Writes the picture; `bottom_up` writes the bottom row first with a positive
// height; without `file_header` only the information header and the rows.
void write_bmp(BitmapBase& bitmap, Zelk::IO::Stream& stream, int format, bool bottom_up, bool file_header);

// Bytes that write_bmp will write.
std::uint64_t get_bmp_size(BitmapBase& bitmap, int format, bool file_header);

} // namespace Zelk::Graphics
