// The hot paths of the bitmap caches: colour reads inside the thread's current cell, bilinear mask sampling,
// row conversion into image blocks per pixel format pair, eviction to a scratch file under a small byte limit of
// the cache storage, and the colour cache's reads: single pixels and filtered rows (bilinear and B-spline), and
// the churn of cells through a band of rows in flight.
#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"

#include "Zelk_Graphics/Bitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

std::wstring temp_folder()
{
    return std::filesystem::temp_directory_path().wstring();
}

void fill_image(ImageBlock& block, void*)
{
    const auto& rect = block.get_rect();
    std::vector<double> row(static_cast<std::size_t>(rect.right - rect.left) * 4);
    for (int y = rect.top; y < rect.bottom; ++y)
    {
        for (int x = rect.left; x < rect.right; ++x)
            for (int c = 0; c < 4; ++c)
                row[static_cast<std::size_t>(x - rect.left) * 4 + c] = ((x + y + c) % 256) / 255.0;
        block.fetch_scanline(row.data(), G::PixelFormat::RGBA_F64, y - rect.top, 1.0);
    }
    block.set_complete(true);
}

bool fill_mask(MaskBlock& block, void*, void*)
{
    const auto& rect = block.get_rect();
    std::vector<double> row(static_cast<std::size_t>(rect.right - rect.left));
    for (int y = rect.top; y < rect.bottom; ++y)
    {
        for (int x = rect.left; x < rect.right; ++x)
            row[static_cast<std::size_t>(x - rect.left)] = ((x * 3 + y) % 256) / 255.0;
        block.load_row(row.data(), G::PixelFormat::GREY_F64, y - rect.top, 1.0);
    }
    block.mark_modified();
    return true;
}

// get_color on the hit path: every read falls into the thread's current cell.
void get_color_hit(benchmark::State& state)
{
    CacheStorage storage(64u << 20, temp_folder());
    ImageBitmapCache cache(&storage, &fill_image, nullptr, static_cast<int32_t>(state.range(0)), {128, 128}, {512, 512},
                           false);
    double color[4];
    int x = 0;
    for (auto _ : state)
    {
        cache.get_color(color, x & 127, (x >> 7) & 127, false);
        benchmark::DoNotOptimize(color);
        ++x;
    }
    state.SetItemsProcessed(state.iterations());
    cache.release();
    storage.release();
}
BENCHMARK(get_color_hit)->Arg(0)->Arg(3)->Arg(5);

// Bilinear samples along a direction: four value reads per sample, mostly inside one cell.
void mask_bilinear_row(benchmark::State& state)
{
    CacheStorage storage(64u << 20, temp_folder());
    MaskBitmapCache cache(&storage, &fill_mask, nullptr, 4, {128, 128}, {1024, 1024}, false);
    std::vector<float> values(256);
    for (auto _ : state)
    {
        cache.sample_row_along(10, 20, 0.8, 0.6, values.data(), values.size());
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
    cache.release();
    storage.release();
}
BENCHMARK(mask_bilinear_row);

// Row conversion into an image block, per source pixel format and block channel format, in MB of source.
void block_row_conversion(benchmark::State& state)
{
    const auto source_format = static_cast<int32_t>(state.range(0));
    const auto channel_format = static_cast<int32_t>(state.range(1));
    constexpr int width = 2048;
    ImageBlock block({0, 0, width, 1}, channel_format);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * G::pixel_format_size(source_format));
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<unsigned char>(i * 7);
    if (source_format >= G::PixelFormat::RGB_F16)
    {
        G::BitmapRGBA_F64 ramp(width, 1);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                ramp.get_row(0)[x].channels[c] = (x % 1000) / 999.0;
        ramp.store_scanline(row.data(), source_format, 0, false);
    }
    for (auto _ : state)
    {
        block.fetch_scanline(row.data(), source_format, 0, 1.0);
        benchmark::DoNotOptimize(block.get_row(0));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(row.size()));
}
BENCHMARK(block_row_conversion)
    ->ArgsProduct({{G::PixelFormat::BGR_U8, G::PixelFormat::RGBA_U8, G::PixelFormat::GREY_U8, G::PixelFormat::RGBA_U16,
                    G::PixelFormat::RGB_F16, G::PixelFormat::RGBA_F32, G::PixelFormat::RGBA_F64},
                   {0, 1, 2, 3, 4, 5}});

