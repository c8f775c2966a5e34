// Number format of the user's locale, as the C library reports it.
#pragma once

#include <string>

namespace Zelk::Platform
{

// The decimal separator of the C library's current locale (never empty; "." by default), or the
// one set by set_decimal_separator_override.
std::wstring get_decimal_separator();

// Makes get_decimal_separator answer the given text whatever the locale, so that tests can run in
// another writing of numbers; an empty text restores the locale's separator.
void set_decimal_separator_override(const std::wstring& separator);

} // namespace Zelk::Platform
