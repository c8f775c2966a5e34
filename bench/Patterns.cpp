// The pattern components per sample: the bond layout alone (locate and shape) per bond, the pattern engine's
// Bricks and Pavements, the checker and the frame, and the pattern master with no element input (its caller's
// stack passed on) and with one (its own stack built and the value published), each past the map cache at
// points walking a diagonal.
#include "MapTiming.h"

#include "PVNLibComponents/Patterns/BondLayout.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;

namespace
{

// One bond's locate and shape steps for a point.
void BM_Bond(benchmark::State& state)
{
    BondLayout layout(BondLayout::RowGroups::SIGNED);
    layout.repeat_h = 3;
    layout.repeat_v = 3;
    layout.seed = 1;
    layout.set_brick_type(1);
    layout.set_bond(static_cast<int32_t>(state.range(0)));
    double x = 0.0;
    for (auto _ : state)
    {
        BondCell cell;
        cell.x = x;
        cell.y = x * 0.61;
        layout.locate(cell);
        layout.shape(0.05, 0.2, 0.3, cell);
        benchmark::DoNotOptimize(cell.profile);
        x += 0.0137;
        if (x > 4.0)
            x -= 4.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Bond)->DenseRange(1, 10)->DenseRange(13, 22);

BENCHMARK_CAPTURE(time_class, Bricks2, L"Bricks2");
BENCHMARK_CAPTURE(time_class, Pavements2, L"Pavements2");
BENCHMARK_CAPTURE(time_class, Tiles2, L"Tiles2");
BENCHMARK_CAPTURE(time_class, Checker5, L"Checker5");
BENCHMARK_CAPTURE(time_class, Frame2, L"Frame2");
BENCHMARK_CAPTURE(time_class, BricksPlus2, L"BricksPlus2");

// The pattern master with element inputs below its colour: argument 1 publishes one value (Cell Left on
// "Color"), 3 publishes three (the Randomizer on "Color" blending Cell Left and Cell Right).
void BM_BricksPlusPublishing(benchmark::State& state)
{
    const auto build = [&](PresetBench& b) -> Map& {
        Map& master = b.create_map(L"BricksPlus2");
        const auto slave = [&](const wchar_t* class_name) -> Map& {
            return dynamic_cast<Map&>(*b.manager->create_slave_component(class_name, master.get_name()));
        };
        Map& left = slave(L"PatternsPlusElementCellLeft");
        if (state.range(0) == 1)
            b.point(master, L"Color").connect(&left);
        else
        {
            Map& randomizer = slave(L"PatternsPlusElementID");
            b.point(randomizer, L"Minimum").connect(&left);
            b.point(randomizer, L"Maximum").connect(&slave(L"PatternsPlusElementCellRight"));
            b.point(master, L"Color").connect(&randomizer);
        }
        return master;
    };
    time_samples(state, build, true);
}
BENCHMARK(BM_BricksPlusPublishing)->Arg(1)->Arg(3);

} // namespace

BENCHMARK_MAIN();
