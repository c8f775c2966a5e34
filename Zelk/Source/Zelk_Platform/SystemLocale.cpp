#include "Zelk_Platform/SystemLocale.h"

#include <atomic>
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <cstring>
#include <cwchar>
#include <mutex>

namespace Zelk::Platform
{

namespace
{

struct SeparatorOverride
{
    std::atomic<bool> active{false};
    std::mutex mutex;
    std::wstring separator;
};

SeparatorOverride& separator_override()
{
    static SeparatorOverride instance;
    return instance;
}

// The user's number format, read once for the process from the environment (LC_ALL, LC_NUMERIC, LANG), whatever
// locale the C library's functions run in: the program keeps the classic form for the numbers it writes.
std::wstring read_user_decimal_separator()
{
    const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return L".";
    const char* point = ::nl_langinfo_l(RADIXCHAR, user);
    std::wstring separator = L".";
    if (point != nullptr && point[0] != 0)
    {
        std::mbstate_t state{};
        wchar_t character = 0;
        const std::size_t used = std::mbrtowc(&character, point, std::strlen(point), &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || character == 0)
            separator = std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(point[0])));
        else
            separator = std::wstring(1, character);
    }
    ::freelocale(user);
    return separator;
}

const std::wstring& user_decimal_separator()
{
    // Made once, also when several threads ask at the same time; only read afterwards.
    static const std::wstring separator = read_user_decimal_separator();
    return separator;
}

} // namespace

std::wstring get_decimal_separator()
{
    SeparatorOverride& replaced = separator_override();
    if (replaced.active.load(std::memory_order_acquire))
    {
        const std::lock_guard<std::mutex> lock(replaced.mutex);
        if (!replaced.separator.empty())
            return replaced.separator;
    }
    return user_decimal_separator();
}

void set_decimal_separator_override(const std::wstring& separator)
{
    SeparatorOverride& replaced = separator_override();
    const std::lock_guard<std::mutex> lock(replaced.mutex);
    replaced.separator = separator;
    replaced.active.store(!separator.empty(), std::memory_order_release);
}

} // namespace Zelk::Platform
