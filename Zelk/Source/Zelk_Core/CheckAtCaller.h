// Consistency checks whose line comes from the compiler: Helpers::raise_check_failed at the caller's place.
#pragma once

#include <string>

namespace Zelk::Helpers
{

// A place in the sources: CallerPlace::current() as a default argument is the caller's file, line and function
// (its plain name). It is taken from the compiler's builtins, which every compiler the tree builds with has;
// std::source_location is not, since clang 14 cannot compile the <source_location> of libstdc++ 12.
class CallerPlace
{
public:
    static constexpr CallerPlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                         const char* function = __builtin_FUNCTION()) noexcept
    {
        return CallerPlace(file, line, function);
    }

    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr unsigned line() const noexcept { return m_line; }
    constexpr const char* function_name() const noexcept { return m_function; }

private:
    constexpr CallerPlace(const char* file, unsigned line, const char* function) noexcept
        : m_file(file), m_line(line), m_function(function)
    {
    }

    const char* m_file;
    unsigned m_line;
    const char* m_function;
};

// CheckFailed "Check failed (%hs): %ls - %hs(%u) : %hs()." at the caller's line, naming the source as the
// check's message always has (a module path without its extension).
[[noreturn]] void raise_check_failed_at(const char* condition, const std::wstring& message, const char* function,
                                        const char* source_name, CallerPlace where = CallerPlace::current());
// The same naming the caller's file.
[[noreturn]] void raise_check_failed_here(const char* condition, const std::wstring& message, const char* function,
                                          CallerPlace where = CallerPlace::current());

} // namespace Zelk::Helpers
