// Writing mark-up in tests: "<x>" stands for the tag x ("[", a carriage return, x, "]", a
// carriage return).
#pragma once

#include <string>

namespace WidgetTests
{

inline std::wstring markup(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
    {
        if (c == L'<')
            out += L"[\r";
        else if (c == L'>')
            out += L"]\r";
        else
            out += c;
    }
    return out;
}

} // namespace WidgetTests
