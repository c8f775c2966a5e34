// A chain of curves read from several threads at once gives the same values and checksums as from one.
#include "CurveOpsBench.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <vector>

using namespace PVNLib;
using ParvaneTests::CurveOpsBench;

TEST(CurveThreadsTest, SameBitsFromEveryThread)
{
    CurveOpsBench bench;
    Curve& wave = bench.create(L"WaveCurve3");
    bench.set_value(wave, L"FVariance", 0.7);
    bench.set_value(wave, L"AVariance", 0.4);
    Curve& repeat = bench.create(L"RepeatCurve2");
    Curve& amplitude = bench.create(L"AmplitudeCurve2");
    bench.set_bool(amplitude, L"Wrap", true);
    bench.set_value(amplitude, L"Offset", 0.8);
    Curve& phase = bench.create(L"PhaseCurve");
    bench.connect(repeat, L"Source", wave);
    bench.connect(amplitude, L"Source", repeat);
    bench.connect(phase, L"Source", amplitude);
    // Blended with a noise curve whose roughness a map drives (a table of weights per sample).
    Curve& noise = bench.create(L"NoiseCurve");
    bench.connect_grey(noise, L"Roughness", 0.7, 5);
    bench.set_value(noise, L"Details", 1.0);
    Curve& blend = bench.create(L"BlendCurve");
    bench.connect(blend, L"SourceA", phase);
    bench.connect(blend, L"SourceB", noise);
    bench.start(blend, 17);

    std::vector<double> xs;
    for (int i = -500; i < 1500; ++i)
        xs.push_back(i / 1000.0);
    std::vector<SampleRecord> single;
    for (double x : xs)
        single.push_back(bench.sample(x));

    std::vector<std::future<std::vector<SampleRecord>>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::async(std::launch::async, [&] { return bench.sample_on_own_thread(xs); }));
    for (auto& run : runs)
    {
        const std::vector<SampleRecord> records = run.get();
        ASSERT_EQ(records.size(), single.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            EXPECT_EQ(std::memcmp(&records[i].value, &single[i].value, sizeof(double)), 0) << xs[i];
            EXPECT_EQ(records[i].checksum, single[i].checksum) << xs[i];
        }
    }
}
