// Every blend mode, clamped and HDR, over a row of 4096 pixels, called through the mode table as the blend
// components do.
#include "PVNLib/Imaging/BlendModes.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace PVNLib;

namespace
{

constexpr int row_width = 4096;

// The three vectors have the same length, so one index addresses a pixel in all of them.
struct Row
{
    std::vector<BlendColor> background;
    std::vector<BlendColor> foreground;
    std::vector<BlendColor> result;
};

// Scale reaches the colour ramps but not alpha or the fixed channels. With scale 2, pixel 0 has a
// background green of 2.0 and an alpha of 0.25, so colours pass 1 while alpha never does.
Row make_row(double scale)
{
    Row row;
    row.background.resize(row_width);
    row.foreground.resize(row_width);
    row.result.resize(row_width);
    for (int i = 0; i < row_width; ++i)
    {
        const double f = static_cast<double>(i) / row_width;
        row.background[i] = {f * scale, (1.0 - f) * scale, 0.5, 0.25 + 0.75 * f};
        row.foreground[i] = {(1.0 - f) * scale, 0.3, f * scale, 1.0 - 0.5 * f};
    }
    return row;
}

void blend_row(benchmark::State& state, BlendFunction function, double scale)
{
    Row row = make_row(scale);
    for (auto _ : state)
    {
        for (int i = 0; i < row_width; ++i)
            function(row.result[i], row.background[i], row.foreground[i], 0.7);
        // Together with ClobberMemory this makes the results count as used, so the optimizer
        // cannot drop the blend loop.
        benchmark::DoNotOptimize(row.result.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * row_width);
}

void BM_BlendMode(benchmark::State& state)
{
    // The table lookup happens once, before the timed loop; the loop pays for the call through the
    // pointer.
    blend_row(state, get_blend_function(static_cast<uint32_t>(state.range(0))), 1.0);
}

void BM_HdrBlendMode(benchmark::State& state)
{
    blend_row(state, get_hdr_blend_function(static_cast<uint32_t>(state.range(0))), 2.0);
}

// The inlined call of a direct caller.
void BM_BlendNormalInlined(benchmark::State& state)
{
    // Same row and factor as BM_BlendMode, so the times compare directly.
    Row row = make_row(1.0);
    for (auto _ : state)
    {
        for (int i = 0; i < row_width; ++i)
            blend_normal(row.result[i], row.background[i], row.foreground[i], 0.7);
        benchmark::DoNotOptimize(row.result.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * row_width);
}

} // namespace

// DenseRange includes both ends, hence the count less one.
BENCHMARK(BM_BlendMode)->DenseRange(0, BLEND_MODE_COUNT - 1);
BENCHMARK(BM_HdrBlendMode)->DenseRange(0, HDR_BLEND_MODE_COUNT - 1);
BENCHMARK(BM_BlendNormalInlined);

BENCHMARK_MAIN();
