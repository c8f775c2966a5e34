// The texts of the numeric edit: reading what the user typed (clamped to a range) and the
// canonical form the edit shows, for signed integers, reals and hexadecimal numbers.
#pragma once

#include <cstdint>
#include <string>

namespace Controls::NumericText
{

// Base 10 after leading white space up to the first character that does not belong to the number
// (no digits give 0), clamped.
std::int32_t read_integer(const std::wstring& text, std::int32_t minimum, std::int32_t maximum);
// The number in the user's locale (else the leading number with a point; 0 for none), clamped; a
// result that is not a number becomes the maximum.
double read_real(const std::wstring& text, double minimum, double maximum);
// Hexadecimal with an optional 0x (0 when it cannot be read, 4294967295 when too large), clamped.
std::uint32_t read_hex(const std::wstring& text, std::uint32_t minimum, std::uint32_t maximum);

std::wstring integer_text(std::int32_t value);
// Upper-case digits, padded with '0' to the digits of the maximum.
std::wstring hex_text(std::uint32_t value, std::uint32_t maximum);
// Ten decimals with the user's separator, trailing zeros (and a bare separator) dropped unless the
// fractional part is below 1e-10 and not 0.
std::wstring real_text(double value);

// The characters the edit accepts for a range: the longer end's text plus one (integers; so a negative
// minimum can be typed whole), the maximum's hexadecimal digits, or 100 (reals).
std::uint32_t integer_max_length(std::int32_t minimum, std::int32_t maximum);
std::uint32_t hex_max_length(std::uint32_t maximum);
constexpr std::uint32_t REAL_MAX_LENGTH = 100;

// The first character of the user's decimal separator.
wchar_t decimal_separator();

} // namespace Controls::NumericText
