// Hands work to the UI thread without waiting. The toolkit layer installs a dispatcher that
// queues into its event loop; without one, posted work waits in a queue that
// run_posted_main_thread_work() runs (what headless tests call).
#pragma once

#include <functional>

namespace Zelk
{

class MainThreadDispatcher
{
public:
    virtual ~MainThreadDispatcher() = default;
    virtual bool is_main_thread() const = 0;
    virtual void post(std::function<void()> work) = 0;
};

// Installs the dispatcher (null restores the built-in queue); returns the one it replaces.
MainThreadDispatcher* set_main_thread_dispatcher(MainThreadDispatcher* dispatcher);
bool is_main_thread();
void post_to_main_thread(std::function<void()> work);
// Runs the work waiting in the built-in queue, in order; returns how many ran.
int run_posted_main_thread_work();
// Marks the calling thread as the UI thread of the built-in queue (the first caller of
// is_main_thread otherwise).
void set_main_thread_to_current();

} // namespace Zelk
