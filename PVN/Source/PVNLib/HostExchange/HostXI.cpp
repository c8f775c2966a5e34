/*
 * Converts the host image record to and from bytes and validates its fields. Two layouts are
 * handled: a packed one in this machine's byte order, and the padded memory image of a peer with
 * the opposite order. Encoding and decoding walk a cursor through the bytes, so the order of the
 * put and take calls is the format itself and must match on both sides. Decoding does not
 * validate, so check_host_info has to be called on a decoded record before its values are relied
 * on.
 */
#include "PVNLib/HostExchange/HostXI.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Stream.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace PVNLib::HostXI
{

using Zelk::Strings::format;

namespace
{

// Bytes per channel, indexed by channel format; the order of the entries must follow the format
// numbers.
constexpr std::int32_t channel_sizes[6] = {1, 2, 2, 2, 4, 8};

template <class T>
void put(std::uint8_t*& place, T value, bool reversed)
{
    // Copying bytes avoids alignment trouble: in the packed form gamma starts at byte 28, which is
    // no multiple of 8.
    std::memcpy(place, &value, sizeof(T));
    if (reversed && sizeof(T) > 1)
        Zelk::swap_bytes(sizeof(T), place);
    place += sizeof(T);
}

template <class T>
T take(const std::uint8_t*& place, bool reversed)
{
    // Swapping happens in a local copy, which leaves the source unchanged and forms the value only
    // from bytes in the right order.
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
    // The unsigned cast covers both ends of the range in one test: -1 becomes 4294967295 and is
    // rejected like 6.
    if (static_cast<std::uint32_t>(info.image_format) >= 6)
        throw Zelk::ArgumentError(format(L"Invalid host image channel format %i.", info.image_format));
    if (static_cast<std::uint32_t>(info.mask_format) >= 6)
        throw Zelk::ArgumentError(format(L"Invalid host mask channel format %i.", info.mask_format));
    if (info.resolution <= 0)
        throw Zelk::ArgumentError(format(L"Invalid image resolution %g.", info.resolution));
    if (static_cast<std::uint32_t>(info.units) >= 6)
        throw Zelk::ArgumentError(format(L"Invalid host units %i.", info.units));
    // Zero is accepted here, in contrast to the resolution.
    if (info.gamma < 0)
        throw Zelk::ArgumentError(format(L"Invalid image gamma %g.", info.gamma));
    // An empty selection passes, as its difference is 0. Whether the selection lies within the
    // image is not tested here; is_rect_inside answers that.
    const Rect& s = info.selection;
    // Differences in 64 bits: hostile corners must not overflow into a valid-looking size.
    if (std::min(static_cast<std::int64_t>(s.right) - s.left, static_cast<std::int64_t>(s.bottom) - s.top) < 0)
        throw Zelk::ArgumentError(
            format(L"Invalid image selection rectangle (%i;%i %i;%i).", s.left, s.top, s.right, s.bottom));
}

bool is_rect_inside(const Rect& rect, const HostInfo& info)
{
    // Right and bottom are exclusive, so for a width of 100 a right of 100 passes while a left of
    // 100 fails. Left is not compared with right, nor top with bottom; that order is checked by
    // check_host_info.
    return rect.left >= 0 && rect.left < info.width && rect.right > 0 && rect.right <= info.width && rect.top >= 0 &&
           rect.top < info.height && rect.bottom > 0 && rect.bottom <= info.height;
}

namespace
{

// The packed wire form, in this machine's byte order.
void encode_record(const HostInfo& info, std::uint8_t* bytes)
{
    // The fields add up to 55 bytes without padding: 16 for the four integers, 8, 4 and 8 for
    // resolution, units and gamma, 16 for the selection and 3 for the flags.
    std::uint8_t* place = bytes;
    put(place, info.width, false);
    put(place, info.height, false);
    put(place, info.image_format, false);
    put(place, info.mask_format, false);
    put(place, info.resolution, false);
    put(place, info.units, false);
    put(place, info.gamma, false);
    put(place, info.selection.left, false);
    put(place, info.selection.top, false);
    put(place, info.selection.right, false);
    put(place, info.selection.bottom, false);
    put(place, static_cast<std::uint8_t>(info.has_mask ? 1 : 0), false);
    put(place, static_cast<std::uint8_t>(info.is_interactive ? 1 : 0), false);
    put(place, static_cast<std::uint8_t>(info.has_additional_data ? 1 : 0), false);
}

// The packed wire form (Other false), or the in-memory record of a peer of the other byte order (Other true):
// every field reversed, padding after the units and the flags widened to 32-bit words.
template <bool Other>
HostInfo decode_record(const std::uint8_t* bytes)
{
    using Flag = std::conditional_t<Other, std::uint32_t, std::uint8_t>;
    const std::uint8_t* place = bytes;
    HostInfo info;
    info.width = take<std::int32_t>(place, Other);
    info.height = take<std::int32_t>(place, Other);
    info.image_format = take<std::int32_t>(place, Other);
    info.mask_format = take<std::int32_t>(place, Other);
    info.resolution = take<double>(place, Other);
    info.units = take<std::int32_t>(place, Other);
    if constexpr (Other)
        place += 4;
    info.gamma = take<double>(place, Other);
    info.selection.left = take<std::int32_t>(place, Other);
    info.selection.top = take<std::int32_t>(place, Other);
    info.selection.right = take<std::int32_t>(place, Other);
    info.selection.bottom = take<std::int32_t>(place, Other);
    // Any nonzero flag value counts as true, not just the 1 that the encoder writes.
    info.has_mask = take<Flag>(place, Other) != 0;
    info.is_interactive = take<Flag>(place, Other) != 0;
    info.has_additional_data = take<Flag>(place, Other) != 0;
    return info;
}

} // namespace

void encode_host_info(const HostInfo& info, std::uint8_t bytes[HOST_INFO_SIZE])
{
    encode_record(info, bytes);
}

HostInfo decode_host_info(const std::uint8_t bytes[HOST_INFO_SIZE])
{
    return decode_record<false>(bytes);
}

HostInfo decode_swapped_host_info(const std::uint8_t bytes[SWAPPED_HOST_INFO_SIZE])
{
    return decode_record<true>(bytes);
}

void read_swapped_host_image_information(HostInfo& info, Zelk::IO::Stream& stream)
{
    std::uint8_t bytes[SWAPPED_HOST_INFO_SIZE];
    stream.read(SWAPPED_HOST_INFO_SIZE, bytes);
    // The result is assigned after the read, so an exception from the stream leaves the caller's
    // record as it was.
    info = decode_swapped_host_info(bytes);
}

std::int32_t get_channel_size(std::int32_t channel_format)
{
    // The range is tested before the table is indexed; the two pixel size functions rely on this
    // check and pass its exception on.
    if (channel_format < 0 || channel_format > 5)
        throw Zelk::ArgumentError(format(L"Invalid host image channel format %i.", channel_format));
    return channel_sizes[channel_format];
}

std::int32_t get_image_pixel_size(std::int32_t channel_format)
{
    // An image pixel has four channels, so format 5 with 8 bytes per channel gives 32 bytes; a
    // mask pixel has one channel and takes 8.
    return 4 * get_channel_size(channel_format);
}

std::int32_t get_mask_pixel_size(std::int32_t channel_format)
{
    return get_channel_size(channel_format);
}

} // namespace PVNLib::HostXI
