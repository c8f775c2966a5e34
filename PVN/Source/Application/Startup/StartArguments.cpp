#include "Application/Startup/StartArguments.h"

#include "Zelk_Core/Kernel.h"

#include <cwchar>

namespace PVN
{

namespace
{

const wchar_t* const HOST_EXCHANGE_ARGUMENT = L".SPK";
const wchar_t* const HOST_WINDOW_ARGUMENT = L".WH";

} // namespace

std::wstring get_start_argument(const std::wstring& name)
{
    return get_start_argument(name, Zelk::Kernel::get_arguments());
}

std::wstring get_start_argument(const std::wstring& name, const std::vector<std::wstring>& arguments)
{
    const std::wstring prefix = name + L":";
    for (const std::wstring& argument : arguments)
        if (argument.compare(0, prefix.size(), prefix) == 0)
            return argument.substr(prefix.size());
    return std::wstring();
}

bool has_start_word(const std::wstring& word)
{
    return has_start_word(word, Zelk::Kernel::get_arguments());
}

bool has_start_word(const std::wstring& word, const std::vector<std::wstring>& arguments)
{
    for (const std::wstring& argument : arguments)
        if (argument == word)
            return true;
    return false;
}

bool is_started_from_host()
{
    return is_started_from_host(Zelk::Kernel::get_arguments());
}

bool is_started_from_host(const std::vector<std::wstring>& arguments)
{
    return !get_start_argument(HOST_EXCHANGE_ARGUMENT, arguments).empty();
}

std::wstring get_host_exchange_name()
{
    return get_start_argument(HOST_EXCHANGE_ARGUMENT);
}

bool get_host_window_handle(unsigned long long& handle)
{
    return get_host_window_handle(handle, Zelk::Kernel::get_arguments());
}

bool get_host_window_handle(unsigned long long& handle, const std::vector<std::wstring>& arguments)
{
    const std::wstring value = get_start_argument(HOST_WINDOW_ARGUMENT, arguments);
    if (value.empty())
        return false;
    unsigned long long number = 0;
    if (std::swscanf(value.c_str(), L"%llX", &number) != 1)
        return false;
    handle = number;
    return true;
}

} // namespace PVN
