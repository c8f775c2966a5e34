// Fade and phase curves.
#include "CurveBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::ComponentBench;
using ParvaneTests::fresh_record_word;
using ParvaneTests::read_checksum;

// Checks the fade curve, which eases from one end value into its source and out to another, and
// the phase curve, which shifts the argument its source is read at. Each case builds a fresh
// bench, sets the inputs, starts a pass and only then samples. Linear source curves make the
// expected results easy to compute, and they record the last argument they were read at.
TEST(FadeCurveTest, FadesInAndOut)
{
    struct FadeCase
    {
        double percentage;
        double x;
        double source;
        double y;
    };
    // The sine easing a quarter of the way into a fade: 0.5 + 0.5 * sin(-pi/4), about 0.146.
    const double g = 0.5 - 0.5 * std::sin(0.7853981633974483);
    // Percentage 0.5 gives each end a fade 0.25 wide. At x = 0.125 the fade-in is halfway, so 0.8
    // becomes 0.4; at 0.875 the fade-out is halfway between 0.8 and 1, giving 0.9. Beyond 0..1 the
    // end values hold.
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
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"FadeCurve");
        bench.point(curve, L"Percentage").set_real_value(c.percentage);
        ParvaneTests::BenchCurve& source = bench.connect_linear_curve(curve, L"Source", 0.0, c.source, 7);
        bench.start_pass(curve, 1, 1);
        const SampleRecord record = bench.sample_curve(curve, c.x);
        EXPECT_NEAR(record.value, c.y, 1e-12);
        // The source is read at every x, also outside 0..1.
        EXPECT_EQ(source.last_argument, c.x);
        // The source's word is the whole checksum, even at x = 0 where the source has no weight in
        // the value.
        EXPECT_EQ(record.checksum, read_checksum({ParvaneTests::same_record_word(7)}));
    }
}

TEST(FadeCurveTest, WidePercentageAndMapDrivenEnds)
{
    // Percentage 1.5 from a map (unclamped): e = 0.75, so x = 0.6 lies in the fade-in with the anchor To.
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"FadeCurve");
    bench.connect_grey(curve, L"Percentage", 1.5);
    bench.connect_grey(curve, L"FadeFrom", 0.25);
    bench.connect_grey(curve, L"FadeTo", 0.75);
    bench.connect_linear_curve(curve, L"Source", 0.0, 0.5);
    bench.start_pass(curve, 1, 1);
    // 0.6 / 0.75 is 0.8, which maps to 0.6 of a quarter turn and gives g of about 0.905. The
    // result is then about 0.524, between the source's 0.5 and the To value 0.75.
    const double g = (std::sin((0.6 / 0.75 * 2.0 - 1.0) * 1.5707963267948966) + 1.0) * 0.5;
    EXPECT_NEAR(bench.curve_value(curve, 0.6), g * (0.5 - 0.75) + 0.75, 1e-12);
    // Outside 0..1 the end values come back exactly, while a NaN argument stays NaN.
    EXPECT_EQ(bench.curve_value(curve, -1.0), 0.25);
    EXPECT_EQ(bench.curve_value(curve, 2.0), 0.75);
    EXPECT_TRUE(std::isnan(bench.curve_value(curve, std::numeric_limits<double>::quiet_NaN())));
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
    // The cases fit argument = x - (2 * phase - 1) * phase_max * 100. Phase 0.75 with maximum 0.01
    // shifts by 0.5, taking 0.3 to -0.2; phase 0.5 or maximum 0 shifts nothing. The shifted
    // argument is not wrapped back into 0..1.
    const PhaseCase cases[] = {
        {0.75, 0.01, 0.3, -0.2}, {0.5, 0.01, 0.3, 0.3},   {0.0, 0.01, 0.3, 1.3},
        {1.0, 0.01, 0.3, -0.7},  {1.0, 0.005, 0.3, -0.2}, {1.0, 0.0, 0.3, 0.3},
    };
    for (const PhaseCase& c : cases)
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"PhaseCurve");
        bench.point(curve, L"Phase").set_real_value(c.phase);
        bench.point(curve, L"PhaseMax").set_real_value(c.phase_max);
        // Slope 1 and offset 0 make the source return its argument, so the sampled value shows the
        // shift directly.
        ParvaneTests::BenchCurve& source = bench.connect_linear_curve(curve, L"Source", 1.0, 0.0, 5);
        bench.start_pass(curve, 1, 1);
        const SampleRecord record = bench.sample_curve(curve, c.x);
        EXPECT_NEAR(record.value, c.argument, 1e-12);
        EXPECT_NEAR(source.last_argument, c.argument, 1e-12);
        EXPECT_EQ(record.checksum, read_checksum({fresh_record_word(5)}));
    }
}

// An unconnected Source gives 0 both inside and outside 0..1, with no error when the pass starts.
TEST(FadeCurveTest, WithoutSourceYieldsZero)
{
    for (const wchar_t* name : {L"FadeCurve", L"PhaseCurve"})
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(name);
        bench.start_pass(curve, 1, 1);
        EXPECT_EQ(bench.curve_value(curve, -0.5), 0.0);
        EXPECT_EQ(bench.curve_value(curve, 0.5), 0.0);
    }
}
