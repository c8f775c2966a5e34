// Event environments: one owner thread processes queued events and registered tasks in passes.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

namespace Zelk
{

namespace OS
{
// Identifier of an event class: the address of a static variable of that class.
using EventIdentifier = std::uintptr_t;
} // namespace OS

namespace Mixins
{

// Classes whose instances name their class by an identifier unique per class.
class Identifiable
{
public:
    virtual ~Identifiable() = default;
    virtual OS::EventIdentifier get_class_identifier() const = 0;
};

} // namespace Mixins

namespace OS
{

class Environment;

// Base of every event. Concrete events put ZELK_DECLARE_EVENT(ClassName) in their body.
class Event : public virtual Mixins::Identifiable, public virtual Mixins::Clonable<Event>
{
public:
    ~Event() override = default;
};

// A unit of work that the owner thread steps once per pass.
class Task : public Mixins::TypeConvertible, public virtual Mixins::Clonable<Task>
{
public:
    ~Task() override = default;
    virtual bool equals(const Task& other) const = 0;
    // One step; true when it did some work.
    virtual bool process(Environment& environment) = 0;
    // True when the task must be stepped every 5 ms even without events.
    virtual bool is_notification_required() const { return false; }
};

// The task by which a master processes one slave environment.
class EnvironmentTask : public Task, public Features::NonAssignable
{
public:
    explicit EnvironmentTask(Environment* slave) : m_slave(slave) {}
    EnvironmentTask(const EnvironmentTask& other) : Task(), Features::NonAssignable(), m_slave(other.m_slave) {}

    bool equals(const Task& other) const override;
    bool process(Environment& environment) override;
    EnvironmentTask* clone() const override { return new EnvironmentTask(*this); }

    Environment* get_slave() const { return m_slave; }

private:
    Environment* m_slave;
};

// Handles the events of one class; false from handle stops the dispatch of that event.
class EventHandler : public Mixins::TypeNameIdentifiable, public virtual Mixins::Clonable<EventHandler>
{
public:
    ~EventHandler() override = default;
    virtual bool equals(const EventHandler& other) const { return this == &other; }
    virtual bool handle(Environment& environment, Event& event) = 0;
    virtual EventIdentifier get_class_identifier() const = 0;
};

// Handler bound to a member function of an owner (not owned).
template <class E, class O>
class MethodEventHandler : public EventHandler, public Features::NonAssignable
{
public:
    using Method = bool (O::*)(Environment& environment, const E& event);

    MethodEventHandler(Method method, O* owner) : m_method(method), m_owner(owner) {}
    MethodEventHandler(const MethodEventHandler& other)
        : EventHandler(), Features::NonAssignable(), m_method(other.m_method), m_owner(other.m_owner)
    {
    }

    bool equals(const EventHandler& other) const override
    {
        if (this == &other)
            return true;
        const auto* same = dynamic_cast<const MethodEventHandler*>(&other);
        return same != nullptr && same->m_method == m_method && same->m_owner == m_owner;
    }
    bool handle(Environment& environment, Event& event) override
    {
        return (m_owner->*m_method)(environment, dynamic_cast<const E&>(event));
    }
    EventIdentifier get_class_identifier() const override { return E::get_class_identifier_static(); }
    MethodEventHandler* clone() const override { return new MethodEventHandler(*this); }

private:
    Method m_method;
    O* m_owner;
};

// A state of the environment's state stack.
class State : public virtual Mixins::Clonable<State>
{
public:
    ~State() override = default;
    // first: entered for the first time, else it became the top state again.
    virtual void enter(Environment& environment, bool first) = 0;
    // final: left for good, else another state was pushed on top of it.
    virtual void leave(Environment& environment, bool final) = 0;
};

class Environment : public Features::NonCopyable
{
public:
    Environment();
    // A slave environment, processed on the master's owner thread as one of its tasks.
    explicit Environment(Environment* master);
    virtual ~Environment();

