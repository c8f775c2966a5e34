// Fade and phase curves.
#include "CurveOpsBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::CurveOpsBench;
using ParvaneTests::fresh_record_word;
using ParvaneTests::read_checksum;

TEST(FadeCurveTest, FadesInAndOut)
{
    struct FadeCase
    {
        double percentage;
        double x;
        double source;
        double y;
    };
    const double g = 0.5 - 0.5 * std::sin(0.7853981633974483);
    const FadeCase cases[] = {
        {0.5, 0.0, 0.8, 0.0},
        {0.5, 0.0625, 0.8, g * 0.8},
        {0.5, 0.125, 0.8, 0.4},
        {0.5, 0.25, 0.8, 0.8},
        {0.5, 0.75, 0.8, 0.8},
        {0.5, 0.875, 0.8, 1.0 + 0.5 * (0.8 - 1.0)},
        {0.5, 1.0, 0.8, 1.0},
        {0.5, 1.5, 0.8, 1.0},
        {0.5, -0.5, 0.8, 0.0},
        // Percentage 0 leaves the source on all of 0..1.
        {0.0, 0.0, 0.8, 0.8},
        {0.0, 1.0, 0.3, 0.3},
    };
    for (const FadeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "percentage " << c.percentage << " x " << c.x);
        CurveOpsBench bench;
        Curve& curve = bench.create(L"FadeCurve");
        bench.set_value(curve, L"Percentage", c.percentage);
        ParvaneTests::ProbeCurve& source = bench.connect_probe(curve, L"Source", 0.0, c.source, 7);
        bench.start(curve);
        const SampleRecord record = bench.sample(c.x);
        EXPECT_NEAR(record.value, c.y, 1e-12);
        // The source is read at every x, also outside 0..1.
        EXPECT_EQ(source.last_argument, c.x);
        EXPECT_EQ(record.checksum, read_checksum({ParvaneTests::same_record_word(7)}));
    }
}

TEST(FadeCurveTest, WidePercentageAndMapDrivenEnds)
{
    // Percentage 1.5 from a map (unclamped): e = 0.75, so x = 0.6 lies in the fade-in with the anchor To.
    CurveOpsBench bench;
    Curve& curve = bench.create(L"FadeCurve");
    bench.connect_grey(curve, L"Percentage", 1.5);
    bench.connect_grey(curve, L"FadeFrom", 0.25);
    bench.connect_grey(curve, L"FadeTo", 0.75);
    bench.connect_probe(curve, L"Source", 0.0, 0.5);
    bench.start(curve);
    const double g = (std::sin((0.6 / 0.75 * 2.0 - 1.0) * 1.5707963267948966) + 1.0) * 0.5;
    EXPECT_NEAR(bench.value(0.6), g * (0.5 - 0.75) + 0.75, 1e-12);
    EXPECT_EQ(bench.value(-1.0), 0.25);
    EXPECT_EQ(bench.value(2.0), 0.75);
    EXPECT_TRUE(std::isnan(bench.value(std::numeric_limits<double>::quiet_NaN())));
}

TEST(PhaseCurveTest, ShiftsTheArgument)
{
    struct PhaseCase
    {
        double phase;
        double phase_max;
        double x;
        double argument;
    };
    const PhaseCase cases[] = {
        {0.75, 0.01, 0.3, -0.2}, {0.5, 0.01, 0.3, 0.3}, {0.0, 0.01, 0.3, 1.3}, {1.0, 0.01, 0.3, -0.7},
        {1.0, 0.005, 0.3, -0.2}, {1.0, 0.0, 0.3, 0.3},
    };
    for (const PhaseCase& c : cases)
    {
        CurveOpsBench bench;
        Curve& curve = bench.create(L"PhaseCurve");
        bench.set_value(curve, L"Phase", c.phase);
        bench.set_value(curve, L"PhaseMax", c.phase_max);
        ParvaneTests::ProbeCurve& source = bench.connect_probe(curve, L"Source", 1.0, 0.0, 5);
        bench.start(curve);
        const SampleRecord record = bench.sample(c.x);
        EXPECT_NEAR(record.value, c.argument, 1e-12);
        EXPECT_NEAR(source.last_argument, c.argument, 1e-12);
        EXPECT_EQ(record.checksum, read_checksum({fresh_record_word(5)}));
    }
}

TEST(FadeCurveTest, WithoutSourceYieldsZero)
{
    for (const wchar_t* name : {L"FadeCurve", L"PhaseCurve"})
    {
        CurveOpsBench bench;
        Curve& curve = bench.create(name);
        bench.start(curve);
        EXPECT_EQ(bench.value(-0.5), 0.0);
        EXPECT_EQ(bench.value(0.5), 0.0);
    }
}
