// The message layer of the host exchange shared by client and server: fields, rectangles, the host description,
// pixel rows and failure messages over a byte transport. The client of a server of the other byte order reverses
// what it writes and reads; the server never does. A peer that closes the stream in the middle of a message, or
// announces a message longer than the limit, fails with a StateError.
#pragma once

#include "PVNLib/HostExchange/HostXI.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib::HostXI
{

class Wire
{
public:
    // The byte layer under the wire: read answers false when the peer closed the stream before `size` bytes.
    class Transport
    {
    public:
        virtual ~Transport() = default;
        virtual bool read(std::uint64_t size, void* buffer) = 0;
        virtual void write(std::uint64_t size, const void* data) = 0;
    };

    Wire(Transport& transport, bool reversed);

    bool is_reversed() const { return m_reversed; }
    void set_reversed(bool reversed) { m_reversed = reversed; }

    void write_u32(std::uint32_t value);
    void write_i32(std::int32_t value);
    void write_byte(std::uint8_t value);
    void write_bytes(const void* data, std::uint64_t size);
    void write_rect(const Rect& rect);
    // The packed description (only the server sends it, in its own order).
    void write_host_info(const HostInfo& info);
    // Pixel rows whose channels are `channel_size` bytes wide; reversed channel by channel when needed.
    void write_rows(const void* data, std::uint64_t size, std::int32_t channel_size);
    // State 2 followed by the message.
    void write_failure(const std::wstring& message);

    std::uint32_t read_u32();
    std::int32_t read_i32();
    std::uint8_t read_byte();
    void read_bytes(void* buffer, std::uint64_t size);
    Rect read_rect();
    HostInfo read_host_info();
    // The finish request's has-block flag: one byte, or a 32-bit word when the client writes to a server of the
    // other byte order. The server reads the one byte of a client of its own order.
    void write_flag(bool value);
    bool read_flag();
    void read_rows(void* buffer, std::uint64_t size, std::int32_t channel_size);
    // A failure message: length (at most MAX_MESSAGE_LENGTH) and UTF-32 characters.
    std::wstring read_message();

    // Reverses every channel of a run of pixel data in place.
    static void reverse_channels(void* data, std::uint64_t size, std::int32_t channel_size);

private:
    Transport& m_transport;
    bool m_reversed;
    std::vector<std::uint8_t> m_buffer;
};

} // namespace PVNLib::HostXI
