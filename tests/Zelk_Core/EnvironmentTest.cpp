#include "Zelk_Core/Environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Zelk;
using namespace Zelk::OS;

namespace
{

std::atomic<int> s_live_events{0};

class NumberEvent : public Event, public Features::NonAssignable
{
    ZELK_DECLARE_EVENT(NumberEvent)

public:
    explicit NumberEvent(int value) : value(value) { ++s_live_events; }
    NumberEvent(const NumberEvent& other) : Event(), Features::NonAssignable(), value(other.value) { ++s_live_events; }
    ~NumberEvent() override { --s_live_events; }
    // A handler answers the sender in it.
    mutable int value;
};

class OtherEvent : public Event
{
    ZELK_DECLARE_EVENT(OtherEvent)
};

// Handler bodies are plain functions so that each test states what its handlers do.
struct Owner
{
    std::function<bool(Environment&, const NumberEvent&)> first = [](Environment&, const NumberEvent&) { return true; };
    std::function<bool(Environment&, const NumberEvent&)> second = [](Environment&, const NumberEvent&) {
        return true;
    };
    std::function<bool(Environment&, const OtherEvent&)> other = [](Environment&, const OtherEvent&) { return true; };
    bool on_first(Environment& environment, const NumberEvent& event) { return first(environment, event); }
    bool on_second(Environment& environment, const NumberEvent& event) { return second(environment, event); }
    bool on_other(Environment& environment, const OtherEvent& event) { return other(environment, event); }

    MethodEventHandler<NumberEvent, Owner> first_handler() { return {&Owner::on_first, this}; }
    MethodEventHandler<NumberEvent, Owner> second_handler() { return {&Owner::on_second, this}; }
    MethodEventHandler<OtherEvent, Owner> other_handler() { return {&Owner::on_other, this}; }
};

// A task whose steps run a shared function; clones count themselves.
struct TaskProbe
{
    std::function<bool(Environment&)> step = [](Environment&) { return false; };
    int live = 0;
    int steps = 0;
};

class ProbeTask : public Task, public Features::NonAssignable
{
public:
    ProbeTask(TaskProbe* probe, int id, bool notify = false) : m_probe(probe), m_id(id), m_notify(notify)
    {
        ++m_probe->live;
    }
    ProbeTask(const ProbeTask& other)
        : Task(), Features::NonAssignable(), m_probe(other.m_probe), m_id(other.m_id), m_notify(other.m_notify)
    {
        ++m_probe->live;
    }
    ~ProbeTask() override { --m_probe->live; }

    bool equals(const Task& other) const override
    {
        const auto* task = dynamic_cast<const ProbeTask*>(&other);
        return task != nullptr && task->m_id == m_id;
    }
    bool process(Environment& environment) override
    {
        ++m_probe->steps;
        return m_probe->step(environment);
    }
    bool is_notification_required() const override { return m_notify; }
    ProbeTask* clone() const override { return new ProbeTask(*this); }

private:
    TaskProbe* m_probe;
    int m_id;
    bool m_notify;
};

// Stops an environment that did not stop by itself in time, so that a failing test cannot hang.
class Watchdog
{
public:
    Watchdog(Environment& environment, int seconds = 10)
        : m_thread([this, &environment, seconds] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; }))
              {
                  m_fired = true;
                  lock.unlock();
                  environment.stop();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
        EXPECT_FALSE(m_fired) << "environment had to be stopped by the watchdog";
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

template <class E>
std::wstring message_of(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const Exception& error)
    {
        if (dynamic_cast<const E*>(&error) == nullptr)
            return L"wrong type: " + describe_exception(error);
        return error.get_message();
    }
    return L"no exception";
}

bool contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

TEST(EnvironmentTest, EventIdentifiersAreUniquePerClass)
{
    NumberEvent number(1);
    OtherEvent other;
    EXPECT_EQ(number.get_class_identifier(), NumberEvent::get_class_identifier_static());
    EXPECT_NE(NumberEvent::get_class_identifier_static(), OtherEvent::get_class_identifier_static());
    EXPECT_EQ(NumberEvent::get_class_identifier_static(), NumberEvent::get_class_identifier_static());
}

