// How long the rendering manager's restart takes while one of its workers stands still (a worker that gets no
// processor): the restart that new work causes, until the other worker's result has reached the caller.
#include "RenderingManagerFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

using namespace RenderingManagerTesting;

namespace
{

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// New work while both workers are busy and one stalls: the time until the other worker's result has restarted
// the render and reached this thread.
void BM_RestartWhileAWorkerStalls(benchmark::State& state)
{
    for (auto _ : state)
    {
        ManagerFixture fixture(2, 0x100, 64, 64, 16);
        fixture.map->stall_next = true;
        fixture.manager->start_rendering();
        StallRelease stall(*fixture.map);
        if (!stall.stalled())
        {
            state.SkipWithError("the worker did not stall");
            break;
        }
        const auto begin = Clock::now();
        fixture.manager->update_rendering();
        fixture.pump([&] { return fixture.reports >= 1; }, 30.0);
        state.SetIterationTime(seconds_of(Clock::now() - begin));
        stall.release();
        fixture.pump_until_complete();
    }
}

} // namespace

BENCHMARK(BM_RestartWhileAWorkerStalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
