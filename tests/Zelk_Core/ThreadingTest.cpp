#include "Zelk_Core/Threading.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <chrono>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Zelk_Core/Exception.h"
#include "support/ThreadWaits.h"

using namespace Zelk;
using namespace Zelk::Threading;
using Clock = std::chrono::steady_clock;

namespace
{

double elapsed_ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool message_contains(const Exception& error, const std::wstring& text)
{
    return error.get_message().find(text) != std::wstring::npos;
}

// Runs body on a framework thread and waits for it.
template <class Body>
void run_on_framework_thread(Body body, int priority = 2, const std::string& name = "TestWorker")
{
    struct Call
    {
        Body* body;
        static void run(void* parameter) { (*static_cast<Call*>(parameter)->body)(); }
    } call{&body};
    ThreadHandle thread = create_thread(&Call::run, &call, priority, name);
    wait_thread(thread);
}

} // namespace

TEST(MutexTest, NullSlotIsCreatedOnFirstLock)
{
    // A mutex in static storage before its constructor ran: the slot is null.
    alignas(Mutex) unsigned char storage[sizeof(Mutex)];
    std::memset(storage, 0, sizeof(storage));
    Mutex* mutex = reinterpret_cast<Mutex*>(storage);
    mutex->lock();
    mutex->lock(); // created as a recursive mutex
    bool locked_elsewhere = true;
    std::thread([&] { locked_elsewhere = mutex->try_lock(); }).join();
    EXPECT_FALSE(locked_elsewhere);
    mutex->unlock();
    mutex->unlock();
    std::thread([&] {
        locked_elsewhere = mutex->try_lock();
        if (locked_elsewhere)
            mutex->unlock();
    }).join();
    EXPECT_TRUE(locked_elsewhere);
    mutex->~Mutex();
}

TEST(MutexTest, GuardsLockAndUnlock)
{
    Mutex mutex;
    auto busy_elsewhere = [&] {
        bool locked = false;
        std::thread([&] {
            locked = mutex.try_lock();
            if (locked)
                mutex.unlock();
        }).join();
        return !locked;
    };
    {
        Mutex::Guard guard(mutex);
        EXPECT_TRUE(busy_elsewhere());
    }
    EXPECT_FALSE(busy_elsewhere());

    {
        Mutex::Lock lock(mutex);
        EXPECT_TRUE(lock.lock());    // already owned
        EXPECT_TRUE(lock.unlock());  // unlocks
        EXPECT_FALSE(lock.unlock()); // not owned
        EXPECT_FALSE(busy_elsewhere());
        EXPECT_FALSE(lock.lock()); // locks again
        EXPECT_TRUE(busy_elsewhere());
    }
    EXPECT_FALSE(busy_elsewhere());

    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread holder([&] {
        mutex.lock();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        released = true;
        mutex.unlock();
    });
    while (!held)
        std::this_thread::yield();
    {
        Mutex::TryGuard guard(mutex);
        EXPECT_FALSE(guard.is_owned());
        Mutex::TryGuard moved(std::move(guard));
        while (!moved.poll())
        {
        }
        EXPECT_TRUE(released);
        EXPECT_TRUE(moved.poll());
    }
    holder.join();
    EXPECT_FALSE(busy_elsewhere());
}

TEST(MutexTest, ExcludesTheOtherThreads)
{
    // Threads add to a plain counter under the mutex: a lost update or a second owner shows in the total.
    {
        Mutex mutex;
        constexpr int THREADS = 8;
        constexpr int ADDITIONS = 20000;
        long counter = 0;
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < ADDITIONS; ++i)
                {
                    Mutex::Guard guard(mutex);
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    ++counter;
                    inside.fetch_sub(1);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(counter, long(THREADS) * ADDITIONS);
        EXPECT_FALSE(overlapped);
        mutex.lock();
        bool locked_elsewhere = true;
        std::thread([&] { locked_elsewhere = mutex.try_lock(); }).join();
        EXPECT_FALSE(locked_elsewhere);
        mutex.unlock();
    }
}

TEST(MutexTest, RecursiveMutexLocksTwiceOnOneThread)
{
    RecursiveMutex mutex;
    RecursiveMutex::Guard outer(mutex);
    RecursiveMutex::Guard inner(mutex);
    bool locked = true;
    std::thread([&] { locked = mutex.try_lock(); }).join();
    EXPECT_FALSE(locked);
}

