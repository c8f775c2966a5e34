// Event environments: passes over queued events and registered tasks on the owner thread.
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/HandlerGuard.h"

#include <algorithm>
#include <memory>

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Platform/AutoreleasePool.h"

namespace Zelk::OS
{

namespace
{

void* address(const void* pointer)
{
    return const_cast<void*>(pointer);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// EnvironmentTask

bool EnvironmentTask::equals(const Task& other) const
{
    if (this == &other)
        return true;
    const auto* task = dynamic_cast<const EnvironmentTask*>(&other);
    return task != nullptr && task->m_slave == m_slave;
}

bool EnvironmentTask::process(Environment& environment)
{
    return m_slave->process_slave_pass(&environment);
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

Environment::Environment() : m_owner(Threading::get_current_thread()), m_tasks(new TaskList)
{
}

Environment::Environment(Environment* master) : Environment()
{
    m_master = master;
    if (m_master != nullptr)
    {
        try
        {
            m_master->add_task(EnvironmentTask(this));
        }
        catch (...)
        {
            delete m_tasks;
            throw;
        }
    }
}

Environment::~Environment()
{
    try
    {
        // 1. An environment running on another thread is stopped and its thread waited for.
        Threading::ThreadHandle owner;
        {
            Threading::Mutex::Guard guard(m_state_mutex);
            owner = m_owner;
            if (!pthread_equal(owner, Threading::get_current_thread()))
                m_processing = false;
        }
        if (!pthread_equal(owner, Threading::get_current_thread()))
        {
            signal_wake();
            Threading::wait_thread(owner);
        }
        // 2. A slave leaves its master.
        if (m_master != nullptr)
        {
            EnvironmentTask task(this);
            if (m_master->has_task(task))
                m_master->remove_task(task);
        }
    }
    catch (const Exception& error)
    {
        // Going on would leave a running thread or a master task pointing at freed memory.
        Kernel::handle_critical_exception(error);
    }

    // 3. Handlers.
    for (auto& [identifier, list] : m_handlers)
    {
        for (EventHandler* handler : list->handlers)
            delete handler;
        list->handlers.clear();
        release_handler_list(list);
    }
    m_handlers.clear();
    for (EventHandler* handler : m_removed_handlers)
        delete handler;
    m_removed_handlers.clear();

    // 4. States, from the top down.
    while (!m_states.empty())
    {
        delete m_states.back();
        m_states.pop_back();
    }

    // 5. Queued entries: senders are released, posted events deleted unhandled.
    {
        Threading::Mutex::Guard guard(m_queue_mutex);
        while (!m_queue.empty())
        {
            QueueEntry entry = m_queue.front();
            m_queue.pop_front();
            if (entry.completion != nullptr)
                entry.completion->signal();
            else
                delete entry.event;
        }
    }
    // A released sender still unlocks the send mutex: let it do so before the mutex goes.
    m_send_mutex.lock();
    m_send_mutex.unlock();

    // 6. Removed tasks, and the tasks still registered (the environment owns them).
    for (TaskEntry& entry : m_awaiting_deletion)
        delete entry.task;
    m_awaiting_deletion.clear();
    for (TaskEntry& entry : m_tasks->entries)
        delete entry.task;
    m_tasks->entries.clear();
    release_task_list(m_tasks);
    m_tasks = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Helpers

void Environment::check_owner() const
{
    const Threading::ThreadHandle caller = Threading::get_current_thread();
    Threading::ThreadHandle owner;
    {
        Threading::Mutex::Guard guard(m_state_mutex);
        owner = m_owner;
    }
    if (!pthread_equal(owner, caller))
        throw StateError(
            Strings::format(L"Denied non-event/non-atomic access to environment %p from thread %p (owner thread %p).",
                            address(this), Threading::thread_pointer(caller), Threading::thread_pointer(owner)));
}

void Environment::signal_wake()
{
    m_wake_event.signal();
    if (m_master != nullptr)
        m_master->m_wake_event.signal();
}

void Environment::release_task_list(TaskList* list)
{
    if (list == nullptr)
        return;
    if (list->references == 0)
        delete list;
    else
        --list->references;
}

void Environment::release_handler_list(HandlerList* list)
{
    if (list == nullptr)
        return;
    if (list->references == 0)
        delete list;
    else
        --list->references;
}

// Copy on write: a list walked by a running pass is replaced by a private copy.
Environment::TaskList& Environment::writable_tasks()
{
    if (m_tasks->references > 0)
    {
        auto copy = std::make_unique<TaskList>();
        copy->entries = m_tasks->entries;
        --m_tasks->references;
        m_tasks = copy.release();
    }
    return *m_tasks;
}

Environment::HandlerList* Environment::writable_handlers(EventIdentifier identifier)
{
    auto found = m_handlers.find(identifier);
    if (found == m_handlers.end())
        return nullptr;
    if (found->second->references > 0)
    {
        auto copy = std::make_unique<HandlerList>();
        copy->handlers = found->second->handlers;
        --found->second->references;
        found->second = copy.release();
    }
    return found->second;
}

bool Environment::awaiting_matches(const TaskEntry& awaiting, const TaskEntry& entry) const
{
    if (!entry.name.empty())
        return awaiting.name == entry.name;
    return awaiting.task->equals(*entry.task);
}

Threading::ThreadHandle Environment::get_owner_thread() const
{
    Threading::Mutex::Guard guard(m_state_mutex);
    return m_owner;
}

bool Environment::is_processing() const
{
    Threading::Mutex::Guard guard(m_state_mutex);
    return m_processing;
}

// ---------------------------------------------------------------------------------------------
// Tasks

void Environment::add_task(const Task& task, const std::wstring& name)
{
    check_owner();
    // A task of the same name is looked for first, then an equal one.
    if (!name.empty())
        for (const TaskEntry& entry : m_tasks->entries)
            if (entry.name == name)
                throw TaskAlreadyPresent(Strings::format(L"Task '%ls'(%ls) already present in environment %p.",
                                                         name.c_str(), describe_object(&task).c_str(), address(this)));
    for (const TaskEntry& entry : m_tasks->entries)
        if (entry.task->equals(task))
            throw TaskAlreadyPresent(Strings::format(L"Task %ls already present in environment %p.",
                                                     describe_object(&task).c_str(), address(this)));
    std::unique_ptr<Task> clone(task.clone());
    TaskList& list = writable_tasks();
    list.entries.push_back(TaskEntry{name, clone.get()});
    Task* added = clone.release();
    if (added->is_notification_required())
    {
        ++m_notification_count;
        if (m_master != nullptr)
        {
            ++m_master->m_notification_count;
            m_master->m_wake_event.signal();
        }
    }
    m_deleted_tasks.erase(added);
    const TaskEntry new_entry{name, added};
    for (auto awaiting = m_awaiting_deletion.begin(); awaiting != m_awaiting_deletion.end(); ++awaiting)
    {
        if (awaiting_matches(*awaiting, new_entry))
        {
            Task* old_task = awaiting->task;
            m_awaiting_deletion.erase(awaiting);
            m_deleted_tasks.insert(old_task);
            delete old_task;
            break;
        }
    }
}

bool Environment::has_task(const Task& task) const
{
    check_owner();
    return std::any_of(m_tasks->entries.begin(), m_tasks->entries.end(),
                       [&](const TaskEntry& entry) { return entry.task->equals(task); });
}

void Environment::remove_task(const Task& task)
{
    check_owner();
    auto found = std::find_if(m_tasks->entries.begin(), m_tasks->entries.end(),
                              [&](const TaskEntry& entry) { return entry.task->equals(task); });
    if (found == m_tasks->entries.end())
        throw TaskNotFound(
            Strings::format(L"Task %ls not found in environment %p.", describe_object(&task).c_str(), address(this)));
    if (task.is_notification_required())
    {
        if (m_notification_count == 0)
            throw LogicError(
                Strings::format(L"Notification required tasks count underflow in environment %p.", address(this)));
        --m_notification_count;
        if (m_master != nullptr)
        {
            if (m_master->m_notification_count == 0)
                throw LogicError(Strings::format(
                    L"Notification required tasks count underflow for master environment %p in environment %p.",
                    address(m_master), address(this)));
            --m_master->m_notification_count;
        }
    }
    const std::size_t index = static_cast<std::size_t>(found - m_tasks->entries.begin());
    m_awaiting_deletion.reserve(m_awaiting_deletion.size() + 1);
    TaskList& list = writable_tasks();
    m_awaiting_deletion.push_back(list.entries[index]);
    list.entries.erase(list.entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void Environment::remove_named_task(const std::wstring& name)
{
    check_owner();
    if (name.empty())
        throw ArgumentError(L"Empty task name.");
    auto found = std::find_if(m_tasks->entries.begin(), m_tasks->entries.end(),
                              [&](const TaskEntry& entry) { return entry.name == name; });
    if (found == m_tasks->entries.end())
        throw TaskNotFound(Strings::format(L"Task '%ls' not found in environment %p.", name.c_str(), address(this)));
    const std::size_t index = static_cast<std::size_t>(found - m_tasks->entries.begin());
    m_awaiting_deletion.reserve(m_awaiting_deletion.size() + 1);
    TaskList& list = writable_tasks();
    m_awaiting_deletion.push_back(list.entries[index]);
    list.entries.erase(list.entries.begin() + static_cast<std::ptrdiff_t>(index));
}

bool Environment::has_named_task(const std::wstring& name) const
{
    check_owner();
    return std::any_of(m_tasks->entries.begin(), m_tasks->entries.end(),
                       [&](const TaskEntry& entry) { return entry.name == name; });
}

Task* Environment::get_task(const std::wstring& name) const
{
    check_owner();
    if (name.empty())
        throw ArgumentError(L"Empty task name.");
    for (const TaskEntry& entry : m_tasks->entries)
        if (entry.name == name)
            return entry.task->clone();
    throw TaskNotFound(Strings::format(L"Task '%ls' not found in environment %p.", name.c_str(), address(this)));
}

// ---------------------------------------------------------------------------------------------
// Handlers

void Environment::add_handler(const EventHandler& handler)
{
    check_owner();
    const EventIdentifier identifier = handler.get_class_identifier();
    auto found = m_handlers.find(identifier);
    if (found != m_handlers.end())
        for (const EventHandler* registered : found->second->handlers)
            if (registered->equals(handler))
                throw HandlerAlreadyPresent(Strings::format(L"Handler %ls already present in environment %p.",
                                                            Kernel::describe_identifiable(&handler).c_str(),
                                                            address(this)));
    std::unique_ptr<EventHandler> clone(handler.clone());
    bool created = false;
    if (found == m_handlers.end())
    {
        auto list = std::make_unique<HandlerList>();
        m_handlers.emplace(identifier, list.get());
        list.release();
        created = true;
    }
    try
    {
        writable_handlers(identifier)->handlers.push_back(clone.get());
        clone.release();
    }
    catch (...)
    {
        if (created)
        {
            auto empty = m_handlers.find(identifier);
            release_handler_list(empty->second);
            m_handlers.erase(empty);
        }
        throw;
    }
}

void Environment::remove_handler(const EventHandler& handler)
{
    check_owner();
    const EventIdentifier identifier = handler.get_class_identifier();
    auto found = m_handlers.find(identifier);
    std::size_t index = 0;
    bool present = false;
    if (found != m_handlers.end())
    {
        const auto& handlers = found->second->handlers;
        for (; index < handlers.size(); ++index)
            if (handlers[index]->equals(handler))
            {
                present = true;
                break;
            }
    }
    if (!present)
        throw HandlerNotFound(Strings::format(L"Handler %ls not found in environment %p.",
                                              Kernel::describe_identifiable(&handler).c_str(), address(this)));
    HandlerList* list = writable_handlers(identifier);
    EventHandler* removed = list->handlers[index];
    list->handlers.erase(list->handlers.begin() + static_cast<std::ptrdiff_t>(index));
    if (list->handlers.empty())
    {
        release_handler_list(list);
        m_handlers.erase(identifier);
    }
    // A running dispatch may still hold the handler in the list it walks.
    if (m_dispatch_depth > 0)
        m_removed_handlers.push_back(removed);
    else
        delete removed;
}

bool Environment::has_handler(const EventHandler& handler) const
{
    check_owner();
    auto found = m_handlers.find(handler.get_class_identifier());
    if (found == m_handlers.end())
        return false;
    return std::any_of(found->second->handlers.begin(), found->second->handlers.end(),
                       [&](const EventHandler* registered) { return registered->equals(handler); });
}

// ---------------------------------------------------------------------------------------------
// States

void Environment::push_state(const State& state)
{
    check_owner();
    if (!m_states.empty())
        m_states.back()->leave(*this, false);
    std::unique_ptr<State> clone(state.clone());
    try
    {
        clone->enter(*this, true);
    }
    catch (...)
    {
        if (!m_states.empty())
            m_states.back()->enter(*this, false);
        throw;
    }
    m_states.push_back(clone.release());
}

void Environment::leave_state()
{
    check_owner();
    if (m_states.empty())
        throw NoStatesToLeave(Strings::format(L"No states to leave in environment %p.", address(this)));
    std::unique_ptr<State> top(m_states.back());
    top->leave(*this, true);
    m_states.pop_back();
    top.reset();
    if (!m_states.empty())
        m_states.back()->enter(*this, false);
}

State* Environment::get_state() const
{
    return m_states.empty() ? nullptr : m_states.back();
}

// ---------------------------------------------------------------------------------------------
// Events

void Environment::post_event(const Event& event)
{
    std::unique_ptr<Event> clone(event.clone());
    {
        Threading::Mutex::Guard guard(m_queue_mutex);
        m_queue.push_back(QueueEntry{clone.get(), nullptr});
        clone.release();
    }
    signal_wake();
}

bool Environment::send_event(Event& event)
{
    if (pthread_equal(get_owner_thread(), Threading::get_current_thread()))
        return dispatch(event);
    Threading::Mutex::Guard send_guard(m_send_mutex);
    {
        Threading::Mutex::Guard guard(m_queue_mutex);
        m_queue.push_back(QueueEntry{&event, &m_send_completion});
    }
    signal_wake();
    m_send_completion.wait();
    return false;
}

bool Environment::dispatch(Event& event)
{
    auto found = m_handlers.find(event.get_class_identifier());
    if (found == m_handlers.end())
        return true;
    HandlerList* list = found->second;
    ++list->references;
    ++m_dispatch_depth;
    struct Release
    {
        Environment* environment;
        HandlerList* list;
        ~Release()
        {
            release_handler_list(list);
            if (--environment->m_dispatch_depth == 0)
            {
                for (EventHandler* handler : environment->m_removed_handlers)
                    delete handler;
                environment->m_removed_handlers.clear();
            }
        }
    } release{this, list};
    for (EventHandler* handler : list->handlers)
    {
        if (std::find(m_removed_handlers.begin(), m_removed_handlers.end(), handler) != m_removed_handlers.end())
            continue;
        // A window's handler that fails is reported by the guard; the others still get the event.
        bool go_on = true;
        guard_handler([&] { go_on = handler->handle(*this, event); });
        if (!go_on)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Passes and loops

bool Environment::process_pass()
{
    struct Depth
    {
        std::uint32_t& depth;
        explicit Depth(std::uint32_t& value) : depth(value) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_pass_depth);

    bool did_work = false;

    // Events, including those posted while the pass runs.
    for (;;)
    {
        QueueEntry entry{};
        {
            Threading::Mutex::Guard guard(m_queue_mutex);
            if (m_queue.empty())
                break;
            entry = m_queue.front();
            m_queue.pop_front();
        }
        did_work = true;
        bool go_on;
        try
        {
            go_on = dispatch(*entry.event);
        }
        catch (...)
        {
            if (entry.completion != nullptr)
                entry.completion->signal();
            else
                delete entry.event;
            throw;
        }
        if (entry.completion != nullptr)
            entry.completion->signal();
        else
            delete entry.event;
        if (!go_on)
            break;
    }

    // Tasks, over the list as it was when the round began.
    if (m_tasks->entries.empty())
        return did_work;
    TaskList* list = m_tasks;
    ++list->references;
    struct Release
    {
        TaskList* list;
        ~Release() { release_task_list(list); }
    } release{list};
    for (const TaskEntry& entry : list->entries)
    {
        if (m_deleted_tasks.count(entry.task) != 0)
            continue;
        auto awaiting = std::find_if(m_awaiting_deletion.begin(), m_awaiting_deletion.end(),
                                     [&](const TaskEntry& candidate) { return awaiting_matches(candidate, entry); });
        if (awaiting != m_awaiting_deletion.end())
        {
            Task* old_task = awaiting->task;
            m_awaiting_deletion.erase(awaiting);
            m_deleted_tasks.insert(old_task);
            delete old_task;
            continue;
        }
        // A window's task that fails is reported by the guard and stays: a form's modal run lives on its task.
        bool worked = false;
        guard_handler([&] { worked = entry.task->process(*this); });
        if (worked)
            did_work = true;
    }
    if (m_pass_depth == 1)
    {
        std::vector<TaskEntry> awaiting;
        awaiting.swap(m_awaiting_deletion);
        for (TaskEntry& entry : awaiting)
            delete entry.task;
        m_deleted_tasks.clear();
    }
    return did_work;
}

void Environment::loop()
{
    // One pool, renewed after every pass.
    AutoreleasePool pool;
    for (;;)
    {
        {
            Threading::Mutex::Guard guard(m_state_mutex);
            if (!m_processing)
                return;
        }
        if (!process_pass())
        {
            if (m_notification_count != 0)
                m_wake_event.wait_briefly();
            else
                m_wake_event.wait();
        }
        pool.renew();
    }
}

void Environment::run()
{
    bool previous;
    {
        check_owner();
        Threading::Mutex::Guard guard(m_state_mutex);
        previous = m_processing;
        m_processing = true;
    }
    try
    {
        loop();
    }
    catch (...)
    {
        Threading::Mutex::Guard guard(m_state_mutex);
        m_processing = previous;
        throw;
    }
    Threading::Mutex::Guard guard(m_state_mutex);
    m_processing = previous;
}

void Environment::start(int priority, const std::string& name)
{
    {
        Threading::Mutex::Guard guard(m_state_mutex);
        if (m_processing)
            throw StateError(Strings::format(L"Environment %p is already processing (owner thread %p).", address(this),
                                             Threading::thread_pointer(m_owner)));
    }
    check_owner();
    const std::string thread_name =
        name.empty() ? Strings::format("Zelk::OS::Environment %p", static_cast<void*>(this)) : name;
    Threading::create_thread(&Environment::thread_procedure, this, priority, thread_name);
    m_start_event.wait();
}

void Environment::thread_procedure(void* parameter)
{
    auto* environment = static_cast<Environment*>(parameter);
    if (environment == nullptr)
        Kernel::handle_critical_exception(ArgumentError(L"Zero environment pointer."));
    set_fpu_double_precision();
    Threading::ThreadHandle previous_owner;
    {
        Threading::Mutex::Guard guard(environment->m_state_mutex);
        previous_owner = environment->m_owner;
        environment->m_owner = Threading::get_current_thread();
        environment->m_processing = true;
    }
    environment->m_start_event.signal();
    struct Restore
    {
        Environment* environment;
        Threading::ThreadHandle owner;
        ~Restore()
        {
            Threading::Mutex::Guard guard(environment->m_state_mutex);
            environment->m_processing = false;
            environment->m_owner = owner;
        }
    } restore{environment, previous_owner};
    environment->loop();
}

bool Environment::process_slave_pass(Environment* master)
{
    AutoreleasePool pool;
    if (master != m_master)
        throw ArgumentError(Strings::format(L"Master environment %p mismatches base master environment %p.",
                                            address(master), address(m_master)));
    bool previous;
    {
        check_owner();
        Threading::Mutex::Guard guard(m_state_mutex);
        previous = m_processing;
        m_processing = true;
    }
    struct Restore
    {
        Environment* environment;
        bool processing;
        ~Restore()
        {
            Threading::Mutex::Guard guard(environment->m_state_mutex);
            environment->m_processing = processing;
        }
    } restore{this, previous};
    return process_pass();
}

void Environment::stop()
{
    Threading::ThreadHandle owner;
    {
        Threading::Mutex::Guard guard(m_state_mutex);
        owner = m_owner;
        if (m_processing)
        {
            m_processing = false;
            signal_wake();
        }
    }
    if (!pthread_equal(owner, Threading::get_current_thread()))
        Threading::wait_thread(owner);
}

void Environment::set_thread_priority(int priority)
{
    const Threading::ThreadHandle owner = get_owner_thread();
    if (pthread_equal(owner, Threading::get_current_thread()))
        throw Exception(L"Cannot change thread priority for the calling thread.");
    Threading::set_thread_priority(owner, priority);
}

} // namespace Zelk::OS
