// Consistency checks whose line comes from the compiler: Helpers::raise_check_failed at the caller's place.
#pragma once

#include <source_location>
#include <string>

namespace Zelk::Helpers
{

// CheckFailed "Check failed (%hs): %ls - %hs(%u) : %hs()." at the caller's line, naming the source as the
// check's message always has (a module path without its extension).
[[noreturn]] void raise_check_failed_at(const char* condition, const std::wstring& message, const char* function,
                                        const char* source_name,
                                        std::source_location where = std::source_location::current());
// The same naming the caller's file.
[[noreturn]] void raise_check_failed_here(const char* condition, const std::wstring& message, const char* function,
                                          std::source_location where = std::source_location::current());

} // namespace Zelk::Helpers
