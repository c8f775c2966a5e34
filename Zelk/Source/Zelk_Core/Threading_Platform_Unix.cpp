// POSIX implementation of mutexes, events, per-thread values and framework threads.
#include "Zelk_Core/Threading.h"

#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

namespace Zelk::Threading
{

namespace
{

// Only the first failure of a primitive is reported; later ones while it runs stay silent.
std::atomic<bool> s_fatal_latch{false};

// Wraps pthread primitives: failed mutex, event and per-thread key calls go to report_fatal, while
// the thread functions throw SystemCallError. A per-thread value is found by index and generation
// in a table that hangs on one shared key. create_thread passes a start record to thread_procedure
// and waits for start_event; the new thread registers itself, runs its function and moves from
// registry to ended, where join_thread collects it for wait_thread, wait_terminate or the next
// create_thread. Where locks nest, the order is creation_mutex, start_mutex, registry_mutex.
void report_fatal(const wchar_t* format, const void* address)
{
    if (s_fatal_latch.exchange(true))
        return;
    // Formatted without allocating: the heap may be what failed.
    wchar_t buffer[256];
    std::swprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), format, address);
    Kernel::fatal_error(buffer);
}

// Takes storage from malloc, so that lack of memory shows as a null pointer to report and not as
// an exception out of a mutex constructor. Every failure returns null with the storage already
// freed. The caller owns the result and must destroy it before freeing it; slot serves only as the
// address in the failure text.
pthread_mutex_t* create_system_mutex(int type, const wchar_t* failure_text, const void* slot)
{
    auto* mutex = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
    if (mutex == nullptr)
    {
        report_fatal(failure_text, slot);
        return nullptr;
    }
    pthread_mutexattr_t attributes;
    bool ok = pthread_mutexattr_init(&attributes) == 0;
    if (ok)
    {
        ok = pthread_mutexattr_settype(&attributes, type) == 0 && pthread_mutex_init(mutex, &attributes) == 0;
        // A failed attribute clean-up counts as a failed creation. The mutex is already
        // initialised at this point, so it is destroyed before its storage is freed below.
        if (pthread_mutexattr_destroy(&attributes) != 0 && ok)
        {
            pthread_mutex_destroy(mutex);
            ok = false;
        }
    }
    if (!ok)
    {
        std::free(mutex);
        report_fatal(failure_text, slot);
        return nullptr;
    }
    return mutex;
}

// A slot that is still null (a static not yet constructed) gets a recursive mutex on first use.
pthread_mutex_t* ensure_mutex(std::atomic<pthread_mutex_t*>& slot)
{
    pthread_mutex_t* mutex = slot.load(std::memory_order_acquire);
    if (mutex != nullptr)
        return mutex;
    pthread_mutex_t* created =
        create_system_mutex(PTHREAD_MUTEX_RECURSIVE, L"Failed to create recursive mutex (mutex %p).", &slot);
    if (created == nullptr)
        return nullptr;
    // Two threads can both find the slot null and each build a mutex. The exchange lets one
    // pointer in; for the loser it loads the winner's pointer into mutex, so the loser discards
    // its own and both end up locking the same object.
    if (slot.compare_exchange_strong(mutex, created, std::memory_order_acq_rel))
        return created;
    pthread_mutex_destroy(created);
    std::free(created);
    return mutex;
}

void destroy_mutex(std::atomic<pthread_mutex_t*>& slot, const wchar_t* failure_text)
{
    // Emptying the slot first makes a second call find null and do nothing. A later lock through
    // the same slot would make ensure_mutex build a new, recursive mutex.
    pthread_mutex_t* mutex = slot.exchange(nullptr, std::memory_order_acq_rel);
    if (mutex == nullptr)
        return;
    if (pthread_mutex_destroy(mutex) != 0)
        report_fatal(failure_text, &slot);
    std::free(mutex);
}

void lock_mutex(std::atomic<pthread_mutex_t*>& slot, const wchar_t* failure_text)
{
    pthread_mutex_t* mutex = ensure_mutex(slot);
    if (mutex == nullptr || pthread_mutex_lock(mutex) != 0)
        report_fatal(failure_text, &slot);
}

bool try_lock_mutex(std::atomic<pthread_mutex_t*>& slot, const wchar_t* failure_text)
{
    pthread_mutex_t* mutex = ensure_mutex(slot);
    if (mutex == nullptr)
    {
        report_fatal(failure_text, &slot);
        return false;
    }
    const int result = pthread_mutex_trylock(mutex);
    if (result == 0)
        return true;
    // EBUSY is the ordinary answer for a mutex that is held and simply gives false; other codes
    // are real errors and are reported.
    if (result != EBUSY)
        report_fatal(failure_text, &slot);
    return false;
}

