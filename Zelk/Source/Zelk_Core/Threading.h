// Threads, mutexes, binary events, per-thread values and cooperative cancellation.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "Zelk_Core/Object.h"

namespace Zelk
{

namespace Threading
{

template <class M>
class ScopedGuard;
template <class M>
class ScopedTryGuard;
template <class M>
class ScopedLock;

// Non-recursive mutex. The operations work on the slot, so a mutex in static storage that has
// not been constructed yet (null slot) creates a recursive mutex on first lock.
class Mutex
{
public:
    using Guard = ScopedGuard<Mutex>;
    using TryGuard = ScopedTryGuard<Mutex>;
    using Lock = ScopedLock<Mutex>;

    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    std::atomic<pthread_mutex_t*> m_mutex;
};

class RecursiveMutex
{
public:
    using Guard = ScopedGuard<RecursiveMutex>;
    using TryGuard = ScopedTryGuard<RecursiveMutex>;
    using Lock = ScopedLock<RecursiveMutex>;

    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    std::atomic<pthread_mutex_t*> m_mutex;
};

// Locks in the constructor, unlocks in the destructor.
template <class M>
class ScopedGuard
{
public:
    explicit ScopedGuard(M& mutex) : m_mutex(&mutex) { m_mutex->lock(); }
    ~ScopedGuard() { m_mutex->unlock(); }
    ScopedGuard(const ScopedGuard&) = delete;
    ScopedGuard& operator=(const ScopedGuard&) = delete;

private:
    M* m_mutex;
};

// Tries to lock in the constructor; poll retries (yielding on failure) until it owns the lock.
template <class M>
class ScopedTryGuard
{
public:
    explicit ScopedTryGuard(M& mutex) : m_mutex(&mutex), m_owned(mutex.try_lock()) {}
    ScopedTryGuard(ScopedTryGuard&& other) noexcept
        : m_mutex(other.m_mutex), m_owned(std::exchange(other.m_owned, false))
    {
    }
    ScopedTryGuard& operator=(ScopedTryGuard&& other) noexcept
    {
        if (this != &other)
        {
            if (m_owned)
                m_mutex->unlock();
            m_mutex = other.m_mutex;
            m_owned = std::exchange(other.m_owned, false);
        }
        return *this;
    }
    ScopedTryGuard(const ScopedTryGuard&) = delete;
    ScopedTryGuard& operator=(const ScopedTryGuard&) = delete;
    ~ScopedTryGuard()
    {
        if (m_owned)
            m_mutex->unlock();
    }

    bool is_owned() const { return m_owned; }
    bool poll()
    {
        if (m_owned)
            return true;
        m_owned = m_mutex->try_lock();
        if (!m_owned)
            sched_yield();
        return false;
    }

private:
    M* m_mutex;
    bool m_owned;
};

// Locked from construction; can be unlocked and locked again.
template <class M>
class ScopedLock
{
public:
    explicit ScopedLock(M& mutex) : m_mutex(&mutex)
    {
        m_mutex->lock();
        m_owned = true;
    }
    ~ScopedLock()
    {
        if (m_owned)
            m_mutex->unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    // True when already owned; else locks and answers false.
    bool lock()
    {
        if (m_owned)
            return true;
        m_mutex->lock();
        m_owned = true;
        return false;
    }
    // False when not owned; else unlocks and answers true.
    bool unlock()
    {
        if (!m_owned)
            return false;
        m_mutex->unlock();
        m_owned = false;
        return true;
    }
    bool is_owned() const { return m_owned; }

private:
    M* m_mutex;
    bool m_owned = false;
};

// Binary event: at most one pending signal; a wait consumes it.
class Event
{
public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void signal();
    void wait();
    // Waits at most 5 ms; true when the event was signalled.
    bool wait_briefly();

private:
    struct State;
    State* m_state;
};

// One per-thread value slot. Values are not owned.
class ThreadLocal
{
public:
    ThreadLocal();
    ~ThreadLocal();
    ThreadLocal(const ThreadLocal&) = delete;
    ThreadLocal& operator=(const ThreadLocal&) = delete;

    void* get() const;
    void set(void* value);

    std::uint32_t get_index() const { return m_index; }
    std::uint32_t get_generation() const { return m_generation; }

private:
    std::uint32_t m_index;
    std::uint32_t m_generation;
};

// Cooperative cancellation of long jobs.
class ExecutionContext
{
public:
    // Thrown by check_aborted; deliberately no Zelk::Exception, so clean-up code lets it pass.
    class Aborted : public Features::NonAssignable
    {
    public:
        explicit Aborted(ExecutionContext* context) : m_context(context) {}
        Aborted(const Aborted& other) : Features::NonAssignable(), m_context(other.m_context) {}
        ExecutionContext* get_context() const { return m_context; }

    private:
        ExecutionContext* m_context;
    };

    // Held by work that must not be cut off; abort waits until every level has ended.
    class Level
    {
    public:
        explicit Level(ExecutionContext& context);
        ~Level();
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        ExecutionContext* m_context;
    };

    using AbortCallback = void (*)(ExecutionContext* context, void* user_data);

    ExecutionContext();
    ~ExecutionContext();
    ExecutionContext(const ExecutionContext&) = delete;
    ExecutionContext& operator=(const ExecutionContext&) = delete;

    bool is_active() const { return m_active.load(std::memory_order_acquire); }
    void check_aborted();
    void activate();
    void abort();
    void abort(AbortCallback callback, void* user_data);
    [[noreturn]] void abort_and_raise();

private:
    std::atomic<bool> m_active{true};
    std::uint32_t m_level = 0;
    Mutex m_mutex;
};

using ThreadHandle = pthread_t;
using ThreadFunction = void (*)(void* parameter);

// Starts a framework thread with a 32 MiB stack, a priority level 0 (lowest) to 4 (highest)
// and a registered name; returns once the thread has registered itself.
ThreadHandle create_thread(ThreadFunction function, void* parameter, int priority, const std::string& name);
void wait_thread(ThreadHandle thread);
// Waits until every thread started by create_thread has ended.
void wait_terminate();
void set_thread_priority(ThreadHandle thread, int priority);
void set_thread_name(ThreadHandle thread, const std::string& name);
std::string get_thread_name(ThreadHandle thread);
// Like get_thread_name, but never throws: unknown threads get a text of their own.
std::string describe_thread_name(ThreadHandle thread);
ThreadHandle get_current_thread();
inline void* thread_pointer(ThreadHandle thread)
{
    return reinterpret_cast<void*>(thread);
}

// Per-thread start and finish steps of the thread layer.
void on_thread_start();
void on_thread_finish();

namespace Detail
{

// The niceness of a priority level 0 to 4: an offset from the niceness the process started with (19 above it,
// 5 above it, the same, then 5 and 10 below it), never below that niceness nor above the system's highest, 19.
int level_niceness(int level, int start_niceness);
// The niceness the process started with.
int get_start_niceness();
// Linear mapping of a priority level onto a platform range [min, max].
int map_priority_level(int level, int min_priority, int max_priority);
// The same for the bounds of a scheduling policy.
int map_thread_priority(int policy, int level);

} // namespace Detail

} // namespace Threading

namespace OS
{

// Sets the x87 precision control to 53-bit double precision (no effect off x86).
void set_fpu_double_precision();

} // namespace OS

} // namespace Zelk
