/*
 * Spreads the indices of a batch over the calling thread and helper threads that are created once
 * and reused. run publishes the batch under the mutex and raises the serial; each helper wakes on
 * the new serial, copies the two callable pointers and enters the same work loop as the caller.
 * The batch ends when the busy count reaches 0, so the callables need to live only until run
 * returns. There is one set of batch fields, so batches must not overlap or be started from inside
 * a job.
 */
#include "PVNLib/Imaging/RowWorkers.h"

namespace PVNLib
{

RowWorkers::RowWorkers(std::uint32_t threads) : m_threads(threads == 0 ? 1 : threads)
{
}

RowWorkers::~RowWorkers()
{
    {
        // Set under the mutex so that a helper between testing the condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_start.notify_all();
    for (auto helper : m_helpers)
        Zelk::Threading::wait_thread(helper);
}

void RowWorkers::start_helpers()
{
    m_helpers.reserve(m_threads - 1);
    try
    {
        // The caller counts as one thread: with 4 threads, 3 helpers are created.
        while (m_helpers.size() + 1 < m_threads)
            m_helpers.push_back(Zelk::Threading::create_thread(&RowWorkers::thread_procedure, this, 2, "Row worker"));
    }
    catch (...)
    {
        // Fewer helpers only make the batches slower.
        if (m_helpers.empty())
            m_threads = 1;
    }
}

void RowWorkers::run(std::int32_t count, const std::function<void(std::int32_t)>& job,
                     const std::function<void()>& finish)
{
    // An empty batch does not call finish either.
    if (count <= 0)
        return;
    if (m_threads > 1 && m_helpers.empty() && count > 1)
        start_helpers();
    if (m_helpers.empty() || count == 1)
    {
        std::exception_ptr error;
        try
        {
            for (std::int32_t i = 0; i < count; ++i)
                job(i);
        }
        catch (...)
        {
            error = std::current_exception();
        }
        // Called before the error is passed on, so that resources are given back after a failed
        // job too.
        finish();
        if (error)
            std::rethrow_exception(error);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &job;
        m_finish = &finish;
        m_count = count;
        m_next = 0;
        // Counts all helpers, even when there are fewer jobs: each wakes for the new serial and
        // must report back before the callables may go away.
        m_busy = static_cast<std::uint32_t>(m_helpers.size());
        m_error = nullptr;
        ++m_serial;
    }
    m_start.notify_all();
    work(job, finish);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_job = nullptr;
    m_finish = nullptr;
    if (m_error)
    {
        std::exception_ptr error = m_error;
        m_error = nullptr;
        std::rethrow_exception(error);
    }
}

void RowWorkers::work(const std::function<void(std::int32_t)>& job, const std::function<void()>& finish)
{
    for (;;)
    {
        std::int32_t index;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_next >= m_count)
                break;
            index = m_next++;
        }
        try
        {
            job(index);
        }
        catch (...)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
            // Moving the index to the end stops new jobs from being handed out; those already
            // running are completed.
            m_next = m_count;
        }
    }
    try
    {
        finish();
    }
    catch (...)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_error)
            m_error = std::current_exception();
    }
}

void RowWorkers::thread_procedure(void* parameter)
{
    auto& self = *static_cast<RowWorkers*>(parameter);
    // Matches the initial serial, so a helper that starts late still sees the first batch, serial
    // 1, as new.
    std::uint64_t seen = 0;
    for (;;)
    {
        const std::function<void(std::int32_t)>* job;
        const std::function<void()>* finish;
        {
            std::unique_lock<std::mutex> lock(self.m_mutex);
            self.m_start.wait(lock, [&] { return self.m_stopping || self.m_serial != seen; });
            if (self.m_stopping)
                return;
            seen = self.m_serial;
            job = self.m_job;
            finish = self.m_finish;
        }
        self.work(*job, *finish);
        {
            std::lock_guard<std::mutex> lock(self.m_mutex);
            --self.m_busy;
        }
        self.m_done.notify_one();
    }
}

} // namespace PVNLib
