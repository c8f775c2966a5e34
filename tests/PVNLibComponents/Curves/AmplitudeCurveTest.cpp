// Amplitude and frequency curves: contrast, range, offset, clamping and wrapping of the source's value, and
// the compressed or stretched argument of the frequency curve.
#include "CurveBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace PVNLib;
using ParvaneTests::ComponentBench;
using ParvaneTests::fresh_record_word;
using ParvaneTests::read_checksum;
using ParvaneTests::same_record_word;

namespace
{

constexpr uint32_t NO_CHOICE = 0xFFFFFFFFu;

struct AmplitudeCase
{
    double amplify;
    double minimum;
    double maximum;
    double offset;
    bool wrap;
    double source;
    double y;
    // Choice numbers merged after the source, in order (NO_CHOICE for none); counters are merged as words.
    std::vector<uint32_t> choices;
};

} // namespace

TEST(AmplitudeCurveTest, ContrastRangeOffsetAndClamp)
{
    const AmplitudeCase cases[] = {
        // The defaults pass the source through, clamped.
        {0.0, 0.0, 1.0, 0.5, false, 0.3, 0.3, {}},
        {0.0, 0.0, 1.0, 0.5, false, 1.0, 1.0, {}},
        // Amplify 1 is a step at 0.5.
        {1.0, 0.0, 1.0, 0.5, false, 0.49, 0.0, {1}},
        {1.0, 0.0, 1.0, 0.5, false, 0.5, 1.0, {2}},
        // Amplify 0.5 maps 0.25..0.75 onto 0..1 and clips the rest.
        {0.5, 0.0, 1.0, 0.5, false, 0.375, 0.25, {}},
        {0.5, 0.0, 1.0, 0.5, false, 0.2, 0.0, {1}},
        {0.5, 0.0, 1.0, 0.5, false, 0.8, 1.0, {2}},
        // A swapped range records 1 first.
        {0.0, 0.8, 0.2, 0.5, false, 0.5, 0.5, {}},
        // Offset 1 adds 1: clamped without wrap.
        {0.0, 0.0, 1.0, 1.0, false, 0.25, 1.0, {2}},
    };
    for (const wchar_t* name : {L"AmplitudeCurve", L"AmplitudeCurve2"})
    {
        for (const AmplitudeCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "amplify " << c.amplify << " source " << c.source);
            ComponentBench bench;
            Curve& curve = bench.create_curve(name);
            bench.point(curve, L"Amplify").set_real_value(c.amplify);
            bench.point(curve, L"Minimum").set_real_value(c.minimum);
            bench.point(curve, L"Maximum").set_real_value(c.maximum);
            bench.point(curve, L"Offset").set_real_value(c.offset);
            bench.connect_linear_curve(curve, L"Source", 0.0, c.source, 21);
            bench.start_pass(curve, 1, 1);
            const SampleRecord record = bench.sample_curve(curve, 0.4);
            EXPECT_NEAR(record.value, c.y, 1e-12);
            const uint32_t salt = curve.get_checksum_salt();
            uint32_t own = 0;
            if (c.maximum < c.minimum)
                own = merge_sample_checksum(own, salt ^ 1u);
            own = merge_sample_checksum(own, same_record_word(21));
            for (uint32_t choice : c.choices)
                own = merge_sample_checksum(own, salt ^ choice);
            EXPECT_EQ(record.checksum, merge_sample_checksum(0, own));
        }
    }
}

TEST(AmplitudeCurveTest, WrapCountsWholeSteps)
{
    struct WrapCase
    {
        double source;
        double offset;
        double y;
        uint32_t counter;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A source value v with the default contrast and range gives u = v + 2 offset - 1; the grey probes feed
    // the offset unclamped, so any u can be reached.
    const WrapCase cases[] = {
        {0.25, 1.0, 0.25, 2147483646u},
        {0.75, 0.0, 0.75, 2147483648u},
        {1.0, 1.0, 1.0, 2147483646u},
        {0.0, 0.0, 0.0, 2147483648u},
        {0.5, 0.75, 1.0, 2147483647u},
        {0.0, -1.75, 0.5, 2147483652u},
        // Beyond 2^53 every double is whole: it lands on 1 from above, on 0 from below.
        {0.0, 1e300, 1.0, 2147483647u - 0u},
        {0.0, -1e300, 0.0, 2147483647u},
        {0.0, inf, 1.0, 2147483647u},
        {0.0, -inf, 0.0, 2147483647u},
    };
    for (const WrapCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " offset " << c.offset);
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"AmplitudeCurve2");
        bench.point(curve, L"Wrap").set_bool_value(true);
        bench.connect_grey(curve, L"Offset", c.offset);
        bench.connect_linear_curve(curve, L"Source", 0.0, c.source);
        bench.start_pass(curve, 1, 1);
        const SampleRecord record = bench.sample_curve(curve, 0.5);
        EXPECT_EQ(record.value, c.y);
        if (std::isfinite(c.offset) && std::abs(c.offset) < 1e15)
        {
            EXPECT_EQ(record.checksum, read_checksum({curve.get_checksum_salt() ^ c.counter}));
        }
    }
}

