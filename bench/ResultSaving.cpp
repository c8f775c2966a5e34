// Result rows on their way into an image file: the output conversion (shade, dither or clamping, pixel format)
// of a whole result cache read row by row as the image writers read it; the same rows saved as an uncompressed
// 8-bit RGB TIFF into memory; and the own memory of the rendering blocks that caches without a scratch file
// make and drop by the thousand, on one thread and on every processor at once. Each row reports the processor
// time of the whole process ("cpu_s") and the minor page faults ("faults") per iteration: fresh pages show in
// the faults whatever the load of the machine.
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Graphics/FileFormatTIFF.h"
#include "Zelk_IO/File.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

// The process's processor seconds and minor page faults so far.
struct Usage
{
    double cpu = 0.0;
    double faults = 0.0;

    static Usage now()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6,
                static_cast<double>(usage.ru_minflt)};
    }
};

// Adds the counters per iteration of what was used since `start`.
void report_usage(benchmark::State& state, const Usage& start)
{
    const Usage end = Usage::now();
    const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["cpu_s"] = (end.cpu - start.cpu) / iterations;
    state.counters["faults"] = (end.faults - start.faults) / iterations;
}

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

// Argument: image side. The save of the command-line renderer's uncompressed TIFF rows, into a file of the
// temporary folder created afresh for each save.
void tiff_save(benchmark::State& state)
{
    Setup setup(static_cast<int>(state.range(0)), false);
    const std::wstring path = (std::filesystem::temp_directory_path() / "bench_ResultSaving.tif").wstring();
    const auto write = [](void* data, G::BitmapBase& bitmap) {
        Zelk::IO::File file(*static_cast<const std::wstring*>(data), Zelk::IO::File::mode_create);
        G::write_tiff(bitmap, file, false, G::tiff_rgb, G::tiff_channel_8_bits, G::tiff_compression_none);
        file.release();
    };
    const Usage start = Usage::now();
    for (auto _ : state)
        setup.exchange.write_result(*setup.cache, write, const_cast<std::wstring*>(&path));
    report_usage(state, start);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
    std::filesystem::remove(path);
}

// Arguments: threads, block side. Float blocks of their own memory made and dropped as a blur's caches make and
// evict their cells: every thread puts its new block in a slot of a shared set of live blocks and drops the one
// it replaces, most often made by another thread; 4096 blocks a thread a round. After the first round the
// pool serves them with their pages in place.
void own_memory_blocks(benchmark::State& state)
{
    const auto threads = static_cast<int>(state.range(0));
    const auto side = static_cast<std::int32_t>(state.range(1));
    constexpr int blocks_per_thread = 4096;
    std::vector<std::atomic<RenderingBlock*>> live(static_cast<std::size_t>(threads) * 64);
    const Usage start = Usage::now();
    for (auto _ : state)
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&live, side, t] {
                const double color[4] = {0.25, 0.5, 0.75, 1.0};
                for (int i = 0; i < blocks_per_thread; ++i)
                {
                    auto* block = new RenderingBlock(RenderingBlock::Rectangle{0, 0, side, side}, false, false);
                    block->fill(color);
                    const std::size_t slot =
                        (static_cast<std::size_t>(i) * 31 + static_cast<std::size_t>(t) * 7) % live.size();
                    delete live[slot].exchange(block);
                }
            });
        for (auto& worker : workers)
            worker.join();
    }
    report_usage(state, start);
    for (auto& block : live)
        delete block.exchange(nullptr);
    state.SetItemsProcessed(state.iterations() * threads * blocks_per_thread);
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
    benchmark::RegisterBenchmark("tiff_save", tiff_save)
        ->ArgNames({"size"})
        ->Arg(4096)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    benchmark::RegisterBenchmark("own_memory_blocks", own_memory_blocks)
        ->ArgNames({"threads", "side"})
        ->ArgsProduct({{1, all}, {36}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
