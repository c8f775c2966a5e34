// Blend, maximum and minimum curves over two sources.
#include "CurveOpsBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::CurveOpsBench;
using ParvaneTests::read_checksum;
using ParvaneTests::same_record_word;

TEST(BlendCurveTest, InterpolatesFromAToB)
{
    struct BlendCase
    {
        double percentage;
        double y;
    };
    // A = 0.2, B = 0.6.
    const BlendCase cases[] = {{0.0, 0.2}, {1.0, 0.6}, {0.5, 0.4}, {2.0, 1.0}, {-1.0, -0.2}};
    for (const BlendCase& c : cases)
    {
        CurveOpsBench bench;
        Curve& curve = bench.create(L"BlendCurve");
        bench.connect_grey(curve, L"Percentage", c.percentage, 9);
        bench.connect_probe(curve, L"SourceA", 0.0, 0.2, 3);
        bench.connect_probe(curve, L"SourceB", 0.0, 0.6, 4);
        bench.start(curve);
        const SampleRecord record = bench.sample(0.5);
        EXPECT_NEAR(record.value, c.y, 1e-15);
        EXPECT_EQ(record.checksum, read_checksum({same_record_word(9), same_record_word(3), same_record_word(4)}));
    }
    CurveOpsBench bench;
    Curve& curve = bench.create(L"BlendCurve");
    bench.connect_probe(curve, L"SourceA", 0.0, 0.2);
    bench.connect_probe(curve, L"SourceB", 0.0, 0.7);
    bench.start(curve);
    EXPECT_NEAR(bench.value(0.1), 0.45, 1e-15);
}

TEST(BlendCurveTest, MaximumAndMinimum)
{
    struct ExtremumCase
    {
        const wchar_t* name;
        double a;
        double b;
        double y;
        uint32_t choice;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ExtremumCase cases[] = {
        {L"MaxCurve", 0.2, 0.6, 0.6, 1}, {L"MaxCurve", 0.6, 0.2, 0.6, 2}, {L"MaxCurve", 0.4, 0.4, 0.4, 2},
        {L"MinCurve", 0.2, 0.6, 0.2, 2}, {L"MinCurve", 0.6, 0.2, 0.2, 1}, {L"MinCurve", 0.4, 0.4, 0.4, 2},
        {L"MaxCurve", 0.3, nan, 0.3, 2}, {L"MinCurve", 0.3, nan, 0.3, 2},
    };
    for (const ExtremumCase& c : cases)
    {
        CurveOpsBench bench;
        Curve& curve = bench.create(c.name);
        bench.connect_probe(curve, L"SourceA", 0.0, c.a, 3);
        bench.connect_probe(curve, L"SourceB", 0.0, c.b, 4);
        bench.start(curve);
        const SampleRecord record = bench.sample(0.5);
        EXPECT_EQ(record.value, c.y);
        // B is sampled first.
        EXPECT_EQ(record.checksum, read_checksum({same_record_word(4), same_record_word(3),
                                                  curve.get_checksum_salt() ^ c.choice}));
    }
}

TEST(BlendCurveTest, WithoutBothSourcesYieldZero)
{
    for (const wchar_t* name : {L"BlendCurve", L"MaxCurve", L"MinCurve"})
    {
        CurveOpsBench bench;
        Curve& curve = bench.create(name);
        bench.connect_probe(curve, L"SourceB", 0.0, 0.5);
        bench.start(curve);
        EXPECT_EQ(bench.value(0.5), 0.0);
        EXPECT_EQ(bench.sample(0.25).checksum, 0u);
    }
}
