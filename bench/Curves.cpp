// Sampling curve components as their consumers do, through the per-thread cache, with a new argument on
// every call: one shaped curve alone, the noise curve, and a chain of five (inverted bias remapped through
// gamma, inverted); and, as the floor, a plain loop over the gamma curve's maths.
#include "ComponentPass.h"

#include "PVNLib/Graph/Curve.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace PVNLib;
using ParvaneBench::ComponentPass;

namespace
{

void sample(benchmark::State& state, ComponentPass& pass, Curve& curve)
{
    SamplingContext& context = pass.scope->get_context();
    double x = 0.0;
    for (auto _ : state)
    {
        SampleRecord record;
        record.t = x;
        curve.sample_cached(record, context, nullptr, 0);
        benchmark::DoNotOptimize(record.value);
        x += 0.000123;
        if (x > 1.0)
            x -= 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GammaCurve(benchmark::State& state)
{
    ComponentPass pass;
    Curve& gamma = pass.create<Curve>(L"GammaCurve2");
    pass.start();
    sample(state, pass, gamma);
}
BENCHMARK(BM_GammaCurve);

void BM_ChainOfFiveCurves(benchmark::State& state)
{
    ComponentPass pass;
    Curve& bias = pass.create<Curve>(L"BiasCurve2");
    Curve& inner = pass.create<Curve>(L"InvertCurve2");
    pass.connect(inner, L"Source", bias);
    Curve& gamma = pass.create<Curve>(L"GammaCurve2");
    Curve& remap = pass.create<Curve>(L"RemapAmplitudeCurve");
    pass.connect(remap, L"Source", inner);
    pass.connect(remap, L"Remap", gamma);
    Curve& outer = pass.create<Curve>(L"InvertCurve2");
    pass.connect(outer, L"Source", remap);
    pass.start();
    sample(state, pass, outer);
}
BENCHMARK(BM_ChainOfFiveCurves);

// The default gamma curve's maths in a plain loop: window test, power, output range.
void BM_GammaHandLoop(benchmark::State& state)
{
    const double exponent = std::pow(0.1, 2.0 * 0.65 - 1.0);
    double x = 0.0;
    for (auto _ : state)
    {
        const double y = x <= 0.0 ? 0.0 : (x > 1.0 ? 1.0 : std::pow(x, exponent));
        benchmark::DoNotOptimize(y);
        x += 0.000123;
        if (x > 1.0)
            x -= 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GammaHandLoop);

} // namespace

// The default noise curve: five octaves of gradient noise with a constant roughness, periodic.
void BM_NoiseCurve(benchmark::State& state)
{
    ComponentPass pass;
    Curve& noise = pass.create<Curve>(L"NoiseCurve");
    pass.start();
    sample(state, pass, noise);
}
BENCHMARK(BM_NoiseCurve);

BENCHMARK_MAIN();
