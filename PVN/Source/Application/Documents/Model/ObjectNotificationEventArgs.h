// The record of a notification that an object changed; the sender is the object.
#pragma once

#include "Zelk_Core/Events.h"

namespace PVN
{

class ObjectNotificationEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    explicit ObjectNotificationEventArgs(void* sender) : sender(sender) {}
    void* sender;
};

} // namespace PVN
