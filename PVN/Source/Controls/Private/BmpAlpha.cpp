#include "Controls/Private/BmpAlpha.h"

#include <cstdlib>
#include <vector>

namespace Controls
{

namespace
{

constexpr std::uint64_t FILE_HEADER_SIZE = 14;
// The smallest information header that holds the alpha mask (version 3, 56 bytes).
constexpr std::uint32_t ALPHA_HEADER_SIZE = 56;
constexpr std::uint32_t BIT_FIELDS = 3;
constexpr std::uint32_t ALPHA_MASK = 0xFF000000u;

std::uint16_t get_u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get_u32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The colour masks the framework's reader accepts: blue, green, red or red, green, blue in the first three bytes.
bool readable_colour_masks(const std::uint8_t* masks)
{
    const std::uint32_t red = get_u32(masks), green = get_u32(masks + 4), blue = get_u32(masks + 8);
    return green == 0xFF00u && ((red == 0xFF0000u && blue == 0xFFu) || (red == 0xFFu && blue == 0xFF0000u));
}

} // namespace

bool read_bmp_alpha(Zelk::IO::Stream& stream, std::int64_t start, Zelk::Graphics::BitmapRGBA_U8& picture)
{
    const std::uint64_t size = stream.get_size();
    if (start < 0 || size <= static_cast<std::uint64_t>(start))
        return false;
    const std::uint64_t available = size - static_cast<std::uint64_t>(start);
    if (available < FILE_HEADER_SIZE + ALPHA_HEADER_SIZE)
        return false;
    std::uint8_t header[FILE_HEADER_SIZE + ALPHA_HEADER_SIZE];
    stream.seek(start, Zelk::IO::Stream::seek_from_start);
    stream.read(sizeof(header), header);
    const std::uint8_t* info = header + FILE_HEADER_SIZE;
    if (header[0] != 'B' || header[1] != 'M' || get_u32(info) < ALPHA_HEADER_SIZE || get_u16(info + 12) != 1 ||
        get_u16(info + 14) != 32 || get_u32(info + 16) != BIT_FIELDS || !readable_colour_masks(info + 40) ||
        get_u32(info + 52) != ALPHA_MASK)
        return false;
    const std::int32_t width = static_cast<std::int32_t>(get_u32(info + 4));
    const std::int32_t height = static_cast<std::int32_t>(get_u32(info + 8));
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(height)));
    if (width != picture.get_width() || rows != static_cast<std::uint64_t>(picture.get_height()) || rows == 0)
        return false;
    const std::uint64_t data_offset = get_u32(header + 10);
    // 32-bit rows need no padding.
    const std::uint64_t stride = 4 * static_cast<std::uint64_t>(width);
    if (data_offset < FILE_HEADER_SIZE + get_u32(info) || data_offset > available ||
        (available - data_offset) / stride < rows)
        return false;

    std::vector<std::uint8_t> row_bytes(stride);
    std::vector<std::uint8_t> alpha(stride / 4 * rows);
    stream.seek(start + static_cast<std::int64_t>(data_offset), Zelk::IO::Stream::seek_from_start);
    for (std::uint64_t i = 0; i < rows; ++i)
    {
        stream.read(stride, row_bytes.data());
        // A positive height stores the bottom row first.
        const std::uint64_t row = height > 0 ? rows - 1 - i : i;
        for (std::int32_t x = 0; x < width; ++x)
            alpha[row * static_cast<std::uint64_t>(width) + static_cast<std::uint64_t>(x)] =
                row_bytes[static_cast<std::size_t>(x) * 4 + 3];
    }
    // Every row was read before any pixel changes.
    for (std::uint64_t row = 0; row < rows; ++row)
    {
        std::uint8_t* pixel = picture.get_row_data(static_cast<int>(row));
        for (std::int32_t x = 0; x < width; ++x, pixel += 4)
            pixel[3] = alpha[row * static_cast<std::uint64_t>(width) + static_cast<std::uint64_t>(x)];
    }
    return true;
}

} // namespace Controls
