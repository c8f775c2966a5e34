// Byte-order swapping and the framework's running 32-bit checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Zelk
{

// Reverses the order of size bytes in place; fewer than 2 bytes fail a check.
void swap_bytes(std::size_t size, void* buffer);

inline void swap_bytes(std::uint8_t&)
{
}
inline void swap_bytes(std::int8_t&)
{
}
inline void swap_bytes(std::uint16_t& value)
{
    value = __builtin_bswap16(value);
}
inline void swap_bytes(std::int16_t& value)
{
    value = static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(value)));
}
inline void swap_bytes(std::uint32_t& value)
{
    value = __builtin_bswap32(value);
}
inline void swap_bytes(std::int32_t& value)
{
    value = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(value)));
}
inline void swap_bytes(std::uint64_t& value)
{
    value = __builtin_bswap64(value);
}
inline void swap_bytes(std::int64_t& value)
{
    value = static_cast<std::int64_t>(__builtin_bswap64(static_cast<std::uint64_t>(value)));
}

// Swapped copies of a 32- or 64-bit value.
inline std::uint32_t get_swapped_bytes(std::uint32_t value)
{
    return __builtin_bswap32(value);
}
inline std::uint64_t get_swapped_bytes(std::uint64_t value)
{
    return __builtin_bswap64(value);
}

// Byte-wise forms: reverse 1, 4 or 8 bytes of a value in memory (floats, doubles).
inline void swap_1_byte(void*)
{
}
inline void swap_4_bytes(void* data)
{
    std::uint32_t value;
    std::memcpy(&value, data, 4);
    value = __builtin_bswap32(value);
    std::memcpy(data, &value, 4);
}
inline void swap_8_bytes(void* data)
{
    std::uint64_t value;
    std::memcpy(&value, data, 8);
    value = __builtin_bswap64(value);
    std::memcpy(data, &value, 8);
}

// Running checksum of the framework. Unlike the published Adler-32 it starts at 0, sums
// every second byte only and reduces by 65521 once per update; stored data depend on it.
class Adler32
{
public:
    explicit Adler32(std::uint32_t initial_state = 0) : m_state(initial_state) {}
    void update(const void* data, std::ptrdiff_t size);
    std::uint32_t get_value() const { return m_state; }

private:
    std::uint32_t m_state;
};

// The same computation over the characters of a wide string, starting from its length.
std::uint32_t text_checksum(const std::wstring& text);

} // namespace Zelk
