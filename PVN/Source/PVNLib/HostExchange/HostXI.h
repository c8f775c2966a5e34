// The host exchange protocol between the application (client) and the host plug-in (server): request types,
// response states, the host description and its packed 55-byte wire form, and the limits applied to every size
// that arrives from the peer.
#pragma once

#include <cstdint>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib::HostXI
{

constexpr std::uint32_t PROTOCOL_VERSION = 3;

enum RequestType : std::uint32_t
{
    GetHostInfo = 0,
    ReadHistogram = 1,
    ReadAdditionalData = 2,
    ReadImage = 3,
    ReadMask = 4,
    WriteImage = 5,
    StartProcessing = 6,
    UpdateProcessing = 7,
    FinishProcessing = 8,
    CancelExchange = 9,
    CheckVersion = 10,
};

enum ResponseState : std::uint32_t
{
    Success = 0,
    Declined = 1,
    Failed = 2,
    ByteOrderSwapped = 3,
};

// Limits of sizes read from the peer: a failure message in characters, the settings block in bytes.
constexpr std::uint32_t MAX_MESSAGE_LENGTH = 65536;
constexpr std::uint32_t MAX_ADDITIONAL_DATA_SIZE = 64u * 1024u * 1024u;

struct Rect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct HostInfo
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t image_format = 0;
    std::int32_t mask_format = 0;
    double resolution = 0;
    std::int32_t units = 0;
    double gamma = 0;
    Rect selection;
    bool has_mask = false;
    bool is_interactive = false;
    bool has_additional_data = false;
};

// Bytes of the packed wire form of the host description.
constexpr std::uint64_t HOST_INFO_SIZE = 55;

// ArgumentError with the first failing rule (size, formats, resolution, units, gamma, selection).
void check_host_info(const HostInfo& info);
// Whether a rectangle lies inside the host image and is not empty.
bool is_rect_inside(const Rect& rect, const HostInfo& info);

// Packed wire form, in this machine's byte order.
void encode_host_info(const HostInfo& info, std::uint8_t bytes[HOST_INFO_SIZE]);
HostInfo decode_host_info(const std::uint8_t bytes[HOST_INFO_SIZE]);

// A peer of the other byte order sends the description as its in-memory record: 72 bytes with natural
// alignment (4 bytes of padding after the units and at the end) and the three flags as 32-bit words (true when
// not zero), every field in that peer's order.
constexpr std::uint64_t SWAPPED_HOST_INFO_SIZE = 72;
HostInfo decode_swapped_host_info(const std::uint8_t bytes[SWAPPED_HOST_INFO_SIZE]);

// Reads that 72-byte record from the stream, reversing each field in its width. The record is written only
// once all bytes were read.
void read_swapped_host_image_information(HostInfo& info, Zelk::IO::Stream& stream);

// Bytes of one RGBA image pixel and of one mask pixel of a channel format (0..5), and the channel size.
std::int32_t get_image_pixel_size(std::int32_t channel_format);
std::int32_t get_mask_pixel_size(std::int32_t channel_format);
std::int32_t get_channel_size(std::int32_t channel_format);

} // namespace PVNLib::HostXI
