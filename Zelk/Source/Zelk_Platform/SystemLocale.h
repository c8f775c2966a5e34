// Number format of the user's locale, as the C library reports it.
#pragma once

#include <string>

namespace Zelk::Platform {

// The decimal separator of the C library's current locale (never empty; "." by default).
std::wstring get_decimal_separator();

} // namespace Zelk::Platform
