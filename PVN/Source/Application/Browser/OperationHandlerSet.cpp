#include "Application/Browser/OperationHandlerSet.h"

namespace PVN
{

void OperationHandlerSet::subscribe(Zelk::OS::Environment& environment) const
{
    for (const auto& handler : m_handlers)
        environment.add_handler(*handler);
}

void OperationHandlerSet::unsubscribe(Zelk::OS::Environment& environment) const
{
    for (const auto& handler : m_handlers)
        if (environment.has_handler(*handler))
            environment.remove_handler(*handler);
}

bool OperationHandlerSet::is_subscribed(const Zelk::OS::Environment& environment) const
{
    for (const auto& handler : m_handlers)
        if (environment.has_handler(*handler))
            return true;
    return false;
}

} // namespace PVN
