// OpenEXR reader and writer over framework streams.
#include "Zelk_Graphics/FileFormatEXR.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <OpenEXR/Iex.h>
#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/ImfVersion.h>

#include <mutex>
#include <typeinfo>
#include <vector>

namespace Zelk::Graphics {

StreamImfIStream::StreamImfIStream(Zelk::IO::Stream& stream)
    : Imf::IStream(Zelk::Strings::to_multibyte(stream.get_description()).c_str()), m_stream(stream)
{
}

bool StreamImfIStream::read(char c[], int n)
{
    if (n < 0)
        return true;
    try {
        m_stream.read(static_cast<std::uint64_t>(n), c);
    } catch (const Zelk::IO::IOError& error) {
        // The library would go on with the bytes it did not get: stop it.
        throw Iex::InputExc(Zelk::Strings::to_multibyte(error.get_message()));
    }
    return static_cast<std::uint64_t>(m_stream.get_position()) < m_stream.get_size();
}

std::uint64_t StreamImfIStream::tellg()
{
    return static_cast<std::uint64_t>(m_stream.get_position());
}

void StreamImfIStream::seekg(std::uint64_t position)
{
    m_stream.seek(static_cast<std::int64_t>(position), Zelk::IO::Stream::seek_from_start);
}

void StreamImfIStream::clear()
{
}

StreamImfOStream::StreamImfOStream(Zelk::IO::Stream& stream)
    : Imf::OStream(Zelk::Strings::to_multibyte(stream.get_description()).c_str()), m_stream(stream)
{
}

void StreamImfOStream::write(const char c[], int n)
{
    if (n >= 0)
        m_stream.write(static_cast<std::uint64_t>(n), c);
}

std::uint64_t StreamImfOStream::tellp()
{
    return static_cast<std::uint64_t>(m_stream.get_position());
}

void StreamImfOStream::seekp(std::uint64_t position)
{
    m_stream.seek(static_cast<std::int64_t>(position), Zelk::IO::Stream::seek_from_start);
}

namespace {

// Headers declaring data windows larger than any bitmap are refused before
// the library sizes its tables by them.
void limit_image_size()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Imf::Header::setMaxImageSize(BitmapBase::max_dimension, BitmapBase::max_dimension);
        Imf::Header::setMaxTileSize(BitmapBase::max_dimension, BitmapBase::max_dimension);
    });
}

[[noreturn]] void raise_imf_error(const Iex::BaseExc& error)
{
    throw ImfError(Zelk::Strings::format(L"(%hs) %hs", Zelk::demangle_type_name(typeid(error).name()).c_str(),
                                         error.what()));
}

bool decode(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, bool metadata_only)
{
    StreamImfIStream input(stream);
    Imf::InputFile file(input, Imf::globalThreadCount());
    const Imf::Header& header = file.header();
    const Imath::Box2i window = header.dataWindow();
    const std::int64_t width = std::int64_t(window.max.x) - window.min.x + 1;
    const std::int64_t height = std::int64_t(window.max.y) - window.min.y + 1;
    if (width <= 0 || height <= 0)
        return false;

    const Imf::ChannelList& channels = header.channels();
    const Imf::Channel* red = channels.findChannel("R");
    const Imf::Channel* green = channels.findChannel("G");
    const Imf::Channel* blue = channels.findChannel("B");
    const Imf::Channel* alpha = channels.findChannel("A");
    if (red == nullptr || green == nullptr || blue == nullptr)
        return false;
    const bool half = red->type == Imf::HALF && green->type == Imf::HALF && blue->type == Imf::HALF &&
                      (alpha == nullptr || alpha->type == Imf::HALF);
    const int pixel_format = half ? (alpha != nullptr ? PixelFormat::RGBA_F16 : PixelFormat::RGB_F16)
                                  : (alpha != nullptr ? PixelFormat::RGBA_F32 : PixelFormat::RGB_F32);

    bitmap.reset(static_cast<int>(std::min<std::int64_t>(width, 0x7FFFFFFF)),
                 static_cast<int>(std::min<std::int64_t>(height, 0x7FFFFFFF)), pixel_format, true);
    if (metadata_only)
        return true;

    // One row buffer; the slices address it for any scanline (y stride 0) and
    // are shifted by the window's left edge, so row y of the picture is
    // scanline window.min.y + y of the file.
    const std::size_t channel_size = half ? 2 : 4;
    const std::size_t pixel_size = static_cast<std::size_t>(pixel_format_size(pixel_format));
    std::vector<char> row(static_cast<std::size_t>(width) * pixel_size);
    char* base = row.data() - static_cast<std::ptrdiff_t>(window.min.x) * static_cast<std::ptrdiff_t>(pixel_size);
    const Imf::PixelType type = half ? Imf::HALF : Imf::FLOAT;
    Imf::FrameBuffer frame;
    const char* names[] = {"R", "G", "B", "A"};
    for (int c = 0; c < (alpha != nullptr ? 4 : 3); ++c)
        frame.insert(names[c], Imf::Slice(type, base + c * channel_size, pixel_size, 0, 1, 1, 0.0));
    file.setFrameBuffer(frame);

    const bool decreasing = header.lineOrder() == Imf::DECREASING_Y;
    for (std::int64_t i = 0; i < height; ++i) {
        const int y = static_cast<int>(decreasing ? height - 1 - i : i);
        file.readPixels(window.min.y + y);
        bitmap.fetch_scanline(row.data(), pixel_format, y, hdr);
    }
    return true;
}

} // namespace

