// The alpha of a 32-bit Windows bitmap that declares it. The framework's reader takes the fourth byte of
// such pixels as padding; a bitmap whose header carries an alpha mask (a version 3, 4 or 5 information header
// with bit fields) stores its transparency there, as the program's own pictures do.
#pragma once

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Stream.h"

#include <cstdint>

namespace Controls
{

// When the stream from `start` holds a BMP file with a file header, 32 bits per pixel, bit fields with the
// alpha mask 0xFF000000 and the picture's own size, sets the alpha byte of every pixel of `picture` (straight
// alpha, row 0 the top row) from the file and returns true; otherwise leaves the picture alone and returns
// false. Only reads: a file that does not hold what it declares changes nothing.
bool read_bmp_alpha(Zelk::IO::Stream& stream, std::int64_t start, Zelk::Graphics::BitmapRGBA_U8& picture);

} // namespace Controls
