/*
 * Routes main-thread questions and posted work to the installed dispatcher, or to a built-in
 * locked queue when there is none. Running the waiting work and marking the main thread act on the
 * built-in queue even while another dispatcher is installed.
 */
#include "Zelk_UI/MainThread.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace Zelk
{

namespace
{

class QueueDispatcher : public MainThreadDispatcher
{
public:
    bool is_main_thread() const override
    {
        // A default id means no thread is marked yet, and the first caller claims the role. The
        // lock keeps two first callers from both claiming it.
        std::lock_guard lock(m_mutex);
        if (m_main == std::thread::id())
            m_main = std::this_thread::get_id();
        return m_main == std::this_thread::get_id();
    }
    void post(std::function<void()> work) override
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    int run()
    {
        int count = 0;
        for (;;)
        {
            std::function<void()> work;
            {
                // The lock covers only taking the item out, so running work can post more without
                // deadlock; that new work also runs before this call returns.
                std::lock_guard lock(m_mutex);
                if (m_queue.empty())
                    return count;
                work = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // The item has already left the queue, so if it throws it is not run again and the
            // rest stay queued.
            work();
            ++count;
        }
    }
    void set_main(std::thread::id id)
    {
        std::lock_guard lock(m_mutex);
        m_main = id;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::thread::id m_main;
    std::deque<std::function<void()>> m_queue;
};

QueueDispatcher built_in;
// Not owned: an installed dispatcher must stay alive until it is replaced.
std::atomic<MainThreadDispatcher*> installed{nullptr};

MainThreadDispatcher& current()
{
    MainThreadDispatcher* dispatcher = installed.load();
    return dispatcher ? *dispatcher : built_in;
}

} // namespace

MainThreadDispatcher* set_main_thread_dispatcher(MainThreadDispatcher* dispatcher)
{
    // One atomic step, so the caller gets exactly the dispatcher it displaced and can put it back
    // later.
    return installed.exchange(dispatcher);
}

bool is_main_thread()
{
    return current().is_main_thread();
}

void post_to_main_thread(std::function<void()> work)
{
    current().post(std::move(work));
}

int run_posted_main_thread_work()
{
    return built_in.run();
}

void set_main_thread_to_current()
{
    built_in.set_main(std::this_thread::get_id());
}

} // namespace Zelk