TEST(EventTest, SignalsBeforeAWaitCountOnce)
{
    Event event;
    event.signal();
    event.signal();
    event.wait(); // released once
    const auto start = Clock::now();
    const ParvaneTest::ThreadWaits waits;
    EXPECT_FALSE(event.wait_briefly()); // no signal left
    const double waited = elapsed_ms(start);
    EXPECT_GE(waited, 4.0);
    // Asleep for the brief wait only: the thread's blocked time says so, whatever the machine's load.
    EXPECT_LT(waits.blocked_seconds(), 0.5);
}

TEST(EventTest, WaitReturnsWhenAnotherThreadSignals)
{
    Event event;
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        event.signal();
    });
    event.wait();
    signaller.join();
    event.signal();
    EXPECT_TRUE(event.wait_briefly());
}

TEST(ThreadLocalTest, ValuesArePerThreadAndSlotsAreReusedWithNewGeneration)
{
    int first_value = 1;
    int other_value = 2;
    auto* old_slot = new ThreadLocal;
    const std::uint32_t index = old_slot->get_index();
    const std::uint32_t generation = old_slot->get_generation();
    EXPECT_EQ(old_slot->get(), nullptr); // nothing stored yet
    old_slot->set(&first_value);
    EXPECT_EQ(old_slot->get(), &first_value);
    void* seen_elsewhere = &other_value;
    std::thread([&] { seen_elsewhere = old_slot->get(); }).join();
    EXPECT_EQ(seen_elsewhere, nullptr);
    delete old_slot;

    ThreadLocal new_slot;
    EXPECT_EQ(new_slot.get_index(), index);
    EXPECT_EQ(new_slot.get_generation(), generation + 1);
    EXPECT_EQ(new_slot.get(), nullptr); // the old slot's value does not show through
    new_slot.set(&other_value);
    EXPECT_EQ(new_slot.get(), &other_value);

    // A slot with a high index grows the calling thread's table without losing entries.
    std::vector<std::unique_ptr<ThreadLocal>> slots;
    for (int i = 0; i < 40; ++i)
        slots.push_back(std::make_unique<ThreadLocal>());
    slots.back()->set(&first_value);
    EXPECT_EQ(slots.back()->get(), &first_value);
    EXPECT_EQ(new_slot.get(), &other_value);
}

TEST(ThreadPriorityTest, LevelsMapLinearlyOntoTheRange)
{
    const int expected[] = {15, 23, 31, 39, 47};
    for (int level = 0; level <= 4; ++level)
        EXPECT_EQ(Detail::map_priority_level(level, 15, 47), expected[level]) << level;
    EXPECT_EQ(Detail::map_priority_level(1, -20, 19), -11); // truncation toward zero
    for (int level : {5, -1})
    {
        try
        {
            Detail::map_priority_level(level, 15, 47);
            FAIL() << "no error for level " << level;
        }
        catch (const ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), L"Invalid thread priority " + std::to_wstring(level) + L".");
        }
    }
}

TEST(ThreadPriorityTest, FailedBoundQueryNamesTheCall)
{
    try
    {
        Detail::map_thread_priority(12345, 2);
        FAIL() << "no error for an unknown policy";
    }
    catch (const SystemCallError& error)
    {
        EXPECT_TRUE(message_contains(error, L"::sched_get_priority_min(12345)")) << error.get_message();
    }
}

TEST(ThreadPriorityTest, EveryLevelWorksInEitherDirection)
{
    // An unprivileged thread may not raise its priority again: that must not fail.
    for (int level : {0, 4, 1, 3, 2})
    {
        int policy = -1;
        EXPECT_NO_THROW(run_on_framework_thread(
            [&] {
                sched_param parameters{};
                pthread_getschedparam(pthread_self(), &policy, &parameters);
                for (int other : {0, 4, 2, 1, 3})
                    set_thread_priority(get_current_thread(), other);
                set_thread_priority(get_current_thread(), level);
            },
            level));
    }
    // The lowest level is the normal policy's highest niceness, not the idle policy, on which a busy machine
    // gives a thread no processor at all (a download the user waits for would wait for the machine).
    // Every level lies at its distance from the niceness this process was started with (under `nice -n 10`
    // as the test runs again, see tests/CMakeLists.txt), and none runs above that niceness, also for a user
    // allowed to go there.
    const int start = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())); // the main thread's
    EXPECT_EQ(Detail::get_start_niceness(), start);
    const auto at_most_19 = [](int niceness) { return niceness > 19 ? 19 : niceness; };
    const std::pair<int, int> levels[] = {{0, 19}, {1, at_most_19(start + 5)}, {2, start}, {3, start}, {4, start}};
    for (const auto& [level, expected] : levels)
    {
        int policy = -1;
        int niceness = 0;
        run_on_framework_thread(
            [&] {
                sched_param parameters{};
                pthread_getschedparam(pthread_self(), &policy, &parameters);
                niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            },
            level);
        EXPECT_EQ(policy, SCHED_OTHER) << "level " << level;
        EXPECT_EQ(niceness, expected) << "level " << level << ", started at " << start;
    }
    EXPECT_THROW(create_thread([](void*) {}, nullptr, 5, "Bad"), ArgumentError);
}

