// The geometry components per sample: each class's own computation (past the map cache) with a probe on its
// Source, settings at their defaults except where a row says otherwise, and the kaleidoscope's repeats and
// mode read from maps (its per-point path).
#include "MapTiming.h"

#include "Zelk_Core/Strings.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

namespace
{

const wchar_t* const CLASSES[] = {L"Offset4",           L"Rotate2",     L"Scale2",           L"Flip3",
                                  L"Kaleidoscope3",     L"Refraction3", L"NoiseDistortion2", L"Lookup2",
                                  L"PolarCoordinates2", L"CrossSection"};

void BM_Geometry(benchmark::State& state)
{
    const wchar_t* name = CLASSES[state.range(0)];
    ComponentBench bench;
    Map& map = bench.create_map(name);
    bench.connect_probe(map, name == std::wstring(L"CrossSection") ? L"Image" : L"Source");
    if (name == std::wstring(L"Refraction3"))
        bench.connect_probe(map, L"Height");
    state.SetLabel(Zelk::Strings::to_utf8(name));
    time_map_samples(state, bench, map);
}
BENCHMARK(BM_Geometry)->DenseRange(0, 9, 1);

// The kaleidoscope with its repeats and mode fed by maps, in each mode.
void BM_KaleidoscopeMapped(benchmark::State& state)
{
    ComponentBench bench;
    Map& map = bench.create_map(L"Kaleidoscope3");
    bench.connect_probe(map, L"Source");
    bench.connect_grey(map, L"Mode", static_cast<double>(state.range(0)));
    bench.connect_grey(map, L"RepeatH", 3.0);
    bench.connect_grey(map, L"RepeatV", 2.0);
    state.SetLabel("mode " + std::to_string(state.range(0)));
    time_map_samples(state, bench, map);
}
BENCHMARK(BM_KaleidoscopeMapped)->DenseRange(0, 6, 1);

} // namespace

BENCHMARK_MAIN();
