// What a notification message tells its strip: its collapse starts (sent, so the strip holds the other
// messages before the collapse goes on), each step of the collapse with how far the messages below rise, its
// end, and a link chosen in its text.
#pragma once

#include "Zelk_Core/Environment.h"

#include <string>

namespace PVN
{

class NotifyMessageControl;

class NotifyMessageCloseEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(NotifyMessageCloseEvent)
public:
    explicit NotifyMessageCloseEvent(NotifyMessageControl* control) : message(control) {}
    NotifyMessageCloseEvent(const NotifyMessageCloseEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), message(other.message)
    {
    }
    NotifyMessageControl* message;
};

class NotifyMessageAnimateEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(NotifyMessageAnimateEvent)
public:
    NotifyMessageAnimateEvent(NotifyMessageControl* control, double rise) : message(control), offset(rise) {}
    NotifyMessageAnimateEvent(const NotifyMessageAnimateEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), message(other.message), offset(other.offset)
    {
    }
    NotifyMessageControl* message;
    double offset;
};

class NotifyMessageClosedEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(NotifyMessageClosedEvent)
public:
    explicit NotifyMessageClosedEvent(NotifyMessageControl* control) : message(control) {}
    NotifyMessageClosedEvent(const NotifyMessageClosedEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), message(other.message)
    {
    }
    NotifyMessageControl* message;
};

class NotifyMessageActionEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(NotifyMessageActionEvent)
public:
    NotifyMessageActionEvent(NotifyMessageControl* control, std::wstring link)
        : message(control), action(std::move(link))
    {
    }
    NotifyMessageActionEvent(const NotifyMessageActionEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), message(other.message), action(other.action)
    {
    }
    NotifyMessageControl* message;
    std::wstring action;
};

} // namespace PVN
