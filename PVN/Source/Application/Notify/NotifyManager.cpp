#include "Application/Notify/NotifyManager.h"

#include "Application/Notify/NotifyEvents.h"
#include "Application/Notify/NotifyLayout.h"
#include "Application/Notify/NotifyMessageControl.h"
#include "Application/Services/FailedConstruction.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

template <class Event>
using Handler = Zelk::OS::MethodEventHandler<Event, NotifyManager>;

} // namespace

NotifyManager::NotifyManager(Zelk::OS::Environment& environment, Controls::Control* parent,
                             const Zelk::NativePoint& origin)
    : m_environment(std::make_unique<Zelk::OS::Environment>(&environment)), m_parent(parent), m_origin(origin)
{
    construct_or_give_back(*this, [&] {
        m_environment->add_handler(Handler<NotifyMessageCloseEvent>(&NotifyManager::on_message_close, this));
        m_environment->add_handler(Handler<NotifyMessageClosedEvent>(&NotifyManager::on_message_closed, this));
        m_environment->add_handler(Handler<NotifyMessageAnimateEvent>(&NotifyManager::on_message_animate, this));
        m_environment->add_handler(Handler<NotifyMessageActionEvent>(&NotifyManager::on_message_action, this));
        m_handlers_registered = true;
    });
}

NotifyManager::~NotifyManager()
{
    prepare_destruction();
}

void NotifyManager::destroy(NotifyMessageControl* message)
{
    message->release();
    delete message;
}

void NotifyManager::remove_handlers()
{
    m_handlers_registered = false;
    const auto remove = [&](const Zelk::OS::EventHandler& handler) {
        if (m_environment->has_handler(handler))
            m_environment->remove_handler(handler);
    };
    remove(Handler<NotifyMessageCloseEvent>(&NotifyManager::on_message_close, this));
    remove(Handler<NotifyMessageClosedEvent>(&NotifyManager::on_message_closed, this));
    remove(Handler<NotifyMessageAnimateEvent>(&NotifyManager::on_message_animate, this));
    remove(Handler<NotifyMessageActionEvent>(&NotifyManager::on_message_action, this));
}

void NotifyManager::release()
{
    Zelk::DeferredException deferred;
    action_event.delete_handler();
    deferred.run([&] { remove_handlers(); });
    for (std::list<NotifyMessageControl*>* list : {&m_shown, &m_queued})
        while (!list->empty())
        {
            NotifyMessageControl* message = list->front();
            list->pop_front();
            deferred.run([&] { destroy(message); });
        }
    Zelk::Object::release();
    deferred.raise_if_any();
}

void NotifyManager::dispose()
{
    action_event.delete_handler();
    for (std::list<NotifyMessageControl*>* list : {&m_queued, &m_shown})
    {
        for (NotifyMessageControl* message : *list)
            delete message;
        list->clear();
    }
}

NotifyMessageControl* NotifyManager::add_message(const std::wstring& text, const std::wstring& message_id,
                                                 std::int32_t timeout)
{
    const Zelk::NativePoint position = NotifyLayout::get_position(m_origin, m_shown.size());
    auto* message = new NotifyMessageControl(m_environment.get(), m_parent, message_id, position, text, timeout);
    if (m_suspended)
        m_queued.push_back(message);
    else
    {
        m_shown.push_back(message);
        message->show();
    }
    return message;
}

void NotifyManager::remove_message(const std::wstring& message_id)
{
    for (auto it = m_queued.begin(); it != m_queued.end();)
    {
        if ((*it)->get_message_id() == message_id)
        {
            destroy(*it);
            it = m_queued.erase(it);
        }
        else
            ++it;
    }
    // A copy: closing one message may change the list (a close event is sent at once).
    const std::list<NotifyMessageControl*> shown = m_shown;
    for (NotifyMessageControl* message : shown)
        if (message->get_message_id() == message_id)
            message->close();
}

bool NotifyManager::has_message(const std::wstring& message_id) const
{
    return count_messages(message_id) != 0;
}

std::size_t NotifyManager::count_messages(const std::wstring& message_id) const
{
    std::size_t count = 0;
    for (const NotifyMessageControl* message : m_queued)
        count += message->get_message_id() == message_id ? 1 : 0;
    for (const NotifyMessageControl* message : m_shown)
        count += message->get_message_id() == message_id && !message->is_busy() ? 1 : 0;
    return count;
}

void NotifyManager::close_first_message()
{
    if (!m_shown.empty())
        m_shown.front()->close();
}

void NotifyManager::clear_messages()
{
    while (!m_queued.empty())
    {
        destroy(m_queued.front());
        m_queued.pop_front();
    }
    const std::list<NotifyMessageControl*> shown = m_shown;
    for (NotifyMessageControl* message : shown)
        message->close();
}

void NotifyManager::set_origin(const Zelk::NativePoint& origin)
{
    if (origin == m_origin)
        return;
    const double rise = m_origin.y - origin.y;
    m_origin = origin;
    for (NotifyMessageControl* message : m_shown)
    {
        message->begin_move();
        message->offset_from_base(rise);
        message->end_move();
    }
}

bool NotifyManager::on_message_close(Zelk::OS::Environment&, const NotifyMessageCloseEvent& event)
{
    m_suspended = true;
    for (NotifyMessageControl* message : m_shown)
        if (message != event.message)
            message->begin_move();
    return true;
}

bool NotifyManager::on_message_animate(Zelk::OS::Environment&, const NotifyMessageAnimateEvent& event)
{
    bool below = false;
    for (NotifyMessageControl* message : m_shown)
    {
        if (below)
            message->offset_from_base(event.offset);
        below = below || message == event.message;
    }
    return true;
}

bool NotifyManager::on_message_closed(Zelk::OS::Environment&, const NotifyMessageClosedEvent& event)
{
    NotifyMessageControl* closed = nullptr;
    NotifyMessageControl* next = nullptr;
    for (NotifyMessageControl* message : m_shown)
    {
        if (message == event.message)
            closed = message;
        else if (message->end_move() && next == nullptr)
            next = message;
    }
    if (closed != nullptr)
    {
        destroy(closed);
        m_shown.remove(closed);
    }
    if (next == nullptr)
    {
        while (!m_queued.empty())
        {
            NotifyMessageControl* message = m_queued.front();
            m_queued.pop_front();
            message->set_position(NotifyLayout::get_position(m_origin, m_shown.size()));
            m_shown.push_back(message);
            message->end_move();
            message->show();
        }
        m_suspended = false;
    }
    else
        next->close();
    return true;
}

bool NotifyManager::on_message_action(Zelk::OS::Environment&, const NotifyMessageActionEvent& event)
{
    Controls::MessageEventArgs arguments(event.message, event.action);
    action_event.raise(arguments);
    return true;
}

} // namespace PVN
