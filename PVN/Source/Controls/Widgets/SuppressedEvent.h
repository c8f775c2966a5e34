// A control event held suppressed for a scope.
#pragma once

#include "Controls/Control.h"

namespace Controls
{

// Suppresses an event for its life and gives back the previous flag, also when leaving by an
// exception.
class SuppressedEvent
{
public:
    explicit SuppressedEvent(ControlEvent& event, bool suppress = true) : m_event(event), m_was(event.is_suppressed())
    {
        if (suppress)
            event.set_suppressed(true);
    }
    SuppressedEvent(const SuppressedEvent&) = delete;
    SuppressedEvent& operator=(const SuppressedEvent&) = delete;
    ~SuppressedEvent() { m_event.set_suppressed(m_was); }

private:
    ControlEvent& m_event;
    bool m_was;
};

} // namespace Controls