TEST(ThreadPriorityTest, AThreadOnTheIdlePolicyStartsThreadsOfEveryLevel)
{
    // A creator on the idle policy may not ask for explicit scheduling: its new threads inherit instead of
    // failing to start.
    for (int level : {0, 2, 4})
    {
        bool ran = false;
        EXPECT_NO_THROW(run_on_framework_thread([&] {
            sched_param idle{};
            ASSERT_EQ(pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle), 0);
            run_on_framework_thread([&] { ran = true; }, level, "IdleChild");
        })) << "level "
            << level;
        EXPECT_TRUE(ran) << "level " << level;
    }
}

TEST(ThreadPriorityTest, LevelsAreOffsetsFromTheStartNicenessNeverAboveIt)
{
    struct Case
    {
        int start;
        int level;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 19},  {0, 1, 5},   {0, 2, 0},   {0, 3, 0},    {0, 4, 0},   // a plain start
        {10, 0, 19}, {10, 1, 15}, {10, 2, 10}, {10, 3, 10},  {10, 4, 10}, // under nice -n 10
        {17, 1, 19}, {19, 1, 19}, {19, 2, 19}, {19, 4, 19},               // the highest niceness is 19
        {-5, 1, 0},  {-5, 2, -5}, {-5, 4, -5}, {-20, 0, -1},              // started above normal
    };
    for (const Case& c : cases)
        EXPECT_EQ(Detail::level_niceness(c.level, c.start), c.expected) << "start " << c.start << ", level " << c.level;
    EXPECT_THROW(Detail::level_niceness(5, 0), ArgumentError);
    EXPECT_THROW(Detail::level_niceness(-1, 0), ArgumentError);
}

TEST(ThreadTest, CreatedThreadIsRegisteredNamedAndHasALargeStack)
{
    const std::string long_name = "A rather long worker thread name";
    std::string registered;
    std::string system_name;
    std::size_t stack_size = 0;
    run_on_framework_thread(
        [&] {
            registered = get_thread_name(get_current_thread());
            char buffer[64] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
            system_name = buffer;
            pthread_attr_t attributes;
            pthread_getattr_np(pthread_self(), &attributes);
            pthread_attr_getstacksize(&attributes, &stack_size);
            pthread_attr_destroy(&attributes);
        },
        2, long_name);
    EXPECT_EQ(registered, long_name);
    EXPECT_EQ(system_name, long_name.substr(0, 15));
    EXPECT_GE(stack_size, 33554432u);
}

