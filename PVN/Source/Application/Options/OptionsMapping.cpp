#include "Application/Options/OptionsMapping.h"

#include <cwctype>
#include <limits>

namespace PVN
{

namespace
{

const std::int32_t PASS_COUNTS[OptionsMapping::PASSES_ITEMS] = {3, 4, 5, 1, 0};
const std::int32_t ITEM_OF_MODE[5] = {4, 3, 0, 1, 2};
const std::int32_t TAB_OF_PAGE[6] = {0, 1, 3, 4, 2, 5};
const wchar_t* const HELP_TEXTS[6] = {L"Help: Interface Options", L"Help: Filter Editor Options",
                                      L"Help: Rendering Options", L"Help: Scripts Options",
                                      L"Help: Gamma Options",     L"Help: Online Options"};
const std::int32_t HELP_TOPICS[6] = {15, 16, 17, 18, 19, 20};

} // namespace

std::int32_t OptionsMapping::get_pass_count(std::int32_t item)
{
    return item >= 0 && item < PASSES_ITEMS ? PASS_COUNTS[item] : -1;
}

std::int32_t OptionsMapping::get_passes_item(std::int32_t mode)
{
    return mode >= 0 && mode < 5 ? ITEM_OF_MODE[mode] : -1;
}

std::uint64_t OptionsMapping::read_port(const std::wstring& text)
{
    std::size_t index = 0;
    while (index < text.size() && std::iswspace(text[index]))
        ++index;
    const std::uint64_t saturated = std::numeric_limits<std::uint32_t>::max() * 16ull;
    std::uint64_t number = 0;
    for (; index < text.size() && text[index] >= L'0' && text[index] <= L'9'; ++index)
        number = number > saturated ? number : number * 10 + static_cast<std::uint64_t>(text[index] - L'0');
    return number;
}

std::uint32_t OptionsMapping::get_written_port(const std::wstring& text)
{
    const std::uint64_t number = read_port(text);
    if (number == 0)
        return 8080;
    return number > 65535 ? 65535 : static_cast<std::uint32_t>(number);
}

std::wstring OptionsMapping::check_proxy(const std::wstring& host, const std::wstring& port)
{
    if (host.empty())
        return L"The host name must not be empty.";
    if (port.empty())
        return L"The port number must not be empty.";
    const std::uint64_t number = read_port(port);
    if (number < 1 || number > 65535)
        return L"The port number must be between 1 and 65535.";
    return std::wstring();
}

std::int32_t OptionsMapping::get_tab_of_page(std::uint32_t page)
{
    return page < 6 ? TAB_OF_PAGE[page] : -1;
}

const wchar_t* OptionsMapping::get_help_text(std::int32_t tab)
{
    return tab >= 0 && tab < 6 ? HELP_TEXTS[tab] : L"";
}

std::int32_t OptionsMapping::get_help_topic(std::int32_t tab)
{
    return tab >= 0 && tab < 6 ? HELP_TOPICS[tab] : -1;
}

} // namespace PVN
