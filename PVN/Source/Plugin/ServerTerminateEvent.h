// Posted by the serving task when the application has gone or closed its pipe: the start selector's wait ends.
#pragma once

#include "Zelk_Core/Environment.h"

namespace PVN_Plugin
{

class ServerTerminateEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ServerTerminateEvent)
};

} // namespace PVN_Plugin
