// Script maps per sample: the default template (one get_sample call with five typed results), a per-pixel
// formula (three octaves of Perlin noise through a sine), alone and on several threads at once, and the restore
// of a prepared state into a new thread's box (a table of a million numbers and a few functions).
#include "PVNLibComponents/ComponentBench.h"
#include "PVNLibComponents/Scripts/LuaBox.h"
#include "PVNLibComponents/Scripts/ScriptComponent.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

namespace
{

ScriptMap& make_map(ComponentBench& bench, const std::string& script)
{
    CustomClassDefinition definition = bench.dispatcher.create_custom_class(L"ScriptMap");
    bench.dispatcher.add_custom_class(definition);
    auto& map = dynamic_cast<ScriptMap&>(bench.create_map(definition.get_class_name()));
    map.set_script(script);
    return map;
}

void sample(benchmark::State& state, const std::string& script, uint32_t limit)
{
    ComponentBench bench;
    bench.lua_instructions_limit = limit;
    ScriptMap& map = make_map(bench, script);
    bench.start_pass(map, 256, 256);
    double x = 0.0;
    for (auto _ : state)
    {
        const SampleRecord record = bench.compute(map, x, 0.25);
        benchmark::DoNotOptimize(record.red);
        x += 0.000123;
        if (x > 1.0)
            x -= 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DefaultScriptMap(benchmark::State& state)
{
    sample(state, "", static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(BM_DefaultScriptMap)->Arg(1000)->Arg(1000000000);

const char* const PERLIN_SINE = "function prepare() end\n"
                                "function get_sample(x, y)\n"
                                "  local n = get_perlin_noise(x, y, 0, 60) * 0.5 + get_perlin_noise(x, y, 0, 30) * 0.3"
                                " + get_perlin_noise(x, y, 0, 15) * 0.2\n"
                                "  local v = 0.5 + 0.5 * math.sin(n * 20)\n"
                                "  return v, v, v, 1\n"
                                "end";

void BM_PerlinSineScriptMap(benchmark::State& state)
{
    sample(state, PERLIN_SINE, 0);
}
BENCHMARK(BM_PerlinSineScriptMap);

// The per-pixel formula sampled by several threads at once, each with its own sampling box restored from the
// one prepared state: items per second of wall time show how sampling scales with the threads, and CPU time
// per item (summed over the threads) stays flat unless the threads contend. On a loaded machine the wall
// time follows the cores the threads get, not the threads.
struct SharedPass
{
    ComponentBench bench;
    ScriptMap* map = nullptr;

    SharedPass()
    {
        map = &make_map(bench, PERLIN_SINE);
        bench.start_pass(*map, 512, 512);
    }
};

void BM_PerlinSineScriptMapThreads(benchmark::State& state)
{
    static SharedPass shared;
    std::vector<SamplableComponent*> components;
    shared.map->collect_samplable_components(components);
    Renderer::ThreadSamplingScope scope(*shared.bench.renderer, components);
    SamplingContext& context = scope.get_context();
    double x = 0.001 * state.thread_index();
    for (auto _ : state)
    {
        SampleRecord record;
        record.x = x;
        record.y = x * 0.61;
        shared.map->compute_sample(record, context, nullptr, 0);
        benchmark::DoNotOptimize(record.red);
        x += 0.000123;
        if (x > 1.0)
            x -= 1.0;
    }
    scope.close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PerlinSineScriptMapThreads)->Threads(1)->Threads(4)->Threads(8)->Threads(16)->UseRealTime();

void BM_RestorePreparedState(benchmark::State& state)
{
    ComponentBench bench;
    ScriptMap& map = make_map(bench, "function prepare() big = {} for i = 1, 1000000 do big[i] = i * 0.5 end end\n"
                                     "local function f(x) return big[1 + math.floor(x * 1000)] end\n"
                                     "function get_sample(x, y) return f(x), 0, 0 end");
    bench.start_pass(map, 16, 16);
    const LuaDataStream& stream = *map.get_prepared_state();
    for (auto _ : state)
    {
        LuaBox box;
        box.restore(map, map.get_applied_settings(), true, map.get_inputs(), nullptr, stream);
        benchmark::DoNotOptimize(box.get_state());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RestorePreparedState)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
