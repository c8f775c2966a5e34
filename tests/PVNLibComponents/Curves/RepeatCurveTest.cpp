// Repeat curves: periods of the source, mirroring, the period choice and hostile arguments.
#include "CurveBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::ComponentBench;
using ParvaneTests::read_checksum;

namespace
{

struct RepeatCase
{
    double repeat;
    bool mirror;
    double x;
    // Doubles as the expected value, because the connected source returns its argument unchanged.
    double argument;
    // Signed, since positions below 0 lie in negative periods. It is cast to unsigned before the
    // XOR with the salt, so -1 enters the checksum as 4294967295.
    int32_t period;
};

} // namespace

TEST(RepeatCurveTest, ReadsTheSourceInsideEachPeriod)
{
    const RepeatCase cases[] = {
        {0.05, false, 0.25, 0.25, 1},
        {0.05, true, 0.25, 0.75, 1},
        {0.05, false, 0.1, 0.5, 0},
        {0.05, true, 0.4, 0.0, 2},
        // Negative periods count; -1 is odd.
        {0.05, false, -0.1, 0.5, -1},
        {0.05, true, -0.1, 0.5, -1},
        // A period boundary starts the new period.
        {0.05, false, 0.6, 0.0, 3},
        {0.05, true, 0.6, 1.0, 3},
        // Repeat 0 is taken as 2^-52 repeats: practically the source at 0.
        {0.0, false, 0.5, 0.5 * 2.220446049250313e-16, 0},
        {1.0, false, 0.015, 0.5, 1},
    };
    for (const wchar_t* name : {L"RepeatCurve", L"RepeatCurve2"})
    {
        for (const RepeatCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << " x " << c.x << " mirror " << c.mirror);
            ComponentBench bench;
            Curve& curve = bench.create_curve(name);
            bench.point(curve, L"Repeat").set_real_value(c.repeat);
            bench.point(curve, L"Mirror").set_bool_value(c.mirror);
            // Slope 1 and offset 0 make the source the identity; 77 is the checksum seed whose
            // fresh-record word must turn up in the result.
            ParvaneTests::BenchCurve& source = bench.connect_linear_curve(curve, L"Source", 1.0, 0.0, 77);
            bench.start_pass(curve, 1, 1);
            const SampleRecord record = bench.sample_curve(curve, c.x);
            EXPECT_NEAR(record.value, c.argument, 1e-12);
            // The value alone would not show where the source was read; the bench curve keeps the
            // position it was handed.
            EXPECT_NEAR(source.last_argument, c.argument, 1e-12);
            // The period's choice comes first, then the source's word. The source sees a fresh
            // record whether or not the period is mirrored.
            EXPECT_EQ(record.checksum, read_checksum({curve.get_checksum_salt() ^ static_cast<uint32_t>(c.period),
                                                      ParvaneTests::fresh_record_word(77)}));
        }
    }
}

TEST(RepeatCurveTest, IdentitySourceGivesSawtoothOrTriangle)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"RepeatCurve2");
    bench.connect_linear_curve(curve, L"Source");
    bench.start_pass(curve, 1, 1);
    // Repeat is left at its default, which gives five periods over 0..1: x = 0.3 is p = 1.5 and x
    // = 0.5 is p = 2.5, both in mid-period.
    EXPECT_NEAR(bench.curve_value(curve, 0.3), 0.5, 1e-12);
    EXPECT_NEAR(bench.curve_value(curve, 0.5), 0.5, 1e-12);
    bench.point(curve, L"Mirror").set_bool_value(true);
    // A setting changed after a pass has started is announced and followed by a new pass before
    // the next read.
    curve.mark_changed();
    bench.start_pass(curve, 1, 1);
    EXPECT_NEAR(bench.curve_value(curve, 0.3), 0.5, 1e-12);
    EXPECT_NEAR(bench.curve_value(curve, 0.5), 0.5, 1e-12);
    // The mid-period reads above are the same with and without mirroring. These two tell them
    // apart: p = 1.75 reads 1 - 0.75 and p = 1.25 reads 1 - 0.25, both in odd period 1.
    EXPECT_NEAR(bench.curve_value(curve, 0.35), 0.25, 1e-12);
    EXPECT_NEAR(bench.curve_value(curve, 0.25), 0.75, 1e-12);
}

TEST(RepeatCurveTest, MirrorDrivenByAMap)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"RepeatCurve2");
    bench.connect_grey(curve, L"Mirror", 0.75, 5);
    bench.connect_linear_curve(curve, L"Source");
    bench.start_pass(curve, 1, 1);
    const SampleRecord record = bench.sample_curve(curve, 0.25);
    EXPECT_NEAR(record.value, 0.75, 1e-12);
    // Order of the words: the map's own, 1 for an outcome of true, then the choice for period 1.
    // This source is connected without a seed and adds no word.
    EXPECT_EQ(record.checksum, read_checksum({ParvaneTests::fresh_record_word(5), 1u, curve.get_checksum_salt() ^ 1u}));
}

TEST(RepeatCurveTest, WithoutSourceYieldsZero)
{
    for (const wchar_t* name : {L"RepeatCurve", L"RepeatCurve2"})
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(name);
        bench.start_pass(curve, 1, 1);
        for (double x : {-1.0, 0.25, 3.0})
        {
            const SampleRecord record = bench.sample_curve(curve, x);
            EXPECT_EQ(record.value, 0.0);
            // With nothing to read, not even the period's choice is merged.
            EXPECT_EQ(record.checksum, 0u);
        }
    }
}

TEST(RepeatCurveTest, HostileArgumentsStayDefined)
{
    const double inf = std::numeric_limits<double>::infinity();
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"RepeatCurve2");
    bench.point(curve, L"Mirror").set_bool_value(true);
    bench.connect_linear_curve(curve, L"Source");
    bench.start_pass(curve, 1, 1);
    EXPECT_TRUE(std::isnan(bench.curve_value(curve, std::numeric_limits<double>::quiet_NaN())));
    // Periods beyond the 32-bit range saturate (the sanitizer build checks that nothing overflows).
    for (double x : {inf, -inf, 1e300, -1e300, 4e8, -4e8})
        (void)bench.curve_value(curve, x);
    // In the period range results stay exact.
    EXPECT_NEAR(bench.curve_value(curve, 1e6 + 0.1), 0.5, 1e-6);
}
