// What opening a filter with unsafe scripts does under the option Scripts/UnsafeScriptNotificationType.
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

} // namespace PVN::UnsafeScripts
