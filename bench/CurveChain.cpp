// Curve components sampled through the cached read: a chain of five curves (wave, repeat, frequency,
// amplitude, phase), each reading the one before at its own argument, and single shaped curves. Every call
// takes a new argument, so no cached value is reused.
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Renderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace PVNLib;

namespace
{

// One iteration samples this many points, and the item count is scaled by it, so the reported rate
// is per curve sample, not per row.
constexpr int row_width = 4096;

// Calls go in a fixed order: create the curves, connect them, start the last one, then run. The
// scope and the top curve are null until start, and run dereferences both without a check.
class CurvePass
{
public:
    CurvePass()
    {
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/BenchComponentDefaults.xml"));
        manager = std::make_unique<ComponentManager>(dispatcher);
        renderer = std::make_unique<Renderer>(nullptr, nullptr, nullptr, nullptr);
    }
    // The scope was built over the renderer and the components, so it goes before either is
    // released. The explicit resets matter: members left to themselves would be destroyed only
    // after this body, when the defaults instance is already removed.
    ~CurvePass()
    {
        // Empty when the pass is destroyed without having been started.
        if (scope)
            scope->close();
        scope.reset();
        manager->release();
        manager.reset();
        dispatcher.release();
        renderer->release();
        renderer.reset();
        ComponentDefaults::remove_instance();
    }

    Curve& create(const std::wstring& class_name)
    {
        // The reference cast throws std::bad_cast when the class named is not a curve.
        return dynamic_cast<Curve&>(
            *manager->create_component(class_name, manager->generate_component_name(class_name)));
    }

    void start(Curve& curve)
    {
        top = &curve;
        std::vector<SamplableComponent*> components;
        curve.collect_samplable_components(components);
        renderer->reset_sampling_context_slots();
        // Two separate loops, so that every collected component is prepared before the first one
        // is initialised.
        for (SamplableComponent* component : components)
            component->prepare(*renderer);
        for (SamplableComponent* component : components)
            component->initialize(*renderer, {});
        scope = std::make_unique<Renderer::ThreadSamplingScope>(*renderer, components);
    }

    void run(benchmark::State& state)
    {
        SamplingContext& context = scope->get_context();
        double offset = 0.0;
        for (auto _ : state)
        {
            double sum = 0.0;
            for (int i = 0; i < row_width; ++i)
            {
                SampleRecord record;
                // A row covers one unit from the offset: row 0 runs from 0 to 4095/4096, row 1
                // from 0.5/4096 to 4095.5/4096. The offset is not wrapped, so row 2 ends at
                // exactly 1 and later rows go beyond it.
                record.t = offset + static_cast<double>(i) / row_width;
                top->sample_cached(record, context, nullptr, 0);
                sum += record.value;
            }
            // The next row starts elsewhere, so the per-thread caches never answer.
            offset += 0.5 / row_width;
            // Using the sum keeps the compiler from dropping the sampling loop.
            benchmark::DoNotOptimize(sum);
        }
        state.SetItemsProcessed(state.iterations() * row_width);
    }

    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
    // Not owned; set by start.
    Curve* top = nullptr;
};

void connect(Curve& target, const wchar_t* input, Curve& source)
{
    target.get_interface().get_connection_point(input)->connect(&source);
}

void BM_ChainOfFiveCurves(benchmark::State& state)
{
    CurvePass pass;
    Curve& wave = pass.create(L"WaveCurve3");
    Curve& repeat = pass.create(L"RepeatCurve2");
    Curve& frequency = pass.create(L"FrequencyCurve");
    Curve& amplitude = pass.create(L"AmplitudeCurve2");
    Curve& phase = pass.create(L"PhaseCurve");
    connect(repeat, L"Source", wave);
    connect(frequency, L"Source", repeat);
    connect(amplitude, L"Source", frequency);
    connect(phase, L"Source", amplitude);
    // Only the end of the chain is started and sampled; the other four are reached through their
    // Source inputs.
    pass.start(phase);
    pass.run(state);
}

// No input is set, so the curve runs with the values it was created with.
void single_curve(benchmark::State& state, const wchar_t* class_name)
{
    CurvePass pass;
    pass.start(pass.create(class_name));
    pass.run(state);
}

void BM_Step(benchmark::State& state)
{
    single_curve(state, L"StepCurve2");
}
void BM_Wave(benchmark::State& state)
{
    single_curve(state, L"WaveCurve3");
}
void BM_CircularArc(benchmark::State& state)
{
    single_curve(state, L"CircularArcCurve2");
}

} // namespace

BENCHMARK(BM_ChainOfFiveCurves);
BENCHMARK(BM_Step);
BENCHMARK(BM_Wave);
BENCHMARK(BM_CircularArc);

BENCHMARK_MAIN();
