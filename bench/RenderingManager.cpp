// Rendering a filter of realistic weight through the rendering manager with 1, 2, 4, 8 and all processors:
// a 1024 x 1024 image in 64 x 64 blocks of a map that spends a few thousand operations on every sample (a
// fractal sum of value noise octaves). Reports the speed-up over one worker.
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "ManagerRendering.h"

#include "Zelk_Core/Kernel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace PVNLib;

namespace
{

// Times whole renders of one costly map at several worker counts. HeavyMap is entered in the
// component registry during static initialisation, and each benchmark call then builds its own
// manager, creates the map by class name and renders it into block storage. The calls are linked
// only by the one-worker time kept in a global, so the count of 1 has to run before the others.
constexpr int32_t image_side = 1024;
constexpr int32_t block_side = 64;
constexpr int octaves = 12;

// Value noise on the integer lattice, hashed in 32-bit unsigned arithmetic.
double lattice(uint32_t x, uint32_t y, uint32_t seed)
{
    // Unsigned products wrap modulo 2^32, so every input is valid; the point (0, 0) with seed 0
    // hashes to 0 and gives 0.0. Results lie in 0 to 1 inclusive.
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<double>(h) / 4294967295.0;
}

double value_noise(double x, double y, uint32_t seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    // Going through int64_t keeps negative coordinates defined: -1.0 becomes 4294967295, and ix +
    // 1 then wraps to 0, so neighbouring cells agree on their shared corners.
    const auto ix = static_cast<uint32_t>(static_cast<int64_t>(fx));
    const auto iy = static_cast<uint32_t>(static_cast<int64_t>(fy));
    const double tx = x - fx;
    const double ty = y - fy;
    // The cubic has zero slope at both cell edges, which hides the lattice lines: tx = 0.25 gives
    // 0.0625 * 2.5 = 0.15625.
    const double sx = tx * tx * (3.0 - 2.0 * tx);
    const double sy = ty * ty * (3.0 - 2.0 * ty);
    const double a = lattice(ix, iy, seed) + (lattice(ix + 1, iy, seed) - lattice(ix, iy, seed)) * sx;
    const double b = lattice(ix, iy + 1, seed) + (lattice(ix + 1, iy + 1, seed) - lattice(ix, iy + 1, seed)) * sx;
    return a + (b - a) * sy;
}

class HeavyMap : public Map
{
public:
    HeavyMap(ComponentManager* manager, const ComponentCreateParams& params)
        : Map(manager, params, get_class_interface_description())
    {
    }
    ~HeavyMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static()
    {
        // The first string is the key that create_component is given below; the two must stay
        // equal.
        static const ClassInfo info(L"BenchHeavyMap", L"Heavy Map", L"Bench", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Serialization::Schema&) {}

    // Writes only to the record and keeps no state in the map, so concurrent calls share nothing
    // here.
    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        double sum = 0.0;
        double amplitude = 0.5;
        double frequency = 4.0;
        for (int octave = 0; octave < octaves; ++octave)
        {
            // The octave number is the seed, so octaves do not repeat one another's lattice
            // values. The amplitudes add up to about 1.31, so red may exceed 1 and blue may fall
            // below 0.
            sum += amplitude * value_noise(record.x * frequency, record.y * frequency, static_cast<uint32_t>(octave));
            amplitude *= 0.62;
            frequency *= 1.93;
        }
        record.red = sum;
        record.green = sum * sum;
        record.blue = 1.0 - sum;
        record.alpha = 1.0;
        record.checksum = 1;
    }
};

const bool heavy_registered = ComponentRegistrar<HeavyMap>::register_class();

double g_single_worker_seconds = 0.0;

void BM_RenderThroughManager(benchmark::State& state)
{
    if (!heavy_registered)
        throw std::runtime_error("heavy map not registered");
    const auto threads = static_cast<uint32_t>(state.range(0));
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    Serialization::DataItem curve_presets(L"CurvePresets");
    curve_presets.add_unique_item(L"Index");
    Zelk::OS::Environment master;
    auto manager = std::make_unique<RenderingManager>(&master, nullptr, nullptr, static_cast<DataExchange*>(nullptr),
                                                      nullptr, &curve_presets, threads, false, true);
    manager->create_blank_filter();
    RenderingSettings settings = manager->get_settings(false);
    settings.output_width = image_side;
    settings.output_height = image_side;
    settings.size = image_side;
    manager->set_settings(settings);
    auto* map = dynamic_cast<Map*>(manager->get_component_manager().create_component(L"BenchHeavyMap", L"heavy"));
    auto storage = std::make_unique<PVNBench::BlockStorage>(image_side, block_side, map, 1);
    // Only a raw pointer is handed over; the unique_ptr here stays the owner, so the storage must
    // outlast the manager.
    manager->set_rendering_storage(storage.get());
    PVNBench::ManagerRuns runs(*manager, master);

    double seconds = 0.0;
    for (auto _ : state)
    {
        const double elapsed = runs.render();
        if (elapsed < 0.0)
        {
            state.SkipWithError("render failed");
            break;
        }
        // Manual timing needs this in each completed iteration; set-up and teardown stay out of
        // the figure.
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    const double per_render = seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // The library may call this function repeatedly with growing iteration counts; the last
    // one-worker call leaves the baseline.
    if (threads == 1)
        g_single_worker_seconds = per_render;
    state.counters["workers"] = threads;
    // A baseline of 2.0 s against 0.5 s gives 4; without a one-worker run the counter is 0.
    state.counters["speedup"] = g_single_worker_seconds > 0.0 ? g_single_worker_seconds / per_render : 0.0;
    state.counters["Mpixel/s"] = image_side * image_side / per_render / 1e6;

    // Rendering stops and the manager goes before the storage it points to is released.
    manager->stop_rendering();
    manager->release();
    manager.reset();
    storage->release();
    ComponentDefaults::remove_instance();
}

void worker_counts(benchmark::internal::Benchmark* benchmark)
{
    // hardware_concurrency may return 0 when the count is unknown; that becomes one worker.
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> counts = {1, 2, 4, 8};
    // Avoids a duplicate run: 8 processors add nothing, 12 append a fifth count.
    if (std::find(counts.begin(), counts.end(), all) == counts.end())
        counts.push_back(all);
    for (int count : counts)
        benchmark->Arg(count);
}

BENCHMARK(BM_RenderThroughManager)->Apply(worker_counts)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
