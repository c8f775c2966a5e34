// A chain of curves read from several threads at once gives the same values and checksums as from one.
#include "CurveBench.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <vector>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

// Builds a chain of curves, starts one pass on its last curve, and samples that curve first on the
// calling thread and then on four threads at once. The single-threaded records are the reference
// for value and checksum. All threads share the same bench and curves, so state that one sample
// leaves behind for another would show as a difference.
TEST(CurveThreadsTest, SameBitsFromEveryThread)
{
    ComponentBench bench;
    Curve& wave = bench.create_curve(L"WaveCurve3");
    bench.point(wave, L"FVariance").set_real_value(0.7);
    bench.point(wave, L"AVariance").set_real_value(0.4);
    Curve& repeat = bench.create_curve(L"RepeatCurve2");
    Curve& amplitude = bench.create_curve(L"AmplitudeCurve2");
    bench.point(amplitude, L"Wrap").set_bool_value(true);
    bench.point(amplitude, L"Offset").set_real_value(0.8);
    Curve& phase = bench.create_curve(L"PhaseCurve");
    bench.point(repeat, L"Source").connect(&wave);
    bench.point(amplitude, L"Source").connect(&repeat);
    bench.point(phase, L"Source").connect(&amplitude);
    // Blended with a noise curve whose roughness a map drives (a table of weights per sample).
    Curve& noise = bench.create_curve(L"NoiseCurve");
    bench.connect_grey(noise, L"Roughness", 0.7, 5);
    bench.point(noise, L"Details").set_real_value(1.0);
    Curve& blend = bench.create_curve(L"BlendCurve");
    bench.point(blend, L"SourceA").connect(&phase);
    bench.point(blend, L"SourceB").connect(&noise);
    bench.variation = 17;
    bench.start_pass(blend, 1, 1);

    // The 2000 arguments run from -0.5 to 1.499, so both sides of 0..1 are read too.
    std::vector<double> xs;
    for (int i = -500; i < 1500; ++i)
        xs.push_back(i / 1000.0);
    std::vector<SampleRecord> single;
    for (double x : xs)
        single.push_back(bench.sample_curve(blend, x));

    // Declared after the bench and the arguments, which the lambdas capture by reference. A future
    // from std::async waits in its destructor, so even a failed ASSERT below ends the threads
    // before those objects go.
    std::vector<std::future<std::vector<SampleRecord>>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::async(std::launch::async, [&] { return bench.sample_curve_on_own_thread(blend, xs); }));
    for (auto& run : runs)
    {
        const std::vector<SampleRecord> records = run.get();
        ASSERT_EQ(records.size(), single.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            // Comparing bytes tells 0.0 from -0.0 and lets identical NaNs match, which == would
            // not.
            EXPECT_EQ(std::memcmp(&records[i].value, &single[i].value, sizeof(double)), 0) << xs[i];
            EXPECT_EQ(records[i].checksum, single[i].checksum) << xs[i];
        }
    }
}
