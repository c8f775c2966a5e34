// The bombers per sample, in scan order as a render block walks them: the current bomber (ring windows and a
// draw list) and the 3.005 generation (current and run-start windows) at their defaults, and the current
// bomber's worst case (Details 10, Repeat 10, Density 5, Roughness 1 so that every octave is drawn, and a depth
// map connected), where the finest octaves regenerate their windows and the list is sorted at every sample.
#include "PVNLibComponents/ComponentBench.h"

#include "Zelk_Core/Strings.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

namespace
{

// Samples rows of a 512 x 512 picture of one unit, left to right and top to bottom.
void time_scan(benchmark::State& state, ComponentBench& bench, Map& map)
{
    bench.start_pass(map, 512, 512, 512.0);
    SamplingContext& context = bench.scope->get_context();
    uint32_t i = 0;
    for (auto _ : state)
    {
        SampleRecord record;
        record.x = ((i & 511u) + 0.5) / 512.0;
        record.y = (((i >> 9) & 511u) + 0.5) / 512.0;
        map.compute_sample(record, context, nullptr, 0);
        benchmark::DoNotOptimize(record.red);
        ++i;
    }
    bench.end_pass();
    state.SetItemsProcessed(state.iterations());
}

void BM_BomberDefaults(benchmark::State& state)
{
    const wchar_t* const classes[] = {L"Bomber4", L"Bomber2", L"Bomber"};
    ComponentBench bench;
    Map& map = bench.create_map(classes[state.range(0)]);
    state.SetLabel(Zelk::Strings::to_utf8(classes[state.range(0)]));
    time_scan(state, bench, map);
}
BENCHMARK(BM_BomberDefaults)->DenseRange(0, 2);

void BM_BomberWorstCase(benchmark::State& state)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Bomber4");
    bench.point(map, L"Details").set_real_value(10.0);
    bench.point(map, L"ParticlePerCell").set_unsigned_value(5);
    bench.point(map, L"Roughness").set_real_value(1.0);
    bench.connect_probe(map, L"DepthMap");
    time_scan(state, bench, map);
}
BENCHMARK(BM_BomberWorstCase);

} // namespace

BENCHMARK_MAIN();