bool read_openexr(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, bool metadata_only)
{
    const std::int64_t start = stream.get_position();
    const std::uint64_t size = stream.get_size();
    if (start < 0 || size < static_cast<std::uint64_t>(start) || size - static_cast<std::uint64_t>(start) < 4)
        return false;
    char magic[4];
    stream.read(sizeof(magic), magic);
    if (!Imf::isImfMagic(magic))
        return false;
    stream.seek(start, Zelk::IO::Stream::seek_from_start);
    limit_image_size();

    try {
        return decode(bitmap, stream, hdr, metadata_only);
    } catch (const Iex::InputExc&) {
        return false;
    } catch (const Iex::BaseExc& error) {
        raise_imf_error(error);
    }
}

void write_openexr(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, int format, int channel_format,
                   int compression, bool decreasing)
{
    if (format < openexr_automatic || format > openexr_rgba)
        throw InvalidOpenEXRBitmapFormat(
            Zelk::Strings::format(L"Invalid OpenEXR bitmap format %i (%ls).", format, stream.get_description().c_str()));
    bool half = false;
    switch (channel_format) {
    case openexr_channel_automatic: {
        const int own = bitmap.get_channel_format();
        if (own < 0 || own > 5)
            throw Zelk::LogicError(Zelk::Strings::format(L"Invalid bitmap channel format %i (%ls).", own,
                                                         stream.get_description().c_str()));
        half = own <= 3;
        break;
    }
    case openexr_channel_half:
        half = true;
        break;
    case openexr_channel_float:
        half = false;
        break;
    default:
        throw InvalidOpenEXRChannelFormat(Zelk::Strings::format(L"Invalid OpenEXR channel format %i (%ls).",
                                                                channel_format, stream.get_description().c_str()));
    }
    if (compression < openexr_compression_none || compression > openexr_compression_pxr24)
        throw InvalidOpenEXRCompression(Zelk::Strings::format(L"Invalid OpenEXR compression %i (%ls).", compression,
                                                              stream.get_description().c_str()));
    static constexpr Imf::Compression codes[] = {Imf::NO_COMPRESSION, Imf::RLE_COMPRESSION, Imf::ZIPS_COMPRESSION,
                                                 Imf::PIZ_COMPRESSION, Imf::PXR24_COMPRESSION};

    const bool alpha = format == openexr_rgba || (format == openexr_automatic && bitmap.has_alpha());
    const int pixel_format = half ? (alpha ? PixelFormat::RGBA_F16 : PixelFormat::RGB_F16)
                                  : (alpha ? PixelFormat::RGBA_F32 : PixelFormat::RGB_F32);
    const int width = bitmap.get_width();
    const int height = bitmap.get_height();
    const std::size_t channel_size = half ? 2 : 4;
    const std::size_t pixel_size = static_cast<std::size_t>(pixel_format_size(pixel_format));

    try {
        Imf::Header header(width, height, 1.0f, Imath::V2f(0, 0), 1.0f,
                           decreasing ? Imf::DECREASING_Y : Imf::INCREASING_Y, codes[compression]);
        const Imf::PixelType type = half ? Imf::HALF : Imf::FLOAT;
        const char* names[] = {"R", "G", "B", "A"};
        const int channel_count = alpha ? 4 : 3;
        for (int c = 0; c < channel_count; ++c)
            header.channels().insert(names[c], Imf::Channel(type));

        StreamImfOStream output(stream);
        Imf::OutputFile file(output, header, Imf::globalThreadCount());
        std::vector<char> row(static_cast<std::size_t>(width) * pixel_size);
        Imf::FrameBuffer frame;
        for (int c = 0; c < channel_count; ++c)
            frame.insert(names[c], Imf::Slice(type, row.data() + c * channel_size, pixel_size, 0));
        file.setFrameBuffer(frame);
        for (int i = 0; i < height; ++i) {
            const int y = decreasing ? height - 1 - i : i;
            bitmap.store_scanline(row.data(), pixel_format, y, hdr);
            file.writePixels(1);
        }
    } catch (const Iex::BaseExc& error) {
        raise_imf_error(error);
    }
}

} // namespace Zelk::Graphics