TEST(EnvironmentTest, PostedEventsAreDispatchedInOrderInOnePass)
{
    Environment master;
    Environment slave(&master);
    Owner owner;
    std::vector<int> seen;
    owner.first = [&](Environment&, const NumberEvent& event) {
        seen.push_back(event.value);
        return true;
    };
    slave.add_handler(owner.first_handler());
    for (int value : {1, 2, 3})
        slave.post_event(NumberEvent(value));
    EXPECT_TRUE(slave.process_slave_pass(&master));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(slave.process_slave_pass(&master)); // nothing left to do
    EXPECT_EQ(s_live_events, 0);
}

TEST(EnvironmentTest, FalseFromAHandlerStopsTheEventAndThePass)
{
    Environment master;
    Environment slave(&master);
    Owner owner;
    std::vector<int> first_seen;
    std::vector<int> second_seen;
    owner.first = [&](Environment&, const NumberEvent& event) {
        first_seen.push_back(event.value);
        return event.value != 1;
    };
    owner.second = [&](Environment&, const NumberEvent& event) {
        second_seen.push_back(event.value);
        return true;
    };
    slave.add_handler(owner.first_handler());
    slave.add_handler(owner.second_handler());
    slave.post_event(NumberEvent(1));
    slave.post_event(NumberEvent(2));
    slave.process_slave_pass(&master);
    EXPECT_EQ(first_seen, std::vector<int>{1});
    EXPECT_TRUE(second_seen.empty());
    slave.process_slave_pass(&master);
    EXPECT_EQ(first_seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(second_seen, std::vector<int>{2});
}

TEST(EnvironmentTest, EventPostedByAHandlerIsDispatchedInTheSamePass)
{
    Environment master;
    Environment slave(&master);
    Owner owner;
    std::vector<int> seen;
    owner.first = [&](Environment& environment, const NumberEvent& event) {
        seen.push_back(event.value);
        if (event.value == 1)
            environment.post_event(NumberEvent(2));
        return true;
    };
    slave.add_handler(owner.first_handler());
    slave.post_event(NumberEvent(1));
    slave.process_slave_pass(&master);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(EnvironmentTest, HandlersRemovedDuringADispatchAreNotCalled)
{
    Environment master;
    Environment slave(&master);
    Owner owner;
    int second_calls = 0;
    owner.first = [&](Environment& environment, const NumberEvent&) {
        environment.remove_handler(owner.second_handler());
        environment.remove_handler(owner.first_handler()); // itself
        return true;
    };
    owner.second = [&](Environment&, const NumberEvent&) {
        ++second_calls;
        return true;
    };
    slave.add_handler(owner.first_handler());
    slave.add_handler(owner.second_handler());
    slave.post_event(NumberEvent(1));
    slave.process_slave_pass(&master);
    EXPECT_EQ(second_calls, 0);
    EXPECT_FALSE(slave.has_handler(owner.first_handler()));
}

TEST(EnvironmentTest, TaskRemovingItselfIsDeletedAtTheEndOfTheOutermostPass)
{
    Environment master;
    Environment slave(&master);
    TaskProbe self_removing;
    TaskProbe nesting;
    int live_after_nested_pass = -1;
    self_removing.step = [&](Environment& environment) {
        environment.remove_task(ProbeTask(&self_removing, 1));
        return true;
    };
    nesting.step = [&](Environment& environment) {
        if (nesting.steps > 1)
            return false;
        environment.process_slave_pass(&master); // a nested pass must not delete the removed task
        live_after_nested_pass = self_removing.live;
        return false;
    };
    slave.add_task(ProbeTask(&self_removing, 1));
    slave.add_task(ProbeTask(&nesting, 2));
    slave.process_slave_pass(&master);
    EXPECT_EQ(self_removing.steps, 1);
    EXPECT_EQ(live_after_nested_pass, 1);
    EXPECT_EQ(self_removing.live, 0);
    slave.remove_task(ProbeTask(&nesting, 2));
}

TEST(EnvironmentTest, TaskRemovedByAHandlerWaitsForAPassThatStepsTasks)
{
    TaskProbe probe;
    {
        Environment master;
        Environment slave(&master);
        Owner owner;
        owner.first = [&](Environment& environment, const NumberEvent&) {
            environment.remove_task(ProbeTask(&probe, 1));
            return true;
        };
        slave.add_handler(owner.first_handler());
        slave.add_task(ProbeTask(&probe, 1));
        slave.post_event(NumberEvent(1));
        slave.process_slave_pass(&master);
        EXPECT_EQ(probe.steps, 0);
        EXPECT_EQ(probe.live, 1); // still awaiting deletion: no task was stepped
    }
    EXPECT_EQ(probe.live, 0); // the destructor deletes it
}

TEST(EnvironmentTest, ReplacingANamedTaskFromATaskStep)
{
    Environment master;
    Environment slave(&master);
    TaskProbe old_probe;
    TaskProbe new_probe;
    TaskProbe replacer;
    int old_live_after_add = -1;
    replacer.step = [&](Environment& environment) {
        if (replacer.steps == 1)
        {
            environment.remove_named_task(L"worker");
            environment.add_task(ProbeTask(&new_probe, 3), L"worker");
            old_live_after_add = old_probe.live;
        }
        return false;
    };
    slave.add_task(ProbeTask(&replacer, 1));
    slave.add_task(ProbeTask(&old_probe, 2), L"worker");
    slave.process_slave_pass(&master);
    EXPECT_EQ(old_live_after_add, 0); // deleted at once
    EXPECT_EQ(old_probe.steps, 0);
    EXPECT_EQ(new_probe.steps, 0); // added while tasks were stepped: next pass
    slave.process_slave_pass(&master);
    EXPECT_EQ(new_probe.steps, 1);
    EXPECT_TRUE(slave.has_named_task(L"worker"));
    std::unique_ptr<Task> copy(slave.get_task(L"worker"));
    EXPECT_TRUE(copy->equals(ProbeTask(&new_probe, 3)));
    slave.remove_named_task(L"worker");
    slave.remove_task(ProbeTask(&replacer, 1));
}

TEST(EnvironmentTest, SendOnTheOwnerThreadDispatchesAtOnce)
{
    Environment environment;
    Owner owner;
    std::vector<int> seen;
    owner.first = [&](Environment&, const NumberEvent& event) {
        seen.push_back(event.value);
        return event.value != 7;
    };
    environment.add_handler(owner.first_handler());
    environment.post_event(NumberEvent(1));
    NumberEvent sent(7);
    EXPECT_FALSE(environment.send_event(sent));
    NumberEvent accepted(8);
    EXPECT_TRUE(environment.send_event(accepted));
    OtherEvent unhandled;
    EXPECT_TRUE(environment.send_event(unhandled));
    EXPECT_EQ(seen, (std::vector<int>{7, 8})); // overtakes the posted event
}

TEST(EnvironmentTest, SendFromOtherThreadsWaitsForTheOwner)
{
    Environment environment;
    Owner owner;
    std::atomic<int> handled{0};
    std::thread::id handler_thread;
    owner.first = [&](Environment&, const NumberEvent& event) {
        handler_thread = std::this_thread::get_id();
        event.value *= 10; // the sender's own event is handled
        ++handled;
        return true;
    };
    environment.add_handler(owner.first_handler());
    environment.start(2, "SendTarget");
    std::vector<int> results(2, 0);
    std::vector<std::thread> senders;
    for (int i = 0; i < 2; ++i)
        senders.emplace_back([&, i] {
            NumberEvent event(i + 1);
            EXPECT_FALSE(environment.send_event(event));
            results[static_cast<std::size_t>(i)] = event.value;
        });
    for (auto& sender : senders)
        sender.join();
    EXPECT_EQ(results, (std::vector<int>{10, 20}));
    EXPECT_EQ(handled, 2);
    EXPECT_NE(handler_thread, std::this_thread::get_id());
    try
    {
        environment.start(2, "Again");
        ADD_FAILURE() << "second start accepted";
    }
    catch (const StateError& error)
    {
        EXPECT_TRUE(contains(error.get_message(), L"is already processing (owner thread"));
    }
    environment.stop();
    EXPECT_FALSE(environment.is_processing());
    EXPECT_TRUE(pthread_equal(environment.get_owner_thread(), pthread_self()));
}

TEST(EnvironmentTest, DestroyingReleasesBlockedSendersAndDropsPostedEvents)
{
    auto environment = std::make_unique<Environment>();
    Owner owner;
    int handled = 0;
    owner.first = [&](Environment&, const NumberEvent&) {
        ++handled;
        return true;
    };
    environment->add_handler(owner.first_handler());
    environment->post_event(NumberEvent(1));
    std::atomic<bool> returned{false};
    Environment* target = environment.get();
    std::thread sender([&returned, target] {
        NumberEvent event(2);
        EXPECT_FALSE(target->send_event(event));
        returned = true;
    });
    // Give the sender time to queue its event.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned);
    environment.reset();
    sender.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(s_live_events, 0);
}

TEST(EnvironmentTest, NestedRunEndsAtStopAndTheOuterRunGoesOn)
{
    Environment environment;
    Watchdog watchdog(environment);
    Owner owner;
    std::vector<std::string> trace;
    owner.first = [&](Environment& self, const NumberEvent& event) {
        trace.push_back("event " + std::to_string(event.value));
        if (event.value == 1)
        {
            self.post_event(NumberEvent(2));
            self.run();
            trace.push_back("inner run ended");
            self.post_event(NumberEvent(3));
        }
        else
        {
            self.stop();
        }
        return true;
    };
    environment.add_handler(owner.first_handler());
    environment.post_event(NumberEvent(1));
    environment.run();
    EXPECT_EQ(trace, (std::vector<std::string>{"event 1", "event 2", "inner run ended", "event 3"}));
    EXPECT_FALSE(environment.is_processing());
}

TEST(EnvironmentTest, EventPostedToASlaveWakesItsMaster)
{
    Environment master;
    Watchdog watchdog(master);
    Environment slave(&master);
    Owner owner;
    std::thread::id handler_thread;
    owner.first = [&](Environment&, const NumberEvent&) {
        handler_thread = std::this_thread::get_id();
        master.stop();
        return true;
    };
    slave.add_handler(owner.first_handler());
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        slave.post_event(NumberEvent(1));
    });
    master.run();
    poster.join();
    EXPECT_EQ(handler_thread, std::this_thread::get_id());
    try
    {
        Environment stranger;
        slave.process_slave_pass(&stranger);
        ADD_FAILURE();
    }
    catch (const ArgumentError& error)
    {
        EXPECT_TRUE(contains(error.get_message(), L"mismatches base master environment"));
    }
}