void unlock_mutex(std::atomic<pthread_mutex_t*>& slot, const wchar_t* failure_text)
{
    // Unlike the lock paths, this creates nothing for a null slot: no lock can be held there, so
    // null is reported as a failure.
    pthread_mutex_t* mutex = slot.load(std::memory_order_acquire);
    if (mutex == nullptr || pthread_mutex_unlock(mutex) != 0)
        report_fatal(failure_text, &slot);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Mutexes

Mutex::Mutex() : m_mutex(nullptr)
{
    // A normal mutex blocks forever when its owner locks it again, so code holding a Mutex must
    // not call a function that locks the same one. reap_ended_threads is arranged around this
    // rule.
    m_mutex.store(create_system_mutex(PTHREAD_MUTEX_NORMAL, L"Failed to create normal mutex (mutex %p).", &m_mutex),
                  std::memory_order_release);
}

Mutex::~Mutex()
{
    destroy_mutex(m_mutex, L"Failed to destroy normal mutex (mutex %p).");
}

void Mutex::lock()
{
    lock_mutex(m_mutex, L"Failed to lock internal normal mutex (mutex %p).");
}

bool Mutex::try_lock()
{
    return try_lock_mutex(m_mutex, L"Failed to try-lock normal mutex (mutex %p).");
}

void Mutex::unlock()
{
    unlock_mutex(m_mutex, L"Failed to unlock normal mutex (mutex %p).");
}

RecursiveMutex::RecursiveMutex() : m_mutex(nullptr)
{
    m_mutex.store(
        create_system_mutex(PTHREAD_MUTEX_RECURSIVE, L"Failed to create recursive mutex (mutex %p).", &m_mutex),
        std::memory_order_release);
}

RecursiveMutex::~RecursiveMutex()
{
    destroy_mutex(m_mutex, L"Failed to destroy recursive mutex (mutex %p).");
}

void RecursiveMutex::lock()
{
    lock_mutex(m_mutex, L"Failed to lock recursive mutex (mutex %p).");
}

bool RecursiveMutex::try_lock()
{
    return try_lock_mutex(m_mutex, L"Failed to try-lock recursive mutex (mutex %p).");
}

void RecursiveMutex::unlock()
{
    unlock_mutex(m_mutex, L"Failed to unlock recursive mutex (mutex %p).");
}

// ---------------------------------------------------------------------------------------------
// Binary events: a flag under a mutex with a condition on the monotonic clock.

struct Event::State
{
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    bool signalled;
};

// Builds the state step by step and sets m_state only when the whole of it is ready. After a
// failure m_state stays null, which the other methods test before they touch the state.
Event::Event() : m_state(nullptr)
{
    auto* state = static_cast<State*>(std::malloc(sizeof(State)));
    bool ok = state != nullptr;
    if (ok)
    {
        state->signalled = false;
        pthread_condattr_t attributes;
        ok = pthread_condattr_init(&attributes) == 0;
        if (ok)
        {
            // wait_briefly takes its deadline from the monotonic clock, so the condition must
            // measure by the same one. Conditions use the realtime clock by default, and the
            // deadline would then be compared with an unrelated time.
            ok = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
                 pthread_cond_init(&state->condition, &attributes) == 0;
            pthread_condattr_destroy(&attributes);
        }
        // The condition already exists when the mutex fails, so it has to be undone here; the
        // block below only frees the storage.
        if (ok && pthread_mutex_init(&state->mutex, nullptr) != 0)
        {
            pthread_cond_destroy(&state->condition);
            ok = false;
        }
    }
    if (!ok)
    {
        std::free(state);
        report_fatal(L"Failed to create event (event %p).", this);
        return;
    }
    m_state = state;
}

Event::~Event()
{
    State* state = m_state;
    m_state = nullptr;
    if (state == nullptr)
        return;
    const bool ok = pthread_cond_destroy(&state->condition) == 0 && pthread_mutex_destroy(&state->mutex) == 0;
    std::free(state);
    if (!ok)
        report_fatal(L"Failed to destroy event (event %p).", this);
}

void Event::signal()
{
    if (m_state == nullptr || pthread_mutex_lock(&m_state->mutex) != 0)
    {
        report_fatal(L"Failed to signal event (event %p).", this);
        return;
    }
    // A pending signal stays one signal.
    m_state->signalled = true;
    // Wakes one waiter. The flag was set under the mutex, so a waiter cannot test it, miss the
    // change and then sleep; a thread that starts waiting later finds the flag set and does not
    // sleep.
    const bool ok = pthread_cond_signal(&m_state->condition) == 0;
    pthread_mutex_unlock(&m_state->mutex);
    if (!ok)
        report_fatal(L"Failed to signal event (event %p).", this);
}

void Event::wait()
{
    if (m_state == nullptr || pthread_mutex_lock(&m_state->mutex) != 0)
    {
        report_fatal(L"Failed to wait for event (event %p).", this);
        return;
    }
    bool ok = true;
    // The flag decides, not the wake-up: a condition wait may return without a signal, or another
    // waiter may have consumed the signal first.
    while (!m_state->signalled && ok)
        ok = pthread_cond_wait(&m_state->condition, &m_state->mutex) == 0;
    // Consuming the signal under the mutex lets one waiter through for each pending signal. Two
    // signals before any wait leave one flag, so the first wait returns at once and the second
    // blocks.
    m_state->signalled = false;
    pthread_mutex_unlock(&m_state->mutex);
    if (!ok)
        report_fatal(L"Failed to wait for event (event %p).", this);
}

bool Event::wait_briefly()
{
    if (m_state == nullptr || pthread_mutex_lock(&m_state->mutex) != 0)
    {
        report_fatal(L"Failed to wait for event (event %p).", this);
        return false;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // The deadline is an absolute time computed once, so wake-ups without a signal go back to
    // sleep for the remainder and do not extend the 5 ms.
    deadline.tv_nsec += 5 * 1000 * 1000;
    // The nanosecond part must stay below one second or the timed wait rejects it. For example
    // 997000000 + 5000000 = 1002000000 becomes 2000000 with one second carried over.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    bool ok = true;
    while (!m_state->signalled)
    {
        const int result = pthread_cond_timedwait(&m_state->condition, &m_state->mutex, &deadline);
        if (result == ETIMEDOUT)
            break;
        if (result != 0)
        {
            ok = false;
            break;
        }
    }
    // Read after the loop whatever ended it, so a signal that arrives just as the time runs out
    // still counts and is consumed.
    const bool signalled = m_state->signalled;
    m_state->signalled = false;
    pthread_mutex_unlock(&m_state->mutex);
    if (!ok)
        report_fatal(L"Failed to wait for event (event %p).", this);
    return signalled;
}

// ---------------------------------------------------------------------------------------------
// Per-thread values: one table per thread behind one process-wide key.

namespace
{

struct ValueEntry
{
    void* value;
    std::uint32_t generation;
};

// Block of variable length: entries is declared with one element but allocated for count of them,
// with the size from table_size. Code must compare an index with count before using it, since
// threads hold tables of different lengths.
struct ValueTable
{
    std::intptr_t marker; // always -1
    std::uint32_t count;
    ValueEntry entries[1];
};

std::size_t table_size(std::uint32_t count)
{
    // Counts from the offset of entries, so padding before the array is included. With 8-byte
    // pointers the header takes 16 bytes and an entry 16, so three entries need 16 + 3 * 16 = 64
    // bytes. A count of 0 still gets room for the one declared entry.
    return offsetof(ValueTable, entries) + sizeof(ValueEntry) * (count == 0 ? 1 : count);
}

void free_value_table(void* table)
{
    std::free(table);
}

pthread_key_t s_value_key;
pthread_once_t s_value_key_once = PTHREAD_ONCE_INIT;
std::atomic<bool> s_value_key_created{false};

void create_value_key()
{
    // Threads that end outside the framework's thread procedure free their table here.
    if (pthread_key_create(&s_value_key, &free_value_table) != 0)
    {
        report_fatal(L"Failed to create thread-local storage key.", nullptr);
        return;
    }
    s_value_key_created = true;
}

bool ensure_value_key()
{
    // pthread_once runs the creation a single time even when threads race here, and makes the
    // others wait for it. A failed creation is not tried again; the flag then stays false and
    // callers get false.
    pthread_once(&s_value_key_once, &create_value_key);
    return s_value_key_created;
}

// Deletes the key when the static instance below is destroyed at exit. The creation step never
// runs a second time, so from then on ThreadLocal::set returns without storing and get returns
// null.
struct ValueKeyDeleter
{
    ~ValueKeyDeleter()
    {
        if (!s_value_key_created)
            return;
        s_value_key_created = false; // later users at exit read null values
        if (pthread_key_delete(s_value_key) != 0)
            report_fatal(L"Failed to destroy thread-local storage key.", nullptr);
    }
};

struct FreeSlot
{
    std::uint32_t index;
    std::uint32_t generation;
    // Ordering by index alone is enough, because an index is either in use or in the set once. It
    // also puts the lowest free index first.
    bool operator<(const FreeSlot& other) const { return index < other.index; }
};

struct SlotAllocator
{
    Mutex mutex;
    std::set<FreeSlot> free_slots;
    std::uint32_t next_index = 0;
};

SlotAllocator& get_slot_allocator()
{
    static SlotAllocator* allocator = new SlotAllocator; // per-thread slots may be destroyed at exit
    return *allocator;
}

} // namespace

ThreadLocal::ThreadLocal() : m_index(0), m_generation(0)
{
    SlotAllocator& allocator = get_slot_allocator();
    Mutex::Guard guard(allocator.mutex);
    if (!allocator.free_slots.empty())
    {
        // Taking the lowest free index keeps the per-thread tables short, since a table must reach
        // up to the highest index its thread has set.
        const FreeSlot slot = *allocator.free_slots.begin();
        allocator.free_slots.erase(allocator.free_slots.begin());
        m_index = slot.index;
        // Old values may still lie in other threads' tables under this index, and they cannot be
        // cleared from here. The higher generation makes them invalid: if slot 3 was released with
        // generation 0, its next owner gets generation 1, and an entry left with generation 0
        // reads as null.
        m_generation = slot.generation + 1;
    }
    else
    {
        m_index = allocator.next_index++;
        m_generation = 0;
    }
}

ThreadLocal::~ThreadLocal()
{
    // The insertion allocates and may throw, which a destructor must not let out. The index goes
    // back together with its generation, so the next owner can count on from it.
    try
    {
        SlotAllocator& allocator = get_slot_allocator();
        Mutex::Guard guard(allocator.mutex);
        allocator.free_slots.insert(FreeSlot{m_index, m_generation});
    }
    catch (...)
    {
        std::terminate();
    }
}

void* ThreadLocal::get() const
{
    // A table exists only once the key was created; after the key is deleted at exit every value reads null.
    if (!s_value_key_created.load(std::memory_order_acquire))
        return nullptr;
    const auto* table = static_cast<const ValueTable*>(pthread_getspecific(s_value_key));
    if (table == nullptr || m_index >= table->count)
        return nullptr;
    // No lock is needed, because a table is read and written only by the thread it belongs to.
    const ValueEntry& entry = table->entries[m_index];
    return entry.generation == m_generation ? entry.value : nullptr;
}

void ThreadLocal::set(void* value)
{
    if (!ensure_value_key())
        return;
    auto* table = static_cast<ValueTable*>(pthread_getspecific(s_value_key));
    if (table == nullptr || m_index >= table->count)
    {
        // Grows to exactly the needed length: setting index 5 in a table of two entries gives six.
        // calloc leaves the new entries with a null value and generation 0, so a slot of
        // generation 0 that was never set here reads as null.
        const std::uint32_t count = m_index + 1;
        auto* grown = static_cast<ValueTable*>(std::calloc(1, table_size(count)));
        if (grown == nullptr)
            throw std::bad_alloc();
        grown->marker = -1;
        grown->count = count;
        if (table != nullptr)
            std::memcpy(grown->entries, table->entries, sizeof(ValueEntry) * table->count);
        // The old table is freed only after the new one is installed. If that fails, the thread
        // keeps its old table with all its values and only the new value is dropped.
        if (pthread_setspecific(s_value_key, grown) != 0)
        {
            std::free(grown);
            report_fatal(L"Failed to set thread-local storage data.", nullptr);
            return;
        }
        std::free(table);
        table = grown;
    }
    table->entries[m_index].value = value;
    table->entries[m_index].generation = m_generation;
}

// ---------------------------------------------------------------------------------------------
// Threads

namespace
{

struct ThreadEntry
{
    std::string name;
    // True for a thread that set_thread_name registered for itself; the framework did not start
    // it, so it is left out of joins.
    bool adopted = false;
    pid_t system_id = 0;
};

// Hand-over from create_thread to the new thread. There is a single instance in ThreadState, so
// its contents hold only until the next thread is started; thread_procedure copies what it needs.
struct ThreadStartRecord
{
    ThreadFunction function = nullptr;
    std::string name;
    bool adopted = false;
    int priority = 2;
};

// Process-wide thread state, created at static initialisation and destroyed at exit.
struct ThreadState
{
    // Held by create_thread until the new thread has signalled, because start_record and
    // start_event serve one start at a time.
    Mutex creation_mutex;
    Mutex start_mutex;
    Event start_event;
    ThreadStartRecord start_record;
    Mutex registry_mutex;
    // A finished thread moves from here to ended in one step under registry_mutex, so a waiter
    // finds a started, unjoined thread in one of the two maps at any moment.
    std::map<ThreadHandle, ThreadEntry> registry;
    // Threads whose function has ended but that nobody has joined yet, with their names.
    std::map<ThreadHandle, std::string> ended;
    // Threads being joined: a second waiter waits for the first join instead of joining again.
    std::condition_variable_any join_done;
    std::set<ThreadHandle> joining;
};

ValueKeyDeleter s_value_key_deleter;

ThreadState& get_thread_state()
{
    static ThreadState* state = new ThreadState; // outlives threads still ending at exit
    return *state;
}

pid_t current_system_thread_id()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// The platform keeps at most 15 bytes of a thread name; cut at a character boundary.
void set_system_thread_name(ThreadHandle thread, const std::string& name)
{
    std::string short_name = name.substr(0, 15);
    if (name.size() > 15)
    {
        // Removes trailing continuation bytes and then the lead byte they belong to. With 14 ASCII
        // bytes and a two-byte character, the cut at 15 leaves a lone lead byte, which is dropped
        // to give 14 bytes. A whole character ending exactly at the cut is dropped as well.
        while (!short_name.empty() && (static_cast<unsigned char>(short_name.back()) & 0xC0) == 0x80)
            short_name.pop_back();
        if (!short_name.empty() && (static_cast<unsigned char>(short_name.back()) & 0x80) != 0)
            short_name.pop_back();
    }
    pthread_setname_np(thread, short_name.c_str());
}

int get_priority_bound(int policy, bool maximum)
{
    const int value = maximum ? sched_get_priority_max(policy) : sched_get_priority_min(policy);
    if (value == -1)
        throw SystemCallError(
            Strings::format(maximum ? L"::sched_get_priority_max(%i)" : L"::sched_get_priority_min(%i)", policy));
    return value;
}

// The niceness a thread of this process is started with (that of the process at start, under `nice` as a
// batch user or a CI runner starts it), read before any thread of the program has changed its own.
int start_niceness()
{
    static const int niceness = [] {
        // getpriority can return -1 as a genuine niceness, so the result alone does not show an
        // error; errno is cleared before the call and tested after it. On failure 0 is assumed.
        errno = 0;
        const int own = getpriority(PRIO_PROCESS, 0);
        return errno == 0 ? own : 0;
    }();
    return niceness;
}

// Read when the program is loaded, on the thread that loads it.
[[maybe_unused]] const int s_start_niceness_read = start_niceness();

bool is_permission_error(int error_code)
{
    return error_code == EPERM || error_code == EACCES;
}

// Applies the niceness of a level to a thread. An unprivileged thread may not lower its
// niceness again; such a refusal keeps the current value and is not an error.
void apply_niceness(pid_t system_id, int priority)
{
    // An id of 0 means that find_system_id did not know the thread. It must not reach setpriority,
    // where 0 stands for the caller and would change the wrong thread.
    if (system_id == 0 || priority < 0 || priority > 4)
        return;
    const int niceness = Detail::level_niceness(priority, start_niceness());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(system_id));
    if (errno == 0 && current == niceness)
        return;
    errno = 0;
    // ESRCH is accepted too, because the thread may have ended between the lookup of its id and
    // this call.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(system_id), niceness) != 0 && !is_permission_error(errno) &&
        errno != ESRCH)
        throw SystemCallError(Strings::format(L"::setpriority(thread id %i, niceness %i) (priority %i)",
                                              static_cast<int>(system_id), niceness, priority));
}

pid_t find_system_id(ThreadHandle thread)
{
    // The calling thread asks the system directly, so this works for threads that were never
    // registered. Others are looked up in the registry, with 0 for an unknown one.
    if (pthread_equal(thread, pthread_self()))
        return current_system_thread_id();
    ThreadState& state = get_thread_state();
    Mutex::Guard guard(state.registry_mutex);
    auto found = state.registry.find(thread);
    return found == state.registry.end() ? 0 : found->second.system_id;
}

void* thread_procedure(void* parameter)
{
    Kernel::on_thread_start();
    ThreadState& state = get_thread_state();
    ThreadFunction function = nullptr;
    int priority = 2;
    std::string name;
    try
    {
        // create_thread holds start_mutex from before pthread_create until the record is filled
        // in, so this lock keeps the new thread from reading the record too early.
        Mutex::Guard start_guard(state.start_mutex);
        function = state.start_record.function;
        name = state.start_record.name;
        priority = state.start_record.priority;
        Mutex::Guard registry_guard(state.registry_mutex);
        state.registry[pthread_self()] = ThreadEntry{name, state.start_record.adopted, current_system_thread_id()};
    }
    catch (...)
    {
        state.start_event.signal();
        Kernel::fatal_error(L"Thread function helper failed to handle thread creation.");
    }
    // Signalled only after registration, so create_thread returns a handle that the registry
    // already knows. From here on the record may describe the next thread, and only the local
    // copies are used.
    state.start_event.signal();

    set_system_thread_name(pthread_self(), name);
    struct Call
    {
        ThreadFunction function;
        void* parameter;
        int priority;
        static void run(void* argument)
        {
            auto* call = static_cast<Call*>(argument);
            // Set inside the guarded call, so that an exception from the priority change takes the
            // same path as one from the thread's function.
            set_thread_priority(pthread_self(), call->priority);
            call->function(call->parameter);
        }
    } call{function, parameter, priority};
    const bool completed = Kernel::guarded_call(&Call::run, &call);

    {
        Mutex::Guard registry_guard(state.registry_mutex);
        state.registry.erase(pthread_self());
        // Kept until joined: the system frees a thread's stack only when it is joined.
        state.ended[pthread_self()] = name;
    }
    Kernel::on_thread_finish();
    // The exit value tells whether the guarded call completed; join_thread passes null to
    // pthread_join and does not read it.
    return completed ? nullptr : reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
}

// Joins a framework thread that is registered or has ended unjoined, unless another waiter
// already joins it (then waits for that join). Answers the join result, 0 when this call did
// not join; name receives the thread's registered name.
int join_thread(ThreadHandle thread, std::string& name)
{
    ThreadState& state = get_thread_state();
    std::unique_lock<Mutex> lock(state.registry_mutex);
    for (;;)
    {
        // After waking, the search starts over. The other waiter has usually removed the thread
        // from ended by then, so this call finds nothing and returns 0.
        if (state.joining.count(thread) != 0)
        {
            state.join_done.wait(lock);
            continue;
        }
        auto registered = state.registry.find(thread);
        auto ended = state.ended.find(thread);
        if (registered != state.registry.end() && !registered->second.adopted)
            name = registered->second.name;
        else if (ended != state.ended.end())
            name = ended->second;
        else
            return 0; // ended and joined already, adopted, or never started here
        break;
    }
    state.joining.insert(thread);
    // The mutex must be free during the join, because the ending thread needs it to move itself to
    // ended; holding it here would block both. The entry in joining keeps other waiters from a
    // second join, which pthreads does not allow.
    lock.unlock();
    const int result = pthread_join(thread, nullptr);
    lock.lock();
    // Both entries go under one lock before the waiters are woken, so they do not find the thread
    // still listed as unjoined.
    state.joining.erase(thread);
    state.ended.erase(thread);
    lock.unlock();
    state.join_done.notify_all();
    return result;
}

// Joins the threads that have ended without anybody waiting for them.
void reap_ended_threads()
{
    // The handles are copied out first, because join_thread locks registry_mutex itself and
    // changes ended, which would break the loop over it.
    std::vector<ThreadHandle> threads;
    {
        ThreadState& state = get_thread_state();
        Mutex::Guard guard(state.registry_mutex);
        for (const auto& [handle, thread_name] : state.ended)
            if (state.joining.count(handle) == 0)
                threads.push_back(handle);
    }
    std::string name;
    for (ThreadHandle thread : threads)
        join_thread(thread, name);
}

} // namespace

