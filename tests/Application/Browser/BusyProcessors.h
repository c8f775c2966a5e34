// Threads that keep every processor busy for their life: the thumbnail workers, at the lowest priority, get
// almost no processor.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace ParvaneApplicationTest
{

class BusyProcessors
{
public:
    BusyProcessors()
    {
        // Eight spinning threads a processor: a thread of the lowest priority gets a share of about 15 / 8200 of
        // one, so that a thumbnail of a few milliseconds takes seconds.
        const unsigned count = 8 * std::max(1u, std::thread::hardware_concurrency());
        for (unsigned index = 0; index < count; ++index)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed))
                    m_spins.fetch_add(1, std::memory_order_relaxed);
            });
    }
    ~BusyProcessors()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BusyProcessors(const BusyProcessors&) = delete;
    BusyProcessors& operator=(const BusyProcessors&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_spins{0};
    std::vector<std::thread> m_threads;
};

} // namespace ParvaneApplicationTest
