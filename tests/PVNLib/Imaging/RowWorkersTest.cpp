/*
 * Checks a team of threads that runs numbered jobs in batches and calls a finish function once on
 * each thread. The counters are atomic because jobs run concurrently, and they are read only after
 * run has returned.
 */
#include "PVNLib/Imaging/RowWorkers.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace PVNLib;

namespace
{

TEST(RowWorkersTest, EveryJobRunsOnceAndEveryThreadFinishes)
{
    // For 0 the team picks its own size, so the finish count is compared with get_threads()
    // instead of the requested number.
    for (std::uint32_t threads : {0u, 1u, 4u})
    {
        RowWorkers workers(threads);
        for (int batch = 0; batch < 3; ++batch)
        {
            std::vector<std::atomic<int>> runs(97);
            std::atomic<int> finished{0};
            workers.run(
                97, [&](std::int32_t i) { ++runs[static_cast<std::size_t>(i)]; }, [&] { ++finished; });
            for (auto& count : runs)
                EXPECT_EQ(count.load(), 1);
            EXPECT_EQ(finished.load(), static_cast<int>(workers.get_threads()));
        }
    }
}

TEST(RowWorkersTest, AFailingJobIsPassedOnOnceEveryThreadHasFinished)
{
    RowWorkers workers(4);
    std::atomic<int> finished{0};
    EXPECT_THROW(workers.run(
                     50,
                     [](std::int32_t i) {
                         if (i == 7)
                             throw Zelk::RuntimeError(L"row failed");
                     },
                     [&] { ++finished; }),
                 Zelk::RuntimeError);
    // The thread whose job threw must call its finish function too.
    EXPECT_EQ(finished.load(), 4);
    // The team goes on working after a failed batch.
    std::atomic<int> runs{0};
    workers.run(
        10, [&](std::int32_t) { ++runs; }, [] {});
    EXPECT_EQ(runs.load(), 10);
}

} // namespace
