// Number format of the user's locale.
#pragma once

#include <string>

namespace Zelk::Platform
{

// The decimal separator of the user's locale, read once for the process from the environment (never
// empty; "." when the environment names no locale the C library has), or the one set by
// set_decimal_separator_override.
std::wstring get_decimal_separator();

// Makes get_decimal_separator answer the given text whatever the locale, so that tests can run in
// another writing of numbers; an empty text restores the locale's separator.
void set_decimal_separator_override(const std::wstring& separator);

} // namespace Zelk::Platform
