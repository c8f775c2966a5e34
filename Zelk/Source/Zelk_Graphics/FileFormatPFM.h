// Portable float maps (PFM): three single-precision channels, top row first.
#pragma once

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Stream.h"

namespace Zelk::Graphics
{

// False when the data are not a three-channel PFM picture. The hdr flag is
// handed to every fetch_scanline.
bool read_pfm(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, bool metadata_only);

// Writes little-endian samples, top row first; the hdr flag goes to store_scanline.
void write_pfm(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr);

} // namespace Zelk::Graphics