int Detail::level_niceness(int level, int start_niceness)
{
    // How far each level 0 to 4 lies from the normal level 2, the niceness of the process at start.
    static constexpr int offsets[5] = {19, 5, 0, -5, -10};
    static constexpr int highest_niceness = 19;
    if (level < 0 || level > 4)
        throw ArgumentError(Strings::format(L"Invalid thread priority %i.", level));
    // The lower bound is the starting niceness, so levels 3 and 4 give the same value as level 2.
    // A start of 0 gives 19, 5, 0, 0, 0 for levels 0 to 4; a start of 10 gives 19, 15, 10, 10, 10.
    return std::clamp(start_niceness + offsets[level], std::min(start_niceness, highest_niceness), highest_niceness);
}

int Detail::get_start_niceness()
{
    return start_niceness();
}

int Detail::map_priority_level(int level, int min_priority, int max_priority)
{
    // Integer division rounds the steps down. A range of 1 to 99 gives 1, 25, 50, 74 and 99 for
    // levels 0 to 4; when both bounds are equal, as for SCHED_OTHER on Linux, every level gives
    // that one value.
    switch (level)
    {
    case 0:
        return min_priority;
    case 1:
        return min_priority + (max_priority - min_priority) / 4;
    case 2:
        return (min_priority + max_priority) / 2;
    case 3:
        return min_priority + (max_priority - min_priority) * 3 / 4;
    case 4:
        return max_priority;
    default:
        throw ArgumentError(Strings::format(L"Invalid thread priority %i.", level));
    }
}

