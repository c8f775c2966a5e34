// The maths components per sample: each class's own computation (past the map cache) with its operands
// read from connected probe maps (the cost of a link in a maths chain), or from constants.
#include "MapTiming.h"

#include "Zelk_Core/Strings.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

namespace
{

const wchar_t* const CLASSES[] = {
    L"Add",    L"Multiply", L"Min",    L"Divide", L"Modulo2",    L"Power2", L"Root2",     L"Log", L"BinaryArcTangent2",
    L"Negate", L"Abs",      L"Round2", L"Sine2",  L"ArcCosine2", L"Lerp2",  L"Derivative"};

void BM_Maths(benchmark::State& state)
{
    const wchar_t* name = CLASSES[state.range(0)];
    const bool probes = state.range(1) != 0;
    ComponentBench bench;
    Map& map = bench.create_map(name);
    for (ConnectionPoint* input : map.get_interface())
        if (input->get_type() == CONNECTION_POINT_COLOR &&
            (probes || (input->get_flags() & CONNECTION_POINT_REQUIRED) != 0))
            bench.connect_probe(map, input->get_name());
    state.SetLabel(Zelk::Strings::to_utf8(name));
    time_map_samples(state, bench, map);
}
BENCHMARK(BM_Maths)->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {0, 1}});

} // namespace

BENCHMARK_MAIN();
