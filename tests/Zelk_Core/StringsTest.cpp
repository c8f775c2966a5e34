/*
 * Pins down exact results of the Zelk::Strings functions: printf-style formatting in narrow and
 * wide form, real numbers, trimming and comparison, and conversions between wide text, UTF-8,
 * UTF-16 and the locale's multibyte encoding. The plain conversions replace what they cannot
 * represent, while the escaped pair keeps each undecodable byte as a code that turns back into the
 * same byte. The tests share the process's errno and C locale, so a test that changes the locale
 * has to put it back for the later ones.
 */
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>

using namespace Zelk::Strings;

TEST(StringsFormat, NarrowAndWideArgumentKinds)
{
    EXPECT_EQ(format("%s=%d", "a", 7), "a=7");
    EXPECT_EQ(format(L"%ls|%hs|%u", L"wide", "narrow", 5u), L"wide|narrow|5");
    EXPECT_EQ(format(""), "");
    EXPECT_EQ(format(L""), L"");
}

TEST(StringsFormat, GrowsBufferUntilTheTextFits)
{
    const std::wstring hundred(100, L'x');
    EXPECT_EQ(format(L"%ls", hundred.c_str()), hundred);
    const std::string long_text(5000, 'y');
    EXPECT_EQ(format("%s", long_text.c_str()), long_text);
    // Exactly 11 characters for a limit of 12 is formatted again in a larger buffer.
    EXPECT_EQ(format("%s", "abcdefghijk"), "abcdefghijk");
    // One character less than the edge case above, so both sides of the limit are covered.
    EXPECT_EQ(format("%s", "abcdefghij"), "abcdefghij");
}

TEST(StringsFormat, StaleErrnoIsNotTakenForAnIllegalSequence)
{
    const std::wstring hundred(100, L'z');
    // Wide printf functions return a negative value both for a full buffer and for unconvertible
    // text, and errno tells them apart. A leftover EILSEQ could make the first, too small buffer
    // look like bad text.
    errno = EILSEQ;
    EXPECT_EQ(format(L"%ls", hundred.c_str()), hundred);
    errno = EILSEQ;
    EXPECT_EQ(format(L"%d", 12345678), L"12345678");
    // The caller's errno survives formatting.
    errno = EACCES;
    // The result is dropped on purpose, as errno is what counts here. The temporary string lives
    // until the end of the statement, so its c_str() stays valid during the call.
    format("%s", std::string(100, 'q').c_str());
    EXPECT_EQ(errno, EACCES);
}

TEST(StringsFormat, OversizedResultGivesFixedText)
{
    // Ten characters over the maximum: the caller gets a fixed message naming the narrow or wide
    // variant, neither a cut text nor an exception.
    const std::string huge(FORMAT_BUFFER_MAX_SIZE + 10, 'h');
    EXPECT_EQ(format("%s", huge.c_str()), "Zelk::Strings::vformat(narrow) buffer exceeded the FORMAT_BUFFER_MAX_SIZE.");
    const std::wstring huge_wide(FORMAT_BUFFER_MAX_SIZE + 10, L'h');
    EXPECT_EQ(format(L"%ls", huge_wide.c_str()),
              L"Zelk::Strings::vformat(wide) buffer exceeded the FORMAT_BUFFER_MAX_SIZE.");
}

