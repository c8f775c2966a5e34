// The star measure on its own: the sector constants, the local-point examples of a square with and without
// rounded and fitted tips, the corner rescale, a star's centre with notch rounding, the degenerate sizes and
// the direction of a triangle's tip.
#include "PVNLibComponents/Shapes/StarMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib::Shapes;

namespace
{

// A frame of unit half sizes, so that the offset is the local point itself.
StarFrame unit_frame(double star = 0.0, double inner = 0.0, double outer = 0.0)
{
    StarFrame frame;
    frame.hu = 1.0;
    frame.hv = 1.0;
    frame.f = 1.0 - (0.0 + 0.99 * star);
    star_corners(inner, outer, frame);
    return frame;
}

TEST(StarMeasure, SectorConstants)
{
    const StarSector five = StarSector::of(5);
    EXPECT_EQ(five.a, 1.2566370614359172);
    EXPECT_NEAR(five.c, 1.1755705045849463, 1e-15);
    EXPECT_NEAR(five.k, 0.8090169943749473, 1e-15);
    const StarSector four = StarSector::of(4);
    EXPECT_EQ(four.a, 1.5707963267948966);
    EXPECT_NEAR(four.c, 1.414213562373095, 1e-15);
    EXPECT_NEAR(four.k, 0.7071067811865476, 1e-15);
}

TEST(StarMeasure, SquareLocalPoints)
{
    const StarSector square = StarSector::of(4);
    struct Case
    {
        double outer;
        bool fit;
        double u;
        double v;
        bool inside;
        double m;
    };
    const Case cases[] = {
        {0.0, false, 0.5, 0.0, true, 0.5},
        {0.5, false, 0.8, 0.8, true, 0.0757359},
        {0.5, false, 0.95, 0.95, false, 0.0},
        {0.5, true, 0.95, 0.95, true, 0.0603553},
        // Sharp tips: beyond a tip in its zone is outside, the corner itself just inside.
        {0.0, false, 1.01, 1.01, false, 0.0},
        {0.0, false, 0.99, 0.99, true, 0.01},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.u) + " " + std::to_string(c.outer) + (c.fit ? " fit" : ""));
        double m = -1.0;
        double w = -1.0;
        ASSERT_EQ(star_measure(square, unit_frame(0.0, 0.0, c.outer), c.fit, 0.2, c.u, c.v, m, w), c.inside);
        if (c.inside)
        {
            EXPECT_NEAR(m, c.m, 1e-6);
            EXPECT_NEAR(w, 0.2, 1e-15);
        }
    }
}

TEST(StarMeasure, CornerAmountsAreRescaledAboveOne)
{
    const double cases[][4] = {{0.7, 0.7, 0.5, 0.5}, {0.9, 0.3, 0.8, 0.2}, {0.4, 0.5, 0.4, 0.5}};
    for (const auto& c : cases)
    {
        StarFrame frame;
        star_corners(c[0], c[1], frame);
        EXPECT_NEAR(frame.inner, c[2], 1e-15);
        EXPECT_NEAR(frame.outer, c[3], 1e-15);
    }
}

// With notch rounding the centre's depth is its distance to the nearest notch circle, beyond the edge lines.
TEST(StarMeasure, StarCentreWithNotchRounding)
{
    const StarSector five = StarSector::of(5);
    double m = 0.0;
    double w = 0.0;
    ASSERT_TRUE(star_measure(five, unit_frame(0.5, 0.4, 0.0), true, 1.0, 0.0, 0.0, m, w));
    EXPECT_NEAR(m, 1.2147, 1e-4);
    EXPECT_NEAR(w, 0.8264, 1e-4);
    // Without a star the inner amount does nothing: the centre's depth is the edge distance 1.
    ASSERT_TRUE(star_measure(five, unit_frame(0.0, 0.4, 0.0), false, 1.0, 0.0, 0.0, m, w));
    EXPECT_NEAR(m, 1.0, 1e-12);
    EXPECT_NEAR(w, 1.0, 1e-12);
}

TEST(StarMeasure, DegenerateSizes)
{
    const StarSector five = StarSector::of(5);
    StarFrame frame;
    EXPECT_FALSE(star_half_sizes(five, 2.220446049250313e-16, 0.5, 0.0, false, frame));
    EXPECT_FALSE(star_half_sizes(five, 0.5, 0.0, 0.0, false, frame));
    EXPECT_FALSE(star_half_sizes(five, 0.5, 1.0, 0.0, false, frame));
    EXPECT_TRUE(star_half_sizes(five, 0.5, 0.25, 0.0, false, frame));
    EXPECT_NEAR(frame.hu, 0.25 * five.k, 1e-15);
    EXPECT_NEAR(frame.hv, 0.5 * five.k, 1e-15);
    // The first polygon flattens the other axis.
    EXPECT_TRUE(star_half_sizes(five, 0.5, 0.25, 0.0, true, frame));
    EXPECT_NEAR(frame.hu, 0.5 * five.k, 1e-15);
    EXPECT_NEAR(frame.hv, 0.25 * five.k, 1e-15);
    // NaN sizes are not degenerate; the measure then finds every point outside.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(star_half_sizes(five, nan, 0.5, 0.0, false, frame));
    double m = 0.0;
    double w = 0.0;
    EXPECT_FALSE(star_measure(five, frame, true, 0.2, 0.1, 0.1, m, w));
}

// Turn 0 points the u axis along +y; a triangle's tip lies on the -u side.
TEST(StarMeasure, TriangleTipPointsToNegativeY)
{
    const StarSector three = StarSector::of(3);
    StarFrame frame;
    ASSERT_TRUE(star_half_sizes(three, 0.5, 0.5, 0.0, false, frame));
    star_corners(0.0, 0.0, frame);
    double st;
    double ct;
    star_turn(0.0, st, ct);
    double m = 0.0;
    double w = 0.0;
    const auto inside = [&](double dx, double dy) {
        return star_measure(three, frame, false, 0.2, ct * dx + st * dy, ct * dy - st * dx, m, w);
    };
    EXPECT_TRUE(inside(0.0, -0.45));
    EXPECT_FALSE(inside(0.0, 0.3));
    EXPECT_TRUE(inside(0.0, 0.2));
}

} // namespace
