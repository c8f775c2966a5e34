// The reading steps of cached inputs, per sample point as a component's compute_sample runs them: a constant,
// a grey value read from a map, and a list index that a map drives (the map's reads hit its cache after the
// first of each point).
#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Math.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace PVNLib;

namespace
{

constexpr int row_width = 512;
constexpr int row_count = 64;

// The source map for both inputs. Its value depends on x alone, so the rows repeat.
class GreyMap : public Map
{
public:
    explicit GreyMap(ComponentManager* manager) : Map(manager, ComponentCreateParams(0, nullptr), {}) {}
    // Called here, while the object is still a GreyMap: in a base destructor, virtual calls would
    // no longer reach this class's overrides.
    ~GreyMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override
    {
        static const ClassInfo info(L"BenchGreyMap", L"Grey Map", L"Bench", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }

    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        // Runs from about 0.003 at x = 0.5 to about 2.997 at x = 511.5, which spans the indices 0
        // to 3 of the consumer's four list items.
        const double v = record.x * (3.0 / row_width);
        record.red = v;
        record.green = v;
        record.blue = v;
        record.alpha = 1.0;
        record.checksum = 3;
    }
};

// A free function because its result is an argument to Consumer's base constructor, before any
// member of Consumer exists. The names must match those that Consumer and Pass look up.
ComponentInterfaceDescription inputs()
{
    ComponentInterfaceDescription description;
    description.add_connection_point(L"Amount", L"Amount", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE);
    description.add_connection_point(L"Mode", L"Mode", CONNECTION_POINT_LIST, CONNECTION_POINT_SAMPLABLE);
    return description;
}

// A map with a greyscale and a list input, both fed by the grey map.
class Consumer : public Map
{
public:
    explicit Consumer(ComponentManager* manager) : Map(manager, ComponentCreateParams(0, nullptr), inputs())
    {
        for (const wchar_t* item : {L"A", L"B", L"C", L"D"})
            get_interface().get_connection_point(L"Mode")->add_string(item);
        get_interface().get_connection_point(L"Mode")->set_unsigned_value(1);
    }
    ~Consumer() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override
    {
        static const ClassInfo info(L"BenchConsumer", L"Consumer", L"Bench", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }

    // Empty because the benchmarks read the consumer's inputs directly and never sample the
    // consumer itself.
    void compute_sample(SampleRecord&, SamplingContext&, const MetadataStack*, uint64_t) override {}
};

// Builds the small graph that a benchmark reads and takes it down again. The inputs refer to
// connection points of the consumer, so they must not be read once it is gone.
class Pass
{
public:
    explicit Pass(bool connected)
    {
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        manager = std::make_unique<ComponentManager>(dispatcher);
        source = std::make_unique<GreyMap>(manager.get());
        consumer = std::make_unique<Consumer>(manager.get());
        amount = ValueInput(*consumer->get_interface().get_connection_point(L"Amount"));
        mode = IntegerInput(*consumer->get_interface().get_connection_point(L"Mode"));
        if (connected)
        {
            amount.point->connect(source.get());
            mode.point->connect(source.get());
        }
        // Follows the connecting, so that the inputs are updated against the wiring the benchmark
        // will read.
        amount.update();
        mode.update();
        // The source is initialized before the sampling scope opens on it. It is the one component
        // listed, being the one that gets sampled.
        source->initialize(renderer, {});
        scope =
            std::make_unique<Renderer::ThreadSamplingScope>(renderer, std::vector<SamplableComponent*>{source.get()});
    }
    // Takes down in dependency order: the sampling scope first, then the connections while both
    // ends still exist, then the consumer, the source, the renderer, the manager and the
    // dispatcher, with the installed defaults last. Connecting null also runs when nothing was
    // connected.
    ~Pass()
    {
        scope->close();
        scope.reset();
        amount.point->connect(nullptr);
        mode.point->connect(nullptr);
        consumer->release();
        consumer.reset();
        source->release();
        source.reset();
        renderer.release();
        manager->release();
        manager.reset();
        dispatcher.release();
        ComponentDefaults::remove_instance();
    }

    // Declared ahead of the manager, which is constructed with it; members are destroyed in
    // reverse order, so the dispatcher outlives the manager.
    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
    Renderer renderer{nullptr, nullptr, nullptr, nullptr};
    std::unique_ptr<GreyMap> source;
    std::unique_ptr<Consumer> consumer;
    // Both inputs start out default-constructed and are assigned in the constructor body, since
    // they need the consumer's connection points.
    ValueInput amount;
    IntegerInput mode;
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
};

// Read is a template parameter, so the lambda can be inlined and adds no indirect call to the
// measured time. The graph is built once, outside the timed loop.
template <class Read>
void read_rows(benchmark::State& state, bool connected, Read read)
{
    Pass pass(connected);
    SamplingContext& context = pass.scope->get_context();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (int row = 0; row < row_count; ++row)
            for (int column = 0; column < row_width; ++column)
            {
                // Each point gets a fresh record at a pixel centre, so nothing carries over from
                // the previous point's record.
                SampleRecord record;
                record.x = column + 0.5;
                record.y = row + 0.5;
                sum += read(pass, record, context);
            }
        benchmark::DoNotOptimize(sum);
    }
    // One iteration covers 512 x 64 = 32768 points, so the time per iteration is for all of them
    // and the item rate is per point.
    state.SetItemsProcessed(state.iterations() * row_width * row_count);
}

void value_constant(benchmark::State& state)
{
    read_rows(state, false, [](Pass& pass, SampleRecord& record, SamplingContext& context) {
        return pass.amount.sample(record, context, nullptr, 0, false);
    });
}

void value_from_map(benchmark::State& state)
{
    // The same read as in value_constant with the map connected, so the difference between the two
    // is the cost of going through the map.
    read_rows(state, true, [](Pass& pass, SampleRecord& record, SamplingContext& context) {
        return pass.amount.sample(record, context, nullptr, 0, false);
    });
}

void index_from_map(benchmark::State& state)
{
    read_rows(state, true, [](Pass& pass, SampleRecord& record, SamplingContext& context) {
        // The cast only fits the index to the running sum of doubles.
        return static_cast<double>(pass.mode.sample(record, context, nullptr, 0));
    });
}

void grey_to_index(benchmark::State& state)
{
    double grey = 0.0;
    for (auto _ : state)
    {
        // The argument changes on every pass, 0.37, 0.74, 1.11 and so on without wrapping, so the
        // conversion cannot be computed once and reused.
        grey += 0.37;
        benchmark::DoNotOptimize(Zelk::Math::grey_to_index(grey));
    }
}

} // namespace

BENCHMARK(value_constant);
BENCHMARK(value_from_map);
BENCHMARK(index_from_map);
BENCHMARK(grey_to_index);

// Expands to main, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();
