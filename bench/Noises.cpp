// The noise engine's hot paths, per sample: one octave of gradient noise, octave sums of 3 and 11 octaves,
// and the cellular evaluation per distance measure, in one plane and in two layers, plain and seamless.
// The points walk a diagonal so that every sample lands in a new place.
#include "PVNLibComponents/Noises/NoiseEngine.h"

#include <benchmark/benchmark.h>

using PVNLib::BasicNoiseImplementation;

namespace
{

void prepare_gradient(BasicNoiseImplementation& engine, double details, bool seamless)
{
    engine.m_seed = 1;
    engine.m_frequency_x = 3.7;
    engine.m_frequency_y = 3.7;
    engine.m_seamless = seamless;
    engine.m_seamless_width = 64.0;
    engine.m_seamless_height = 64.0;
    engine.set_details(details);
    engine.prepare_gradient_octaves(3.7, 0.0, 0.0, 3.7, 1.0, 0.0);
    engine.compute_octave_weights(engine.m_gradient_octaves, 0.5);
}

void BM_GradientNoise(benchmark::State& state)
{
    BasicNoiseImplementation engine;
    prepare_gradient(engine, 0.0, false);
    const auto& octave = engine.m_gradient_octaves.octaves[0];
    double x = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine.gradient_noise(octave, 0, x, x * 0.5));
        x += 0.0137;
    }
}
BENCHMARK(BM_GradientNoise);

// The octave sum as the noise map forms it: seamless-blended octaves weighted and normalised.
void BM_OctaveSum(benchmark::State& state)
{
    BasicNoiseImplementation engine;
    const bool seamless = state.range(1) != 0;
    prepare_gradient(engine, state.range(0) == 3 ? 0.2 : 1.0, seamless);
    const auto& table = engine.m_gradient_octaves;
    double x = 0.0;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (uint32_t i = 0; i < table.active_count; ++i)
            sum += engine.seamless_gradient_noise(table.octaves[i], i, x, x * 0.5) * table.octaves[i].weight;
        benchmark::DoNotOptimize((sum * table.normaliser + 1.731628995) * 0.28874545381471856);
        x += 0.0137;
        if (x >= 64.0)
            x -= 64.0;
    }
}
BENCHMARK(BM_OctaveSum)->Args({3, 0})->Args({11, 0})->Args({3, 1})->Args({11, 1});

// One cellular octave: measure (0 Euclidean, 1 Manhattan, 3 Chebyshev), flat, seamless; F2 - F1.
void BM_Cellular(benchmark::State& state)
{
    BasicNoiseImplementation engine;
    engine.m_seed = 1;
    engine.m_frequency_x = 3.7;
    engine.m_frequency_y = 3.7;
    engine.m_flat = state.range(1) != 0;
    const bool seamless = state.range(2) != 0;
    engine.m_seamless = seamless;
    engine.m_seamless_width = 16.0;
    engine.m_seamless_height = 16.0;
    engine.set_details(0.0);
    engine.set_distance_type(static_cast<int32_t>(state.range(0)));
    engine.m_distances_count = 2;
    engine.m_formula = BasicNoiseImplementation::formula_f2_f1;
    engine.m_output_offset = -0.2;
    engine.m_output_scale = 2.0;
    engine.prepare_cellular_octaves();
    const auto& octave = engine.m_cellular_octaves.octaves[0];
    double x = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine.evaluate_cellular(octave, seamless, x, x * 0.5));
        x += 0.0137;
        if (x >= 16.0)
            x -= 16.0;
    }
}
BENCHMARK(BM_Cellular)->ArgNames({"measure", "flat", "seamless"})->ArgsProduct({{0, 1, 3}, {1, 0}, {0, 1}});

} // namespace

BENCHMARK_MAIN();
