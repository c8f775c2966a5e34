// OpenEXR through the Imf library.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_IO/Stream.h"

#include <OpenEXR/ImfIO.h>

#include <cstdint>

namespace Zelk::Graphics
{

// Errors of the library while it writes: what it could not write, and the library's text (its class goes to
// the process log). While it reads, its errors are the reasons the picture is not read.
ZELK_DECLARE_EXCEPTION(ImfError, Zelk::RuntimeError);
// Bad writer options.
ZELK_DECLARE_EXCEPTION(InvalidOpenEXRBitmapFormat, Zelk::ArgumentError);
ZELK_DECLARE_EXCEPTION(InvalidOpenEXRChannelFormat, Zelk::ArgumentError);
ZELK_DECLARE_EXCEPTION(InvalidOpenEXRCompression, Zelk::ArgumentError);

// OpenEXR writer formats: 0 automatic (RGBA when the bitmap has alpha), 1 RGB, 2 RGBA.
enum OpenEXRFormat : int
{
    openexr_automatic = 0,
    openexr_rgb = 1,
    openexr_rgba = 2,
};

// OpenEXR channel formats: 0 automatic (half for channel formats 0..3, else float), 1 half, 2 float.
enum OpenEXRChannelFormat : int
{
    openexr_channel_automatic = 0,
    openexr_channel_half = 1,
    openexr_channel_float = 2,
};

// OpenEXR compression: 0 none, 1 RLE, 2 ZIPS, 3 PIZ, 4 PXR24.
enum OpenEXRCompression : int
{
    openexr_compression_none = 0,
    openexr_compression_rle = 1,
    openexr_compression_zips = 2,
    openexr_compression_piz = 3,
    openexr_compression_pxr24 = 4,
};

// The library's input over a framework stream. A failed read raises the
// library's input error.
class StreamImfIStream : public Imf::IStream
{
public:
    explicit StreamImfIStream(Zelk::IO::Stream& stream);

    bool read(char c[], int n) override;
    std::uint64_t tellg() override;
    void seekg(std::uint64_t position) override;
    void clear() override;

private:
    Zelk::IO::Stream& m_stream;
};

// The library's output over a framework stream.
class StreamImfOStream : public Imf::OStream
{
public:
    explicit StreamImfOStream(Zelk::IO::Stream& stream);

    void write(const char c[], int n) override;
    std::uint64_t tellp() override;
    void seekp(std::uint64_t position) override;

private:
    Zelk::IO::Stream& m_stream;
};

// Reads the "R", "G", "B" and optional "A" channels as half or float; false
// when the data are not an OpenEXR picture with colour channels.
bool read_openexr(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, bool metadata_only);

// `decreasing` writes the rows bottom first (decreasing y line order).
void write_openexr(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, int format, int channel_format,
                   int compression, bool decreasing);

} // namespace Zelk::Graphics
