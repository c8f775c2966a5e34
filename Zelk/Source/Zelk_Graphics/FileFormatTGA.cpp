// Truevision TGA reader and writer (uncompressed true colour only).
#include "Zelk_Graphics/FileFormatTGA.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Zelk::Graphics
{

namespace
{

constexpr std::size_t header_size = 18;
constexpr unsigned image_type_true_colour = 2;
// The descriptor byte holds the alpha bit count in its low four bits and these two flags above
// them.
constexpr unsigned descriptor_right_to_left = 0x10;
constexpr unsigned descriptor_top_to_bottom = 0x20;

constexpr int pixel_format_bgr = 0;
constexpr int pixel_format_bgrx = 1;
constexpr int pixel_format_bgra = 2;

// Assembles the value byte by byte, low byte first, so neither host byte order nor alignment
// matters: 0x80, 0x02 gives 640.
std::uint16_t get_u16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Stores only the low 16 bits of `v`; write_tga refuses larger dimensions before calling it.
void put_u16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

// The format has no leading signature, so the header fields themselves are the test. Every false
// return comes before bitmap.reset, leaving the bitmap untouched, though the stream may already
// stand past the header.
bool read_tga(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only)
{
    const std::int64_t start = stream.get_position();
    const std::uint64_t size = stream.get_size();
    // The subtraction is unsigned, so a negative start or one at or past the end is turned into 0
    // instead of wrapping round.
    const std::uint64_t available =
        start >= 0 && size > static_cast<std::uint64_t>(start) ? size - static_cast<std::uint64_t>(start) : 0;
    if (available < header_size)
        return false;

    std::uint8_t header[header_size];
    stream.read(sizeof(header), header);
    const unsigned id_length = header[0];
    const unsigned colour_map_type = header[1];
    const unsigned image_type = header[2];
    const unsigned first_entry = get_u16(header + 3);
    const unsigned map_length = get_u16(header + 5);
    const unsigned entry_bits = header[7];
    const unsigned x_origin = get_u16(header + 8);
    const unsigned y_origin = get_u16(header + 10);
    const unsigned width = get_u16(header + 12);
    const unsigned height = get_u16(header + 14);
    const unsigned bits = header[16];
    const unsigned descriptor = header[17];

    // A colour map may accompany true-colour data; it is only measured so that it can be skipped.
    // Entries take whole bytes: 256 entries of 15 bits occupy 512. Without a map, its three fields
    // must be zero.
    std::uint64_t colour_map_size = 0;
    if (colour_map_type != 0)
        colour_map_size = static_cast<std::uint64_t>(map_length) * ((entry_bits + 7) / 8);
    else if (first_entry != 0 || map_length != 0 || entry_bits != 0)
        return false;

    const std::uint64_t data_offset = header_size + id_length + colour_map_size;
    if (available < data_offset || image_type != image_type_true_colour || x_origin != 0 || y_origin != 0 ||
        descriptor > 63)
        return false;

    // Other depth and alpha pairs, such as 16 bits or 32 with 1 alpha bit, leave the format at -1
    // and are refused.
    const unsigned alpha_bits = descriptor & 0x0F;
    int pixel_format = -1;
    if (bits == 24 && alpha_bits == 0)
        pixel_format = pixel_format_bgr;
    else if (bits == 32 && alpha_bits == 0)
        pixel_format = pixel_format_bgrx;
    else if (bits == 32 && alpha_bits == 8)
        pixel_format = pixel_format_bgra;
    if (pixel_format < 0)
        return false;

    const std::uint64_t bytes_per_pixel = bits / 8;
    // 64-bit arithmetic matters here: 65535 x 65535 pixels of 4 bytes would overflow 32 bits.
    const std::uint64_t row_bytes = bytes_per_pixel * width;
    // The stream must hold all rows before anything is sized by the header; extra bytes after them
    // are accepted. A metadata-only read skips the memory budget but not this length test.
    if (available < data_offset + row_bytes * height ||
        (!metadata_only && !fits_image_memory_budget(width, height, pixel_format)))
        return false;

    bitmap.reset(static_cast<int>(width), static_cast<int>(height), pixel_format, false);
    if (metadata_only)
        return true;

    // Skips the id field and colour map. The offset counts from `start`, since the picture need
    // not begin at the stream's beginning.
    stream.seek(start + static_cast<std::int64_t>(data_offset), Zelk::IO::Stream::seek_from_start);
    std::vector<std::uint8_t> buffer(row_bytes);
    const bool top_down = (descriptor & descriptor_top_to_bottom) != 0;
    const bool mirrored = (descriptor & descriptor_right_to_left) != 0;
    for (unsigned i = 0; i < height; ++i)
    {
        // Without the top-to-bottom flag the first stored row is the lowest: with height 4, i = 0
        // fills row 3.
        const unsigned row = top_down ? i : height - 1 - i;
        stream.read(row_bytes, buffer.data());
        if (mirrored)
        {
            // Swaps whole pixels, keeping their byte order. Width 5 exchanges 0 with 4 and 1 with
            // 3; the middle one stays.
            for (unsigned x = 0; x < width / 2; ++x)
                std::swap_ranges(buffer.data() + x * bytes_per_pixel, buffer.data() + (x + 1) * bytes_per_pixel,
                                 buffer.data() + (width - 1 - x) * bytes_per_pixel);
        }
        bitmap.fetch_scanline(buffer.data(), pixel_format, static_cast<int>(row), false);
    }
    return true;
}

void write_tga(BitmapBase& bitmap, Zelk::IO::Stream& stream, int format, bool bottom_up)
{
    const int width = bitmap.get_width();
    const int height = bitmap.get_height();
    // The header stores each dimension in 16 bits. This and the format check run before the first
    // write, so refused arguments leave the stream unchanged.
    if (width > 65535 || height > 65535)
        throw InvalidBitmapDimensions(Zelk::Strings::format(
            L"Invalid bitmap dimensions %ux%u for Truevision TarGA bitmap (%ls).", static_cast<unsigned>(width),
            static_cast<unsigned>(height), stream.get_description().c_str()));
    if (format < tga_automatic || format > tga_32_bits_alpha)
        throw InvalidTruevisionTargaBitmapFormat(Zelk::Strings::format(
            L"Invalid Truevision TarGA bitmap format %i (%ls).", format, stream.get_description().c_str()));

    if (format == tga_automatic)
        format = bitmap.has_alpha()                           ? tga_32_bits_alpha
                 : bitmap.has_pixel_format(pixel_format_bgrx) ? tga_32_bits
                                                              : tga_24_bits;
    const unsigned bits = format == tga_24_bits ? 24 : 32;
    const unsigned alpha_bits = format == tga_32_bits_alpha ? 8 : 0;
    const int pixel_format = format == tga_24_bits   ? pixel_format_bgr
                             : format == tga_32_bits ? pixel_format_bgrx
                                                     : pixel_format_bgra;

    // The zeros left in place mean no id, no colour map and a zero origin, which read_tga
    // requires.
    std::uint8_t header[header_size] = {};
    header[2] = image_type_true_colour;
    put_u16(header + 12, static_cast<unsigned>(width));
    put_u16(header + 14, static_cast<unsigned>(height));
    header[16] = static_cast<std::uint8_t>(bits);
    // A top-down picture with alpha gets 0x28, a bottom-up one 0x08.
    header[17] = static_cast<std::uint8_t>(alpha_bits | (bottom_up ? 0 : descriptor_top_to_bottom));
    stream.write(sizeof(header), header);

    const std::uint64_t row_bytes = static_cast<std::uint64_t>(bits / 8) * static_cast<std::uint64_t>(width);
    std::vector<std::uint8_t> buffer(row_bytes);
    for (int i = 0; i < height; ++i)
    {
        const int row = bottom_up ? height - 1 - i : i;
        bitmap.store_scanline(buffer.data(), pixel_format, row, false);
        stream.write(row_bytes, buffer.data());
    }
}

} // namespace Zelk::Graphics
