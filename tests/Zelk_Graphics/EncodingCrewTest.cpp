#include "Zelk_Graphics/EncodingCrew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using Zelk::Graphics::EncodingCrew;

namespace
{

constexpr std::chrono::milliseconds interval{1};

} // namespace

// Batch after batch on the same threads, more jobs than threads and fewer: each job runs once, and a batch
// ends only when all of its jobs have.
TEST(EncodingCrew, RunsEveryJobOnceInEachBatch)
{
    EncodingCrew crew(4, interval);
    for (const std::size_t count : {std::size_t(1), std::size_t(3), std::size_t(17), std::size_t(64), std::size_t(2)})
    {
        std::vector<std::atomic<int>> runs(count);
        crew.run(
            count, [] {},
            [&](std::size_t i, const EncodingCrew::Step& step) {
                step();
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++runs[i];
            });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "job " << i << " of " << count;
    }
}

// A job's failure ends its batch: the other threads leave at their next step, the jobs not started are
// skipped, the failure is raised once every thread has left, and the next batch runs whole.
TEST(EncodingCrew, AFailureOrACancelledReportEndsTheBatchAndTheNextOneRuns)
{
    EncodingCrew crew(4, interval);
    std::atomic<int> started{0};
    std::atomic<int> inside{0};
    EXPECT_THROW(crew.run(
                     1000, [] {},
                     [&](std::size_t i, const EncodingCrew::Step& step) {
                         ++started;
                         ++inside;
                         struct Leave
                         {
                             std::atomic<int>& inside;
                             ~Leave() { --inside; }
                         } leave{inside};
                         if (i == 5)
                             throw std::runtime_error("job failed");
                         for (int part = 0; part < 100; ++part)
                         {
                             step();
                             std::this_thread::sleep_for(std::chrono::microseconds(20));
                         }
                     }),
                 std::runtime_error);
    EXPECT_EQ(inside.load(), 0);
    EXPECT_LT(started.load(), 1000);

    // The caller's report raises (a cancelled save): the batch ends the same way, on the caller's step or while
    // it waits for the others.
    std::atomic<int> reports{0};
    const auto cancel_on_third = [&] {
        if (++reports == 3)
            throw std::range_error("cancelled");
    };
    EXPECT_THROW(crew.run(1000, cancel_on_third,
                          [&](std::size_t, const EncodingCrew::Step& step) {
                              for (int part = 0; part < 100; ++part)
                              {
                                  step();
                                  std::this_thread::sleep_for(std::chrono::microseconds(20));
                              }
                          }),
                 std::range_error);

    std::atomic<int> runs{0};
    crew.run(
        40, [] {}, [&](std::size_t, const EncodingCrew::Step&) { ++runs; });
    EXPECT_EQ(runs.load(), 40);
}

// A batch whose jobs never reached a step on the caller's thread (the other threads took them all, or the caller's
// jobs were too short to step) still reports once there, so a cancel raised from the report ends every batch.
TEST(EncodingCrew, EveryBatchReportsOnTheCallersThreadAtLeastOnce)
{
    const std::thread::id caller = std::this_thread::get_id();
    const auto step_elsewhere = [&](std::size_t, const EncodingCrew::Step& step) {
        if (std::this_thread::get_id() != caller)
            step();
    };
    for (const int threads : {1, 4})
    {
        SCOPED_TRACE(threads);
        EncodingCrew crew(threads, interval);
        int reports = 0;
        crew.run(
            8, [&] { ++reports; }, step_elsewhere);
        EXPECT_GE(reports, 1);
        EXPECT_THROW(crew.run(
                         8, [] { throw std::range_error("cancelled"); }, step_elsewhere),
                     std::range_error);
    }
}
