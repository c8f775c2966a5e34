#pragma once

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Object.h"

#include <concepts>
#include <memory>
#include <type_traits>

namespace PVNLib
{

// One subscription slot of a user-interface event: at most one owned adapter and a mute flag.
class UIEvent : public Zelk::Features::NonCopyable
{
public:
    UIEvent() = default;

    // Replaces (and deletes) the previous subscription; null unsubscribes; the adapter already subscribed stays
    // as it is.
    void subscribe(Zelk::Events::BaseEventInvokeAdapter* adapter)
    {
        if (adapter != m_adapter.get())
            m_adapter.reset(adapter);
    }
    bool is_subscribed() const { return m_adapter != nullptr; }
    void set_muted(bool muted) { m_muted = muted; }
    bool is_muted() const { return m_muted; }
    // Calls the subscriber unless muted or unsubscribed: mutable for a record that answers the raiser (or one known
    // only as BaseEventArgs), read-only otherwise. The adapter is kept alive through the call, so a subscriber may
    // replace its own subscription.
    template <class Arguments>
    requires std::derived_from<std::remove_const_t<Arguments>, Zelk::Events::BaseEventArgs>
    void raise(Arguments& arguments) const
    {
        if (m_muted || !m_adapter)
            return;
        const std::shared_ptr<Zelk::Events::BaseEventInvokeAdapter> adapter = m_adapter;
        Zelk::Events::invoke_as_raised(*adapter, arguments);
    }

private:
    std::shared_ptr<Zelk::Events::BaseEventInvokeAdapter> m_adapter;
    bool m_muted = false;
};

} // namespace PVNLib
