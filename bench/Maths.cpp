// The maths components per sample: each class's own computation (past the map cache) with its operands
// read from connected probe maps (the cost of a link in a maths chain), or from constants.
#include "PVNLibComponents/ComponentBench.h"

#include "Zelk_Core/Strings.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

namespace
{

const wchar_t* const CLASSES[] = {L"Add",   L"Multiply", L"Min",   L"Divide", L"Modulo2",   L"Power2",
                                  L"Root2", L"Log",      L"BinaryArcTangent2", L"Negate", L"Abs", L"Round2",
                                  L"Sine2", L"ArcCosine2", L"Lerp2", L"Derivative"};

void BM_Maths(benchmark::State& state)
{
    const wchar_t* name = CLASSES[state.range(0)];
    const bool probes = state.range(1) != 0;
    ComponentBench bench;
    Map& map = bench.create_map(name);
    for (ConnectionPoint* input : map.get_interface())
        if (input->get_type() == CONNECTION_POINT_COLOR && (probes || (input->get_flags() & CONNECTION_POINT_REQUIRED) != 0))
            bench.connect_probe(map, input->get_name());
    bench.start_pass(map, 512, 512, 512.0);
    SamplingContext& context = bench.scope->get_context();
    double x = 0.0;
    for (auto _ : state)
    {
        SampleRecord record;
        record.x = x;
        record.y = x * 0.61;
        map.compute_sample(record, context, nullptr, 0);
        benchmark::DoNotOptimize(record.red);
        x += 0.0137;
        if (x > 4.0)
            x -= 4.0;
    }
    bench.end_pass();
    state.SetLabel(Zelk::Strings::to_utf8(name));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Maths)->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {0, 1}});

} // namespace

BENCHMARK_MAIN();
