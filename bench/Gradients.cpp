// The gradient components per sample: each class's own computation (past the map cache) at points walking a
// diagonal, with constant inputs and its default or a telling setting; the free gradient in each type, the
// elevation gradient over a constant height reading a connected colour gradient.
#include "MapTiming.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;

namespace
{

void BM_FreeGradient(benchmark::State& state)
{
    time_samples(state, [&](PresetBench& b) -> Map& {
        Map& map = b.create_map(L"FreeGradient2");
        b.point(map, L"Type").set_unsigned_value(static_cast<uint32_t>(state.range(0)));
        return map;
    });
}
BENCHMARK(BM_FreeGradient)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_CAPTURE(time_class, Color5Gradient3, L"Color5Gradient3");
BENCHMARK_CAPTURE(time_class, ProfileGradient4, L"ProfileGradient4");
BENCHMARK_CAPTURE(time_class, Spectrum2, L"Spectrum2");
BENCHMARK_CAPTURE(time_class, GradientMap2, L"GradientMap2");
BENCHMARK_CAPTURE(time_class, NoiseGradient3, L"NoiseGradient3");

void BM_ElevationGradient(benchmark::State& state)
{
    time_samples(state, [&](PresetBench& b) -> Map& {
        Map& map = b.create_map(L"ElevationGradient6");
        b.connect_constant(map, L"Elevation", {0.37, 0.37, 0.37, 1.0});
        b.point(map, L"Gradient").connect(&b.create_map(L"Color5Gradient3"));
        return map;
    });
}
BENCHMARK(BM_ElevationGradient);

} // namespace

BENCHMARK_MAIN();
