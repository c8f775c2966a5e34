// Text operations: printf-style formatting, real numbers, trimming, case, comparison and
// conversions between wide (UTF-32), narrow, UTF-8, UTF-16 and multibyte text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace Zelk::Strings
{

// Largest formatting buffer in characters; longer results give a fixed diagnostic text.
constexpr std::size_t FORMAT_BUFFER_MAX_SIZE = 0x100000;

// printf-style formatting. Wide arguments are "%ls", narrow ones "%hs", addresses "%p".
// Never throws for bad input: an illegal sequence or an oversized result yields a fixed text.
std::string format(const char* format_string, ...);
std::wstring format(const wchar_t* format_string, ...);
std::string vformat(const char* format_string, va_list arguments);
std::wstring vformat(const wchar_t* format_string, va_list arguments);

// Real number with digits after the separator, in fixed or exponent notation. Fixed
// notation keeps at most 17 significant digits (later ones become "0"); exponent notation
// at most 16 digits after the point. A null separator means the system's decimal separator.
std::string format_real(double value, unsigned digits, bool exponent, const char* separator = nullptr);
std::wstring format_real(double value, unsigned digits, bool exponent, const wchar_t* separator);
std::wstring format_real_wide(double value, unsigned digits, bool exponent, const wchar_t* separator = nullptr);

// Copy without leading and trailing white space (global locale's ctype).
std::string trim(const std::string& text);
std::wstring trim(const std::wstring& text);

std::string to_lower(const std::string& text);
std::wstring to_lower(const std::wstring& text);
std::string to_upper(const std::string& text);
std::wstring to_upper(const std::wstring& text);

// Case-insensitive comparison: sign of the first difference, else of the length difference.
int compare_no_case(const std::string& a, const std::string& b);
int compare_no_case(const std::wstring& a, const std::wstring& b);

// True when needle occurs in haystack; an empty haystack never contains anything.
bool contains(const std::wstring& haystack, const std::wstring& needle);

// Byte by byte through the global locale's ctype; characters without a narrow form become "?".
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

// Well-formed UTF-8. Decoding gives one U+FFFD for each broken-off sequence and resumes at the byte that
// broke it, so a valid character after an invalid byte is never lost.
std::string to_utf8(const std::wstring& text);
std::wstring from_utf8(const std::string& text);
// Lossless form for byte strings that need not be UTF-8 (file names): each undecodable byte b becomes the
// character U+DC00 + b (U+DC80..U+DCFF), which encoding writes back as the byte, so that any bytes survive
// the round trip unchanged; valid UTF-8 decodes as with from_utf8.
std::string to_utf8_escaped(const std::wstring& text);
std::wstring from_utf8_escaped(const std::string& text);
// Unpaired surrogates become U+FFFD, except the escapes above, which are kept.
std::u16string to_utf16(const std::wstring& text);
std::wstring from_utf16(const std::u16string& text);
std::wstring from_utf16(const char16_t* units, std::size_t count);

// The C library's conversion of the current locale, falling back to UTF-8 for the whole
// text when a character cannot be converted. Both stop at the first 0 character.
std::string to_multibyte(const std::wstring& text);
std::wstring from_multibyte(const std::string& text);

} // namespace Zelk::Strings
