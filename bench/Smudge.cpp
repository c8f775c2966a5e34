// The smudge engine's hot path: filling one 256 x 256 result block from a source held in an input cache, per
// output pixel, at trails of 10, 40 and 160 pixels, plain and supersampled, through the component's own set-up;
// and the cell-size search of the set-up at 4096 x 4096.
#include "PVNLibComponents/ComponentBench.h"
#include "PVNLibComponents/Geometry/SmudgeCells.h"
#include "PVNLibComponents/Geometry/SmudgeComponent.h"

#include "PVNLib/Imaging/RenderingBlock.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

namespace
{

void BM_SmudgeBlock(benchmark::State& state)
{
    const double trail = static_cast<double>(state.range(0));
    const bool supersampled = state.range(1) != 0;
    ComponentBench bench;
    Map& smudge = bench.create_map(L"Smudge2");
    bench.connect_probe(smudge, L"Source");
    bench.point(smudge, L"OrthogonalAngle").set_unsigned_value(0);
    bench.point(smudge, L"Trail").set_real_value(1.0);
    bench.point(smudge, L"Density").set_real_value(0.5);
    bench.point(smudge, L"MaxTrail").set_real_value(trail / 1024.0);
    bench.point(smudge, L"Supersampling").set_bool_value(supersampled);
    bench.start_pass(smudge, 1024, 1024, 1024.0);
    const auto& engine = dynamic_cast<SmudgeComponent<false>&>(smudge).get_engine();
    // Warm the input cache for the block's rows.
    RenderingBlock warm({0, 0, 256, 256}, false, false);
    engine.fill_output_block(warm);
    for (auto _ : state)
    {
        RenderingBlock block({0, 0, 256, 256}, false, false);
        engine.fill_output_block(block);
        benchmark::DoNotOptimize(block.get_low_precision_bitmap().get_row(0));
    }
    bench.end_pass();
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_SmudgeBlock)->ArgsProduct({{10, 40, 160}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_SmudgeCellSearch(benchmark::State& state)
{
    for (auto _ : state)
    {
        const SmudgeCellSizes sizes = choose_smudge_cell_sizes(4096, 4096, 0.7, false, state.range(0) != 0);
        benchmark::DoNotOptimize(sizes.input.width);
    }
}
BENCHMARK(BM_SmudgeCellSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
