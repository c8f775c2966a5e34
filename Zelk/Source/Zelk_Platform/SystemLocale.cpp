#include "Zelk_Platform/SystemLocale.h"

#include <clocale>
#include <cstring>
#include <cwchar>

namespace Zelk::Platform {

std::wstring get_decimal_separator()
{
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

} // namespace Zelk::Platform
