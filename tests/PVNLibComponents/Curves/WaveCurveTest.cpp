// Wave curves: the four shapes, their choice numbers, variances, range and the per-point inputs of the later
// generations.
#include "CurveBench.h"

#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::ComponentBench;
using ParvaneTests::fresh_record_word;
using ParvaneTests::read_checksum;

namespace
{

// Offset added to a shape's own plateau or half-period number before the XOR with the salt. Half
// period -1 of the triangle becomes BASE - 1 through unsigned wrap-around.
constexpr uint32_t BASE = 8323072u;
const wchar_t* const WAVES[] = {L"WaveCurve", L"WaveCurve2", L"WaveCurve3"};

// One read with default settings except for the shape: 0 has troughs at even t and peaks at odd t,
// 1 is the rectangle, 2 the triangle and 3 the bounce. Here t counts half periods.
struct WaveCase
{
    uint32_t shape_index;
    double x;
    double y;
    // Expected choice before the salt. Shape 0 records BASE throughout, the rectangle the number
    // of its plateau, the triangle floor(t): x = 0.875 is t = 1.25, hence BASE + 1.
    uint32_t choice;
};

} // namespace

TEST(WaveCurveTest, ShapesWithTheDefaults)
{
    // Frequency 0.01 and Phase 0.5: t = 2x - 0.5.
    const WaveCase cases[] = {
        {0, 0.0, 0.5, BASE},
        {0, 0.25, 0.0, BASE},
        {0, 0.75, 1.0, BASE},
        {0, 1.0, 0.5, BASE},
        {0, -0.25, 1.0, BASE},
        // Rectangle: each plateau, across two half periods, has one number.
        {1, 0.3, 0.0, BASE + 1},
        {1, 0.6, 1.0, BASE + 2},
        {1, 0.8, 1.0, BASE + 2},
        {1, 1.1, 0.0, BASE + 3},
        {2, 0.375, 0.25, BASE},
        {2, 0.875, 0.75, BASE + 1},
        {2, 0.125, 0.25, static_cast<uint32_t>(-1) + BASE},
        // Bounce: troughs at t = 2i - 0.5, round peaks at t = 2i + 0.5.
        {3, 0.0, 0.0, BASE},
        {3, 0.5, 1.0, BASE + 2},
        {3, 0.25, std::sin(0.5 * 1.5707963267948966), BASE},
    };
    for (const wchar_t* name : WAVES)
    {
        for (const WaveCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "shape " << c.shape_index << " x " << c.x);
            ComponentBench bench;
            Curve& curve = bench.create_curve(name);
            bench.point(curve, L"Wave").set_unsigned_value(c.shape_index);
            bench.start_pass(curve, 1, 1);
            const SampleRecord record = bench.sample_curve(curve, c.x);
            EXPECT_NEAR(record.value, c.y, 1e-12);
            // A single entry: with Minimum below Maximum no exchange is recorded, and constant
            // inputs add nothing.
            EXPECT_EQ(record.checksum, read_checksum({curve.get_checksum_salt() ^ c.choice}));
        }
    }
}

TEST(WaveCurveTest, RangeInvertFrequencyAndShape)
{
    for (const wchar_t* name : WAVES)
    {
        SCOPED_TRACE(testing::Message() << std::wstring(name).size());
        ComponentBench bench;
        Curve& curve = bench.create_curve(name);
        bench.point(curve, L"Minimum").set_real_value(0.8);
        bench.point(curve, L"Maximum").set_real_value(0.2);
        bench.point(curve, L"Invert").set_bool_value(true);
        bench.start_pass(curve, 1, 1);
        // Swapped range, inverted wave.
        const SampleRecord trough = bench.sample_curve(curve, 0.25);
        // The exchange sorts the range to 0.2..0.8 before it is applied. The wave is 0 at this
        // trough, inverted to 1, and lands on 0.2 + 1 * 0.6.
        EXPECT_NEAR(trough.value, 0.8, 1e-12);
        // Choice 1 for the exchanged range is merged ahead of the shape's choice.
        EXPECT_EQ(trough.checksum, read_checksum({curve.get_checksum_salt() ^ 1u, curve.get_checksum_salt() ^ BASE}));
        EXPECT_NEAR(bench.curve_value(curve, 0.75), 0.2, 1e-12);

        // Frequency 0 gives one value everywhere; Shape near 1 keeps a rectangle almost always high.
        bench.point(curve, L"Frequency").set_real_value(0.0);
        // Puts the range and Invert back, so that the rectangle's high plateau reads exactly 1.0
        // in the comparisons below.
        bench.point(curve, L"Minimum").set_real_value(0.0);
        bench.point(curve, L"Maximum").set_real_value(1.0);
        bench.point(curve, L"Invert").set_bool_value(false);
        bench.point(curve, L"Wave").set_unsigned_value(1);
        bench.point(curve, L"Shape").set_real_value(1.0);
        curve.mark_changed();
        bench.start_pass(curve, 1, 1);
        for (double x : {-3.0, 0.1, 0.5, 0.9, 40.0})
            EXPECT_EQ(bench.curve_value(curve, x), 1.0);
        // At this frequency the hundred samples over 0..1 span one whole period, so the count
        // below is the percentage of the period that is high.
        bench.point(curve, L"Frequency").set_real_value(0.01);
        curve.mark_changed();
        bench.start_pass(curve, 1, 1);
        int high = 0;
        for (int i = 0; i < 100; ++i)
            high += bench.curve_value(curve, i / 100.0) == 1.0 ? 1 : 0;
        // Shape 1 may leave a narrow low gap, hence a bound and not all 100.
        EXPECT_GE(high, 95);
    }
}

