#include "Application/Browser/Logic/UnsafeScripts.h"

#include "PVNCommon/Preferences/Options.h"

namespace PVN::UnsafeScripts
{

Behaviour behaviour(std::uint32_t notification_type)
{
    switch (notification_type)
    {
    case PVNCommon::UNSAFE_SCRIPTS_ASK:
        return Behaviour::Ask;
    case PVNCommon::UNSAFE_SCRIPTS_OPEN:
        return Behaviour::Open;
    default:
        return Behaviour::Refuse;
    }
}

bool tells_refusal(std::uint32_t notification_type)
{
    return notification_type == PVNCommon::UNSAFE_SCRIPTS_REFUSE;
}

} // namespace PVN::UnsafeScripts
