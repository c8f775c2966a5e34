// Sampling colour adjustments as their consumers do, through the per-thread cache, at a new point on every
// call, over the colour space chart as the source: the chart alone, one levels adjustment, and a chain of five
// adjustments (levels, brightness / contrast, hue / saturation, gamma, invert); and, as the floor, a plain loop
// over the levels maths.
#include "ComponentPass.h"

#include "PVNLib/Graph/Map.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace PVNLib;
using ParvaneBench::ComponentPass;

namespace
{

// A map of the class reading the given source.
Map& create(ComponentPass& pass, const wchar_t* class_name, Map* source = nullptr)
{
    Map& map = pass.create<Map>(class_name);
    if (source != nullptr)
        pass.connect(map, L"Source", *source);
    return map;
}

void sample(benchmark::State& state, ComponentPass& pass, Map& map)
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
    ComponentPass pass;
    Map& chart = create(pass, L"ColorSpace");
    pass.start();
    sample(state, pass, chart);
}
BENCHMARK(BM_ColorSpaceSource);

void BM_Levels(benchmark::State& state)
{
    ComponentPass pass;
    Map& levels = create(pass, L"Levels3", &create(pass, L"ColorSpace"));
    levels.get_interface().get_connection_point(L"BlackPoint")->set_real_value(0.2);
    levels.get_interface().get_connection_point(L"WhitePoint")->set_real_value(0.8);
    pass.start();
    sample(state, pass, levels);
}
BENCHMARK(BM_Levels);

void BM_ChainOfFiveAdjustments(benchmark::State& state)
{
    ComponentPass pass;
    Map& levels = create(pass, L"Levels3", &create(pass, L"ColorSpace"));
    levels.get_interface().get_connection_point(L"BlackPoint")->set_real_value(0.2);
    Map& contrast = create(pass, L"BrightnessContrast3", &levels);
    Map& hue = create(pass, L"HueSaturation", &contrast);
    Map& gamma = create(pass, L"Gamma2", &hue);
    gamma.get_interface().get_connection_point(L"Gamma")->set_real_value(0.6);
    Map& invert = create(pass, L"Invert2", &gamma);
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
