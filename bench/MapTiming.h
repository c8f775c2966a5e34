// Times a map's own computation (past the map cache) on the component bench, at points walking a diagonal.
#pragma once

#include "PVNLibComponents/ComponentBench.h"

#include <benchmark/benchmark.h>

#include <functional>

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

#ifdef PARVANE_RESOURCES_DIR
#include "PVNLib/Graph/CurvePresets.h"

#include "Zelk_Core/Strings.h"

// A component bench with the shipped curve presets.
struct ShippedPresets
{
    PVNLib::CurvePresetsCache cache{Zelk::Strings::from_utf8(PARVANE_RESOURCES_DIR)};
};

struct PresetBench : ShippedPresets, ParvaneTests::ComponentBench
{
    PresetBench() : ParvaneTests::ComponentBench(&cache.get_presets()) {}
};

// Times the map that build makes on a bench with the shipped presets; with sample_flow its passes carry the
// shared values that slaves read.
inline void time_samples(benchmark::State& state, const std::function<PVNLib::Map&(PresetBench&)>& build,
                         bool sample_flow = false)
{
    PresetBench bench;
    bench.sample_flow = sample_flow;
    time_map_samples(state, bench, build(bench));
}

// Times a class at its defaults.
inline void time_class(benchmark::State& state, const wchar_t* name)
{
    time_samples(state, [&](PresetBench& b) -> PVNLib::Map& { return b.create_map(name); });
}
#endif
