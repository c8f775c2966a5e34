// Windows bitmap reader and writer.
#include "Zelk_Graphics/FileFormatBMP.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Zelk::Graphics
{

namespace
{

// Reads and writes uncompressed 24 and 32 bit pictures row by row, passing each row through the
// bitmap's scanline interface so that any bitmap type can take part. The reader checks the headers
// against the bytes left in the stream before it sizes the bitmap, then converts the rows in file
// order. The writer and the size calculation share the choice of bit depth and the stride rule, so
// their figures agree. No state is kept between calls; the stream position carries the progress,
// and every offset counts from where the stream stood on entry.
constexpr std::size_t file_header_size = 14;
constexpr std::size_t info_header_size = 40;
constexpr std::size_t masks_size = 12;
constexpr std::uint16_t bmp_magic = 0x4D42; // "BM"

// Pixel format numbers handed to the bitmap's reset, fetch_scanline and store_scanline; they are
// never stored in the picture itself.
constexpr int pixel_format_bgr = 0;
constexpr int pixel_format_bgrx = 1;
constexpr int pixel_format_rgb = 3;
constexpr int pixel_format_rgbx = 4;

std::uint16_t get_u16(const std::uint8_t* p)
{
    // Assembling from single bytes makes the result independent of the machine's byte order and of
    // alignment: 0x42, 0x4D gives 0x4D42.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get_u32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put_u16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t bytes_available(Zelk::IO::Stream& stream, std::int64_t start)
{
    const std::uint64_t size = stream.get_size();
    // A start at or past the end yields 0, so the unsigned subtraction cannot wrap.
    return start >= 0 && size > static_cast<std::uint64_t>(start) ? size - start : 0;
}

// Row stride: bytes per row padded to a multiple of 4.
std::uint64_t row_stride(std::uint64_t bytes_per_pixel, std::uint64_t width)
{
    // Adding 3 and clearing the two low bits rounds up: 3 pixels of 3 bytes are 9 bytes, 9 + 3 =
    // 12, stride 12; 16 bytes stay 16.
    return (bytes_per_pixel * width + 3) & ~std::uint64_t(3);
}

// Pixel format of a layout; -1 for layouts this reader does not support.
int find_pixel_format(unsigned bits, std::uint32_t compression, const std::uint32_t masks[3])
{
    if (bits != 24 && bits != 32)
        return -1;
    const bool wide = bits == 32;
    if (compression == 0)
        return wide ? pixel_format_bgrx : pixel_format_bgr;
    if (compression != 3)
        return -1;
    // Masks are in red, green, blue order and apply to a little-endian pixel value, so a red mask
    // of 0xFF0000 puts red in the third byte and blue in the first.
    if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)
        return wide ? pixel_format_bgrx : pixel_format_bgr;
    if (masks[0] == 0xFF && masks[1] == 0xFF00 && masks[2] == 0xFF0000)
        return wide ? pixel_format_rgbx : pixel_format_rgb;
    return -1;
}

// Bits per pixel of a writer format; -1 for an unknown format.
int choose_bits(BitmapBase& bitmap, int format)
{
    switch (format)
    {
    case bmp_automatic:
        // Every format other than this one, including those with alpha, is written as 24 bits.
        return bitmap.has_pixel_format(pixel_format_bgrx) ? 32 : 24;
    case bmp_24_bits:
        return 24;
    case bmp_32_bits:
        return 32;
    default:
        return -1;
    }
}

} // namespace

// After a false result the stream may stand past the headers already read; a caller that wants to
// try something else must restore the position itself.
bool read_bmp(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool metadata_only)
{
    const std::int64_t start = stream.get_position();
    const std::uint64_t available = bytes_available(stream, start);
    if (available < file_header_size)
        return false;

    std::uint8_t file_header[file_header_size];
    stream.read(sizeof(file_header), file_header);
    std::uint64_t data_offset = get_u32(file_header + 10);
    // The signature alone is not enough: the reserved fields must be zero and the pixel offset
    // must lie past both headers and within the available bytes. Otherwise the data are taken as a
    // bare information header.
    const bool has_file_header = get_u16(file_header) == bmp_magic && get_u16(file_header + 6) == 0 &&
                                 get_u16(file_header + 8) == 0 && get_u32(file_header + 2) >= data_offset &&
                                 data_offset >= 54 && data_offset <= available;
    std::uint64_t consumed = file_header_size;
    if (!has_file_header)
    {
        // The 14 bytes just read belong to the information header here, so they are read again
        // from the start.
        stream.seek(start, Zelk::IO::Stream::seek_from_start);
        data_offset = info_header_size;
        consumed = 0;
    }

    if (available - consumed < info_header_size)
        return false;
    std::uint8_t info[info_header_size];
    stream.read(sizeof(info), info);
    const std::uint32_t header_size = get_u32(info);
    const std::int32_t width = static_cast<std::int32_t>(get_u32(info + 4));
    // Height is signed because its sign gives the row order; a negative width is refused below.
    const std::int32_t height = static_cast<std::int32_t>(get_u32(info + 8));
    const unsigned planes = get_u16(info + 12);
    const unsigned bits = get_u16(info + 14);
    const std::uint32_t compression = get_u32(info + 16);
    if (width < 0 || header_size < info_header_size || planes != 1)
        return false;

    std::uint32_t masks[3] = {0, 0, 0};
    if (compression == 3)
    {
        std::uint8_t mask_bytes[masks_size];
        stream.read(sizeof(mask_bytes), mask_bytes);
        for (int i = 0; i < 3; ++i)
            masks[i] = get_u32(mask_bytes + 4 * i);
        // A stored offset already counts the masks; the assumed one does not, so it grows from 40
        // to 52.
        if (!has_file_header)
            data_offset += masks_size;
    }

    const int pixel_format = find_pixel_format(bits, compression, masks);
    if (pixel_format < 0)
        return false;

    const std::uint64_t bytes_per_pixel = bits / 8;
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(height)));
    const std::uint64_t stride = row_stride(bytes_per_pixel, static_cast<std::uint64_t>(width));
    // width and rows are below 2^32, so the product fits 64 bits.
    if (available < rows * stride + data_offset ||
        (!metadata_only && !fits_image_memory_budget(width, static_cast<std::int64_t>(rows), pixel_format)))
        return false;

    // An absolute seek passes over any longer header or gap between the headers and the pixels.
    stream.seek(start + static_cast<std::int64_t>(data_offset), Zelk::IO::Stream::seek_from_start);
    // This comes before the metadata return because reset is how the size and format reach the
    // bitmap.
    bitmap.reset(width, static_cast<int>(rows), pixel_format, false);
    if (metadata_only)
        return true;

    const std::uint64_t row_bytes = bytes_per_pixel * static_cast<std::uint64_t>(width);
    std::vector<std::uint8_t> buffer(row_bytes);
    const int row_count = static_cast<int>(rows);
    for (int i = 0; i < row_count; ++i)
    {
        // A positive height means the bottom row comes first: of 4 rows, the first one read goes
        // to row 3.
        const int row = height > 0 ? row_count - 1 - i : i;
        stream.read(row_bytes, buffer.data());
        bitmap.fetch_scanline(buffer.data(), pixel_format, row, false);
        // Skips the row's padding, for example 3 bytes after a 9 byte row with stride 12.
        if (stride != row_bytes)
            stream.seek(static_cast<std::int64_t>(stride - row_bytes), Zelk::IO::Stream::seek_from_current);
    }
    return true;
}

