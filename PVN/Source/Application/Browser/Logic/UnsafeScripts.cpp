#include "Application/Browser/Logic/UnsafeScripts.h"

namespace PVN::UnsafeScripts
{

Behaviour behaviour(std::uint32_t notification_type)
{
    switch (notification_type)
    {
    case 0:
        return Behaviour::Ask;
    case 2:
        return Behaviour::Open;
    default:
        return Behaviour::Refuse;
    }
}

bool tells_refusal(std::uint32_t notification_type)
{
    return notification_type == 1;
}

} // namespace PVN::UnsafeScripts