TEST(AmplitudeCurveTest, HugeWholeValuesWrapWithTheirLowWord)
{
    // u = 2^60 + 2^32 * 5 + 768 (whole): the least n with u - n <= 1 is u - 1, whose low word is 767.
    const double u = std::ldexp(1.0, 60) + 4294967296.0 * 5.0 + 768.0;
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"AmplitudeCurve2");
    bench.point(curve, L"Wrap").set_bool_value(true);
    bench.connect_grey(curve, L"Offset", u / 2.0);
    bench.connect_linear_curve(curve, L"Source", 0.0, 0.0);
    bench.start_pass(curve, 1, 1);
    const SampleRecord record = bench.sample_curve(curve, 0.5);
    EXPECT_EQ(record.value, 1.0);
    EXPECT_EQ(record.checksum, read_checksum({curve.get_checksum_salt() ^ (2147483647u - 767u)}));
}

TEST(AmplitudeCurveTest, WrapDrivenByAMapAndNaNPassesThrough)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"AmplitudeCurve2");
    bench.connect_grey(curve, L"Wrap", 1.0, 8);
    bench.connect_linear_curve(curve, L"Source", 0.0, 0.25);
    bench.point(curve, L"Offset").set_real_value(1.0);
    bench.start_pass(curve, 1, 1);
    const SampleRecord record = bench.sample_curve(curve, 0.5);
    EXPECT_EQ(record.value, 0.25);
    EXPECT_EQ(record.checksum,
              read_checksum({same_record_word(0), fresh_record_word(8), 1u, curve.get_checksum_salt() ^ 2147483646u}));

    ComponentBench nan_bench;
    Curve& nan_curve = nan_bench.create_curve(L"AmplitudeCurve2");
    nan_bench.connect_grey(nan_curve, L"Minimum", std::numeric_limits<double>::quiet_NaN());
    nan_bench.point(nan_curve, L"Wrap").set_bool_value(true);
    nan_bench.connect_linear_curve(nan_curve, L"Source");
    nan_bench.start_pass(nan_curve, 1, 1);
    EXPECT_TRUE(std::isnan(nan_bench.curve_value(nan_curve, 0.5)));
}

TEST(AmplitudeCurveTest, OperatorsWithoutSourceYieldZero)
{
    for (const wchar_t* name : {L"AmplitudeCurve", L"AmplitudeCurve2", L"FrequencyCurve"})
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(name);
        bench.start_pass(curve, 1, 1);
        EXPECT_EQ(bench.curve_value(curve, 0.5), 0.0);
        EXPECT_EQ(bench.sample_curve(curve, 0.7).checksum, 0u);
    }
}

TEST(FrequencyCurveTest, ScalesTheArgumentAroundTheMiddle)
{
    struct FrequencyCase
    {
        double frequency;
        double minimum;
        double maximum;
        double x;
        double argument;
    };
    const FrequencyCase cases[] = {
        {0.5, 0.01, 0.1, 0.5, 0.5},
        {0.5, 0.01, 0.1, 0.0, -2.25},
        {0.5, 0.01, 0.1, 1.0, 3.25},
        {0.0, 0.01, 0.1, 1.0, 1.0},
        {1.0, 0.01, 0.1, 1.0, 5.5},
        // Minimum above Maximum is swapped once.
        {0.0, 0.1, 0.01, 1.0, 1.0},
        {1.0, 0.1, 0.01, 0.0, -4.5},
    };
    for (const FrequencyCase& c : cases)
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"FrequencyCurve");
        bench.point(curve, L"Frequency").set_real_value(c.frequency);
        bench.point(curve, L"Minimum").set_real_value(c.minimum);
        bench.point(curve, L"Maximum").set_real_value(c.maximum);
        ParvaneTests::BenchCurve& source = bench.connect_linear_curve(curve, L"Source", 1.0, 0.0, 13);
        bench.start_pass(curve, 1, 1);
        const SampleRecord record = bench.sample_curve(curve, c.x);
        EXPECT_NEAR(record.value, c.argument, 1e-12);
        EXPECT_NEAR(source.last_argument, c.argument, 1e-12);
        EXPECT_EQ(record.checksum, read_checksum({fresh_record_word(13)}));
    }
}
