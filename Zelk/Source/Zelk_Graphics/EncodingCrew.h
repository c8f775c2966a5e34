// The threads an image writer shares its numbered jobs with, kept for the whole save: a large picture goes in
// many batches of jobs, and starting threads for each batch cost more than some of the jobs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Zelk::Graphics
{

class EncodingCrew
{
public:
    using Step = std::function<void()>;
    using Job = std::function<void(std::size_t, const Step&)>;

    // Up to `threads` threads in all, the caller's included; the others start when a batch first needs them.
    // `interval`: how often the caller reports while it waits for the other threads' last jobs.
    EncodingCrew(int threads, std::chrono::milliseconds interval);
    // Stops and joins the threads.
    ~EncodingCrew();
    EncodingCrew(const EncodingCrew&) = delete;
    EncodingCrew& operator=(const EncodingCrew&) = delete;

    // Runs job(i, step) for every i in [0, count). A job calls step() between bounded parts of its work: on
    // every thread it leaves the job once the run has ended, and on the caller's thread it calls report(),
    // which may raise to end the run; a batch in which the caller's thread reached no step reports once at its
    // end. The first exception (of a job or of a report) is raised after every
    // thread has left the batch; the jobs not started by then are skipped.
    void run(std::size_t count, const std::function<void()>& report, const Job& job);

private:
    void helper_loop(std::uint64_t seen);
    void work(const Step& step) noexcept;
    void fail(std::exception_ptr failure) noexcept;

    const std::size_t m_threads;
    const std::chrono::milliseconds m_interval;
    std::vector<std::thread> m_helpers;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::uint64_t m_generation = 0; // under m_mutex: the batch the helpers are to run
    std::size_t m_finished = 0;     // under m_mutex: helpers done with the batch
    bool m_stopping = false;        // under m_mutex
    std::exception_ptr m_error;     // under m_mutex

    const Job* m_job = nullptr;
    std::size_t m_count = 0;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_ended{false};
};

} // namespace Zelk::Graphics
