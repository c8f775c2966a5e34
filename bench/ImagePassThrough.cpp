// The image path alone: the example filter "Image pass-through" (the result fed straight by the source image)
// rendered through the rendering manager from a 4096 x 4096 16-bit source image of a data exchange, in the
// cells of the output (256 x 256), with 1 worker and with every processor. Reports the wall time of a render
// and, as "cpu_s", the processor time of the whole process per render, the fairer figure on a busy machine.
// BM_ImageFilter does the same for the example filters of the peer rows that read the image through caches of
// their own (Gaussian blur, polar coordinates, smudge); their filter is loaded again before every render, so
// that each render fills its caches afresh as the command-line renderer does.
#include "SmoothSource.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/MemoryStream.h"

#include "ManagerRendering.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

constexpr int32_t image_side = 4096;
constexpr int32_t block_side = 256;

// The source picture, encoded once.
const std::vector<std::uint8_t>& source_png()
{
    static const std::vector<std::uint8_t> bytes = smooth_png(image_side);
    return bytes;
}

// The example filters of BM_ImageFilter, by its second argument.
const wchar_t* const image_filters[] = {L"/filters/blurs/GaussianPeer.pvxml", L"/filters/geometry/PeerPolar.pvxml",
                                        L"/filters/smudge/SmudgePeer.pvxml"};

void render_image_filter(benchmark::State& state, const std::wstring& filter_path, bool fresh_caches)
{
    const auto threads = static_cast<uint32_t>(state.range(0));
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    Serialization::DataItem curve_presets(L"CurvePresets");
    curve_presets.add_unique_item(L"Index");
    auto cache_storage = Zelk::SharedObjectRef<CacheStorage>(
        new CacheStorage(uint64_t(4) << 30, std::filesystem::temp_directory_path().wstring()));
    auto exchange = Zelk::SharedObjectRef<DataExchange>(new DataExchange(cache_storage.get(), false, 1.0));
    {
        const auto& png = source_png();
        Zelk::IO::MemoryStream stream(const_cast<std::uint8_t*>(png.data()), static_cast<std::int64_t>(png.size()));
        exchange->set_image(stream);
        stream.release();
    }
    FilterInfo filter;
    Version version;
    if (filter.load(filter_path, version) != FILTER_READ_OK)
    {
        state.SkipWithError("the example filter did not load");
        return;
    }

    Zelk::OS::Environment master;
    auto manager = std::make_unique<RenderingManager>(&master, cache_storage.get(), nullptr, exchange.get(), nullptr,
                                                      &curve_presets, threads, false, true);
    RenderingSettings settings = manager->get_settings(false);
    settings.output_width = image_side;
    settings.output_height = image_side;
    settings.size = image_side;
    manager->set_settings(settings);
    manager->reload_filter(&filter);
    Preset& preset = filter.get_preset(0);
    manager->apply_preset(&preset);
    const uint64_t channels = ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
        static_cast<int32_t>(preset.get_settings().m_map_type));
    auto storage = std::make_unique<PVNBench::BlockStorage>(image_side, block_side, nullptr, channels);
    storage->set_export_channels(channels);
    manager->set_rendering_storage(storage.get());
    PVNBench::ManagerRuns runs(*manager, master);

    double cpu = 0.0;
    for (auto _ : state)
    {
        if (fresh_caches)
        {
            manager->reload_filter(&filter);
            manager->apply_preset(&preset);
        }
        const double cpu_start = process_cpu_seconds();
        const double elapsed = runs.render();
        cpu += process_cpu_seconds() - cpu_start;
        if (elapsed < 0.0)
        {
            state.SkipWithError("render failed");
            break;
        }
        state.SetIterationTime(elapsed);
    }
    const auto renders = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["workers"] = threads;
    state.counters["cpu_s"] = cpu / renders;
    state.counters["ns_per_pixel_cpu"] = cpu / renders / (double(image_side) * image_side) * 1e9;

    manager->stop_rendering();
    manager->release();
    manager.reset();
    storage->release();
    exchange.reset();
    cache_storage.reset();
    ComponentDefaults::remove_instance();
}

void worker_counts(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(1);
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (all != 1)
        benchmark->Arg(all);
}

void BM_ImagePassThrough(benchmark::State& state)
{
    render_image_filter(state, PARVANE_EXAMPLES_DIR L"/filters/ImagePassThrough.pvxml", false);
}

void BM_ImageFilter(benchmark::State& state)
{
    const auto index = static_cast<std::size_t>(state.range(1));
    state.SetLabel(Zelk::Strings::to_utf8(image_filters[index]));
    render_image_filter(state, std::wstring(PARVANE_EXAMPLES_DIR) + image_filters[index], true);
}

void filter_worker_counts(benchmark::internal::Benchmark* benchmark)
{
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int filter = 0; filter < static_cast<int>(std::size(image_filters)); ++filter)
    {
        benchmark->Args({1, filter});
        if (all != 1)
            benchmark->Args({all, filter});
    }
}

BENCHMARK(BM_ImagePassThrough)->Apply(worker_counts)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImageFilter)->Apply(filter_worker_counts)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
