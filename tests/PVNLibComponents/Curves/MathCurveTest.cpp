// Math curves: sum, difference and product of two curves, clamped, with the operation fixed or map-driven.
#include "CurveBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::ComponentBench;
using ParvaneTests::fresh_record_word;
using ParvaneTests::read_checksum;
using ParvaneTests::same_record_word;

// Feeds two constant curves into the math curves and checks the combined value together with the
// checksum, which also tells whether the result was clamped to 0..1. The operation is either a
// fixed setting or, for MathCurve2, read from a map at each sample. Further cases cover a NaN
// result and a missing source.
TEST(MathCurveTest, OperationsAndClamp)
{
    struct MathCase
    {
        uint32_t operation;
        double a;
        double b;
        double y;
        uint32_t clamp_choice;
    };
    // Operation 0 adds, 1 subtracts B from A and 2 multiplies. 0.7 + 0.5 = 1.2 is held at 1 (clamp
    // choice 2), and 0.2 - 0.5 = -0.3 is held at 0 (clamp choice 1). Choice 0 means the result was
    // already in range.
    const MathCase cases[] = {
        {0, 0.7, 0.5, 1.0, 2}, {1, 0.7, 0.5, 0.19999999999999996, 0}, {2, 0.7, 0.5, 0.35, 0}, {1, 0.2, 0.5, 0.0, 1},
        {0, 0.2, 0.3, 0.5, 0},
    };
    for (const wchar_t* name : {L"MathCurve", L"MathCurve2"})
    {
        for (const MathCase& c : cases)
        {
            ComponentBench bench;
            Curve& curve = bench.create_curve(name);
            bench.point(curve, L"Operation").set_unsigned_value(c.operation);
            bench.connect_linear_curve(curve, L"SourceA", 0.0, c.a, 3);
            bench.connect_linear_curve(curve, L"SourceB", 0.0, c.b, 4);
            bench.start_pass(curve, 1, 1);
            const SampleRecord record = bench.sample_curve(curve, 0.5);
            // Exact comparison, so the expected difference is written as the double that 0.7 - 0.5
            // yields, not as 0.2.
            EXPECT_EQ(record.value, c.y);
            // B is sampled before A.
            const uint32_t salt = curve.get_checksum_salt();
            // The clamp word, salted by the curve, joins the checksum only when a bound was
            // applied.
            EXPECT_EQ(record.checksum, c.clamp_choice == 0 ? read_checksum({same_record_word(4), same_record_word(3)})
                                                           : read_checksum({same_record_word(4), same_record_word(3),
                                                                            salt ^ c.clamp_choice}));
        }
    }
}

TEST(MathCurveTest, OperationDrivenByAMap)
{
    struct MapCase
    {
        double grey;
        double y;
        uint32_t merged;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The merged word is the operation number plus one. Grey 1.4 becomes operation 1 and merges 2;
    // grey 5 merges 6 yet still multiplies, so numbers above 2 act as the product. Negative, NaN
    // and huge greys all end as operation 0, whose sum 1.2 clamps to 1.
    const MapCase cases[] = {
        {1.4, 0.19999999999999996, 2}, {5.0, 0.35, 6}, {-2.0, 1.0, 1}, {nan, 1.0, 1}, {1e300, 1.0, 1}};
    for (const MapCase& c : cases)
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"MathCurve2");
        bench.connect_grey(curve, L"Operation", c.grey, 6);
        bench.connect_linear_curve(curve, L"SourceA", 0.0, 0.7);
        bench.connect_linear_curve(curve, L"SourceB", 0.0, 0.5);
        bench.start_pass(curve, 1, 1);
        const SampleRecord record = bench.sample_curve(curve, 0.5);
        EXPECT_EQ(record.value, c.y) << c.grey;
        if (c.merged != 0)
        {
            // Only the sum reaches 1 in these cases, so an expected 1.0 marks the upper clamp. The
            // sources are connected without checksum words of their own, leaving the map, the
            // operation and the clamp.
            const uint32_t clamp = c.y == 1.0 ? curve.get_checksum_salt() ^ 2u : 0u;
            EXPECT_EQ(record.checksum, read_checksum({fresh_record_word(6), c.merged, clamp})) << c.grey;
        }
    }
}

TEST(MathCurveTest, HostileSourcesAndNoSources)
{
    const double inf = std::numeric_limits<double>::infinity();
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"MathCurve2");
    bench.point(curve, L"Operation").set_unsigned_value(2);
    bench.connect_linear_curve(curve, L"SourceA", 0.0, inf);
    bench.connect_linear_curve(curve, L"SourceB", 0.0, 0.0);
    bench.start_pass(curve, 1, 1);
    // inf * 0 is NaN, which the clamp passes through.
    EXPECT_TRUE(std::isnan(bench.curve_value(curve, 0.5)));

    // One missing source is enough to give 0: with only A connected, its 0.3 does not pass
    // through.
    for (const wchar_t* name : {L"MathCurve", L"MathCurve2"})
    {
        ComponentBench empty;
        Curve& lone = empty.create_curve(name);
        empty.connect_linear_curve(lone, L"SourceA", 0.0, 0.3);
        empty.start_pass(lone, 1, 1);
        EXPECT_EQ(empty.curve_value(lone, 0.5), 0.0);
    }
}