TEST(EnvironmentTest, NotificationTasksAreSteppedEveryFewMilliseconds)
{
    // Direct and through a slave: without the 5 ms wake-ups the loops would block.
    for (bool through_slave : {false, true})
    {
        Environment master;
        Watchdog watchdog(master);
        auto slave = through_slave ? std::make_unique<Environment>(&master) : nullptr;
        Environment& target = through_slave ? *slave : master;
        TaskProbe probe;
        probe.step = [&](Environment&) {
            if (probe.steps == 10)
                master.stop();
            return false;
        };
        const auto start = std::chrono::steady_clock::now();
        target.add_task(ProbeTask(&probe, 1, true));
        master.run();
        const double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(probe.steps, 10);
        EXPECT_GE(elapsed, 30.0);
        target.remove_task(ProbeTask(&probe, 1, true));
    }
}

TEST(EnvironmentTest, ExceptionsLeaveTheEnvironmentConsistent)
{
    Environment environment;
    Owner owner;
    owner.first = [&](Environment&, const NumberEvent& event) -> bool {
        if (event.value == 1)
            throw RuntimeError(L"Handler failed.");
        environment.stop();
        return true;
    };
    environment.add_handler(owner.first_handler());
    environment.post_event(NumberEvent(1));
    EXPECT_THROW(environment.run(), RuntimeError);
    EXPECT_FALSE(environment.is_processing());
    EXPECT_EQ(s_live_events, 0); // the failed event was deleted

    Watchdog watchdog(environment);
    environment.post_event(NumberEvent(2));
    environment.run();
    EXPECT_EQ(s_live_events, 0);
}