// Sweeps over an image four times larger than a 4 MB byte limit: cells are evicted to the scratch file and
// read back.
void eviction_sweep(benchmark::State& state)
{
    CacheStorage storage(4u << 20, temp_folder());
    ImageBitmapCache cache(&storage, &fill_image, nullptr, 4, {128, 128}, {1024, 1024}, true);
    double color[4];
    for (auto _ : state)
    {
        for (int y = 0; y < 1024; y += 128)
            for (int x = 0; x < 1024; x += 128)
                cache.get_color(color, x + 5, y + 5, false);
        benchmark::DoNotOptimize(color);
    }
    state.SetItemsProcessed(state.iterations() * 64);
    cache.release();
    storage.release();
}
BENCHMARK(eviction_sweep);

bool fill_color(RenderingBlock& block, void*)
{
    const auto& rect = block.get_rectangle();
    for (int y = rect.y0; y < rect.y1; ++y)
        for (int x = rect.x0; x < rect.x1; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const double value = ((x * 3 + y * 5 + c) % 256) / 255.0;
                if (block.is_high_precision())
                    block.get_high_precision_bitmap().get_row(y - rect.y0)[x - rect.x0].channels[c] = value;
                else
                    block.get_low_precision_bitmap().get_row(y - rect.y0)[x - rect.x0].channels[c] =
                        static_cast<float>(value);
            }
    block.set_complete(true);
    return true;
}

// Colour cache get_color on the hit path, direct (range 1 = 0) or bilinear (1), low (range 0 = 0) or high
// precision: every read falls into the thread's current cell.
void color_get_color_hit(benchmark::State& state)
{
    CacheStorage storage(64u << 20, temp_folder());
    ColorBitmapCache cache(&storage, &fill_color, nullptr, {}, 1, 1, state.range(0) != 0, {128, 128}, {512, 512}, false,
                           1);
    const bool filtered = state.range(1) != 0;
    double color[4];
    int x = 0;
    for (auto _ : state)
    {
        // Points 1..126: the bilinear neighbours stay inside the cell as well.
        cache.get_color(color, 1 + (x % 126), 1 + ((x / 126) % 126), filtered);
        benchmark::DoNotOptimize(color);
        ++x;
    }
    state.SetItemsProcessed(state.iterations());
    cache.release();
    storage.release();
}
BENCHMARK(color_get_color_hit)->ArgsProduct({{0, 1}, {0, 1}});

// Filtered rows of a half-resolution colour cache: mode 1 bilinear, mode 2 B-spline, in float output runs of 256
// samples that cross cells; range 1 picks the row (0), the turned row (1) or a directed row (2).
void color_filtered_row(benchmark::State& state)
{
    CacheStorage storage(64u << 20, temp_folder());
    ColorBitmapCache cache(&storage, &fill_color, nullptr, {}, 0.5, 0.5, false, {128, 128}, {1024, 1024}, false,
                           static_cast<int32_t>(state.range(0)));
    std::vector<ColorBitmapCache::LowPrecisionPixel> row(256);
    int y = 0;
    for (auto _ : state)
    {
        auto* begin = row.data();
        auto* end = begin + row.size();
        switch (state.range(1))
        {
        case 0:
            cache.read_row_float(begin, end, 10, y, 1, 1);
            break;
        case 1:
            cache.read_rotated_row_float(begin, end, 10, y, 1, 1);
            break;
        default:
            cache.read_directed_row_float(begin, end, 10, y, 1, 1, 0.8, 0.6);
            break;
        }
        benchmark::DoNotOptimize(row.data());
        y = (y + 1) % 200;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(row.size()));
    cache.release();
    storage.release();
}
BENCHMARK(color_filtered_row)->ArgsProduct({{1, 2}, {0, 1, 2}});

} // namespace

BENCHMARK_MAIN();
