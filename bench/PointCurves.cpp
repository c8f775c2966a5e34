// Point-curve sampling over a row of arguments: inside the point range and under a continuation, for
// both curve kinds and a hand-drawn curve of several Bezier arcs.
#include "PVNLib/Graph/PointCurve.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace PVNLib;

namespace
{

constexpr int row_width = 4096;

template <class Kind>
class BenchCurve : public Kind
{
public:
    ~BenchCurve() override { this->release(); }
};

ControlPoint smooth(double x, double y, CurveVector handle)
{
    ControlPoint point(Smooth, x, y);
    point.store_handles({-handle.x, -handle.y}, handle);
    return point;
}

CurveDefinition drawn_curve(bool periodic)
{
    return CurveDefinition({smooth(0.0, 0.1, {0.1, 0.2}), smooth(0.3, 0.8, {0.1, 0.0}), smooth(0.6, 0.2, {0.1, 0.1}),
                            ControlPoint(Corner, 0.8, 0.5), smooth(1.0, 0.9, {0.1, 0.0})},
                           static_cast<int32_t>(CurveContinuationType::Mirror),
                           static_cast<int32_t>(CurveContinuationType::Repeat), periodic);
}

template <class Kind>
void sample_row(benchmark::State& state, double from, double to)
{
    BenchCurve<Kind> curve;
    curve.set_definition(drawn_curve(false));
    SampleRecord record;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (int i = 0; i < row_width; ++i)
        {
            record.t = from + (to - from) * i / row_width;
            record.checksum = 0;
            curve.sample(record);
            sum += record.value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * row_width);
}

void BM_QuadraticInside(benchmark::State& state)
{
    sample_row<PointCurveQuadratic>(state, 0.0, 1.0);
}
void BM_QuadraticContinued(benchmark::State& state)
{
    sample_row<PointCurveQuadratic>(state, -3.0, 4.0);
}
void BM_LinearInside(benchmark::State& state)
{
    sample_row<PointCurveLinear>(state, 0.0, 1.0);
}

void BM_QuadraticBuild(benchmark::State& state)
{
    BenchCurve<PointCurveQuadratic> curve;
    bool periodic = false;
    for (auto _ : state)
    {
        periodic = !periodic;
        curve.set_definition(drawn_curve(periodic));
    }
}

} // namespace

BENCHMARK(BM_QuadraticInside);
BENCHMARK(BM_QuadraticContinued);
BENCHMARK(BM_LinearInside);
BENCHMARK(BM_QuadraticBuild);

BENCHMARK_MAIN();
