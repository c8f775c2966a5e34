// Cooperative cancellation of long jobs.
#include "Zelk_Core/Threading.h"

#include <sched.h>

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

namespace Zelk::Threading
{

// Couples an atomic active flag with a mutex-guarded level count, so that jobs stop at points they
// choose. Workers call check_aborted, which throws once the flag is cleared; abort clears it, then
// polls the count until the last Level has ended or the context is activated again. A thread
// calling abort should hold no Level itself, or it waits for its own.
ExecutionContext::ExecutionContext() = default;

ExecutionContext::~ExecutionContext()
{
    std::uint32_t level;
    {
        Mutex::Guard guard(m_mutex);
        level = m_level;
    }
    if (level != 0)
        Kernel::raise_critical_error(
            Strings::format(L"Execution context %p has non-zero level %u.", static_cast<void*>(this), level));
}

void ExecutionContext::check_aborted()
{
    if (!is_active())
        throw Aborted(this);
}

void ExecutionContext::activate()
{
    m_active.store(true, std::memory_order_release);
}

void ExecutionContext::abort()
{
    abort(nullptr, nullptr);
}

void ExecutionContext::abort(AbortCallback callback, void* user_data)
{
    // Only the call that turns the flag from true to false goes on to wait; a repeated abort
    // returns at once, even while levels are still held.
    if (!m_active.exchange(false, std::memory_order_acq_rel))
        return;
    for (;;)
    {
        std::uint32_t level;
        {
            Mutex::Guard guard(m_mutex);
            level = m_level;
        }
        // Stop once no level is held, or when the context was activated again meanwhile.
        if (level == 0 || is_active())
            return;
        if (callback != nullptr)
        {
            try
            {
                callback(this, user_data);
            }
            catch (...)
            {
            }
        }
        sched_yield();
    }
}

void ExecutionContext::abort_and_raise()
{
    m_active.store(false, std::memory_order_release);
    throw Aborted(this);
}

ExecutionContext::Level::Level(ExecutionContext& context) : m_context(&context)
{
    Mutex::Guard guard(m_context->m_mutex);
    ++m_context->m_level;
}

ExecutionContext::Level::~Level()
{
    Mutex::Guard guard(m_context->m_mutex);
    --m_context->m_level;
}

} // namespace Zelk::Threading