int Detail::map_thread_priority(int policy, int level)
{
    if (level < 0 || level > 4)
        throw ArgumentError(Strings::format(L"Invalid thread priority %i.", level));
    const int min_priority = get_priority_bound(policy, false);
    const int max_priority = get_priority_bound(policy, true);
    return map_priority_level(level, min_priority, max_priority);
}

ThreadHandle create_thread(ThreadFunction function, void* parameter, int priority, const std::string& name)
{
    // Joining finished threads at each start keeps a program that never calls wait_thread from
    // piling up their stacks.
    reap_ended_threads();
    pthread_attr_t attributes;
    int result = pthread_attr_init(&attributes);
    if (result != 0)
        throw SystemCallError(L"::pthread_attr_init(default new thread attributes)", result);

    ThreadHandle thread{};
    try
    {
        result = pthread_attr_setstacksize(&attributes, 33554432);
        if (result != 0)
            throw SystemCallError(L"::pthread_attr_setstacksize(default new thread attributes: stack size)", result);
        int policy = SCHED_OTHER;
        result = pthread_attr_getschedpolicy(&attributes, &policy);
        if (result != 0)
            throw SystemCallError(L"::pthread_attr_getschedpolicy(default new thread attributes)", result);
        sched_param parameters{};
        result = pthread_attr_getschedparam(&attributes, &parameters);
        if (result != 0)
            throw SystemCallError(L"::pthread_attr_getschedparam(default new thread attributes)", result);
        // The new thread applies the niceness of its level itself.
        const int os_priority = Detail::map_thread_priority(policy, priority);
        parameters.sched_priority = os_priority;
        result = pthread_attr_setschedparam(&attributes, &parameters);
        if (result != 0)
            throw SystemCallError(
                Strings::format(L"::pthread_attr_setschedparam(OS priority %i) (priority %i)", os_priority, priority),
                result);
        // Explicit scheduling would make the platform switch policies for the new thread; a
        // creator on the idle policy may not do that, so such a creator lets the thread inherit.
        int creator_policy = SCHED_OTHER;
        sched_param creator_parameters{};
        const bool creator_idle = pthread_getschedparam(pthread_self(), &creator_policy, &creator_parameters) == 0 &&
                                  creator_policy == SCHED_IDLE;
        result =
            pthread_attr_setinheritsched(&attributes, creator_idle ? PTHREAD_INHERIT_SCHED : PTHREAD_EXPLICIT_SCHED);
        if (result != 0)
            throw SystemCallError(L"::pthread_attr_setinheritsched", result);

        ThreadState& state = get_thread_state();
        Mutex::Guard creation_guard(state.creation_mutex);
        {
            // Taken before the thread exists and released once the record is complete. It must be
            // released before the wait below, since the new thread needs it to register and only
            // then signals.
            Mutex::Lock start_lock(state.start_mutex);
            result = pthread_create(&thread, &attributes, &thread_procedure, parameter);
            if (result != 0)
                throw SystemCallError(Strings::format(L"::pthread_create(function %p) (parameter %p)",
                                                      reinterpret_cast<void*>(function), parameter),
                                      result);
            state.start_record.function = function;
            state.start_record.name = name;
            state.start_record.adopted = false;
            state.start_record.priority = priority;
        }
        state.start_event.wait();
    }
    catch (...)
    {
        // Frees the attributes on the failure paths and passes the exception on unchanged.
        pthread_attr_destroy(&attributes);
        throw;
    }
    result = pthread_attr_destroy(&attributes);
    if (result != 0)
        throw SystemCallError(L"::pthread_attr_destroy(new thread attributes)", result);
    return thread;
}

