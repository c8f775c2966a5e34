#include "Zelk_Graphics/OpenEXRChunks.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace Zelk::Graphics
{

namespace
{

// The largest ratio of pixel bytes to the bytes a chunk stores with the compression (measured: the ratios that
// flat pictures reach stay below them); 0 where none bounds it.
std::uint64_t largest_ratio(unsigned compression)
{
    switch (compression)
    {
    case 0: // none: the pixel bytes as they are
        return 1;
    case 1: // RLE: a run of at most 127 bytes in two (63.5)
        return 64;
    case 2: // ZIPS, ZIP, PXR24: zlib's 1032, 4/3 of it for PXR24's floats
    case 3:
    case 5:
        return 2048;
    case 4: // PIZ: a Huffman run of at most 256 values in 10 bits (409.6)
        return 512;
    case 6: // B44, B44A: a flat block of 32 bytes in 3 (10.7)
    case 7:
        return 16;
    default: // DWAA and DWAB; an unknown compression the library refuses
        return 0;
    }
}

std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The samples of a channel of that sampling on [first, last]: the coordinates that are multiples of it.
std::int64_t samples(std::int64_t sampling, std::int64_t first, std::int64_t last)
{
    return sampling <= 0 ? 0 : floor_div(last, sampling) - floor_div(first - 1, sampling);
}

std::int64_t get_i32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}

std::uint64_t get_u64(const std::uint8_t* p)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

class ChunkWalk
{
public:
    ChunkWalk(Zelk::IO::Stream& stream, std::int64_t start, std::uint64_t size, const OpenEXRLayout& layout)
        : m_stream(stream), m_start(start), m_size(size), m_layout(layout),
          m_lines(openexr_lines_per_chunk(layout.compression)), m_ratio(largest_ratio(layout.compression)),
          m_header((layout.multipart ? 4 : 0) + (layout.tiled ? 20 : 8))
    {
        if (layout.tiled && layout.tile_width != 0 && layout.tile_height != 0)
        {
            m_tiles_x = (width() - 1) / layout.tile_width + 1;
            m_tiles_y = (height() - 1) / layout.tile_height + 1;
        }
    }

    std::wstring run()
    {
        if (width() <= 0 || height() <= 0 || (m_layout.tiled && m_tiles_x == 0))
            return std::wstring();
        const std::uint64_t count =
            m_layout.tiled ? m_tiles_x * m_tiles_y : (std::uint64_t(height()) - 1) / m_lines + 1;
        const std::uint64_t table_end = m_layout.table + 8 * count;
        if (count > m_size / 8 || table_end > m_size)
            return std::wstring(); // the library refuses a table the file cannot hold
        std::vector<std::uint8_t> table(static_cast<std::size_t>(8 * count));
        if (!read_at(m_layout.table, table.data(), table.size()))
            return std::wstring();
        bool whole = true;
        for (std::uint64_t i = 0; i < count && whole; ++i)
        {
            const std::uint64_t offset = get_u64(table.data() + 8 * i);
            whole = offset >= table_end && offset <= m_size - m_header;
        }
        // Only a single part's table of lines is rebuilt from the chunks that follow it; the tables of further
        // levels or parts lie between the first one and the chunks.
        if (!whole && (m_layout.tiled || m_layout.multipart))
            return std::wstring();
        std::uint64_t next = table_end;
        for (std::uint64_t i = 0; i < count; ++i)
        {
            // A table with an entry outside the file is rebuilt by the library from the chunks in their order.
            const std::uint64_t at = whole ? get_u64(table.data() + 8 * i) : next;
            std::wstring reason;
            if (!check(at, reason, next))
                break;
            if (!reason.empty())
                return reason;
        }
        return std::wstring();
    }

private:
    std::int64_t width() const { return m_layout.max_x - m_layout.min_x + 1; }
    std::int64_t height() const { return m_layout.max_y - m_layout.min_y + 1; }

    bool read_at(std::uint64_t position, void* buffer, std::uint64_t count)
    {
        if (position > m_size || count > m_size - position)
            return false;
        m_stream.seek(m_start + static_cast<std::int64_t>(position), Zelk::IO::Stream::seek_from_start);
        m_stream.read(count, buffer);
        return true;
    }

    // The pixel bytes of the chunk of lines first to last.
    std::uint64_t line_bytes(std::int64_t first, std::int64_t last) const
    {
        std::uint64_t bytes = 0;
        for (std::int64_t y = first; y <= last; ++y)
            for (const OpenEXRLayout::Channel& channel : m_layout.channels)
                if (channel.y_sampling > 0 && y - floor_div(y, channel.y_sampling) * channel.y_sampling == 0)
                    bytes += std::uint64_t(samples(channel.x_sampling, m_layout.min_x, m_layout.max_x)) * channel.bytes;
        return bytes;
    }

    // The chunk at the position; false when the walk cannot go on past it. A chunk too short for its pixels
    // sets the reason; `next` is where the chunk after it starts.
    bool check(std::uint64_t position, std::wstring& reason, std::uint64_t& next)
    {
        std::uint8_t header[24];
        if (!read_at(position, header, m_header))
            return false;
        const std::uint8_t* fields = header + (m_layout.multipart ? 4 : 0);
        const std::int64_t stored = get_i32(fields + (m_layout.tiled ? 16 : 4));
        if (stored < 0 || (m_layout.multipart && get_i32(header) != 0))
            return false;
        next = position + m_header + std::uint64_t(stored);
        std::uint64_t bytes = 0;
        std::wstring what;
        if (m_layout.tiled)
        {
            const std::int64_t x = get_i32(fields), y = get_i32(fields + 4);
            if (get_i32(fields + 8) != 0 || get_i32(fields + 12) != 0 || x < 0 || y < 0 ||
                std::uint64_t(x) >= m_tiles_x || std::uint64_t(y) >= m_tiles_y)
                return true; // another level's, or one the library refuses
            const std::int64_t tile_x = m_layout.min_x + x * m_layout.tile_width;
            const std::int64_t tile_y = m_layout.min_y + y * m_layout.tile_height;
            const std::int64_t columns = std::min<std::int64_t>(m_layout.tile_width, m_layout.max_x - tile_x + 1);
            const std::int64_t rows = std::min<std::int64_t>(m_layout.tile_height, m_layout.max_y - tile_y + 1);
            for (const OpenEXRLayout::Channel& channel : m_layout.channels)
                bytes += std::uint64_t(columns) * std::uint64_t(rows) * channel.bytes;
            what = Zelk::Strings::format(L"tile %lld, %lld", static_cast<long long>(x), static_cast<long long>(y));
        }
        else
        {
            const std::int64_t first = get_i32(fields);
            if (first < m_layout.min_y || first > m_layout.max_y ||
                (first - m_layout.min_y) % static_cast<std::int64_t>(m_lines) != 0)
                return true; // the library refuses a chunk of another line
            const std::int64_t last =
                std::min<std::int64_t>(first + static_cast<std::int64_t>(m_lines) - 1, m_layout.max_y);
            bytes = line_bytes(first, last);
            what = first == last ? Zelk::Strings::format(L"line %lld", static_cast<long long>(first))
                                 : Zelk::Strings::format(L"lines %lld to %lld", static_cast<long long>(first),
                                                         static_cast<long long>(last));
        }
        // Without a known ratio a chunk holds a byte at least.
        const std::uint64_t least = m_ratio != 0 ? (bytes + m_ratio - 1) / m_ratio : std::min<std::uint64_t>(bytes, 1);
        if (std::uint64_t(stored) < least)
            reason = Zelk::Strings::format(L"the pixel data of %ls hold %lld bytes, too few for %llu bytes of pixels.",
                                           what.c_str(), static_cast<long long>(stored),
                                           static_cast<unsigned long long>(bytes));
        return true;
    }

    Zelk::IO::Stream& m_stream;
    std::int64_t m_start;
    std::uint64_t m_size;
    const OpenEXRLayout& m_layout;
    std::uint64_t m_lines;
    std::uint64_t m_ratio;
    std::uint64_t m_header;
    std::uint64_t m_tiles_x = 0;
    std::uint64_t m_tiles_y = 0;
};

} // namespace

std::uint64_t openexr_lines_per_chunk(unsigned compression)
{
    switch (compression)
    {
    case 3: // ZIP
    case 5: // PXR24
        return 16;
    case 4: // PIZ
    case 6: // B44
    case 7: // B44A
    case 8: // DWAA
        return 32;
    case 9: // DWAB
        return 256;
    default:
        return 1;
    }
}

std::wstring check_openexr_chunks(Zelk::IO::Stream& stream, std::int64_t start, std::uint64_t size,
                                  const OpenEXRLayout& layout)
{
    return ChunkWalk(stream, start, size, layout).run();
}

} // namespace Zelk::Graphics
