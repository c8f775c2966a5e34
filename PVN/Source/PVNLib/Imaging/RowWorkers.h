// A small team of framework threads that share batches of independent jobs with the calling thread: used to
// convert result rows on their way into image files on every processor while the writer stays sequential.
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace PVNLib
{

class RowWorkers : public virtual Zelk::Features::NonCopyable
{
public:
    // `threads` counts the calling thread: 1 (or 0) runs every job on the caller. The helper threads start on
    // the first batch that can use them.
    explicit RowWorkers(std::uint32_t threads);
    ~RowWorkers();

    std::uint32_t get_threads() const { return m_threads; }

    // Runs job(i) for every i in [0, count) on the caller and the helpers and returns when all have ended.
    // Each thread then calls `finish` once (also when it ran no job), so that it can give back what it holds.
    // The first exception of a job is passed on after the batch; the jobs not started by then are skipped.
    void run(std::int32_t count, const std::function<void(std::int32_t)>& job, const std::function<void()>& finish);

private:
    static void thread_procedure(void* parameter);
    void start_helpers();
    // Takes jobs of the current batch until none is left.
    void work(const std::function<void(std::int32_t)>& job, const std::function<void()>& finish);

    std::uint32_t m_threads;
    std::vector<Zelk::Threading::ThreadHandle> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    // The batch: its serial, its jobs, the next job and the number of helpers still in it.
    std::uint64_t m_serial = 0;
    const std::function<void(std::int32_t)>* m_job = nullptr;
    const std::function<void()>* m_finish = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_next = 0;
    std::uint32_t m_busy = 0;
    bool m_stopping = false;
    std::exception_ptr m_error;
};

} // namespace PVNLib