TEST(WaveCurveTest, AmplitudeVarianceMovesEachExtremeBySeededNoise)
{
    // Seed: Variation 1, and the rendering variation when Randomizable. Extreme i is a trough raised by
    // N(seed ^ i) va / 2 when even, a peak lowered by it when odd.
    for (const wchar_t* name : WAVES)
    {
        for (bool randomizable : {false, true})
        {
            ComponentBench bench;
            Curve& curve = bench.create_curve(name);
            bench.point(curve, L"AVariance").set_real_value(0.5);
            bench.point(curve, L"Randomizable").set_bool_value(randomizable);
            // Set for both runs: without Randomizable the rendering variation must have no
            // influence on the result.
            bench.variation = 6;
            bench.start_pass(curve, 1, 1);
            // Gives 1 for the fixed case and 1 ^ 6 = 7 for the randomizable one. Extreme 1 then
            // draws its noise from 0 and 6 respectively.
            const uint32_t seed = randomizable ? 1u ^ 6u : 1u;
            // x = 0.25 is t = 0, the trough with index 0, so the seed is used as it is. The factor
            // 0.25 is half the variance of 0.5.
            EXPECT_NEAR(bench.curve_value(curve, 0.25), Zelk::Math::integer_noise(seed) * 0.25, 1e-12);
            EXPECT_NEAR(bench.curve_value(curve, 0.75), 1.0 - Zelk::Math::integer_noise(seed ^ 1u) * 0.25, 1e-12);
            if (!randomizable)
            {
                // Pins the noise of seed 1 to a literal. The checks above call the same noise
                // function for their expectation and would follow along if its output changed.
                EXPECT_NEAR(bench.curve_value(curve, 0.25), 0.6131865259321344 * 0.25, 1e-12);
            }
        }
    }
}

TEST(WaveCurveTest, FrequencyVarianceKeepsTheWaveInItsRange)
{
    for (const wchar_t* name : WAVES)
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(name);
        bench.point(curve, L"FVariance").set_real_value(1.0);
        // The triangle is the shape to test here: it has no plateaus or jumps of its own, so a
        // break between neighbouring half periods would show up in the differences.
        bench.point(curve, L"Wave").set_unsigned_value(2);
        bench.start_pass(curve, 1, 1);
        double previous = bench.curve_value(curve, 0.0);
        bool moved = false;
        // Covers x up to 4, eight half periods at the undisturbed frequency. There t advances by
        // 0.02 a step and the triangle changes by as much, well below the limit of 0.2.
        for (int i = 1; i <= 400; ++i)
        {
            const double y = bench.curve_value(curve, i / 100.0);
            EXPECT_GE(y, 0.0);
            EXPECT_LE(y, 1.0);
            // A triangle stays continuous: no jump larger than two half-period slopes allow.
            EXPECT_LT(std::abs(y - previous), 0.2) << i;
            previous = y;
            moved = moved || std::abs(y - std::abs(std::fmod(i / 50.0 - 0.5 + 20.0, 2.0) - 1.0)) > 1e-6;
        }
        EXPECT_TRUE(moved);
    }
}

