// What opening a filter with unsafe scripts does under the option Scripts/UnsafeScriptNotificationType, and the
// texts of its two message boxes.
#pragma once

#include <cstdint>

namespace PVN::UnsafeScripts
{

enum class Behaviour
{
    Ask,
    Refuse,
    Open,
};

// 0 ask, 1 refuse with a message, 2 open without a question; any other value refuses without one.
Behaviour behaviour(std::uint32_t notification_type);
// Whether the refusal is told (option 1 only).
bool tells_refusal(std::uint32_t notification_type);

constexpr const wchar_t* QUESTION = L"The filter you are trying to open contains unsafe scripts that may potentially "
                                    L"harm your computer. Open this filter?";
constexpr const wchar_t* REFUSAL = L"The filter you are trying to open contains unsafe scripts. Parvane is currently "
                                   L"configured not to open such filters. You can change this in Tools > Options > "
                                   L"Scripts.";

} // namespace PVN::UnsafeScripts