void wait_thread(ThreadHandle thread)
{
    // A thread joining itself could never finish, so this is refused before anything is locked.
    if (pthread_equal(thread, pthread_self()))
        throw RuntimeError(
            Strings::format(L"Thread %p attempted to wait for its own termination.", thread_pointer(thread)));
    // Adopted threads were not started here and are not joined by the framework.
    std::string name;
    const int result = join_thread(thread, name);
    if (result != 0)
        throw SystemCallError(Strings::format(L"::pthread_join(thread %p '%hs')", thread_pointer(thread), name.c_str()),
                              result);
}

void wait_terminate()
{
    ThreadState& state = get_thread_state();
    // Threads may start others while they are being joined, so the lists are read again after each
    // round until nothing is left to join.
    for (;;)
    {
        std::vector<ThreadHandle> threads;
        {
            Mutex::Guard guard(state.registry_mutex);
            if (state.registry.empty() && state.ended.empty())
                return;
            // A thread started here would have to join itself, as it is in the registry. An
            // adopted or unregistered caller may wait.
            auto self = state.registry.find(pthread_self());
            if (self != state.registry.end() && !self->second.adopted)
                throw StateError(Strings::format(L"Slave thread %p attempted to wait for slave threads termination.",
                                                 thread_pointer(pthread_self())));
            if (!(state.registry.size() <= std::numeric_limits<unsigned>::max()))
                Helpers::raise_check_failed("thread_list.size() <= std::numeric_limits<unsigned>::max()",
                                            L"thread handles array is too large", "wait_terminate",
                                            "Zelk/Source/Zelk_Core/Threading_Platform_Unix", 717);
            for (const auto& [handle, entry] : state.registry)
                if (!entry.adopted)
                    threads.push_back(handle);
            for (const auto& [handle, name] : state.ended)
                threads.push_back(handle);
            // Only adopted threads remain in this case; they stay registered, so waiting for an
            // empty registry would never end.
            if (threads.empty())
                return;
        }
        // The joins run through deferred one by one, and raise_if_any follows after the whole
        // list. The mutex is already released here, because join_thread takes it itself.
        DeferredException deferred;
        for (ThreadHandle thread : threads)
            deferred.run([thread] {
                std::string name;
                const int result = join_thread(thread, name);
                if (result != 0)
                    throw SystemCallError(Strings::format(L"::pthread_join(thread %p)", thread_pointer(thread)),
                                          result);
            });
        deferred.raise_if_any();
    }
}