TEST(ThreadTest, WaitingAndNamingRules)
{
    // Waiting for oneself.
    try
    {
        wait_thread(get_current_thread());
        FAIL();
    }
    catch (const RuntimeError& error)
    {
        EXPECT_TRUE(message_contains(error, L"attempted to wait for its own termination."));
    }

    // A thread that has ended and left the registry is not waited for.
    ThreadHandle thread = create_thread([](void*) {}, nullptr, 2, "Short");
    wait_thread(thread);
    EXPECT_THROW(get_thread_name(thread), ArgumentError);

    // A thread started by create_thread may not wait for all others.
    std::wstring slave_error;
    run_on_framework_thread([&] {
        try
        {
            wait_terminate();
        }
        catch (const StateError& error)
        {
            slave_error = error.get_message();
        }
    });
    EXPECT_NE(slave_error.find(L"attempted to wait for slave threads termination."), std::wstring::npos);

    // Naming a foreign thread that is not registered is refused; the calling thread adopts itself.
    std::thread foreign([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    try
    {
        set_thread_name(foreign.native_handle(), "Foreign");
        FAIL();
    }
    catch (const ArgumentError& error)
    {
        EXPECT_TRUE(message_contains(error, L"to set name for (name 'Foreign')."));
    }
    foreign.join();
    std::string adopted;
    std::thread([&] {
        set_thread_name(get_current_thread(), "Adopted");
        adopted = get_thread_name(get_current_thread());
    }).join();
    EXPECT_EQ(adopted, "Adopted");
}

TEST(ThreadTest, AnAdoptedThreadIsNotJoinedByTheFramework)
{
    // The thread belongs to whoever started it: waiting for it returns at once, and its owner joins it.
    std::promise<ThreadHandle> adopted;
    std::atomic<bool> go_on{false};
    std::thread owner_thread([&] {
        set_thread_name(get_current_thread(), "Adopted by its owner");
        adopted.set_value(get_current_thread());
        while (!go_on.load())
            std::this_thread::yield();
    });
    const ThreadHandle handle = adopted.get_future().get();
    auto waited = std::async(std::launch::async, [handle] { wait_thread(handle); });
    // A generous guard against a hang: a join would last until the thread is let go below.
    EXPECT_EQ(waited.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    go_on = true;
    waited.get();
    owner_thread.join();
}

TEST(ThreadTest, WaitTerminateWaitsForRunningThreadsAndExceptionsEndOnlyTheThread)
{
    std::atomic<bool> finished{false};
    struct Sleeper
    {
        static void run(void* parameter)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            static_cast<std::atomic<bool>*>(parameter)->store(true);
        }
    };
    create_thread(&Sleeper::run, &finished, 2, "Sleeper");
    testing::internal::CaptureStderr();
    create_thread([](void*) { throw RuntimeError(L"Thread body failed."); }, nullptr, 2, "Thrower");
    wait_terminate();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(finished);
    EXPECT_NE(report.find("Thread body failed."), std::string::npos) << report;
    wait_terminate(); // nothing left: returns at once
}

namespace
{

// The process's mapped address space in bytes, from its status file.
long long mapped_bytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmSize:")
        {
            long long kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

} // namespace

TEST(ThreadTest, ThreadsNobodyWaitsForGiveTheirStacksBack)
{
    // Each thread ends before the next one starts, and none is waited for: their 32 MiB stacks are given back
    // (the ended threads are joined) instead of staying mapped one per thread.
    constexpr int THREADS = 40;
    constexpr long long STACK_BYTES = 33554432;
    std::atomic<int> ended{0};
    struct Body
    {
        static void run(void* parameter) { static_cast<std::atomic<int>*>(parameter)->fetch_add(1); }
    };
    const long long before = mapped_bytes();
    ASSERT_GT(before, 0);
    for (int i = 0; i < THREADS; ++i)
    {
        create_thread(&Body::run, &ended, 2, "Unwaited");
        while (ended.load() <= i)
            std::this_thread::yield();
    }
    wait_terminate();
    EXPECT_LT(mapped_bytes() - before, 8 * STACK_BYTES);
}

TEST(ExecutionContextTest, AbortWaitsForHeldLevels)
{
    ExecutionContext context;
    EXPECT_TRUE(context.is_active());
    context.abort(); // level 0: returns at once
    EXPECT_FALSE(context.is_active());
    EXPECT_THROW(context.check_aborted(), ExecutionContext::Aborted);
    context.activate();
    EXPECT_NO_THROW(context.check_aborted());

    std::atomic<bool> level_held{false};
    std::atomic<bool> level_ended{false};
    std::thread worker([&] {
        ExecutionContext::Level level(context);
        level_held = true;
        while (context.is_active())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        level_ended = true;
    });
    while (!level_held)
        std::this_thread::yield();
    int callbacks = 0;
    context.abort([](ExecutionContext*, void* data) { ++*static_cast<int*>(data); }, &callbacks);
    EXPECT_TRUE(level_ended);
    EXPECT_GT(callbacks, 0);
    worker.join();

    context.activate();
    try
    {
        context.abort_and_raise();
        FAIL();
    }
    catch (const ExecutionContext::Aborted& aborted)
    {
        EXPECT_EQ(aborted.get_context(), &context);
    }
    EXPECT_FALSE(context.is_active());
}

TEST(ExecutionContextDeathTest, DestroyingWithAHeldLevelIsCritical)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* context = new ExecutionContext;
            new ExecutionContext::Level(*context);
            delete context;
        },
        "non-zero level 1");
}