TEST(EnvironmentTest, RegistrationErrors)
{
    Environment environment;
    TaskProbe probe;
    Owner owner;
    ProbeTask task(&probe, 1);
    environment.add_task(task, L"named");

    const std::wstring duplicate = message_of<TaskAlreadyPresent>([&] { environment.add_task(task); });
    EXPECT_TRUE(contains(duplicate, L"Task <") && contains(duplicate, L"ProbeTask>@") &&
                contains(duplicate, L"already present in environment"))
        << duplicate;
    EXPECT_TRUE(contains(message_of<TaskAlreadyPresent>([&] { environment.add_task(ProbeTask(&probe, 2), L"named"); }),
                         L"Task 'named'(<"));
    // The name is looked for over every task before an equal task is: a task equal to the first one under the
    // second one's name is refused for its name.
    environment.add_task(ProbeTask(&probe, 4), L"second");
    EXPECT_TRUE(contains(message_of<TaskAlreadyPresent>([&] { environment.add_task(ProbeTask(&probe, 1), L"second"); }),
                         L"Task 'second'(<"));
    environment.remove_named_task(L"second");
    EXPECT_TRUE(contains(message_of<TaskNotFound>([&] { environment.remove_task(ProbeTask(&probe, 3)); }),
                         L"not found in environment"));
    EXPECT_EQ(message_of<ArgumentError>([&] { environment.remove_named_task(L""); }), L"Empty task name.");
    EXPECT_TRUE(contains(message_of<TaskNotFound>([&] { environment.remove_named_task(L"other"); }),
                         L"Task 'other' not found in environment"));
    EXPECT_TRUE(contains(message_of<TaskNotFound>([&] { delete environment.get_task(L"Named"); }),
                         L"Task 'Named' not found")); // names are case-sensitive

    // Removing with a task that asks for notification while none was counted.
    EXPECT_TRUE(contains(message_of<LogicError>([&] { environment.remove_task(ProbeTask(&probe, 1, true)); }),
                         L"Notification required tasks count underflow in environment"));

    environment.add_handler(owner.first_handler());
    EXPECT_TRUE(contains(message_of<HandlerAlreadyPresent>([&] { environment.add_handler(owner.first_handler()); }),
                         L"already present in environment"));
    EXPECT_TRUE(contains(message_of<HandlerNotFound>([&] { environment.remove_handler(owner.second_handler()); }),
                         L"not found in environment"));
    EXPECT_TRUE(contains(message_of<NoStatesToLeave>([&] { environment.leave_state(); }),
                         L"No states to leave in environment"));
    EXPECT_EQ(message_of<Exception>([&] { environment.set_thread_priority(2); }),
              L"Cannot change thread priority for the calling thread.");

    std::wstring denied;
    std::thread([&] { denied = message_of<StateError>([&] { environment.has_task(task); }); }).join();
    EXPECT_TRUE(contains(denied, L"Denied non-event/non-atomic access to environment")) << denied;

    environment.remove_named_task(L"named");
    environment.remove_handler(owner.first_handler());
}

