#include "Zelk_Graphics/EncodingCrew.h"

#include <algorithm>
#include <system_error>

namespace Zelk::Graphics
{

namespace
{

// Leaves a job once the run has ended.
struct RunEnded
{
};

} // namespace

EncodingCrew::EncodingCrew(int threads, std::chrono::milliseconds interval)
    : m_threads(static_cast<std::size_t>(std::max(threads, 1))), m_interval(interval)
{
}

EncodingCrew::~EncodingCrew()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers)
        helper.join();
}

void EncodingCrew::fail(std::exception_ptr failure) noexcept
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_error)
        m_error = failure;
    m_ended = true;
    m_next = m_count;
}

void EncodingCrew::work(const Step& step) noexcept
{
    for (std::size_t i = m_next++; i < m_count; i = m_next++)
    {
        try
        {
            (*m_job)(i, step);
        }
        catch (const RunEnded&)
        {
            return;
        }
        catch (...)
        {
            fail(std::current_exception());
            return;
        }
    }
}

void EncodingCrew::helper_loop(std::uint64_t seen)
{
    const Step leave_if_ended = [this] {
        if (m_ended.load(std::memory_order_relaxed))
            throw RunEnded{};
    };
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
        }
        work(leave_if_ended);
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The caller waits for the whole batch: only the last helper to finish wakes it.
        if (++m_finished == m_helpers.size())
            m_done.notify_one();
    }
}

void EncodingCrew::run(std::size_t count, const std::function<void()>& report, const Job& job)
{
    if (count == 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &job;
        m_count = count;
        m_next = 0;
        m_ended = false;
        m_error = nullptr;
        m_finished = 0;
        // New helpers take part in this batch: they start from the generation before it.
        const std::size_t wanted = std::min(count, m_threads) - 1;
        try
        {
            while (m_helpers.size() < wanted)
                m_helpers.emplace_back([this, seen = m_generation] { helper_loop(seen); });
        }
        catch (const std::system_error&)
        {
            // Fewer helpers: the others take their jobs.
        }
        ++m_generation;
    }
    m_wake.notify_all();
    bool reported = false;
    work([&] {
        if (m_ended.load(std::memory_order_relaxed))
            throw RunEnded{};
        reported = true;
        report();
    });
    // The other threads may have taken every job before this one got any (a busy machine): report once all the
    // same, so that every batch answers a cancel raised from the report.
    if (!reported && !m_ended.load())
    {
        try
        {
            report();
        }
        catch (...)
        {
            fail(std::current_exception());
        }
    }
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done.wait_for(lock, m_interval, [&] { return m_finished == m_helpers.size(); }))
        {
            if (m_error)
                continue;
            lock.unlock();
            try
            {
                report();
            }
            catch (...)
            {
                fail(std::current_exception());
            }
            lock.lock();
        }
        error = m_error;
        m_job = nullptr;
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace Zelk::Graphics
