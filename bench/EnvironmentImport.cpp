// The levels of an imported environment: one panorama's eleven convolutions, level by level and row by row on
// the import's one worker.
#include "Application/Environment/EnvironmentLevels.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{

void environment_levels(benchmark::State& state)
{
    const std::int32_t width = static_cast<std::int32_t>(state.range(0));
    const std::int32_t height = width / 2;
    Zelk::Graphics::BitmapRGB_F32 source(width, height);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(0.0f, 8.0f);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (float& channel : source.get_row(y)[x].channels)
                channel = value(random);
    Zelk::Graphics::BitmapRGB_F32 target(width, height * 11);
    for (auto _ : state)
        PVN::compute_environment_levels(source, target, nullptr, {});
}

// Width of the panorama.
BENCHMARK(environment_levels)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
