// Times a map's own computation (past the map cache) on the component bench, at points walking a diagonal.
#pragma once

#include "PVNLibComponents/ComponentBench.h"

#include <benchmark/benchmark.h>

inline void time_map_samples(benchmark::State& state, ParvaneTests::ComponentBench& bench, PVNLib::Map& map)
{
    bench.start_pass(map, 512, 512, 512.0);
    PVNLib::SamplingContext& context = bench.scope->get_context();
    double x = 0.0;
    for (auto _ : state)
    {
        PVNLib::SampleRecord record;
        record.x = x;
        record.y = x * 0.61;
        map.compute_sample(record, context, nullptr, 0);
        benchmark::DoNotOptimize(record.red);
        x += 0.0137;
        if (x > 4.0)
            x -= 4.0;
    }
    bench.end_pass();
    state.SetItemsProcessed(state.iterations());
}