// Compares a map-driven shape with the same shape set as a constant, then checks what the map adds
// to the checksum.
TEST(WaveCurveTest, CurrentGenerationDrawsTheShapeFromAMap)
{
    struct MapCase
    {
        double grey;
        // The grey rounded to the nearest integer and held in 0..3: 2.6 gives 3, 1.4 gives 1 and
        // 7.0 gives 3.
        uint32_t index;
        // The rounded grey plus 1, limited below but not above: 7.0 merges 8 although shape 3 is
        // used, while -1.0 merges 1.
        uint32_t merged;
    };
    const MapCase cases[] = {{2.6, 3, 4}, {-1.0, 0, 1}, {7.0, 3, 8}, {1.4, 1, 2}};
    for (const MapCase& c : cases)
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"WaveCurve3");
        bench.connect_grey(curve, L"Wave", c.grey, 9);
        bench.start_pass(curve, 1, 1);
        // A second bench keeps the two curves' settings and passes apart.
        ComponentBench reference_bench;
        Curve& reference = reference_bench.create_curve(L"WaveCurve3");
        reference_bench.point(reference, L"Wave").set_unsigned_value(c.index);
        reference_bench.start_pass(reference, 1, 1);
        for (double x : {0.1, 0.3, 0.6})
            EXPECT_EQ(bench.curve_value(curve, x), reference_bench.curve_value(reference, x)) << c.grey << " " << x;
        // The map's checksum and the unclamped index + 1 come before the shape's choice (at t = 0.1 every
        // shape but the rectangle records the base number).
        const SampleRecord record = bench.sample_curve(curve, 0.3);
        // x = 0.3 is t = 0.1, on the rectangle's low plateau numbered 1; the triangle is in half
        // period 0 there.
        const uint32_t choice = c.index == 1 ? BASE + 1 : BASE;
        EXPECT_EQ(record.checksum, read_checksum({fresh_record_word(9), c.merged, curve.get_checksum_salt() ^ choice}))
            << c.grey;
    }
}

TEST(WaveCurveTest, InvertAndRandomizableDrivenByMaps)
{
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"WaveCurve2");
    bench.connect_grey(curve, L"Invert", 0.9, 3);
    bench.connect_grey(curve, L"Randomizable", 0.5, 4);
    bench.start_pass(curve, 1, 1);
    const SampleRecord record = bench.sample_curve(curve, 0.25);
    // Grey 0.9 switches Invert on, turning the trough at x = 0.25 into 1.
    EXPECT_NEAR(record.value, 1.0, 1e-12);
    // Invert's map is read before Randomizable's. An outcome of true merges 1 and false merges 2;
    // grey 0.5 counts as false because it is not above 0.5.
    EXPECT_EQ(record.checksum,
              read_checksum({fresh_record_word(3), 1u, fresh_record_word(4), 2u, curve.get_checksum_salt() ^ BASE}));
}

TEST(WaveCurveTest, HostileValuesStayDefined)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (uint32_t shape = 0; shape < 4; ++shape)
    {
        ComponentBench bench;
        Curve& curve = bench.create_curve(L"WaveCurve3");
        bench.point(curve, L"Wave").set_unsigned_value(shape);
        // A variance far outside its usual range arrives through a map, so it reaches the curve
        // during sampling and not as a constant setting.
        bench.connect_grey(curve, L"FVariance", 1e300);
        bench.connect_grey(curve, L"AVariance", 0.5);
        bench.start_pass(curve, 1, 1);
        // A NaN position passes through every shape but the rectangle, which reads it as low.
        EXPECT_EQ(std::isnan(bench.curve_value(curve, nan)), shape != 1);
        // Half periods beyond the 32-bit range saturate; the sanitizer build checks for overflow.
        for (double x : {inf, -inf, 1e300, -1e300, 2e9, -2e9, 0.0, 1.0})
            (void)bench.curve_value(curve, x);
    }
    ComponentBench bench;
    Curve& curve = bench.create_curve(L"WaveCurve3");
    bench.connect_grey(curve, L"Phase", nan);
    bench.connect_grey(curve, L"Wave", nan);
    bench.start_pass(curve, 1, 1);
    // A NaN phase makes the wave position NaN. The result stays NaN, so the NaN grey on Wave
    // cannot have selected the rectangle, which would have given a number.
    EXPECT_TRUE(std::isnan(bench.curve_value(curve, 0.5)));
}
