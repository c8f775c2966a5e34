#include "Zelk_Core/ByteOrder.h"

#include <gtest/gtest.h>

#include "Zelk_Core/Exception.h"

TEST(ByteOrder, SwapBytesReversesInPlace)
{
    unsigned char bytes[] = {1, 2, 3};
    Zelk::swap_bytes(3, bytes);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 1);

    std::uint32_t value = 0x01020304;
    Zelk::swap_bytes(value);
    EXPECT_EQ(value, 0x04030201u);
    EXPECT_EQ(Zelk::get_swapped_bytes(std::uint64_t(0x0102030405060708ULL)), 0x0807060504030201ULL);
    double real = 1.0;
    Zelk::swap_8_bytes(&real);
    Zelk::swap_8_bytes(&real);
    EXPECT_EQ(real, 1.0);
}

TEST(ByteOrder, SwapBytesRefusesFewerThanTwo)
{
    unsigned char byte = 7;
    try
    {
        Zelk::swap_bytes(1, &byte);
        FAIL() << "no exception";
    }
    catch (const Zelk::Helpers::CheckFailed& error)
    {
        const std::wstring& message = error.get_message();
        EXPECT_EQ(message.rfind(L"Check failed (size > 1): Nothing to swap. - ", 0), 0u) << message;
        EXPECT_NE(message.find(L"ByteOrder.cpp("), std::wstring::npos) << message;
        EXPECT_NE(message.find(L" : swap_bytes()."), std::wstring::npos) << message;
    }
    EXPECT_EQ(byte, 7);
}

TEST(ByteOrder, Checksum)
{
    const unsigned char bytes[] = {1, 2, 3};
    Zelk::Adler32 checksum(0);
    checksum.update(bytes, 3);
    EXPECT_EQ(checksum.get_value(), 5u * 65536u + 4u);

    Zelk::Adler32 empty(0);
    empty.update(bytes, 0);
    empty.update(bytes, -4);
    EXPECT_EQ(empty.get_value(), 0u);

    // The modulus is applied once after the buffer: 300 bytes of 0xFF at even offsets.
    std::vector<unsigned char> buffer(600, 0xFF);
    Zelk::Adler32 big(0);
    big.update(buffer.data(), static_cast<std::ptrdiff_t>(buffer.size()));
    std::uint32_t s1 = 0, s2 = 0;
    for (int i = 0; i < 300; ++i)
    {
        s1 += 0xFF;
        s2 += s1;
    }
    EXPECT_EQ(big.get_value(), ((s2 % 65521) << 16) | (s1 % 65521));
}

TEST(ByteOrder, TextChecksumMatchesTheByteComputation)
{
    const std::wstring text = std::wstring(L"Ab") + wchar_t(0x1F600);
    Zelk::Adler32 reference(static_cast<std::uint32_t>(text.size()));
    reference.update(text.data(), static_cast<std::ptrdiff_t>(text.size() * sizeof(wchar_t)));
    EXPECT_EQ(Zelk::text_checksum(text), reference.get_value());
    EXPECT_EQ(Zelk::text_checksum(L""), 0u);
    // "A": s1 = 1 + 65, s2 = 66, then the zero high byte: s1 = 66, s2 = 132.
    EXPECT_EQ(Zelk::text_checksum(L"A"), (132u << 16) | 66u);
}