void set_thread_priority(ThreadHandle thread, int priority)
{
    int policy = SCHED_OTHER;
    sched_param parameters{};
    int result = pthread_getschedparam(thread, &policy, &parameters);
    if (result != 0)
        throw SystemCallError(Strings::format(L"::pthread_getschedparam(thread %p)", thread_pointer(thread)), result);
    // Every level runs on the normal policy with a niceness of its own; a thread found on the idle policy leaves
    // it where the system lets it.
    if (policy == SCHED_IDLE && priority >= 0 && priority <= 4)
        policy = SCHED_OTHER;
    const int os_priority = Detail::map_thread_priority(policy, priority);
    parameters.sched_priority = os_priority;
    result = pthread_setschedparam(thread, policy, &parameters);
    // A refusal for lack of rights is tolerated: the thread keeps its policy, and the niceness is
    // still tried below.
    if (result != 0 && !is_permission_error(result))
        throw SystemCallError(Strings::format(L"::pthread_setschedparam(thread %p, OS priority %i) (priority %i)",
                                              thread_pointer(thread), os_priority, priority),
                              result);
    apply_niceness(find_system_id(thread), priority);
}

void set_thread_name(ThreadHandle thread, const std::string& name)
{
    ThreadState& state = get_thread_state();
    {
        Mutex::Guard guard(state.registry_mutex);
        auto found = state.registry.find(thread);
        if (found != state.registry.end())
        {
            found->second.name = name;
        }
        else if (pthread_equal(thread, pthread_self()))
        {
            // An unregistered thread can be adopted only by itself: its system id comes from the
            // calling thread and could not be found out for another handle.
            state.registry[thread] = ThreadEntry{name, true, current_system_thread_id()};
        }
        else
        {
            throw ArgumentError(Strings::format(L"Invalid thread %p to set name for (name '%hs').",
                                                thread_pointer(thread), name.c_str()));
        }
    }
    set_system_thread_name(thread, name);
}