    // Owner thread only.
    void add_task(const Task& task, const std::wstring& name = std::wstring());
    bool has_task(const Task& task) const;
    void remove_task(const Task& task);
    void remove_named_task(const std::wstring& name);
    bool has_named_task(const std::wstring& name) const;
    // A new clone of the named task, owned by the caller.
    Task* get_task(const std::wstring& name) const;
    void add_handler(const EventHandler& handler);
    void remove_handler(const EventHandler& handler);
    bool has_handler(const EventHandler& handler) const;
    void push_state(const State& state);
    void leave_state();
    // Processes the environment on the calling thread until stop.
    void run();
    // Processes the environment on a thread of its own (priority 0-4).
    void start(int priority, const std::string& name = std::string());
    // One pass on behalf of the master.
    bool process_slave_pass(Environment* master);

    // Any thread.
    void post_event(const Event& event);
    // On the owner thread: dispatches at once and answers the result. Elsewhere: waits until
    // the owner has processed the event and answers false.
    bool send_event(Event& event);
    void stop();
    void set_thread_priority(int priority);
    State* get_state() const;

    Environment* get_master() const { return m_master; }
    Threading::ThreadHandle get_owner_thread() const;
    bool is_processing() const;

private:
    struct TaskEntry
    {
        std::wstring name;
        Task* task;
    };
    struct TaskList
    {
        std::uint32_t references = 0;
        std::vector<TaskEntry> entries;
    };
    struct HandlerList
    {
        std::uint32_t references = 0;
        std::vector<EventHandler*> handlers;
    };
    struct QueueEntry
    {
        Event* event;
        Threading::Event* completion;
    };

    void check_owner() const;
    void signal_wake();
    bool process_pass();
    bool dispatch(Event& event);
    void loop();
    bool awaiting_matches(const TaskEntry& awaiting, const TaskEntry& entry) const;
    TaskList& writable_tasks();
    HandlerList* writable_handlers(EventIdentifier identifier);
    static void release_task_list(TaskList* list);
    static void release_handler_list(HandlerList* list);
    static void thread_procedure(void* parameter);

    mutable Threading::Mutex m_state_mutex;
    bool m_processing = false;
    Threading::ThreadHandle m_owner;
    std::uint32_t m_pass_depth = 0;
    std::uint32_t m_dispatch_depth = 0;
    // This environment's tasks that ask for notification, and those of its slaves.
    std::uint32_t m_notification_count = 0;
    Environment* m_master = nullptr;

    TaskList* m_tasks;
    std::vector<TaskEntry> m_awaiting_deletion;
    std::set<const Task*> m_deleted_tasks;

    std::deque<QueueEntry> m_queue;
    Threading::Mutex m_queue_mutex;

    std::map<EventIdentifier, HandlerList*> m_handlers;
    // Handlers removed while a dispatch runs: not called again, deleted when dispatching ends.
    std::vector<EventHandler*> m_removed_handlers;

    std::deque<State*> m_states;

    Threading::Event m_send_completion;
    Threading::Mutex m_send_mutex;
    Threading::Event m_start_event;
    Threading::Event m_wake_event;
};

} // namespace OS

} // namespace Zelk

// Class identifier and clone of a concrete event class, inside its class body.
#define ZELK_DECLARE_EVENT(Name)                                        \
public:                                                                 \
    static ::Zelk::OS::EventIdentifier get_class_identifier_static()    \
    {                                                                   \
        static const ::Zelk::OS::EventIdentifier identifier =           \
            reinterpret_cast<::Zelk::OS::EventIdentifier>(&identifier); \
        return identifier;                                              \
    }                                                                   \
    ::Zelk::OS::EventIdentifier get_class_identifier() const override   \
    {                                                                   \
        return get_class_identifier_static();                           \
    }                                                                   \
    Name* clone() const override                                        \
    {                                                                   \
        return new Name(*this);                                         \
    }
