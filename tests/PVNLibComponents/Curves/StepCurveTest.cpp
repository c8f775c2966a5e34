// Step curves: the smoothed step, its edges and checksum choices, both generations.
#include "CurveBench.h"

#include "PVNLibComponents/Curves/CurveShaping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using ParvaneTests::ComponentBench;

namespace
{

constexpr double EPS = 2.220446049250313e-16;

struct StepCase
{
    double threshold;
    double smooth;
    double shape;
    bool linear;
    bool invert;
    double x;
    double y;
    uint32_t choice;
};


} // namespace

TEST(StepCurveTest, StepsAndRises)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const StepCase cases[] = {
        // Defaults: rise over 0.45..0.55, sine eased; the lower edge itself takes the rise branch.
        {0.5, 0.1, 0.5, false, false, 0.45, 0.0, 2},
        {0.5, 0.1, 0.5, false, false, 0.4499999, 0.0, 1},
        {0.5, 0.1, 0.5, false, false, 0.5, 0.5, 2},
        {0.5, 0.1, 0.5, true, false, 0.475, 0.25, 2},
        {0.5, 0.1, 0.5, false, false, 0.55, 1.0, 2},
        {0.5, 0.1, 0.5, false, false, 0.56, 1.0, 3},
        {0.5, 0.1, 0.5, false, true, 0.56, 0.0, 3},
        {0.5, 0.1, 0.5, false, true, 0.3, 1.0, 1},
        // Threshold 0: both edges at 2^-52, a hard step whatever Smooth.
        {0.0, 0.7, 0.5, true, false, EPS / 2, 0.0, 1},
        {0.0, 0.7, 0.5, true, false, EPS, 1.0, 3},
        // Threshold 1 with Smooth 0: 0 below 1, 1 from 1 on.
        {1.0, 0.0, 0.5, true, false, 0.999, 0.0, 1},
        {1.0, 0.0, 0.5, true, false, 1.0, 1.0, 3},
        // Threshold 0.8 with Smooth 0.6 rises over 0.6..1.0.
        {0.8, 0.6, 0.5, true, false, 0.61, 0.025, 2},
        {0.8, 0.6, 0.5, true, false, 0.7, 0.25, 2},
        {0.8, 0.6, 0.5, true, false, 0.599, 0.0, 1},
        // Smooth 1 at 0.5: over 2^-52..1 - 2^-52.
        {0.5, 1.0, 0.5, true, false, 0.5, 0.5, 2},
        // Shape bends the rise: r = 0.5 becomes 2/3 for q = 0.5 and 1/3 for q = -0.5.
        {0.5, 0.2, 0.75, true, false, 0.5, 2.0 / 3.0, 2},
        {0.5, 0.2, 0.25, true, false, 0.5, 1.0 / 3.0, 2},
        // Outside 0..1.
        {0.5, 0.1, 0.5, false, false, -5.0, 0.0, 1},
        {0.5, 0.1, 0.5, false, false, 7.0, 1.0, 3},
        // Hostile arguments: NaN takes the rise and stays NaN; infinities take the flats.
        {0.5, 0.1, 0.5, false, false, -std::numeric_limits<double>::infinity(), 0.0, 1},
        {0.5, 0.1, 0.5, false, false, std::numeric_limits<double>::infinity(), 1.0, 3},
        {0.5, 0.1, 0.5, false, false, 1e300, 1.0, 3},
        {0.5, 0.1, 0.5, false, false, nan, nan, 2},
    };
    for (const wchar_t* name : {L"StepCurve", L"StepCurve2"})
    {
        for (const StepCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " smooth " << c.smooth << " shape "
                                            << c.shape << " x " << c.x);
            ComponentBench bench;
            Curve& curve = bench.create_curve(name);
            bench.point(curve, L"Threshold").set_real_value(c.threshold);
            bench.point(curve, L"Smooth").set_real_value(c.smooth);
            bench.point(curve, L"Shape").set_real_value(c.shape);
            bench.point(curve, L"Linear").set_bool_value(c.linear);
            bench.point(curve, L"Invert").set_bool_value(c.invert);
            bench.start_pass(curve, 1, 1);
            const SampleRecord record = bench.sample_curve(curve, c.x);
            if (std::isnan(c.y))
                EXPECT_TRUE(std::isnan(record.value));
            else
                EXPECT_NEAR(record.value, c.y, 1e-12);
            EXPECT_EQ(record.checksum, ParvaneTests::read_checksum({curve.get_checksum_salt() ^ c.choice}));
        }
    }
}

TEST(StepCurveTest, ShapeBiasStaysInsideTheOpenInterval)
{
    EXPECT_EQ(Curves::shape_bias(0.5), 0.0);
    EXPECT_EQ(Curves::shape_bias(0.0), -0.9999999999999996);
    EXPECT_EQ(Curves::shape_bias(1.0), 0.9999999999999996);
    // Both bends keep the ends.
    for (double q : {Curves::shape_bias(0.0), Curves::shape_bias(1.0), -0.5, 0.5})
    {
        EXPECT_EQ(Curves::apply_shape_bias(0.0, q), 0.0);
        EXPECT_DOUBLE_EQ(Curves::apply_shape_bias(1.0, q), 1.0);
    }
}
