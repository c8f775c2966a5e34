// Portable float map reader and writer.
#include "Zelk_Graphics/FileFormatPFM.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Graphics/ImageFile.h"

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace Zelk::Graphics
{

namespace
{

// Converts between a bitmap and a text-headed stream of raw float RGB rows. Reading checks the
// whole header against the stream's size before the bitmap is touched, then moves one row at a
// time through a single reused buffer; writing mirrors this with a fixed scale of -1, so its
// output is read back without swapping or scaling.
constexpr int pixel_format_rgb_float = 19;
constexpr std::uint64_t bytes_per_pixel = 12;

} // namespace

// Returning false leaves the bitmap as it was, but the stream may already have moved past the
// header, so a caller trying another format must reposition it.
bool read_pfm(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr, bool metadata_only)
{
    const std::int64_t start = stream.get_position();
    const std::uint64_t size = stream.get_size();
    if (start < 0 || size < static_cast<std::uint64_t>(start) || size - static_cast<std::uint64_t>(start) < 10)
        return false;

    std::string text = Zelk::IO::read_token(stream, 2);
    text += ' ';
    text += Zelk::IO::read_token(stream, 10);
    text += ' ';
    text += Zelk::IO::read_token(stream, 10);
    text += ' ';
    text += Zelk::IO::read_token(stream, 80);

    // The classic locale keeps a decimal point parsing the same under any global locale.
    std::istringstream parser(text);
    parser.imbue(std::locale::classic());
    std::string word;
    unsigned long long width = 0;
    unsigned long long height = 0;
    float scale = 0;
    parser >> word >> width >> height >> scale;
    // Requiring eof rejects trailing characters in the last token: "-1.0x" leaves the x unread. A
    // missing token makes an extraction fail.
    if (parser.fail() || !parser.eof() || word != "PF" || width == 0 || height == 0 || scale == 0)
        return false;

    // Refuse sizes whose pixel data the stream cannot hold, without overflowing.
    const std::int64_t data_start = stream.get_position();
    std::uint64_t row_bytes = 0;
    std::uint64_t data_size = 0;
    std::uint64_t data_end = 0;
    // A 4 by 2 picture needs 48 bytes per row and 96 in all after the header.
    if (data_start < 0 || __builtin_mul_overflow(width, bytes_per_pixel, &row_bytes) ||
        __builtin_mul_overflow(row_bytes, height, &data_size) ||
        __builtin_add_overflow(static_cast<std::uint64_t>(data_start), data_size, &data_end) || size < data_end)
        return false;
    // Both sizes are cast to int below. The memory budget matters only when pixels will be stored.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        (!metadata_only && !fits_image_memory_budget(static_cast<std::int64_t>(width),
                                                     static_cast<std::int64_t>(height), pixel_format_rgb_float)))
        return false;

    bitmap.reset(static_cast<int>(width), static_cast<int>(height), pixel_format_rgb_float, true);
    if (metadata_only)
        return true;

    // The sign of the scale gives the byte order and its magnitude the factor: -2.0 means
    // little-endian samples, each doubled.
    const bool big_endian = scale > 0;
    const float factor = std::fabs(scale);
    const std::size_t samples = static_cast<std::size_t>(width) * 3;
    std::vector<float> buffer(samples);
    for (unsigned long long row = 0; row < height; ++row)
    {
        stream.read(row_bytes, buffer.data());
        if (big_endian)
        {
            // Swapping must come before scaling, since the multiplication needs valid floats.
            for (float& value : buffer)
                Zelk::swap_bytes(sizeof(float), &value);
        }
        if (factor != 1.0f)
        {
            for (float& value : buffer)
                value *= factor;
        }
        bitmap.fetch_scanline(buffer.data(), pixel_format_rgb_float, static_cast<int>(row), hdr);
    }
    return true;
}

void write_pfm(BitmapBase& bitmap, Zelk::IO::Stream& stream, bool hdr)
{
    const int width = bitmap.get_width();
    const int height = bitmap.get_height();
    std::ostringstream header;
    // Without the classic locale, digit grouping could turn 1920 into "1,920".
    header.imbue(std::locale::classic());
    header.exceptions(std::ios::failbit | std::ios::badbit);
    header << "PF\n" << width << ' ' << height << '\n' << -1.0f << '\n';
    const std::string text = header.str();
    stream.write(text.size(), text.data());

    const std::uint64_t row_bytes = bytes_per_pixel * static_cast<std::uint64_t>(width);
    std::vector<float> buffer(static_cast<std::size_t>(width) * 3);
    for (int row = 0; row < height; ++row)
    {
        bitmap.store_scanline(buffer.data(), pixel_format_rgb_float, row, hdr);
        stream.write(row_bytes, buffer.data());
    }
}

} // namespace Zelk::Graphics