void write_bmp(BitmapBase& bitmap, Zelk::IO::Stream& stream, int format, bool bottom_up, bool file_header)
{
    // The format and size checks come before the first write, so a refused picture leaves the
    // stream untouched.
    const int bits = choose_bits(bitmap, format);
    if (bits < 0)
        throw InvalidWindowsBitmapFormat(Zelk::Strings::format(L"Invalid Windows BitMaP format %i (%ls).", format,
                                                               stream.get_description().c_str()));
    const int pixel_format = bits == 32 ? pixel_format_bgrx : pixel_format_bgr;
    const int width = bitmap.get_width();
    const int height = bitmap.get_height();
    const std::uint64_t bytes_per_pixel = static_cast<std::uint64_t>(bits / 8);
    const std::uint64_t row_bytes = bytes_per_pixel * static_cast<std::uint64_t>(width);
    const std::uint64_t stride = row_stride(bytes_per_pixel, static_cast<std::uint64_t>(width));
    const std::uint64_t image_size = stride * static_cast<std::uint64_t>(height);
    // The size fields are 32 bits wide; a larger picture cannot be stored.
    if (image_size + file_header_size + info_header_size > 0xFFFFFFFFu)
        throw InvalidBitmapDimensions(Zelk::Strings::format(
            L"Invalid bitmap dimensions %ux%u for Windows BitMaP (%ls).", static_cast<unsigned>(width),
            static_cast<unsigned>(height), stream.get_description().c_str()));

    if (file_header)
    {
        std::uint8_t header[file_header_size] = {};
        put_u16(header, bmp_magic);
        put_u32(header + 2, static_cast<std::uint32_t>(image_size + 54));
        put_u32(header + 10, 54);
        stream.write(sizeof(header), header);
    }
    // Fields not set below stay zero, among them the compression field, which read_bmp takes as
    // plain pixels without masks.
    std::uint8_t info[info_header_size] = {};
    put_u32(info, info_header_size);
    put_u32(info + 4, static_cast<std::uint32_t>(width));
    // A negative height marks top-down rows; 2 rows are stored as 0xFFFFFFFE, which read_bmp turns
    // back into -2.
    put_u32(info + 8, static_cast<std::uint32_t>(bottom_up ? height : -height));
    put_u16(info + 12, 1);
    put_u16(info + 14, static_cast<std::uint16_t>(bits));
    put_u32(info + 20, static_cast<std::uint32_t>(image_size));
    stream.write(sizeof(info), info);

    // Row buffer followed by the padding bytes, written in one piece.
    std::vector<std::uint8_t> buffer(stride, 255);
    for (int i = 0; i < height; ++i)
    {
        const int row = bottom_up ? height - 1 - i : i;
        bitmap.store_scanline(buffer.data(), pixel_format, row, false);
        // The count is zero when the row already fills its stride, as it does at 32 bits.
        std::memset(buffer.data() + row_bytes, 255, stride - row_bytes);
        stream.write(stride, buffer.data());
    }
}

std::uint64_t get_bmp_size(BitmapBase& bitmap, int format, bool file_header)
{
    const int bits = choose_bits(bitmap, format);
    if (bits < 0)
        throw InvalidWindowsBitmapFormat(Zelk::Strings::format(L"Invalid Windows BitMaP format %i.", format));
    const std::uint64_t stride =
        row_stride(static_cast<std::uint64_t>(bits / 8), static_cast<std::uint64_t>(bitmap.get_width()));
    // For 3 x 2 pixels at 24 bits with the file header: 12 * 2 + 54 = 78 bytes. The 32 bit limit
    // of write_bmp is not applied here.
    return stride * static_cast<std::uint64_t>(bitmap.get_height()) +
           (file_header ? file_header_size + info_header_size : info_header_size);
}

} // namespace Zelk::Graphics