namespace
{

struct StateLog
{
    std::vector<std::string> entries;
};

class LoggingState : public State
{
public:
    LoggingState(StateLog* log, std::string name, bool fail_enter = false)
        : m_log(log), m_name(std::move(name)), m_fail_enter(fail_enter)
    {
    }
    void enter(Environment&, bool first) override
    {
        m_log->entries.push_back("enter " + m_name + (first ? " first" : " again"));
        if (m_fail_enter && first)
            throw RuntimeError(L"State refused.");
    }
    void leave(Environment&, bool final) override
    {
        m_log->entries.push_back("leave " + m_name + (final ? " final" : " covered"));
    }
    LoggingState* clone() const override { return new LoggingState(*this); }

private:
    StateLog* m_log;
    std::string m_name;
    bool m_fail_enter;
};

} // namespace

TEST(EnvironmentTest, StateStackEntersAndLeavesInOrder)
{
    Environment environment;
    StateLog log;
    environment.push_state(LoggingState(&log, "a"));
    environment.push_state(LoggingState(&log, "b"));
    EXPECT_THROW(environment.push_state(LoggingState(&log, "c", true)), RuntimeError);
    environment.leave_state();
    environment.leave_state();
    EXPECT_EQ(environment.get_state(), nullptr);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"enter a first", "leave a covered", "enter b first",
                                                     "leave b covered", "enter c first", "enter b again",
                                                     "leave b final", "enter a again", "leave a final"}));
}
