// The shape components per sample: each current class's own computation (past the map cache) at points walking
// a diagonal, with its defaults (the bevel curve is the shipped "Smooth2") and with a rounded star; and the star
// measure alone on a local point.
#include "MapTiming.h"

#include "PVNLibComponents/Gradients/GradientBench.h"
#include "PVNLibComponents/Shapes/StarMeasure.h"

#include "Zelk_Core/Strings.h"

#include <benchmark/benchmark.h>

using namespace PVNLib;

namespace
{

using Bench = ParvaneTests::GradientBench;

const wchar_t* const CLASSES[] = {L"Polygon4", L"FreePolygon3", L"FreeEllipse3", L"Ellipse", L"FreeRectangle3"};

void BM_Shape(benchmark::State& state)
{
    const wchar_t* name = CLASSES[state.range(0)];
    Bench bench;
    Map& map = bench.create_map(name);
    if (state.range(1) != 0 && std::wstring(name).find(L"Polygon") != std::wstring::npos)
    {
        bench.point(map, L"StarFactor").set_real_value(0.5);
        bench.point(map, L"InnerRadius").set_real_value(0.3);
        bench.point(map, L"OuterRadius").set_real_value(0.3);
    }
    state.SetLabel(Zelk::Strings::to_utf8(name) + (state.range(1) != 0 ? " star" : ""));
    time_map_samples(state, bench, map);
}
BENCHMARK(BM_Shape)->ArgsProduct({benchmark::CreateDenseRange(0, 4, 1), {0, 1}});

void BM_StarMeasure(benchmark::State& state)
{
    using namespace Shapes;
    const StarSector sector = StarSector::of(5);
    StarFrame frame;
    star_half_sizes(sector, 0.5, 0.5, 0.5, false, frame);
    star_corners(0.3, 0.3, frame);
    double u = -0.5;
    for (auto _ : state)
    {
        double m = 0.0;
        double w = 0.0;
        const bool inside = star_measure(sector, frame, true, 0.2, u, u * 0.61 - 0.1, m, w);
        benchmark::DoNotOptimize(inside);
        benchmark::DoNotOptimize(m);
        u += 0.0137;
        if (u > 0.5)
            u -= 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StarMeasure);

} // namespace

BENCHMARK_MAIN();
