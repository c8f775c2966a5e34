#pragma once
// How long a thread waited: the time it spent blocked (in a lock, a condition, a sleep or a read), which is
// neither the time it ran nor the time it was ready but got no processor. On a machine busy with other
// programs only the last grows, so a test that means "this call did not wait" checks the blocked time, not
// the wall clock.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace ParvaneTest
{

// The processor time the calling thread has used, in seconds: work that must stay small (a refused claim, a
// parse that must not expand) is bounded by it, since other programs on the machine do not lengthen it.
inline double thread_processor_seconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Bytes the calling thread has handed to write calls so far (its own, whichever file they went to): a test that
// means "this thread left the writing to another" checks that it does not grow.
inline long long thread_written_bytes()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return -1;
}

class ThreadWaits
{
public:
    // Starts counting for the calling thread.
    ThreadWaits() : ThreadWaits(static_cast<long>(::syscall(SYS_gettid))) {}
    // Starts counting for the thread `tid` of this process.
    explicit ThreadWaits(long tid) : m_tid(tid) { restart(); }

    void restart()
    {
        m_start = std::chrono::steady_clock::now();
        m_sample = read();
    }

    // Seconds the thread spent blocked since the start: the wall time less the time it ran and the time it
    // waited for a processor (the scheduler's own account, /proc/.../schedstat).
    double blocked_seconds() const
    {
        const Sample now = read();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const double scheduled =
            static_cast<double>((now.running_ns - m_sample.running_ns) + (now.ready_ns - m_sample.ready_ns)) * 1e-9;
        return wall > scheduled ? wall - scheduled : 0.0;
    }

    // The seconds the thread ran since the start.
    double running_seconds() const { return static_cast<double>(read().running_ns - m_sample.running_ns) * 1e-9; }

    // The times the thread gave up its processor to wait since the start.
    std::uint64_t waits() const { return read().voluntary_switches - m_sample.voluntary_switches; }

private:
    struct Sample
    {
        std::uint64_t running_ns = 0;
        std::uint64_t ready_ns = 0;
        std::uint64_t voluntary_switches = 0;
    };

    Sample read() const
    {
        Sample sample;
        const std::string folder = "/proc/self/task/" + std::to_string(m_tid) + "/";
        std::ifstream schedstat(folder + "schedstat");
        schedstat >> sample.running_ns >> sample.ready_ns;
        std::ifstream status(folder + "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                sample.voluntary_switches = std::stoull(line.substr(line.find(':') + 1));
        return sample;
    }

    long m_tid;
    std::chrono::steady_clock::time_point m_start;
    Sample m_sample;
};

} // namespace ParvaneTest
