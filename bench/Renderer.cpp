// Rendering a block through the renderer: the renderer's own cost per sample with a trivial map, and a map
// with real work per sample, by pass (progressive 4 to 2, full resolution, final), by supersampling level in
// edges-only and all-pixels mode, in float and double blocks, and for one against nine export channels
// (the largest channel set a filter can have).
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ExportRenderingMultidata.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace PVNLib;

namespace
{

constexpr int32_t block_size = 128;

class BenchMap : public Map
{
public:
    BenchMap(ComponentManager* manager, int work) : Map(manager, ComponentCreateParams(0, nullptr), {}), m_work(work) {}
    ~BenchMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override
    {
        static const ClassInfo info(L"BenchRenderMap", L"Render Bench Map", L"Bench", PLACEMENT_MAPS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }

    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        ++samples;
        double value = record.x * 0.01 + record.y * 0.003;
        for (int i = 0; i < m_work; ++i)
            value = std::sin(value * 1.7 + 0.3) + std::cos(value * 0.9);
        record.red = value;
        record.green = record.y * 0.01;
        record.blue = 0.5;
        record.alpha = 1.0;
        // Stripes of 10 pixels: edges for the first pass to find.
        record.checksum = static_cast<uint32_t>(record.x * 0.1) & 1u;
    }

    void sample_export_multidata(ExportRenderingMultidata& data, SamplingContext& context, const MetadataStack* states,
                                 uint64_t flags) override
    {
        SampleRecord record;
        record.x = data.x;
        record.y = data.y;
        compute_sample(record, context, states, flags);
        for (int n = 0; n < ExportRenderingMultidata::SLOT_COUNT; ++n)
            if ((data.mask >> n) & 1u)
                data.slots[n] = ExportRenderingMultidata::Slot{record.red, record.green, record.blue, record.alpha,
                                                               record.checksum};
    }

    uint64_t samples = 0;

private:
    int m_work;
};

struct Setup
{
    Setup(int work, uint32_t kernel, bool all_pixels, bool high, int channels)
    {
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        manager = std::make_unique<ComponentManager>(dispatcher);
        map = std::make_unique<BenchMap>(manager.get(), work);
        RenderingSettings settings;
        settings.output_width = 4096;
        settings.output_height = 4096;
        settings.size = 4.0;
        settings.supersampling_kernel = kernel;
        settings.full_antialiasing = all_pixels;
        settings.variation = 3;
        if (channels > 1)
            settings.channels = RenderingSettings::ChannelsSettings(1);
        renderer.set_settings(settings);
        // Legacy surface channels: Final, Diffuse, Bump, Normal, specular strength and exponent, metallic and
        // both occlusions.
        const uint64_t legacy[9] = {1, 2, 4, 128, 256, 512, 4096, 8192, 16384};
        for (int i = 0; i < channels; ++i)
        {
            const uint64_t mask = channels == 1 ? 1 : legacy[i];
            blocks.push_back(std::make_unique<RenderingBlock>(
                RenderingBlock::Rectangle{256, 128, 256 + block_size, 128 + block_size}, high, true));
            target.add(mask, blocks.back().get());
            this->mask |= mask;
        }
    }

    ~Setup()
    {
        map->release();
        map.reset();
        renderer.release();
        manager->release();
        manager.reset();
        dispatcher.release();
        ComponentDefaults::remove_instance();
    }

    // Renders the pass of a fresh target; the full-resolution work of pass 0 is done outside the timing when
    // only the supersampling is measured.
    void render(RenderPass start, RenderPass end, RenderPass pass)
    {
        const MapRenderRequest request{.start_pass = start,
                                       .end_pass = end,
                                       .pass = pass,
                                       .jump_ahead = true,
                                       .prepare_components = true,
                                       .channels = mask};
        RenderResult result = renderer.render(target, *map, request);
        benchmark::DoNotOptimize(result);
    }

    void reset()
    {
        for (auto& block : blocks)
            block->reset();
    }

    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
    Renderer renderer{nullptr, nullptr, nullptr, nullptr};
    std::unique_ptr<BenchMap> map;
    std::vector<std::unique_ptr<RenderingBlock>> blocks;
    RenderTarget target;
    uint64_t mask = 0;
};

void report(benchmark::State& state, uint64_t samples)
{
    // Seconds per sample (shown in the unit of the counter).
    state.counters["per_sample"] = benchmark::Counter(
        static_cast<double>(samples), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

// One pass of a fresh block: arguments work, pass, high precision, channels.
void render_pass(benchmark::State& state)
{
    const int work = static_cast<int>(state.range(0));
    const RenderPass pass = static_cast<RenderPass>(state.range(1));
    Setup setup(work, 0, false, state.range(2) != 0, static_cast<int>(state.range(3)));
    uint64_t samples = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        setup.reset();
        const uint64_t before = setup.map->samples;
        state.ResumeTiming();
        // Progressive passes start a block at 4; the later passes of a fresh block jump to their pass.
        setup.render(pass > 1 ? 4 : pass, 0, pass);
        samples = setup.map->samples - before;
    }
    state.counters["samples"] = static_cast<double>(samples);
    report(state, samples);
}

// The supersampling phase of the final pass: arguments work, level, all pixels, high precision.
void supersampling(benchmark::State& state)
{
    const int work = static_cast<int>(state.range(0));
    Setup setup(work, static_cast<uint32_t>(state.range(1)), state.range(2) != 0, state.range(3) != 0, 1);
    uint64_t samples = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        setup.reset();
        // Full-resolution work first (start 1), then the final pass alone is timed.
        setup.render(1, 0, 1);
        const uint64_t before = setup.map->samples;
        state.ResumeTiming();
        setup.render(1, 0, 0);
        samples = setup.map->samples - before;
    }
    state.counters["samples"] = static_cast<double>(samples);
    report(state, samples);
}

} // namespace

// work 0: the renderer's own overhead per sample; work 32: a map with real work.
BENCHMARK(render_pass)
    ->ArgNames({"work", "pass", "f64", "channels"})
    ->ArgsProduct({{0, 32}, {4, 3, 2, 1, 0}, {0, 1}, {1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(render_pass)
    ->ArgNames({"work", "pass", "f64", "channels"})
    ->ArgsProduct({{0, 32}, {1}, {1}, {1, 9}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(supersampling)
    ->ArgNames({"work", "level", "all", "f64"})
    ->ArgsProduct({{0, 32}, {2, 3, 4, 5, 6, 7, 8}, {0, 1}, {1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(supersampling)
    ->ArgNames({"work", "level", "all", "f64"})
    ->ArgsProduct({{0}, {4}, {0, 1}, {0}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
