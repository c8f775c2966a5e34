// Sampling blend and switch components as their consumers do, through the per-thread cache, at a new point
// on every call: a blend of two maps, a chain of five blends, the seven-layer multiblend and the continuous
// map switch over a selector map; and, as the floor, the multiply blend called directly in a plain loop.
#include "PVNLib/Imaging/BlendModes.h"
#include "ComponentPass.h"

#include "PVNLib/Graph/Map.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace PVNLib;

namespace
{

class Pass : public ParvaneBench::ComponentPass
{
public:
    Map& create(const wchar_t* class_name) { return ComponentPass::create<Map>(class_name); }
};

void sample(benchmark::State& state, Pass& pass, Map& map)
{
    SamplingContext& context = pass.scope->get_context();
    double x = 0.0;
    for (auto _ : state)
    {
        SampleRecord record;
        record.x = x;
        record.y = 0.5 * x;
        map.sample_cached(record, context, nullptr, 0);
        benchmark::DoNotOptimize(record.red);
        x += 0.000123;
        if (x > 1.0)
            x -= 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}

// A cheap map: Mix of two constants by a constant.
Map& mix(Pass& pass, double amount)
{
    Map& map = pass.create(L"Mix");
    pass.point(map, L"Mix").set_real_value(amount);
    return map;
}

void BM_BlendOfTwoMaps(benchmark::State& state)
{
    Pass pass;
    Map& blend = pass.create(L"Blend6");
    pass.point(blend, L"Foreground").connect(&mix(pass, 0.3));
    pass.point(blend, L"Background").connect(&mix(pass, 0.7));
    pass.point(blend, L"Mode").set_unsigned_value(2);
    pass.start();
    sample(state, pass, blend);
}
BENCHMARK(BM_BlendOfTwoMaps);

void BM_ChainOfFiveBlends(benchmark::State& state)
{
    Pass pass;
    Map* top = &pass.create(L"Blend6");
    Map* link = top;
    for (int i = 0; i < 4; ++i)
    {
        Map& next = pass.create(L"Blend6");
        pass.point(next, L"Mode").set_unsigned_value(static_cast<uint32_t>(2 + 4 * i));
        pass.point(*link, L"Foreground").connect(&next);
        link = &next;
    }
    pass.point(*link, L"Foreground").connect(&mix(pass, 0.4));
    pass.start();
    sample(state, pass, *top);
}
BENCHMARK(BM_ChainOfFiveBlends);

void BM_MultiblendSevenLayers(benchmark::State& state)
{
    Pass pass;
    Map& blend = pass.create(L"Multiblend2");
    pass.start();
    sample(state, pass, blend);
}
BENCHMARK(BM_MultiblendSevenLayers);

void BM_MapSwitchContinuous(benchmark::State& state)
{
    Pass pass;
    Map& map_switch = pass.create(L"MapSwitch2");
    pass.point(map_switch, L"Mode").set_unsigned_value(0);
    pass.point(map_switch, L"Selector").connect(&mix(pass, 0.37));
    pass.start();
    sample(state, pass, map_switch);
}
BENCHMARK(BM_MapSwitchContinuous);

// The multiply blend's maths alone, at a new background on every call.
void BM_MultiplyHandLoop(benchmark::State& state)
{
    const BlendColor foreground{1.0, 0.6, 0.2, 1.0};
    double x = 0.0;
    for (auto _ : state)
    {
        const BlendColor background{x, 0.5 * x, 1.0 - x, 1.0};
        BlendColor result;
        blend_multiply(result, background, foreground, 1.0);
        benchmark::DoNotOptimize(result);
        x += 0.000123;
        if (x > 1.0)
            x -= 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultiplyHandLoop);

} // namespace

BENCHMARK_MAIN();
