#include "Zelk_Core/ByteOrder.h"

#include <algorithm>

#include "Zelk_Core/Exception.h"

namespace Zelk
{

void swap_bytes(std::size_t size, void* buffer)
{
    ZELK_CHECK(size > 1, L"Nothing to swap.");
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::reverse(bytes, bytes + size);
}

namespace
{

// Sums the bytes at even offsets on top of the state and reduces once at the end.
std::uint32_t checksum_step(std::uint32_t state, const unsigned char* bytes, std::ptrdiff_t size)
{
    std::uint32_t s1 = state & 0xFFFF;
    std::uint32_t s2 = state >> 16;
    for (std::ptrdiff_t offset = 0; offset < size; offset += 2)
    {
        s1 += bytes[offset];
        s2 += s1;
    }
    return ((s2 % 65521) << 16) | (s1 % 65521);
}

} // namespace

void Adler32::update(const void* data, std::ptrdiff_t size)
{
    m_state = checksum_step(m_state, static_cast<const unsigned char*>(data), size);
}

std::uint32_t text_checksum(const std::wstring& text)
{
    // The characters' little-endian bytes: each contributes its bits 0-7 and 16-23.
    std::uint32_t s1 = static_cast<std::uint32_t>(text.size()) & 0xFFFF;
    std::uint32_t s2 = static_cast<std::uint32_t>(text.size()) >> 16;
    for (const wchar_t character : text)
    {
        const std::uint32_t c = static_cast<std::uint32_t>(character);
        s1 += c & 0xFF;
        s2 += s1;
        s1 += (c >> 16) & 0xFF;
        s2 += s1;
    }
    return ((s2 % 65521) << 16) | (s1 % 65521);
}

} // namespace Zelk