TEST(StringsFormat, IllegalSequenceGivesFixedText)
{
    // Invalid UTF-8 under a narrow "%hs" argument of a wide format, in a UTF-8 locale.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because a later setlocale call may overwrite the string its earlier result points
    // to.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no UTF-8 locale";
    // 0xC3 opens a two-byte sequence, but 0x28 is '(' and no continuation byte. The message quotes
    // the format string, not the argument.
    EXPECT_EQ(format(L"<%hs>", "\xC3\x28"),
              L"Zelk::Strings::vformat(wide) occured an illegal Unicode sequence. Format string: <%hs>");
    // EXPECT_EQ does not leave the function on a failure, so this line is still reached. The
    // multibyte test below needs the C locale again.
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(StringsFormatReal, FixedAndExponentNotation)
{
    struct Case
    {
        double value;
        unsigned digits;
        bool exponent;
        const char* separator;
        const char* expected;
    };
    // A double is written with at most 17 significant digits. Fixed notation fills up with zeros:
    // 0.1 with 19 digits is 0.10000000000000001 plus "00". Exponent notation stops at 16 decimals
    // instead, even if 19 or 20 are asked for. Negative zero loses its sign, and zero digits leave
    // out the separator.
    const Case cases[] = {
        {0.1, 19, false, ".", "0.1000000000000000100"},
        {2.0 / 3.0, 19, false, ".", "0.6666666666666666300"},
        {-2.5, 2, false, ",", "-2,50"},
        {-2.5, 20, true, ",", "-2,5000000000000000e+00"},
        {0.0, 3, false, ",", "0,000"},
        {-0.0, 3, false, ".", "0.000"},
        {1.5, 6, true, ".", "1.500000e+00"},
        {123456789012345678901.0, 0, false, ".", "123456789012345680000"},
        {12.0, 0, false, ",", "12"},
        {0.001, 19, true, ".", "1.0000000000000000e-03"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(format_real(c.value, c.digits, c.exponent, c.separator), c.expected) << c.expected;
        EXPECT_EQ(format_real_wide(c.value, c.digits, c.exponent, widen(c.separator).c_str()), widen(c.expected))
            << c.expected;
    }
}

TEST(StringsFormatReal, NullSeparatorUsesTheSystemSeparator)
{
    // The C locale's decimal point is ".".
    EXPECT_EQ(format_real(1.25, 2, false), "1.25");
    EXPECT_EQ(format_real_wide(1.25, 2, false), L"1.25");
}

TEST(StringsText, TrimCaseAndComparison)
{
    EXPECT_EQ(trim(std::string(" \t \n")), "");
    EXPECT_EQ(trim(std::string("  a b\t")), "a b");
    EXPECT_EQ(trim(std::wstring(L"\t x  y \n")), L"x  y");
    // 0xA0 is a no-break space in Latin-1 but can also be the last byte of a UTF-8 character (0xC3
    // 0xA0), so trimming it could break text.
    EXPECT_EQ(trim(std::string("\xA0x\xA0")), "\xA0x\xA0");
    EXPECT_EQ(to_lower(std::string("AbC1")), "abc1");
    EXPECT_EQ(to_upper(std::wstring(L"AbC1")), L"ABC1");
    EXPECT_EQ(compare_no_case(std::string("Abc"), std::string("aBC")), 0);
    EXPECT_LT(compare_no_case(std::string("ab"), std::string("abc")), 0);
    EXPECT_GT(compare_no_case(std::wstring(L"abd"), std::wstring(L"ABC")), 0);
    // Bytes compare as unsigned: 'a' is 97 and 0xE9 is 233. As a signed char 0xE9 would be -23 and
    // sort first.
    EXPECT_LT(compare_no_case(std::string("a"), std::string("\xE9")), 0);
    // An empty text contains nothing, not even the empty string, which a non-empty text does
    // contain.
    EXPECT_FALSE(contains(L"", L""));
    EXPECT_TRUE(contains(L"abc", L""));
    EXPECT_TRUE(contains(L"abc", L"bc"));
    EXPECT_FALSE(contains(L"abc", L"cb"));
}

TEST(StringsConvert, WidenAndNarrow)
{
    EXPECT_EQ(widen("abc"), L"abc");
    EXPECT_EQ(narrow(L"ab\x20AC"), "ab?");
}

TEST(StringsConvert, Utf8Encoding)
{
    EXPECT_EQ(to_utf8(L"A\x20AC"), "A\xE2\x82\xAC");
    EXPECT_EQ(to_utf8(std::wstring(1, L'\xE9')), "\xC3\xA9");
    EXPECT_EQ(to_utf8(std::wstring(1, static_cast<wchar_t>(0x1F600))), "\xF0\x9F\x98\x80");
    EXPECT_EQ(to_utf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "?");
    // A lone surrogate is encoded like any other three-byte code, although strict UTF-8 forbids
    // it. The plain decoder accepts it back, see the "surrogate" row below.
    EXPECT_EQ(to_utf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xED\xA0\x80");
}

// Each broken-off sequence gives one U+FFFD (the plain decoder) or one escape per byte (the lossless one), and
// decoding goes on at the byte that broke it: the '/' after an invalid byte stays.
TEST(StringsConvert, Utf8DecodingTable)
{
    const wchar_t R = 0xFFFD;
    // The escape of a byte is a low surrogate: 0xE9 becomes 0xDCE9.
    auto E = [](unsigned byte) { return wchar_t(0xDC00 + byte); };
    struct Case
    {
        const char* what;
        std::string bytes;
        std::wstring plain;
        std::wstring escaped;
    };
    // A prefix that could still become valid counts as one broken sequence: 0xE2 0x82 gives one
    // U+FFFD. In 0xE0 0x80 0x80 the second byte already rules out a valid character, so each byte
    // counts alone and gives three.
    const Case cases[] = {
        {"valid", "a\xE2\x82\xAC", std::wstring(L"a") + wchar_t(0x20AC), std::wstring(L"a") + wchar_t(0x20AC)},
        {"four bytes", "\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600)), std::wstring(1, wchar_t(0x1F600))},
        {"largest", "\xF4\x8F\xBF\xBF", std::wstring(1, wchar_t(0x10FFFF)), std::wstring(1, wchar_t(0x10FFFF))},
        {"lone continuation", "\x80x", std::wstring(1, R) + L"x", std::wstring(1, E(0x80)) + L"x"},
        {"invalid lead then slash", "\xFF/x", std::wstring(1, R) + L"/x", std::wstring(1, E(0xFF)) + L"/x"},
        {"Latin-1 name", "\xE9t\xE9.pvxml", std::wstring(1, R) + L"t" + R + L".pvxml",
         std::wstring(1, E(0xE9)) + L"t" + E(0xE9) + L".pvxml"},
        {"two-byte lead then slash", "\xC3/b", std::wstring(1, R) + L"/b", std::wstring(1, E(0xC3)) + L"/b"},
        {"three-byte lead, one good, then slash", "\xE2\x82/b", std::wstring(1, R) + L"/b",
         std::wstring{E(0xE2), E(0x82)} + L"/b"},
        {"four-byte lead, two good, then slash", "a\xF0\x9F\x98/", std::wstring(L"a") + R + L"/",
         std::wstring(L"a") + E(0xF0) + E(0x9F) + E(0x98) + L"/"},
        {"not a continuation", "\xE2\x28\xA1", std::wstring{R, L'(', R}, std::wstring{E(0xE2), L'(', E(0xA1)}},
        {"truncated at the end", "\xC3", std::wstring(1, R), std::wstring(1, E(0xC3))},
        {"truncated three", "\xE2\x82", std::wstring(1, R), std::wstring{E(0xE2), E(0x82)}},
        {"overlong two", "\xC0\xAF", std::wstring(2, R), std::wstring{E(0xC0), E(0xAF)}},
        {"overlong three", "\xE0\x80\x80", std::wstring(3, R), std::wstring{E(0xE0), E(0x80), E(0x80)}},
        {"overlong four", "\xF0\x8F\xBF\xBF", std::wstring(4, R), std::wstring{E(0xF0), E(0x8F), E(0xBF), E(0xBF)}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::wstring(4, R), std::wstring{E(0xF4), E(0x90), E(0x80), E(0x80)}},
        {"lead F5", "\xF5\x80!", std::wstring(2, R) + L"!", std::wstring{E(0xF5), E(0x80)} + L"!"},
        {"surrogate", "\xED\xA0\x80", std::wstring(1, wchar_t(0xD800)), std::wstring{E(0xED), E(0xA0), E(0x80)}},
        {"last before surrogates", "\xED\x9F\xBF", std::wstring(1, wchar_t(0xD7FF)), std::wstring(1, wchar_t(0xD7FF))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(from_utf8(c.bytes), c.plain);
        EXPECT_EQ(from_utf8_escaped(c.bytes), c.escaped);
        EXPECT_EQ(to_utf8_escaped(from_utf8_escaped(c.bytes)), c.bytes);
    }
}

// Every byte string survives the lossless round trip; the escapes pass through the native string holder's
// UTF-16 too, and the plain encoder never writes one as a raw byte.
TEST(StringsConvert, EscapedBytesRoundTripUnchanged)
{
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // A valid character, then the UTF-8 form of 0xDCE9, itself an escape code. Decoded as one
    // character, it would be written back as the single byte 0xE9, so the lossless decoder must
    // escape its three bytes separately.
    all += "\xC3\xA9\xED\xB3\xA9";
    EXPECT_EQ(to_utf8_escaped(from_utf8_escaped(all)), all);
    const std::wstring escaped = from_utf8_escaped("a\xE9/b");
    EXPECT_EQ(from_utf16(to_utf16(escaped)), escaped);
    EXPECT_EQ(to_utf8(escaped), "a\xED\xB3\xA9/b");
}

TEST(StringsConvert, Utf16)
{
    // 0x1F600 - 0x10000 = 0xF600; its upper ten bits 0x3D give 0xD83D, its lower ten bits 0x200
    // give 0xDE00.
    EXPECT_EQ(to_utf16(std::wstring(1, wchar_t(0x1F600))), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(to_utf16(std::wstring(1, wchar_t(0x110000))), std::u16string(1, char16_t(0xFFFD)));
    EXPECT_EQ(from_utf16(std::u16string(u"\xD83D\xDE00")), std::wstring(1, wchar_t(0x1F600)));
    // An unpaired high surrogate does not take the unit after it.
    const std::u16string lost_a = {char16_t(0xD83D), char16_t(0x0041)};
    EXPECT_EQ(from_utf16(lost_a), std::wstring(1, wchar_t(0xFFFD)) + L"A");
    const std::u16string lone_low = {char16_t(0xDC00), char16_t(0x0042)};
    // Unlike the lone 0xDCE9 that survives in the round trip above, 0xDC00 is replaced: it would
    // stand for byte 0, which is never escaped as it is plain ASCII.
    EXPECT_EQ(from_utf16(lone_low), std::wstring(1, wchar_t(0xFFFD)) + L"B");
    const std::u16string trailing_high = {char16_t(0x0043), char16_t(0xD800)};
    EXPECT_EQ(from_utf16(trailing_high), std::wstring(L"C") + wchar_t(0xFFFD));
}

TEST(StringsConvert, MultibyteFallsBackToUtf8)
{
    // The C locale cannot convert the euro sign: the whole text becomes UTF-8.
    const std::wstring text = std::wstring(L"a") + wchar_t(0x20AC);
    EXPECT_EQ(to_multibyte(text), "a\xE2\x82\xAC");
    EXPECT_EQ(from_multibyte("a\xE2\x82\xAC"), text);
    // The explicit length keeps the embedded null in the input; the conversion ends there and
    // drops "cd".
    EXPECT_EQ(to_multibyte(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(from_multibyte("plain"), L"plain");
}
