#include "Zelk_Platform/SystemLocale.h"

#include <atomic>
#include <clocale>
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
    const std::lconv* conventions = std::localeconv();
    const char* point = conventions != nullptr ? conventions->decimal_point : nullptr;
    if (point == nullptr || point[0] == 0)
        return L".";
    std::mbstate_t state{};
    wchar_t character = 0;
    const std::size_t used = std::mbrtowc(&character, point, std::strlen(point), &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || character == 0)
        return std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(point[0])));
    return std::wstring(1, character);
}

void set_decimal_separator_override(const std::wstring& separator)
{
    SeparatorOverride& replaced = separator_override();
    const std::lock_guard<std::mutex> lock(replaced.mutex);
    replaced.separator = separator;
    replaced.active.store(!separator.empty(), std::memory_order_release);
}

} // namespace Zelk::Platform