std::string get_thread_name(ThreadHandle thread)
{
    ThreadState& state = get_thread_state();
    Mutex::Guard guard(state.registry_mutex);
    auto found = state.registry.find(thread);
    if (found == state.registry.end())
        throw ArgumentError(Strings::format(L"Invalid thread %p to get name for.", thread_pointer(thread)));
    return found->second.name;
}

std::string describe_thread_name(ThreadHandle thread)
{
    try
    {
        return get_thread_name(thread);
    }
    catch (...)
    {
        return "<unregistered thread>";
    }
}

ThreadHandle get_current_thread()
{
    return pthread_self();
}

void on_thread_start()
{
}

void on_thread_finish()
{
    if (!ensure_value_key())
        return;
    // The slot is cleared before the table is freed, so the key's destructor finds null at thread
    // exit and does not free the same block again. A value set after this point starts a new
    // table, which that destructor then frees.
    void* table = pthread_getspecific(s_value_key);
    pthread_setspecific(s_value_key, nullptr);
    std::free(table);
}

} // namespace Zelk::Threading

namespace Zelk::OS
{

void set_fpu_double_precision()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned short control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    // Clears the two precision bits (0x0300) and sets them to binary 10, leaving rounding and
    // exception masks as they were: 0x037F becomes 0x027F. The control word belongs to the calling
    // thread, and SSE arithmetic does not use it.
    control = static_cast<unsigned short>((control & ~0x0300u) | 0x0200u);
    __asm__ __volatile__("fldcw %0" : : "m"(control));
#endif
}

} // namespace Zelk::OS
