// Generators rendered through the root in the full-resolution pass alone (as without antialiasing): a 256 x 256
// picture per iteration at their defaults.
#include "MapTiming.h"

#include <benchmark/benchmark.h>

namespace
{

// Each registration at the end passes one generator's class name here. The bench and its map are
// made once before the loop, with the pass chosen before anything is rendered, so an iteration
// times just the render call and the release of its pixels.
void time_render(benchmark::State& state, const wchar_t* name)
{
    constexpr int32_t side = 256;
    PresetBench bench;
    bench.full_resolution_pass = true;
    PVNLib::Map& map = bench.create_map(name);
    for (auto _ : state)
    {
        const auto pixels = bench.render(map, side, side, side);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Items are pixels, 256 * 256 = 65,536 per iteration, so the reported rate can be compared
    // between generators.
    state.SetItemsProcessed(state.iterations() * side * side);
}

} // namespace

// The second argument becomes the suffix of the benchmark's name, as in time_render/Checker5, and
// the string selects the class to create.
BENCHMARK_CAPTURE(time_render, Checker5, L"Checker5")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(time_render, PerlinNoise2, L"PerlinNoise2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(time_render, FreeGradient2, L"FreeGradient2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(time_render, Color5Gradient3, L"Color5Gradient3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(time_render, Spectrum2, L"Spectrum2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(time_render, ProfileGradient4, L"ProfileGradient4")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(time_render, Frame2, L"Frame2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(time_render, Bricks2, L"Bricks2")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
