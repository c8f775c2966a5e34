// The Dovazu Rere per sample, as a renderer reaches it: rows of pixels walked left to right (so neighbouring
// samples share cells and the per-thread particle cache works as it does in a render), over density, details
// (number of layers) and with or without a depth map (which sorts the draw list on every rebuild). Also the
// neighbourhood build of the densest grid.
#include "MapTiming.h"

#include "PVNLibComponents/DovazuRere/DovazuRere.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

namespace
{

constexpr int32_t SIDE = 256;

// args: density, details, depth map (0 or 1)
void BM_DovazuRere(benchmark::State& state)
{
    ComponentBench bench;
    Map& rere = bench.create_map(L"BomberPlus3");
    bench.point(rere, L"ParticlePerCell").set_unsigned_value(static_cast<uint32_t>(state.range(0)));
    bench.point(rere, L"Details").set_real_value(static_cast<double>(state.range(1)));
    bench.point(rere, L"Roughness").set_real_value(0.9);
    bench.point(rere, L"OffsetChaosH").set_real_value(0.5);
    bench.point(rere, L"RotationChaos").set_real_value(0.5);
    if (state.range(2) != 0)
        bench.connect_grey(rere, L"DepthMap", 0.5);
    bench.start_pass(rere, SIDE, SIDE, SIDE);
    SamplingContext& context = bench.scope->get_context();
    int32_t column = 0;
    int32_t row = 0;
    for (auto _ : state)
    {
        SampleRecord record;
        record.x = (column + 0.5) / SIDE;
        record.y = (row + 0.5) / SIDE;
        rere.compute_sample(record, context, nullptr, 0);
        benchmark::DoNotOptimize(record.red);
        if (++column == SIDE)
        {
            column = 0;
            row = (row + 1) % SIDE;
        }
    }
    bench.end_pass();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DovazuRere)
    ->ArgNames({"density", "details", "depth"})
    ->Args({1, 0, 0})
    ->Args({1, 3, 0})
    ->Args({1, 3, 1})
    ->Args({1, 10, 0})
    ->Args({5, 3, 0})
    ->Args({5, 3, 1})
    ->Args({20, 0, 0})
    ->Args({20, 3, 0})
    ->Args({20, 3, 1})
    ->Args({20, 10, 0});

void BM_Neighbourhood(benchmark::State& state)
{
    for (auto _ : state)
    {
        DovazuRereMaths::Neighbourhood n;
        DovazuRereMaths::build_neighbourhood(n, static_cast<uint32_t>(state.range(0)));
        benchmark::DoNotOptimize(n.particles);
    }
}
BENCHMARK(BM_Neighbourhood)->Arg(1)->Arg(20);

} // namespace

BENCHMARK_MAIN();
