// Result rows on their way into an image file: the output conversion (shade, dither or clamping, pixel format)
// of a whole result cache read row by row as the image writers read it.
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

struct Setup
{
    Setup(int size, bool dithering)
    {
        std::vector<double> white{1, 1, 1, 1};
        exchange.create_image(size, size, white.data());
        cache = exchange.create_result_cache(false);
        const double color[4] = {1.0, 0.5, 0.0, 1.0};
        const auto cells = cache->get_cell_size();
        for (int y = 0; y < size; y += cells.height)
            for (int x = 0; x < size; x += cells.width)
            {
                auto& block = *static_cast<RenderingBlock*>(cache->get_data_for_writing(cache->get_cell(x, y)));
                block.fill(color);
                block.set_complete(true);
            }
        cache->release_current_cell();
        DataExchange::Shade shade;
        shade.m_dither = dithering;
        exchange.set_shade(shade);
    }
    ~Setup()
    {
        cache.reset();
        exchange.release();
        storage.release();
    }

    CacheStorage storage{std::uint64_t(2) << 30, std::filesystem::temp_directory_path().wstring()};
    DataExchange exchange{&storage, false, 1.0};
    Zelk::SharedObjectRef<ResultBitmapCache> cache;
};

void read_rows(void* data, G::BitmapBase& bitmap)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.get_width()) * 4);
    for (int y = 0; y < bitmap.get_height(); ++y)
    {
        bitmap.store_scanline(row.data(), G::PixelFormat::BGRX_U8, y, false);
        benchmark::DoNotOptimize(row.data());
    }
    (void)data;
}

// Arguments: image side, dithering (0: rows clamped instead).
void output_conversion(benchmark::State& state)
{
    Setup setup(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        setup.exchange.write_result(*setup.cache, &read_rows, nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

} // namespace

// Sides 1024 and 4096, dithered and clamped.
int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("output_conversion", output_conversion)
        ->ArgNames({"size", "dither"})
        ->ArgsProduct({{1024, 4096}, {1, 0}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
