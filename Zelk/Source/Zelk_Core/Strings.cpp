/*
 * Formats text and numbers and converts strings between narrow, wide, UTF-8, UTF-16 and the C
 * library's multibyte encoding. The variadic format functions pass their arguments to vformat,
 * which retries with a growing buffer, and real numbers are built on top of format and then
 * corrected digit by digit. Case mapping, trimming and widen/narrow depend on the global C++
 * locale, whereas the multibyte conversions and the decimal point depend on the C locale. The
 * UTF-8 and UTF-16 code uses neither. Conversions substitute a character or fall back to UTF-8 for
 * input they cannot represent, instead of throwing.
 */
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale>
#include <vector>

#include "Zelk_Platform/SystemLocale.h"

namespace Zelk::Strings
{

namespace
{

constexpr std::size_t GROWTH_STEP_MAX = 4096;
// Seventeen significant digits are enough to tell any two doubles apart.
constexpr std::size_t SIGNIFICANT_DIGITS = 17;
// Digits after the point; with the one before it they make up SIGNIFICANT_DIGITS.
constexpr unsigned EXPONENT_DIGITS_MAX = 16;
constexpr wchar_t REPLACEMENT_CHARACTER = 0xFFFD;

// Next buffer size after a failed attempt; 0 when the limit is exceeded.
std::size_t grow_format_size(std::size_t size)
{
    // Doubles small sizes and adds a fixed step to larger ones: 40 becomes 80, but 5000 becomes
    // 9096.
    size += std::min(size, GROWTH_STEP_MAX);
    return size > FORMAT_BUFFER_MAX_SIZE ? 0 : size;
}

const std::ctype<char>& narrow_ctype()
{
    // The facet is owned by the locales that hold it, here the global one, so use the reference at
    // once and do not store it across a change of the global locale.
    return std::use_facet<std::ctype<char>>(std::locale());
}
const std::ctype<wchar_t>& wide_ctype()
{
    return std::use_facet<std::ctype<wchar_t>>(std::locale());
}

} // namespace

std::string format(const char* format_string, ...)
{
    va_list arguments;
    va_start(arguments, format_string);
    std::string result = vformat(format_string, arguments);
    va_end(arguments);
    return result;
}

std::wstring format(const wchar_t* format_string, ...)
{
    va_list arguments;
    va_start(arguments, format_string);
    std::wstring result = vformat(format_string, arguments);
    va_end(arguments);
    return result;
}

namespace
{

// Keeps the caller's errno across formatting: messages are often formatted between a
// failed call and the exception that reads its errno.
class ErrnoKeeper
{
public:
    ErrnoKeeper() : m_saved(errno) {}
    ~ErrnoKeeper() { errno = m_saved; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int m_saved;
};

} // namespace

std::string vformat(const char* format_string, va_list arguments)
{
    // Declared first and so destroyed last: errno is put back on each return path, after the
    // buffer has been freed.
    const ErrnoKeeper errno_keeper;
    // A first guess that spares most short messages a retry: "%d items" has 8 characters and
    // starts with 32. An empty format gives 0, which could not grow by doubling, so it returns
    // early.
    std::size_t size = 4 * std::strlen(format_string);
    if (size == 0)
        return std::string();
    std::vector<char> buffer(size + 1, 0);
    for (;;)
    {
        // Formatting uses up an argument list, and the loop may need it again, so each attempt
        // works on its own copy.
        va_list copy;
        va_copy(copy, arguments);
        // A stale errno must not pass for the formatter's verdict.
        errno = 0;
        const int count = std::vsnprintf(buffer.data(), size, format_string, copy);
        const int error = errno;
        va_end(copy);
        // vsnprintf returns the length the full text needs even when it had to cut it, so a
        // nonnegative count alone does not prove that the text fitted.
        if (count >= 0)
        {
            // A text that exactly fills the buffer is formatted again in a larger one.
            if (static_cast<std::size_t>(count) < size - 1)
                break;
        }
        else if (error == EILSEQ)
        {
            // Failures come back as the resulting text, not as an exception; the same holds for
            // the size limit below.
            return std::string("Zelk::Strings::vformat(narrow) occured an illegal Unicode sequence. Format string: ") +
                   format_string;
        }
        size = grow_format_size(size);
        if (size == 0)
            return "Zelk::Strings::vformat(narrow) buffer exceeded the FORMAT_BUFFER_MAX_SIZE.";
        buffer.assign(size + 1, 0);
    }
    // The buffer has size + 1 elements, so this index is valid. The result is read up to the first
    // null, so a null character written by %c ends it early.
    buffer[size] = 0;
    return std::string(buffer.data());
}

std::wstring vformat(const wchar_t* format_string, va_list arguments)
{
    const ErrnoKeeper errno_keeper;
    std::size_t size = 4 * std::wcslen(format_string);
    if (size == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(size + 1, 0);
    for (;;)
    {
        va_list copy;
        va_copy(copy, arguments);
        // A stale errno must not pass for the formatter's verdict.
        errno = 0;
        const int count = std::vswprintf(buffer.data(), size, format_string, copy);
        const int error = errno;
        va_end(copy);
        // Unlike vsnprintf, vswprintf returns a negative number when the text does not fit, so a
        // nonnegative count means a complete text. A negative count without EILSEQ is taken as a
        // buffer that is too small.
        if (count >= 0)
            break;
        if (error == EILSEQ)
            return std::wstring(L"Zelk::Strings::vformat(wide) occured an illegal Unicode sequence. Format string: ") +
                   format_string;
        size = grow_format_size(size);
        if (size == 0)
            return L"Zelk::Strings::vformat(wide) buffer exceeded the FORMAT_BUFFER_MAX_SIZE.";
        buffer.assign(size + 1, 0);
    }
    buffer[size] = 0;
    return std::wstring(buffer.data());
}

namespace
{

// The digits of a real number in fixed or exponent notation; `point` is the C library's
// decimal point as it appears in the text, `separator` its replacement.
template <class Char>
std::basic_string<Char> format_real_text(double value, unsigned digits, bool exponent, Char point, Char separator,
                                         std::basic_string<Char> (*convert)(const std::string&))
{
    using Text = std::basic_string<Char>;
    if (exponent)
    {
        // The inner call writes the format for the outer one: 3 digits give "%.3e". More than 16
        // digits are cut to 16 here, while the fixed form below pads with zeros instead.
        Text text = convert(format(format("%%.%ue", std::min(digits, EXPONENT_DIGITS_MAX)).c_str(), value));
        const auto position = text.find(point);
        if (position != Text::npos)
            text[position] = separator;
        return text;
    }

    // The sign is left out so that text positions count digits only, and is added again at the
    // end. Since -0.0 < 0 is false, negative zero loses its sign in this form but keeps it in the
    // exponent form; -0.001 with 2 digits gives "-0.00".
    const double magnitude = std::fabs(value);
    Text text = convert(format(format("%%.%uf", digits).c_str(), magnitude));
    const auto point_position = text.find(point);
    // Without the point the digits form one unbroken run, so the replacement below can cross the
    // place where it stood.
    if (point_position != Text::npos)
        text.erase(point_position, 1);

    // Digits beyond the 17th significant one are not held by a double: take the 17 correctly
    // rounded ones from the exponent form and write zeros after them.
    const auto first = text.find_first_not_of(static_cast<Char>('0'));
    // 0.1 with 20 digits prints as 0.10000000000000000555. The run without the point has 21
    // characters and its first nonzero digit at 1, and 1 + 17 < 21, so the mantissa
    // 10000000000000001 goes in and the last three digits become zeros: 0.10000000000000001000.
    // Texts without a nonzero digit are left alone.
    if (first != Text::npos && first + SIGNIFICANT_DIGITS < text.size())
    {
        Text mantissa = convert(format(format("%%.%ue", EXPONENT_DIGITS_MAX).c_str(), magnitude));
        // Removes the point after the leading digit. The exponent part may stay, because only the
        // first 17 characters are copied.
        mantissa.erase(1, 1);
        text.replace(first, SIGNIFICANT_DIGITS, mantissa, 0, SIGNIFICANT_DIGITS);
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(first + SIGNIFICANT_DIGITS), text.end(),
                  static_cast<Char>('0'));
    }

    if (point_position != Text::npos)
        text.insert(point_position, 1, separator);
    if (value < 0)
        text.insert(text.begin(), static_cast<Char>('-'));
    return text;
}

char locale_decimal_point()
{
    // This has to be the C library's own setting, since snprintf writes that point into the text
    // that format_real_text searches. Only its first byte is used.
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr || conventions->decimal_point[0] == 0)
        return '.';
    return conventions->decimal_point[0];
}

// Stands in for widen in the narrow instantiation, where the digits need no conversion.
std::string keep_narrow(const std::string& text)
{
    return text;
}

} // namespace

std::string format_real(double value, unsigned digits, bool exponent, const char* separator)
{
    // Only the first character of a given separator counts; a null pointer selects the platform's
    // separator, with '.' when that has no narrow form.
    char separator_character;
    if (separator != nullptr)
        separator_character = *separator;
    else
        separator_character = wide_ctype().narrow(Platform::get_decimal_separator()[0], '.');
    return format_real_text<char>(value, digits, exponent, locale_decimal_point(), separator_character, &keep_narrow);
}

std::wstring format_real(double value, unsigned digits, bool exponent, const wchar_t* separator)
{
    return format_real_wide(value, digits, exponent, separator);
}

std::wstring format_real_wide(double value, unsigned digits, bool exponent, const wchar_t* separator)
{
    const wchar_t separator_character = separator != nullptr ? *separator : Platform::get_decimal_separator()[0];
    // The digits are searched after widening, so the point must be widened in the same way to be
    // found.
    const wchar_t point = wide_ctype().widen(locale_decimal_point());
    return format_real_text<wchar_t>(value, digits, exponent, point, separator_character, &widen);
}

std::string trim(const std::string& text)
{
    const auto& ctype = narrow_ctype();
    auto is_space = [&ctype](char c) {
        // Bytes from 0x80 up may be parts of a UTF-8 character, so they never count as space,
        // whatever the locale says about them.
        return static_cast<unsigned char>(c) < 0x80 && ctype.is(std::ctype_base::space, c);
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_space(text[begin]))
        ++begin;
    while (end > begin && is_space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::wstring trim(const std::wstring& text)
{
    // Whole characters are classified here, so the locale's non-ASCII spaces are trimmed too,
    // unlike in the narrow version.
    const auto& ctype = wide_ctype();
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && ctype.is(std::ctype_base::space, text[begin]))
        ++begin;
    while (end > begin && ctype.is(std::ctype_base::space, text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string to_lower(const std::string& text)
{
    std::string result(text);
    // The facet maps one element to one element in place, so the length never changes. In narrow
    // text this works on single bytes, not on UTF-8 characters.
    if (!result.empty())
        narrow_ctype().tolower(result.data(), result.data() + result.size());
    return result;
}

std::wstring to_lower(const std::wstring& text)
{
    std::wstring result(text);
    if (!result.empty())
        wide_ctype().tolower(result.data(), result.data() + result.size());
    return result;
}

std::string to_upper(const std::string& text)
{
    std::string result(text);
    if (!result.empty())
        narrow_ctype().toupper(result.data(), result.data() + result.size());
    return result;
}

std::wstring to_upper(const std::wstring& text)
{
    std::wstring result(text);
    if (!result.empty())
        wide_ctype().toupper(result.data(), result.data() + result.size());
    return result;
}

namespace
{

// Orders by element value, and a text that is the beginning of the other comes first: "ab" against
// "abc" gives -1. Value sets how elements are compared; unsigned char puts bytes from 0x80 up
// after ASCII even where char is signed.
template <class Value, class Text>
int compare_lowered(const Text& a, const Text& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        const Value x = static_cast<Value>(a[i]);
        const Value y = static_cast<Value>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

int compare_no_case(const std::string& a, const std::string& b)
{
    return compare_lowered<unsigned char>(to_lower(a), to_lower(b));
}

int compare_no_case(const std::wstring& a, const std::wstring& b)
{
    return compare_lowered<std::int32_t>(to_lower(a), to_lower(b));
}

bool contains(const std::wstring& haystack, const std::wstring& needle)
{
    // An empty needle is found in any nonempty haystack, but an empty haystack contains nothing,
    // not even an empty needle.
    return !haystack.empty() && haystack.find(needle) != std::wstring::npos;
}

// Converts each byte on its own through the locale, so the length stays the same and UTF-8
// sequences are not joined; use from_utf8 for those.
std::wstring widen(const std::string& text)
{
    std::wstring result(text.size(), 0);
    if (!text.empty())
        wide_ctype().widen(text.data(), text.data() + text.size(), result.data());
    return result;
}

std::string narrow(const std::wstring& text)
{
    std::string result(text.size(), 0);
    // A character without a narrow form becomes '?', so the way back through widen can lose text.
    if (!text.empty())
        wide_ctype().narrow(text.data(), text.data() + text.size(), '?', result.data());
    return result;
}

namespace
{

// These code points stand for the undecodable bytes 0x80 to 0xFF: 0xDCE9 means the byte 0xE9.
constexpr std::uint32_t ESCAPE_FIRST = 0xDC80;
constexpr std::uint32_t ESCAPE_LAST = 0xDCFF;

void append_utf8(std::string& result, std::uint32_t c)
{
    if (c < 0x80)
    {
        result += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        result += static_cast<char>(0xC0 | (c >> 6));
        result += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // U+20AC takes this branch and gives E2 82 AC. Surrogates are not singled out and also
        // become three bytes.
        result += static_cast<char>(0xE0 | (c >> 12));
        result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        result += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c <= 0x10FFFF)
    {
        result += static_cast<char>(0xF0 | (c >> 18));
        result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        result += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        result += '?';
    }
}

std::string encode_utf8(const std::wstring& text, bool escapes)
{
    std::string result;
    result.reserve(text.size());
    for (const wchar_t character : text)
    {
        // As an unsigned value, a negative wchar_t is far above 0x10FFFF and ends as '?'.
        const auto c = static_cast<std::uint32_t>(character);
        if (escapes && c >= ESCAPE_FIRST && c <= ESCAPE_LAST)
            result += static_cast<char>(c - ESCAPE_FIRST + 0x80);
        else
            append_utf8(result, c);
    }
    return result;
}

// No overlong forms, nothing above U+10FFFF; surrogate code points decode like any other, except with
// `escapes`, whose substitutes are surrogates themselves. A sequence that breaks off gives one substitute
// for the bytes read so far and decoding resumes at the byte that broke it, so that no valid character
// (a '/' for one) is ever swallowed. The substitute is U+FFFD, or with `escapes` one U+DC80..U+DCFF per
// undecodable byte (its value plus U+DC00), which `encode_utf8` turns back into the byte.
std::wstring decode_utf8(const std::string& text, bool escapes)
{
    std::wstring result;
    result.reserve(text.size());
    const std::size_t size = text.size();
    auto byte = [&text](std::size_t index) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[index]));
    };
    std::size_t i = 0;
    while (i < size)
    {
        const std::uint32_t b = byte(i);
        if (b < 0x80)
        {
            // A run of ASCII characters goes over at once.
            std::size_t end = i + 1;
            while (end < size && byte(end) < 0x80)
                ++end;
            result.append(text.data() + i, text.data() + end);
            i = end;
            continue;
        }
        // A length of 0 marks a byte that cannot start a sequence: 0x80 to 0xC1 and 0xF5 to 0xFF.
        // 0xC0 and 0xC1 could only begin overlong forms.
        std::size_t length = 0;
        // Allowed range of the next byte. Some lead bytes narrow it for the second byte: 0xE0 and
        // 0xF0 to shut out overlong forms, 0xF4 to stay within U+10FFFF.
        std::uint32_t low = 0x80;
        std::uint32_t high = 0xBF;
        std::uint32_t code = 0;
        if (b >= 0xC2 && b <= 0xDF)
        {
            length = 2;
            code = b & 0x1F;
        }
        else if (b >= 0xE0 && b <= 0xEF)
        {
            length = 3;
            code = b & 0x0F;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED && escapes)
                high = 0x9F;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            length = 4;
            code = b & 0x07;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        }
        // Counts the bytes taken, lead byte included; a byte that breaks the sequence is not
        // counted. For E2 82 2F it ends at 2, so one substitute is written and the '/' is decoded
        // next.
        std::size_t read = 1;
        while (length != 0 && read < length && i + read < size)
        {
            const std::uint32_t next = byte(i + read);
            if (next < low || next > high)
                break;
            code = (code << 6) | (next & 0x3F);
            // The narrowed range applies to the second byte only; later ones may be any
            // continuation byte.
            low = 0x80;
            high = 0xBF;
            ++read;
        }
        if (length != 0 && read == length)
        {
            result += static_cast<wchar_t>(code);
        }
        else if (escapes)
        {
            // Each byte here is at least 0x80, being a bad or unfinished lead byte or an accepted
            // continuation byte, so the sum stays within the escape range.
            for (std::size_t k = 0; k < read; ++k)
                result += static_cast<wchar_t>(0xDC00 + byte(i + k));
        }
        else
        {
            result += REPLACEMENT_CHARACTER;
        }
        // At least 1, so the loop moves on even after an invalid lead byte.
        i += read;
    }
    return result;
}

} // namespace

std::string to_utf8(const std::wstring& text)
{
    return encode_utf8(text, false);
}

std::wstring from_utf8(const std::string& text)
{
    return decode_utf8(text, false);
}

std::string to_utf8_escaped(const std::wstring& text)
{
    return encode_utf8(text, true);
}

std::wstring from_utf8_escaped(const std::string& text)
{
    return decode_utf8(text, true);
}

std::u16string to_utf16(const std::wstring& text)
{
    std::u16string result;
    result.reserve(text.size());
    for (const wchar_t character : text)
    {
        const std::uint32_t c = static_cast<std::uint32_t>(character);
        if (c < 0x10000)
        {
            // Surrogate values pass through unchanged, which carries the escapes for undecodable
            // bytes into UTF-16.
            result += static_cast<char16_t>(c);
        }
        else if (c > 0x10FFFF)
        {
            result += static_cast<char16_t>(0xFFFD);
        }
        else
        {
            // 0xD7C0 is 0xD800 - (0x10000 >> 10), which saves subtracting 0x10000 first. U+1F600
            // gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 | 0x200 = 0xDE00.
            result += static_cast<char16_t>(0xD7C0 + (c >> 10));
            result += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
    }
    return result;
}

std::wstring from_utf16(const char16_t* units, std::size_t count)
{
    std::wstring result;
    result.reserve(count);
    std::size_t i = 0;
    while (i < count)
    {
        const std::uint32_t u = units[i];
        if (u < 0xD800 || u > 0xDFFF)
        {
            result += static_cast<wchar_t>(u);
            // The check against count comes before the second unit is read, so a high surrogate at
            // the very end counts as unpaired.
            i += 1;
        }
        else if (u < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            result += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            i += 2;
        }
        else
        {
            // An unpaired surrogate; the escapes of undecodable file-name bytes are kept as they are.
            result += (u >= ESCAPE_FIRST && u <= ESCAPE_LAST) ? static_cast<wchar_t>(u) : REPLACEMENT_CHARACTER;
            i += 1;
        }
    }
    return result;
}

std::wstring from_utf16(const std::u16string& text)
{
    return from_utf16(text.data(), text.size());
}

std::string to_multibyte(const std::wstring& text)
{
    // Cuts the text at its first null, where wcsrtombs stops as well, so that the UTF-8 fallback
    // covers the same characters.
    const std::wstring source(text.c_str());
    std::mbstate_t state{};
    const wchar_t* cursor = source.c_str();
    // A null destination only measures the length, without the terminator. The result -1 means
    // that some character has no form in the C locale, and then the whole text is written as
    // UTF-8, not just that character.
    const std::size_t length = std::wcsrtombs(nullptr, &cursor, 0, &state);
    if (length == static_cast<std::size_t>(-1))
        return to_utf8(source);
    std::string result(length, 0);
    // The second pass must begin with a fresh shift state and at the start of the source, or its
    // output could differ from the measured length.
    state = std::mbstate_t{};
    cursor = source.c_str();
    // The limit equals the measured length, so no terminator is written and a full conversion
    // returns exactly that number.
    if (std::wcsrtombs(result.data(), &cursor, length, &state) != length)
        return to_utf8(source);
    return result;
}

std::wstring from_multibyte(const std::string& text)
{
    // Works in the same two passes as to_multibyte. One byte sequence that is invalid in the C
    // locale makes the whole text decode as UTF-8, where undecodable parts become U+FFFD.
    const std::string source(text.c_str());
    std::mbstate_t state{};
    const char* cursor = source.c_str();
    const std::size_t length = std::mbsrtowcs(nullptr, &cursor, 0, &state);
    if (length == static_cast<std::size_t>(-1))
        return from_utf8(source);
    std::wstring result(length, 0);
    state = std::mbstate_t{};
    cursor = source.c_str();
    if (std::mbsrtowcs(result.data(), &cursor, length, &state) != length)
        return from_utf8(source);
    return result;
}

} // namespace Zelk::Strings
