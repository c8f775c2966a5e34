// TIFF through LibTIFF.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Stream.h"

namespace Zelk::Graphics
{

// Errors of the codec ("TIFF module: message.") and of the reader and writer.
ZELK_DECLARE_EXCEPTION(TIFFModuleError, Zelk::RuntimeError);
// Bad writer options.
ZELK_DECLARE_EXCEPTION(InvalidTIFFBitmapFormat, Zelk::ArgumentError);
ZELK_DECLARE_EXCEPTION(InvalidTIFFChannelFormat, Zelk::ArgumentError);
ZELK_DECLARE_EXCEPTION(InvalidTIFFCompression, Zelk::ArgumentError);

// TIFF writer formats: 0 automatic (RGBA when the bitmap has alpha), 1 RGB, 2 RGBA.
enum TIFFFormat : int
{
    tiff_automatic = 0,
    tiff_rgb = 1,
    tiff_rgba = 2,
};

// TIFF channel formats: 0 automatic (8 bits for 8-bit bitmaps, else 16),
// 1 as the bitmap's channel format, 2 8 bits, 3 16 bits, 4 half, 5 float, 6 double.
enum TIFFChannelFormat : int
{
    tiff_channel_automatic = 0,
    tiff_channel_as_bitmap = 1,
    tiff_channel_8_bits = 2,
    tiff_channel_16_bits = 3,
    tiff_channel_half = 4,
    tiff_channel_float = 5,
    tiff_channel_double = 6,
};

// TIFF compression: 0 none, 1 LZW, 2 Deflate.
enum TIFFCompression : int
{
    tiff_compression_none = 0,
    tiff_compression_lzw = 1,
    tiff_compression_deflate = 2,
};

// Reads RGB strips directly and anything else through the codec's RGBA image
// interface; false when the data are not a TIFF picture the codec can decode.
// The hdr flag reaches fetch_scanline for floating-point samples.
bool read_tiff(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, bool metadata_only);

// Writes RGB or RGBA strips; alpha is stored associated (colours premultiplied).
void write_tiff(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, int format, int channel_format,
                int compression);

// The seek of the codec's client over a stream whose TIFF data begin at `start`: whence 0 (SEEK_SET) from that
// start, 1 (SEEK_CUR) from the current position, 2 (SEEK_END) from the end, landing at the stream's size plus the
// offset as the codec means it, whichever sign the stream class gives its own end-relative seek. The offset is
// the codec's unsigned form of a signed number. Answers the new position counted from `start`; another whence
// raises ArgumentError "Invalid seek whence %i (TIFF %ls).".
std::uint64_t seek_tiff_client(Zelk::IO::Stream& stream, std::int64_t start, std::uint64_t offset, int whence);

} // namespace Zelk::Graphics
