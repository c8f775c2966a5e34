// Sampling a trivial map through its per-thread cache, pixel by pixel over rows on one thread, as consumers
// read their map inputs: one computing read per pixel and further reads of the same point that hit.
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace PVNLib;

namespace
{

constexpr int row_width = 512;
constexpr int row_count = 64;

class TrivialMap : public Map
{
public:
    explicit TrivialMap(ComponentManager* manager) : Map(manager, ComponentCreateParams(0, nullptr), {}) {}
    ~TrivialMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override
    {
        static const ClassInfo info(L"BenchTrivialMap", L"Trivial Map", L"Bench", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }

    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        record.red = record.x * 0.001;
        record.green = record.y * 0.001;
        record.blue = 0.5;
        record.alpha = 1.0;
        record.checksum = 3;
    }
};

// A component manager, a renderer and one trivial map bound to the calling thread's sampling context.
class Pass
{
public:
    explicit Pass(const SamplableComponent::SampleFlowValues& flow)
    {
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        manager = std::make_unique<ComponentManager>(dispatcher);
        map = std::make_unique<TrivialMap>(manager.get());
        map->initialize(renderer, flow);
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, std::vector<SamplableComponent*>{map.get()});
    }
    ~Pass()
    {
        scope->close();
        scope.reset();
        map->release();
        map.reset();
        renderer.release();
        manager->release();
        manager.reset();
        dispatcher.release();
        ComponentDefaults::remove_instance();
    }

    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
    Renderer renderer{nullptr, nullptr, nullptr, nullptr};
    std::unique_ptr<TrivialMap> map;
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
};

void sample_rows(benchmark::State& state, const SamplableComponent::SampleFlowValues& flow, const MetadataStack* states)
{
    Pass pass(flow);
    SamplingContext& context = pass.scope->get_context();
    const int reads = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        double sum = 0.0;
        for (int row = 0; row < row_count; ++row)
            for (int column = 0; column < row_width; ++column)
                for (int read = 0; read < reads; ++read)
                {
                    SampleRecord record;
                    record.x = column + 0.5;
                    record.y = row + 0.5;
                    pass.map->sample_cached(record, context, states, 0);
                    sum += record.red;
                }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * row_width * row_count * reads);
}

// Reads per pixel: the first computes, the others hit the cache.
void plain_map(benchmark::State& state)
{
    sample_rows(state, {}, nullptr);
}

// A map inside a loop: each read checks the loop's state among the pixel states the renderer pushes.
void map_with_dependency_states(benchmark::State& state)
{
    static const uint32_t column = 1, row = 2, pass_count = 3;
    SamplableComponent::SampleFlowValues flow;
    flow.pass_through_keys = {0x8000000000000010ull};
    flow.pass_through_size = 4;
    MetadataStack states{};
    states.entries[0] = {0x2000000000000020ull, &column, 4};
    states.entries[1] = {0x6000000000000020ull, &row, 4};
    states.entries[2] = {0x8000000000000010ull, &pass_count, 4};
    sample_rows(state, flow, &states);
}

} // namespace

BENCHMARK(plain_map)->Arg(1)->Arg(4);
BENCHMARK(map_with_dependency_states)->Arg(1)->Arg(4);

BENCHMARK_MAIN();
