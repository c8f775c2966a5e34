// One event of a drawing object: an owned handler and a muted flag. Raising calls the handler
// unless the event is muted or has none; assigning a handler deletes the previous one.
#pragma once

#include "Zelk_Core/Events.h"

#include <memory>

namespace Controls {

class EventSlot
{
public:
    void set_handler(Zelk::Events::EventInvokeAdapter* handler) { m_handler.reset(handler); }
    void clear_handler() { m_handler.reset(); }
    bool has_handler() const { return static_cast<bool>(m_handler); }
    bool is_muted() const { return m_muted; }
    void set_muted(bool muted) { m_muted = muted; }

    void raise(Zelk::Events::BaseEventArgs& arguments) const
    {
        if (m_handler && !m_muted)
            m_handler->invoke(arguments);
    }

private:
    std::unique_ptr<Zelk::Events::EventInvokeAdapter> m_handler;
    bool m_muted = false;
};

}  // namespace Controls
