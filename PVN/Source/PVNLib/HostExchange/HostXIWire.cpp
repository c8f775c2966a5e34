/*
 * Converts fields, rectangles, pixel rows and failure text to bytes on a Transport and back.
 * Integers pass through write_u32 and read_u32, where the byte order is settled, so signed values
 * and rectangles need no swapping of their own. Reads end in read_bytes, which turns a closed
 * stream into an exception. Nothing on the wire names a field's type, so the reader must make its
 * calls in the writer's order and with the same sizes.
 */
#include "PVNLib/HostExchange/HostXIWire.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace PVNLib::HostXI
{

using Zelk::Strings::format;

Wire::Wire(Transport& transport, bool reversed) : m_transport(transport), m_reversed(reversed)
{
}

void Wire::write_u32(std::uint32_t value)
{
    if (m_reversed)
        value = Zelk::get_swapped_bytes(value);
    m_transport.write(4, &value);
}

void Wire::write_i32(std::int32_t value)
{
    write_u32(static_cast<std::uint32_t>(value));
}

void Wire::write_byte(std::uint8_t value)
{
    m_transport.write(1, &value);
}

void Wire::write_flag(bool value)
{
    if (m_reversed)
        write_u32(value ? 1u : 0u);
    else
        write_byte(value ? 1 : 0);
}

void Wire::write_bytes(const void* data, std::uint64_t size)
{
    // An empty run never reaches the transport; the data pointer of an empty vector, which
    // write_failure can pass here, may be null.
    if (size != 0)
        m_transport.write(size, data);
}

void Wire::write_rect(const Rect& rect)
{
    write_i32(rect.left);
    write_i32(rect.top);
    write_i32(rect.right);
    write_i32(rect.bottom);
}

void Wire::write_host_info(const HostInfo& info)
{
    std::uint8_t bytes[HOST_INFO_SIZE];
    encode_host_info(info, bytes);
    m_transport.write(HOST_INFO_SIZE, bytes);
}

void Wire::reverse_channels(void* data, std::uint64_t size, std::int32_t channel_size)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    // Other widths, 1 included, leave the data as it is. The loop bounds skip a trailing partial
    // channel: 5 bytes of 2-byte channels swap bytes 0 to 3 and leave byte 4.
    if (channel_size == 2)
        for (std::uint64_t i = 0; i + 2 <= size; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    else if (channel_size == 4)
        for (std::uint64_t i = 0; i + 4 <= size; i += 4)
            Zelk::swap_4_bytes(bytes + i);
    else if (channel_size == 8)
        for (std::uint64_t i = 0; i + 8 <= size; i += 8)
            Zelk::swap_8_bytes(bytes + i);
}

void Wire::write_rows(const void* data, std::uint64_t size, std::int32_t channel_size)
{
    if (!m_reversed || channel_size < 2)
    {
        write_bytes(data, size);
        return;
    }
    // The swap needs a copy because the caller's pixels are const; the member buffer keeps its
    // capacity for the next call.
    m_buffer.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    reverse_channels(m_buffer.data(), size, channel_size);
    write_bytes(m_buffer.data(), size);
}

void Wire::write_failure(const std::wstring& message)
{
    write_u32(Failed);
    // Cut to the limit that read_message enforces: a longer text would make the reader throw
    // instead of returning the failure.
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(message.size(), MAX_MESSAGE_LENGTH));
    write_u32(length);
    std::vector<std::uint32_t> characters(message.begin(), message.begin() + length);
    if (m_reversed)
        for (auto& character : characters)
            character = Zelk::get_swapped_bytes(character);
    write_bytes(characters.data(), characters.size() * 4u);
}

void Wire::read_bytes(void* buffer, std::uint64_t size)
{
    if (size != 0 && !m_transport.read(size, buffer))
        throw Zelk::StateError(L"Host exchange stream ended in the middle of a message.");
}

std::uint32_t Wire::read_u32()
{
    std::uint32_t value = 0;
    read_bytes(&value, 4);
    return m_reversed ? Zelk::get_swapped_bytes(value) : value;
}

std::int32_t Wire::read_i32()
{
    return static_cast<std::int32_t>(read_u32());
}

std::uint8_t Wire::read_byte()
{
    std::uint8_t value = 0;
    read_bytes(&value, 1);
    return value;
}

Rect Wire::read_rect()
{
    Rect rect;
    rect.left = read_i32();
    rect.top = read_i32();
    rect.right = read_i32();
    rect.bottom = read_i32();
    return rect;
}

bool Wire::read_flag()
{
    return read_byte() != 0;
}

HostInfo Wire::read_host_info()
{
    // The flag picks both the byte count and the decoder, so it must be settled before this call.
    if (m_reversed)
    {
        std::uint8_t bytes[SWAPPED_HOST_INFO_SIZE];
        read_bytes(bytes, SWAPPED_HOST_INFO_SIZE);
        return decode_swapped_host_info(bytes);
    }
    std::uint8_t bytes[HOST_INFO_SIZE];
    read_bytes(bytes, HOST_INFO_SIZE);
    return decode_host_info(bytes);
}

void Wire::read_rows(void* buffer, std::uint64_t size, std::int32_t channel_size)
{
    read_bytes(buffer, size);
    if (m_reversed)
        reverse_channels(buffer, size, channel_size);
}

// Starts at the length: the state word that write_failure puts in front must already have been
// read.
std::wstring Wire::read_message()
{
    const std::uint32_t length = read_u32();
    // Tested before the vector is sized: a length of 0xFFFFFFFF would otherwise ask for about 16
    // GiB.
    if (length > MAX_MESSAGE_LENGTH)
        throw Zelk::StateError(format(L"Invalid host exchange message length %u.", length));
    std::vector<std::uint32_t> characters(length);
    read_bytes(characters.data(), static_cast<std::uint64_t>(length) * 4u);
    std::wstring text;
    text.reserve(length);
    for (std::uint32_t character : characters)
    {
        // Swapped before the range test: the letter A (0x41) from the other byte order arrives as
        // 0x41000000 and would become 0xFFFD.
        if (m_reversed)
            character = Zelk::get_swapped_bytes(character);
        // Code units that are no character become the replacement character.
        if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
            character = 0xFFFD;
        text.push_back(static_cast<wchar_t>(character));
    }
    return text;
}

} // namespace PVNLib::HostXI
