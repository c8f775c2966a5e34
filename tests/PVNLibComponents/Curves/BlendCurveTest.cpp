// Blend, maximum and minimum curves over two sources.
#include "CurveBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::ComponentBench;
using ParvaneTests::read_checksum;
using ParvaneTests::same_record_word;

// The result is A + (B - A) * Percentage with no limit on the weight: 2.0 gives 0.2 + 0.4 * 2 =
// 1.0 and -1.0 gives -0.2.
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
        // A bench of its own for each case keeps one case's components and pass out of the next.
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"BlendCurve");
        bench.connect_grey(curve, L"Percentage", c.percentage, 9);
        bench.connect_linear_curve(curve, L"SourceA", 0.0, 0.2, 3);
        bench.connect_linear_curve(curve, L"SourceB", 0.0, 0.6, 4);
        bench.start_pass(curve, 1, 1);
        const SampleRecord record = bench.sample_curve(curve, 0.5);
        EXPECT_NEAR(record.value, c.y, 1e-15);
        // The words 9, 3 and 4 fix the order of reading: Percentage first, then A, then B. Reading
        // the sources in another order would change the checksum even where the value stays the
        // same.
        EXPECT_EQ(record.checksum, read_checksum({same_record_word(9), same_record_word(3), same_record_word(4)}));
    }
    // With Percentage left unconnected the weight is one half: 0.2 and 0.7 give 0.45.
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"BlendCurve");
    bench.connect_linear_curve(curve, L"SourceA", 0.0, 0.2);
    bench.connect_linear_curve(curve, L"SourceB", 0.0, 0.7);
    bench.start_pass(curve, 1, 1);
    EXPECT_NEAR(bench.curve_value(curve, 0.1), 0.45, 1e-15);
}

TEST(BlendCurveTest, MaximumAndMinimum)
{
    struct ExtremumCase
    {
        const wchar_t* name;
        double a;
        double b;
        double y;
        // 1 when B is taken and 2 when A is kept. B wins only by a strict comparison, so a tie
        // keeps A, and so does a NaN in B, because every ordered comparison with NaN is false.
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
        ComponentBench bench;
        Curve& curve = bench.create_curve(c.name);
        bench.connect_linear_curve(curve, L"SourceA", 0.0, c.a, 3);
        bench.connect_linear_curve(curve, L"SourceB", 0.0, c.b, 4);
        bench.start_pass(curve, 1, 1);
        const SampleRecord record = bench.sample_curve(curve, 0.5);
        // Exact equality is right here, since the result is one of the two source values and not a
        // blend of them.
        EXPECT_EQ(record.value, c.y);
        // B is sampled first.
        EXPECT_EQ(record.checksum,
                  read_checksum({same_record_word(4), same_record_word(3), curve.get_checksum_salt() ^ c.choice}));
    }
}

TEST(BlendCurveTest, WithoutBothSourcesYieldZero)
{
    for (const wchar_t* name : {L"BlendCurve", L"MaxCurve", L"MinCurve"})
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(name);
        // Only B is connected. The zero checksum below shows that an inactive curve leaves out
        // even the contribution of the source it does have.
        bench.connect_linear_curve(curve, L"SourceB", 0.0, 0.5);
        bench.start_pass(curve, 1, 1);
        EXPECT_EQ(bench.curve_value(curve, 0.5), 0.0);
        EXPECT_EQ(bench.sample_curve(curve, 0.25).checksum, 0u);
    }
}
