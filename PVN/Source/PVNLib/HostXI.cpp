/*
 * Checks a host description, packs it into a fixed run of bytes and back, and gives channel and
 * pixel sizes for a format number. The functions keep no state between calls. Decoding only moves
 * bytes and swaps them on request, so a description from outside has to go through check_host_info
 * before its sizes and formats are relied on. The size functions test their format number
 * themselves.
 */
#include "PVNLib/HostXI.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Stream.h"

#include <algorithm>
#include <cstring>

namespace PVNLib::HostXI
{

using Zelk::Strings::format;

namespace
{

// Bytes per channel, indexed by format number. The format limits in check_host_info and
// get_channel_size follow this table's length and must change with it.
constexpr std::int32_t channel_sizes[6] = {1, 2, 2, 2, 4, 8};

// Uses memcpy because packed fields need not be aligned: gamma starts at byte 28, no multiple of
// 8. T comes from the argument, so the type of a HostInfo field decides how far place moves.
template <class T>
void put(std::uint8_t*& place, T value, bool reversed)
{
    std::memcpy(place, &value, sizeof(T));
    if (reversed && sizeof(T) > 1)
        Zelk::swap_bytes(sizeof(T), place);
    place += sizeof(T);
}

template <class T>
T take(const std::uint8_t*& place, bool reversed)
{
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, place, sizeof(T));
    if (reversed && sizeof(T) > 1)
        Zelk::swap_bytes(sizeof(T), bytes);
    place += sizeof(T);
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

void check_host_info(const HostInfo& info)
{
    if (std::min(info.width, info.height) <= 0)
        throw Zelk::ArgumentError(format(L"Invalid image size (%i;%i).", info.width, info.height));
    // The unsigned cast folds both ends into one comparison: -1 becomes 4294967295 and fails just
    // as 6 does.
    if (static_cast<std::uint32_t>(info.image_format) >= 6)
        throw Zelk::ArgumentError(format(L"Invalid host image channel format %i.", info.image_format));
    if (static_cast<std::uint32_t>(info.mask_format) >= 6)
        throw Zelk::ArgumentError(format(L"Invalid host mask channel format %i.", info.mask_format));
    if (info.resolution <= 0)
        throw Zelk::ArgumentError(format(L"Invalid image resolution %g.", info.resolution));
    if (static_cast<std::uint32_t>(info.units) >= 6)
        throw Zelk::ArgumentError(format(L"Invalid host units %i.", info.units));
    if (info.gamma < 0)
        throw Zelk::ArgumentError(format(L"Invalid image gamma %g.", info.gamma));
    // Equal corners pass, so a selection may be empty. With left 2147483647 and right -2147483648,
    // a 32-bit difference would wrap to 1; the 64-bit one is -4294967295 and is refused.
    const Rect& s = info.selection;
    // Differences in 64 bits: hostile corners must not overflow into a valid-looking size.
    if (std::min(static_cast<std::int64_t>(s.right) - s.left, static_cast<std::int64_t>(s.bottom) - s.top) < 0)
        throw Zelk::ArgumentError(
            format(L"Invalid image selection rectangle (%i;%i %i;%i).", s.left, s.top, s.right, s.bottom));
}

bool is_rect_inside(const Rect& rect, const HostInfo& info)
{
    // Right and bottom are exclusive edges: at width 100, left may be 0 to 99 and right 1 to 100.
    return rect.left >= 0 && rect.left < info.width && rect.right > 0 && rect.right <= info.width &&
           rect.top >= 0 && rect.top < info.height && rect.bottom > 0 && rect.bottom <= info.height;
}

void encode_host_info(const HostInfo& info, bool reversed, std::uint8_t bytes[HOST_INFO_SIZE])
{
    std::uint8_t* place = bytes;
    // This order is the format, and decode_host_info has to take the fields in the same one. They
    // follow each other without padding, so a new field also needs room in HOST_INFO_SIZE.
    put(place, info.width, reversed);
    put(place, info.height, reversed);
    put(place, info.image_format, reversed);
    put(place, info.mask_format, reversed);
    put(place, info.resolution, reversed);
    put(place, info.units, reversed);
    put(place, info.gamma, reversed);
    put(place, info.selection.left, reversed);
    put(place, info.selection.top, reversed);
    put(place, info.selection.right, reversed);
    put(place, info.selection.bottom, reversed);
    put(place, static_cast<std::uint8_t>(info.has_mask ? 1 : 0), reversed);
    put(place, static_cast<std::uint8_t>(info.is_interactive ? 1 : 0), reversed);
    put(place, static_cast<std::uint8_t>(info.has_additional_data ? 1 : 0), reversed);
}

HostInfo decode_host_info(const std::uint8_t bytes[HOST_INFO_SIZE], bool reversed)
{
    const std::uint8_t* place = bytes;
    HostInfo info;
    info.width = take<std::int32_t>(place, reversed);
    info.height = take<std::int32_t>(place, reversed);
    info.image_format = take<std::int32_t>(place, reversed);
    info.mask_format = take<std::int32_t>(place, reversed);
    info.resolution = take<double>(place, reversed);
    info.units = take<std::int32_t>(place, reversed);
    info.gamma = take<double>(place, reversed);
    info.selection.left = take<std::int32_t>(place, reversed);
    info.selection.top = take<std::int32_t>(place, reversed);
    info.selection.right = take<std::int32_t>(place, reversed);
    info.selection.bottom = take<std::int32_t>(place, reversed);
    // Any nonzero byte reads as true, though encoding writes just 0 or 1.
    info.has_mask = take<std::uint8_t>(place, reversed) != 0;
    info.is_interactive = take<std::uint8_t>(place, reversed) != 0;
    info.has_additional_data = take<std::uint8_t>(place, reversed) != 0;
    return info;
}

void read_swapped_host_image_information(HostInfo& info, Zelk::IO::Stream& stream)
{
    std::uint8_t bytes[HOST_INFO_SIZE];
    stream.read(HOST_INFO_SIZE, bytes);
    // Assigned only once the whole block is decoded, so an exception from the read leaves info
    // unchanged.
    info = decode_host_info(bytes, true);
}

std::int32_t get_channel_size(std::int32_t channel_format)
{
    // Guards the table index here too, since a negative or too large format would read outside the
    // table.
    if (channel_format < 0 || channel_format > 5)
        throw Zelk::ArgumentError(format(L"Invalid host image channel format %i.", channel_format));
    return channel_sizes[channel_format];
}

std::int32_t get_image_pixel_size(std::int32_t channel_format)
{
    // An image pixel has four channels: format 5 gives 4 * 8 = 32 bytes.
    return 4 * get_channel_size(channel_format);
}

std::int32_t get_mask_pixel_size(std::int32_t channel_format)
{
    // A mask pixel is a single channel, so format 5 gives 8 bytes.
    return get_channel_size(channel_format);
}

} // namespace PVNLib::HostXI
