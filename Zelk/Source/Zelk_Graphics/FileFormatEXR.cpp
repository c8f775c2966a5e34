// OpenEXR reader and writer over framework streams.
#include "Zelk_Graphics/FileFormatEXR.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/ImageReadReasons.h"
#include "Zelk_Graphics/OpenEXRChunks.h"
#include "Zelk_Core/Log.h"

#include <OpenEXR/Iex.h>
#include <Imath/half.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/ImfVersion.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Zelk::Graphics
{

StreamImfIStream::StreamImfIStream(Zelk::IO::Stream& stream)
    : Imf::IStream(Zelk::Strings::to_multibyte(stream.get_description()).c_str()), m_stream(stream)
{
}

bool StreamImfIStream::read(char c[], int n)
{
    if (n < 0)
        return true;
    try
    {
        m_stream.read(static_cast<std::uint64_t>(n), c);
    }
    catch (const Zelk::IO::IOError& error)
    {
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
    // A position past the end comes from a damaged table of offsets: the data are not there to read, and a file
    // refuses to seek that far (2^62) with a system call's error.
    if (position > m_stream.get_size())
        throw Iex::InputExc("a chunk lies past the end of the file");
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

namespace
{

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

// The library's class goes to the process log; the text the user reads is the library's own.
void log_imf_error(const Iex::BaseExc& error, const wchar_t* what, const Zelk::IO::Stream& stream)
{
    Zelk::Kernel::log_message(
        Zelk::Strings::format(L"OpenEXR %ls %ls: (%hs) %hs\n", what, stream.get_description().c_str(),
                              Zelk::demangle_type_name(typeid(error).name()).c_str(), error.what()));
}

// A library failure other than unreadable data, named by the library exception's class and its text.
[[noreturn]] void raise_imf_error(const Iex::BaseExc& error)
{
    throw ImfError(
        Zelk::Strings::format(L"(%hs) %hs", Zelk::demangle_type_name(typeid(error).name()).c_str(), error.what()));
}

// The headers of a file, walked before the library reads them: the library
// allocates every attribute value, a preview image and each string of a
// string vector at the size the file gives, and the offset tables and line
// buffers at sizes the first part's header implies. Each size is checked
// against the bytes the stream holds and, where it sizes memory by the
// picture, against the image memory budget.
class HeaderCheck
{
public:
    // With `header_only` the picture's own size is not held against the budget: nothing is sized by it.
    HeaderCheck(Zelk::IO::Stream& stream, std::int64_t start, bool header_only)
        : m_stream(stream), m_start(start), m_size(stream.get_size() - static_cast<std::uint64_t>(start)),
          m_header_only(header_only)
    {
    }

    // False when the headers declare more than the file or the budget can hold.
    bool run()
    {
        std::uint8_t prefix[8];
        if (!read(prefix, sizeof(prefix)))
            return false;
        const std::uint32_t flags = get_u32(prefix + 4);
        const bool multipart = (flags & 0x1000) != 0;
        m_tiled = (flags & 0x200) != 0;
        m_layout.multipart = multipart;
        // A zero byte ends a header; a single-part file has one, and an empty
        // header ends the list of a multi-part file.
        bool first_part = true;
        bool header_empty = true;
        std::string name;
        for (;;)
        {
            if (!read_name(name))
                return false;
            if (name.empty())
            {
                if (!multipart || header_empty)
                    break;
                first_part = false;
                header_empty = true;
                continue;
            }
            header_empty = false;
            if (!attribute(name, first_part))
                return false;
        }
        if (multipart && m_tile_width != 0)
            m_tiled = true;
        m_layout.tiled = m_tiled;
        m_layout.compression = m_compression;
        m_layout.tile_width = m_tile_width;
        m_layout.tile_height = m_tile_height;
        m_layout.table = static_cast<std::uint64_t>(m_stream.get_position() - m_start);
        return within_budget();
    }

    // What the headers say of the first part's chunks; complete once run answered true.
    const OpenEXRLayout& get_layout() const { return m_layout; }

private:
    static std::uint32_t get_u32(const std::uint8_t* p)
    {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }

    static std::int64_t get_i32(const std::uint8_t* p) { return static_cast<std::int32_t>(get_u32(p)); }

    std::uint64_t left() const
    {
        const std::int64_t position = m_stream.get_position() - m_start;
        return position >= 0 && std::uint64_t(position) <= m_size ? m_size - std::uint64_t(position) : 0;
    }

    bool read(void* buffer, std::uint64_t count)
    {
        if (count > left())
            return false;
        m_stream.read(count, buffer);
        return true;
    }

    // A name of at most 255 characters and its terminating zero byte.
    bool read_name(std::string& name)
    {
        name.clear();
        for (;;)
        {
            char c = 0;
            if (!read(&c, 1))
                return false;
            if (c == 0)
                return true;
            if (name.size() == 255)
                return false;
            name += c;
        }
    }

    // Bytes the library reads for a value of a type of fixed size; 0 for the
    // other types.
    static std::uint64_t fixed_size(const std::string& type)
    {
        static const std::pair<const char*, std::uint64_t> sizes[] = {
            {"box2i", 16},      {"box2f", 16},
            {"v2i", 8},         {"v2f", 8},
            {"v2d", 16},        {"v3i", 12},
            {"v3f", 12},        {"v3d", 24},
            {"m33f", 36},       {"m33d", 72},
            {"m44f", 64},       {"m44d", 128},
            {"int", 4},         {"float", 4},
            {"double", 8},      {"rational", 8},
            {"compression", 1}, {"lineOrder", 1},
            {"envmap", 1},      {"deepImageState", 1},
            {"keycode", 28},    {"chromaticities", 32},
            {"timecode", 8},    {"tiledesc", 9},
        };
        for (const auto& [name, size] : sizes)
            if (type == name)
                return size;
        return 0;
    }

    bool skip(std::uint64_t count)
    {
        if (count > left())
            return false;
        m_stream.seek(static_cast<std::int64_t>(count), Zelk::IO::Stream::seek_from_current);
        return true;
    }

    // Walks one attribute value as the library reads it: the library does
    // not skip to the end of the declared size, so each type is consumed the
    // way it parses it.
    bool attribute(const std::string& name, bool first_part)
    {
        std::string type;
        std::uint8_t size_bytes[4];
        if (!read_name(type) || !read(size_bytes, sizeof(size_bytes)))
            return false;
        const std::int64_t size = get_i32(size_bytes);
        if (size < 0)
            return false;
        if (const std::uint64_t fixed = fixed_size(type))
        {
            std::uint8_t value[128];
            if (!read(value, fixed))
                return false;
            if (name == "chunkCount" && type == "int")
            {
                // Every chunk has an entry of 8 bytes in the offset table.
                const std::int64_t chunks = get_i32(value);
                return chunks >= 0 && std::uint64_t(chunks) <= m_size / 8;
            }
            if (!first_part)
                return true;
            if (name == "dataWindow" && type == "box2i")
            {
                m_width = get_i32(value + 8) - get_i32(value) + 1;
                m_height = get_i32(value + 12) - get_i32(value + 4) + 1;
                m_layout.min_x = get_i32(value);
                m_layout.min_y = get_i32(value + 4);
                m_layout.max_x = get_i32(value + 8);
                m_layout.max_y = get_i32(value + 12);
            }
            else if (name == "compression" && type == "compression")
            {
                m_compression = value[0];
            }
            else if (name == "tiles" && type == "tiledesc")
            {
                m_tile_width = get_u32(value);
                m_tile_height = get_u32(value + 4);
            }
            return true;
        }
        if (type == "chlist")
            return channels(first_part);
        if (type == "floatvector")
            return skip(std::uint64_t(size) / 4 * 4);
        if (type == "preview")
        {
            // Width and height, then four bytes for each pixel, allocated first.
            std::uint8_t dimensions[8];
            return read(dimensions, sizeof(dimensions)) &&
                   skip(std::uint64_t(get_u32(dimensions)) * get_u32(dimensions + 4) * 4);
        }
        if (type == "stringvector")
        {
            // Strings of a length each until the declared size is reached.
            for (std::int64_t done = 0; done < size;)
            {
                std::uint8_t length_bytes[4];
                if (!read(length_bytes, sizeof(length_bytes)))
                    return false;
                const std::int64_t length = get_i32(length_bytes);
                if (length < 0 || !skip(std::uint64_t(length)))
                    return false;
                done += 4 + length;
            }
            return true;
        }
        // Strings, ID manifests and values of unknown types: the declared
        // size, allocated before it is read.
        return skip(std::uint64_t(size));
    }

    // Names, each followed by pixel type (0 unsigned int, 1 half, 2 float),
    // linear flag, three reserved bytes and two sampling rates; an empty name
    // ends the list.
    bool channels(bool first_part)
    {
        std::string channel;
        for (;;)
        {
            if (!read_name(channel))
                return false;
            if (channel.empty())
                return true;
            std::uint8_t fields[16];
            if (!read(fields, sizeof(fields)))
                return false;
            if (!first_part)
                continue;
            const std::uint32_t type = get_u32(fields);
            m_channel_bytes += type == 1 ? 2 : 4;
            m_layout.channels.push_back({type == 1 ? 2u : 4u, get_i32(fields + 8), get_i32(fields + 12)});
            if (channel == "R" || channel == "G" || channel == "B" || channel == "A")
            {
                m_colour_channels |= 1u << (channel == "R" ? 0 : channel == "G" ? 1 : channel == "B" ? 2 : 3);
                m_all_half = m_all_half && type == 1;
            }
        }
    }

    bool within_budget() const
    {
        if (m_width <= 0 || m_height <= 0)
            return true; // the library refuses such windows itself
        if ((m_colour_channels & 7) == 7 && !m_header_only)
        {
            const bool alpha = (m_colour_channels & 8) != 0;
            const int pixel_format = m_all_half ? (alpha ? PixelFormat::RGBA_F16 : PixelFormat::RGB_F16)
                                                : (alpha ? PixelFormat::RGBA_F32 : PixelFormat::RGB_F32);
            if (!fits_image_memory_budget(m_width, m_height, pixel_format))
                return false;
        }
        // The buffers of the library, one block of lines or tiles of every
        // channel for each of twice the worker threads.
        std::uint64_t tiles = 0;
        std::uint64_t block = 0;
        std::uint64_t total = 0;
        const std::uint64_t width = std::max<std::uint64_t>(std::uint64_t(m_width), m_tiled ? m_tile_width : 0);
        const std::uint64_t lines = m_tiled ? m_tile_height : openexr_lines_per_chunk(m_compression);
        const std::uint64_t buffers = std::max(1, 2 * Imf::globalThreadCount());
        if (__builtin_mul_overflow(width, lines, &block) || __builtin_mul_overflow(block, m_channel_bytes, &block) ||
            __builtin_mul_overflow(block, buffers, &total) || total > get_image_memory_budget())
            return false;
        if (m_tiled)
        {
            // Every tile of the first level has an entry of 8 bytes in the offset table.
            if (m_tile_width == 0 || m_tile_height == 0)
                return true; // the library refuses such tiles itself
            tiles =
                ((std::uint64_t(m_width) - 1) / m_tile_width + 1) * ((std::uint64_t(m_height) - 1) / m_tile_height + 1);
            if (tiles > m_size / 8)
                return false;
        }
        return true;
    }

    Zelk::IO::Stream& m_stream;
    std::int64_t m_start;
    std::uint64_t m_size;
    bool m_header_only;
    bool m_tiled = false;
    std::int64_t m_width = 0;
    std::int64_t m_height = 0;
    unsigned m_compression = 0;
    std::uint32_t m_tile_width = 0;
    std::uint32_t m_tile_height = 0;
    std::uint64_t m_channel_bytes = 0;
    unsigned m_colour_channels = 0;
    bool m_all_half = true;
    OpenEXRLayout m_layout;
};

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
    if (!metadata_only && !fits_image_memory_budget(width, height, pixel_format))
        return false;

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
    for (std::int64_t i = 0; i < height; ++i)
    {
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
    HeaderCheck check(stream, start, metadata_only);
    if (!check.run())
        return false;
    if (!metadata_only)
    {
        const std::wstring reason =
            check_openexr_chunks(stream, start, size - static_cast<std::uint64_t>(start), check.get_layout());
        if (!reason.empty())
        {
            note_unread_reason(L"damaged: " + reason);
            return false;
        }
    }
    stream.seek(start, Zelk::IO::Stream::seek_from_start);
    limit_image_size();

    try
    {
        return decode(bitmap, stream, hdr, metadata_only);
    }
    catch (const Iex::InputExc& error)
    {
        // Data the library cannot read are damaged: its text is the reason the user reads, its class goes to the
        // process log only.
        log_imf_error(error, L"cannot read", stream);
        note_unread_reason(L"damaged: " + Zelk::Strings::widen(error.what()));
        return false;
    }
    catch (const Iex::BaseExc& error)
    {
        raise_imf_error(error);
    }
}

void write_openexr(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, int format, int channel_format,
                   int compression, bool decreasing)
{
    if (format < openexr_automatic || format > openexr_rgba)
        throw InvalidOpenEXRBitmapFormat(Zelk::Strings::format(L"Invalid OpenEXR bitmap format %i (%ls).", format,
                                                               stream.get_description().c_str()));
    bool half = false;
    switch (channel_format)
    {
    case openexr_channel_automatic:
    {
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

    try
    {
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
        for (int i = 0; i < height; ++i)
        {
            const int y = decreasing ? height - 1 - i : i;
            bitmap.store_scanline(row.data(), pixel_format, y, hdr);
            file.writePixels(1);
        }
    }
    catch (const Iex::BaseExc& error)
    {
        raise_imf_error(error);
    }
}

} // namespace Zelk::Graphics
