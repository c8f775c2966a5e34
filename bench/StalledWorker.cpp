// How long the rendering manager's calls take while one of its workers stands still (a worker that gets no
// processor): a stop that does not wait, the same stop keeping the stalled item for a later render, and the
// restart that new work causes. The tests check that none of them waits for the worker; this times them.
#include "RenderingManagerFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

using namespace RenderingManagerTesting;

namespace
{

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Two items on a 64 x 16 grid, the first of which stalls on its first sample.
void stop_while_a_worker_stalls(benchmark::State& state, bool requeue)
{
    for (auto _ : state)
    {
        ManagerFixture fixture(2, 0x0);
        RenderingManager& manager = *fixture.manager;
        GridStorage storage(64, 16, 16, 0x0, fixture.map, 1);
        manager.set_rendering_storage(&storage);
        for (int32_t x : {0, 16})
            storage.add_queue_item(x, 0, nullptr, fixture.map, 0, nullptr, 0);
        fixture.map->stall_next = true;
        manager.update_rendering();
        {
            StallRelease stall(*fixture.map);
            if (!stall.stalled())
            {
                state.SkipWithError("the worker did not stall");
                break;
            }
            const auto begin = Clock::now();
            if (requeue)
                manager.stop_rendering_without_waiting(RenderingManager::StoppedItems::requeued);
            else
                manager.stop_rendering_without_waiting();
            state.SetIterationTime(seconds_of(Clock::now() - begin));
            stall.release();
        }
        manager.stop_rendering();
        const std::vector<Item> requests(storage.get_requests().begin(), storage.get_requests().end());
        for (const Item& request : requests)
            storage.remove_queue_item(request);
        manager.set_rendering_storage(fixture.storage.get());
        storage.release();
    }
}

void BM_StopWithoutWaitingWhileAWorkerStalls(benchmark::State& state)
{
    stop_while_a_worker_stalls(state, false);
}
void BM_StopKeepingTheStalledItemWhileItStalls(benchmark::State& state)
{
    stop_while_a_worker_stalls(state, true);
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

BENCHMARK(BM_StopWithoutWaitingWhileAWorkerStalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StopKeepingTheStalledItemWhileItStalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RestartWhileAWorkerStalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
