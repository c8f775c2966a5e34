// Sampling colour adjustments as their consumers do, through the per-thread cache, at a new point on every
// call, over the colour space chart as the source: the chart alone, one levels adjustment, and a chain of five
// adjustments (levels, brightness / contrast, hue / saturation, gamma, invert); and, as the floor, a plain loop
// over the levels maths.
#include "PVNLib/ComponentDefaults.h"
#include "PVNLib/ComponentDispatcher.h"
#include "PVNLib/ComponentManager.h"
#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/Map.h"
#include "PVNLib/Renderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace PVNLib;

namespace
{

class Pass
{
public:
    Pass()
    {
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        manager = std::make_unique<ComponentManager>(dispatcher);
    }
    ~Pass()
    {
        scope->close();
        scope.reset();
        renderer.release();
        manager->release();
        manager.reset();
        dispatcher.release();
        ComponentDefaults::remove_instance();
    }

    Map& create(const wchar_t* class_name, Map* source = nullptr)
    {
        auto* map = dynamic_cast<Map*>(manager->create_component(class_name, L"map " + std::to_wstring(++count)));
        created.push_back(map);
        if (source != nullptr)
            map->get_interface().get_connection_point(L"Source")->connect(source);
        return *map;
    }

    void start()
    {
        std::vector<SamplableComponent*> components;
        for (SamplableComponent* component : created)
            component->collect_samplable_components(components);
        for (SamplableComponent* component : components)
            component->prepare(renderer);
        for (SamplableComponent* component : components)
            component->initialize(renderer, {});
        scope = std::make_unique<Renderer::ThreadSamplingScope>(renderer, components);
    }

    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
    Renderer renderer{nullptr, nullptr, nullptr, nullptr};
    std::vector<SamplableComponent*> created;
    std::unique_ptr<Renderer::ThreadSamplingScope> scope;
    int count = 0;
};

void sample(benchmark::State& state, Pass& pass, Map& map)
{
    SamplingContext& context = pass.scope->get_context();
    double x = 0.0;
    for (auto _ : state)
    {
        SampleRecord record;
        record.x = x;
        record.y = 0.37;
        map.sample_cached(record, context, nullptr, 0);
        benchmark::DoNotOptimize(record.red);
        x += 0.000123;
        if (x > 1.0)
            x -= 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ColorSpaceSource(benchmark::State& state)
{
    Pass pass;
    Map& chart = pass.create(L"ColorSpace");
    pass.start();
    sample(state, pass, chart);
}
BENCHMARK(BM_ColorSpaceSource);

void BM_Levels(benchmark::State& state)
{
    Pass pass;
    Map& levels = pass.create(L"Levels3", &pass.create(L"ColorSpace"));
    levels.get_interface().get_connection_point(L"BlackPoint")->set_real_value(0.2);
    levels.get_interface().get_connection_point(L"WhitePoint")->set_real_value(0.8);
    pass.start();
    sample(state, pass, levels);
}
BENCHMARK(BM_Levels);

void BM_ChainOfFiveAdjustments(benchmark::State& state)
{
    Pass pass;
    Map& levels = pass.create(L"Levels3", &pass.create(L"ColorSpace"));
    levels.get_interface().get_connection_point(L"BlackPoint")->set_real_value(0.2);
    Map& contrast = pass.create(L"BrightnessContrast3", &levels);
    Map& hue = pass.create(L"HueSaturation", &contrast);
    Map& gamma = pass.create(L"Gamma2", &hue);
    gamma.get_interface().get_connection_point(L"Gamma")->set_real_value(0.6);
    Map& invert = pass.create(L"Invert2", &gamma);
    pass.start();
    sample(state, pass, invert);
}
BENCHMARK(BM_ChainOfFiveAdjustments);

// The levels maths of black 0.2 and white 0.8 on three channels in a plain loop.
void BM_LevelsHandLoop(benchmark::State& state)
{
    const double lo = 0.2, scale = 1.0 / 0.6, exponent = 1.0;
    double x = 0.0;
    for (auto _ : state)
    {
        double c[3] = {x, 1.0 - x, 0.5 * x};
        for (double& v : c)
            v = v <= lo ? 0.0 : std::pow((v - lo) * scale, exponent);
        benchmark::DoNotOptimize(c);
        x += 0.000123;
        if (x > 1.0)
            x -= 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LevelsHandLoop);

} // namespace

BENCHMARK_MAIN();
