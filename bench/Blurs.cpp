// The hot paths of the blur and percentile engines, in ns per output pixel: the box passes over a line (one
// box, three boxes, fractional radius) at several radii, whose cost must not grow with the radius; a whole
// pass cell filled from an input cache; and the percentile kernels over a 128 x 128 block (minimum, median at
// a small and a large radius, fractional radius; the 7 x 7 median also over white noise and over a picture of
// two values in small squares, whose median jumps across the empty levels between them).
#include "PVNLibComponents/Blurs/BlurImplementation.h"
#include "PVNLibComponents/Blurs/PercentileImplementation.h"

#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

using namespace PVNLib;

namespace
{

using Float = ColorBitmapCache::LowPrecisionPixel;

bool fill_source(RenderingBlock& block, void*)
{
    const auto& r = block.get_rectangle();
    for (int32_t y = 0; y < block.get_height(); ++y)
        for (int32_t x = 0; x < block.get_width(); ++x)
        {
            auto& p = block.get_low_precision_bitmap().get_row(y)[x];
            for (int c = 0; c < 4; ++c)
                p.channels[c] = static_cast<float>(((r.x0 + x) * 7 + (r.y0 + y) * 13 + c * 31) % 256) / 255.0f;
        }
    block.set_complete(true);
    return true;
}

// One line of 512 output pixels through the kernel: args radius (tenths of a pixel) and passes.
void blur_line(benchmark::State& state)
{
    BlurImplementation pass;
    pass.configure(static_cast<uint32_t>(state.range(1)), 1, 1, 0, 0, state.range(0) / 10.0, 0.0, 0.0);
    const int32_t n = 512 + 2 * pass.get_margin();
    std::vector<Float> source(static_cast<size_t>(n)), line(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        for (int c = 0; c < 4; ++c)
            source[static_cast<size_t>(k)].channels[c] = static_cast<float>((k * 7 + c) % 256) / 255.0f;
    for (auto _ : state)
    {
        line = source;
        pass.blur_line(line.data(), n);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(blur_line)
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({100, 3})
    ->Args({1000, 3})
    ->Args({25, 1})
    ->Args({1005, 3});


// A 256 x 256 pass cell filled from a float cache of the source, along x and down the columns.
void blur_cell(benchmark::State& state)
{
    CacheStorage storage(256u << 20, std::filesystem::temp_directory_path().wstring());
    ColorBitmapCache input(&storage, &fill_source, nullptr, {}, 1, 1, false, {256, 256}, {0, 0}, false, 0);
    BlurImplementation pass;
    pass.configure(3, 1, 1, 0, 0, 30.0, state.range(0) != 0 ? 90.0 : 0.0, 0.0);
    pass.set_input_cache(&input);
    for (auto _ : state)
    {
        RenderingBlock block({0, 0, 256, 256}, false, false);
        pass.fill_block(block);
        benchmark::DoNotOptimize(block.get_low_precision_bitmap().get_row(0));
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
    input.release_current_cell();
    input.release();
    storage.release();
}
BENCHMARK(blur_cell)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// White noise in 256 levels (a fixed integer hash of the point and channel).
bool fill_noise(RenderingBlock& block, void*)
{
    const auto& r = block.get_rectangle();
    for (int32_t y = 0; y < block.get_height(); ++y)
        for (int32_t x = 0; x < block.get_width(); ++x)
        {
            auto& p = block.get_low_precision_bitmap().get_row(y)[x];
            for (int c = 0; c < 4; ++c)
            {
                uint32_t h = static_cast<uint32_t>((r.x0 + x) * 73856093) ^
                             static_cast<uint32_t>((r.y0 + y) * 19349663) ^ static_cast<uint32_t>(c * 83492791);
                h = (h ^ (h >> 13)) * 0x5bd1e995u;
                p.channels[c] = static_cast<float>((h ^ (h >> 15)) & 255u) / 255.0f;
            }
        }
    block.set_complete(true);
    return true;
}

// Black and white in squares of 5 x 5 pixels, chosen by a hash of the square.
bool fill_two_values(RenderingBlock& block, void*)
{
    const auto& r = block.get_rectangle();
    for (int32_t y = 0; y < block.get_height(); ++y)
        for (int32_t x = 0; x < block.get_width(); ++x)
        {
            const uint32_t h = (static_cast<uint32_t>((r.x0 + x) / 5) * 2654435761u) ^
                               (static_cast<uint32_t>((r.y0 + y) / 5) * 40503u);
            const float v = ((h >> 7) & 1u) != 0 ? 1.0f : 0.0f;
            auto& p = block.get_low_precision_bitmap().get_row(y)[x];
            p.channels[0] = p.channels[1] = p.channels[2] = v;
            p.channels[3] = 1.0f;
        }
    block.set_complete(true);
    return true;
}

// A 128 x 128 percentile block: args radius (tenths of a pixel), percentile (percent) and the source (0 the
// ramps, 1 white noise, 2 two values).
void percentile_block(benchmark::State& state)
{
    CacheStorage storage(256u << 20, std::filesystem::temp_directory_path().wstring());
    bool (*const sources[])(RenderingBlock&, void*) = {&fill_source, &fill_noise, &fill_two_values};
    ColorBitmapCache input(&storage, sources[state.range(2)], nullptr, {}, 1, 1, false, {256, 256}, {0, 0}, false, 0);
    PercentileImplementation implementation;
    implementation.set_input_cache(&input);
    implementation.set_radius(state.range(0) / 10.0, 0.0);
    implementation.select_implementation(false, false, state.range(1) / 100.0);
    for (auto _ : state)
    {
        RenderingBlock block({0, 0, 128, 128}, false, false);
        implementation.render_block(block);
        benchmark::DoNotOptimize(block.get_low_precision_bitmap().get_row(0));
    }
    state.SetItemsProcessed(state.iterations() * 128 * 128);
    input.release_current_cell();
    input.release();
    storage.release();
}
BENCHMARK(percentile_block)
    ->Args({30, 0, 0})
    ->Args({300, 0, 0})
    ->Args({30, 50, 0})
    ->Args({30, 50, 1})
    ->Args({30, 50, 2})
    ->Args({25, 50, 0})
    ->Args({600, 50, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
