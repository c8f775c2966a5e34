// The notification strip of one view: messages stacked downward from an origin in a parent control, shown in
// the order they were added, collapsing one at a time; messages added while a collapse runs wait for its end,
// and closes asked meanwhile are carried out one after another. Link actions reach the owner as its event.
#pragma once

#include "Controls/Control.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace PVN
{

class NotifyMessageActionEvent;
class NotifyMessageAnimateEvent;
class NotifyMessageCloseEvent;
class NotifyMessageClosedEvent;
class NotifyMessageControl;

class NotifyManager : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // The strip's events run on a slave of the environment, which the user-interface thread processes.
    NotifyManager(Zelk::OS::Environment& environment, Controls::Control* parent, const Zelk::NativePoint& origin);
    ~NotifyManager() override;
    void release() override;
    void dispose() override;

    // A new message at the bottom of the column, shown at once, or held back while a collapse runs; the strip
    // keeps it.
    NotifyMessageControl* add_message(const std::wstring& text, const std::wstring& message_id, std::int32_t timeout);
    void remove_message(const std::wstring& message_id);
    // Held back or shown and neither closing nor moving.
    bool has_message(const std::wstring& message_id) const;
    std::size_t count_messages(const std::wstring& message_id) const;
    void close_first_message();
    void clear_messages();
    void set_origin(const Zelk::NativePoint& origin);
    const Zelk::NativePoint& get_origin() const { return m_origin; }
    bool is_suspended() const { return m_suspended; }
    const std::list<NotifyMessageControl*>& get_shown() const { return m_shown; }
    const std::list<NotifyMessageControl*>& get_queued() const { return m_queued; }
    Zelk::OS::Environment& get_environment() { return *m_environment; }

    // Raised with Controls::MessageEventArgs (the message, the link's id) when a message's link is chosen.
    Controls::ControlEvent action_event;

private:
    bool on_message_close(Zelk::OS::Environment& environment, const NotifyMessageCloseEvent& event);
    bool on_message_closed(Zelk::OS::Environment& environment, const NotifyMessageClosedEvent& event);
    bool on_message_animate(Zelk::OS::Environment& environment, const NotifyMessageAnimateEvent& event);
    bool on_message_action(Zelk::OS::Environment& environment, const NotifyMessageActionEvent& event);
    void remove_handlers();
    static void destroy(NotifyMessageControl* message);

    std::unique_ptr<Zelk::OS::Environment> m_environment;
    std::list<NotifyMessageControl*> m_shown;
    std::list<NotifyMessageControl*> m_queued;
    Controls::Control* m_parent;
    Zelk::NativePoint m_origin;
    bool m_suspended = false;
    bool m_handlers_registered = false;
};

} // namespace PVN
