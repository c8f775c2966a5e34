// The colouring every shape shares, on its own: the bevel position with its flat-part word, and the
// composition of the colour over the background through the profile, as a table.
#include "PVNLibComponents/Shapes/ShapeSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PVNLib;
using namespace PVNLib::Shapes;

namespace
{

const double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(ShapeColouring, BevelPosition)
{
    struct Case
    {
        double m;
        double w;
        double t;
        bool flat;
    };
    const Case cases[] = {{0.05, 0.2, 0.25, false}, {0.2, 0.2, 1.0, true}, {0.3, 0.2, 1.0, true}, {0.1, 0.0, 1.0, true},
                          {0.1, -1.0, 1.0, true},   {NaN, 0.2, 1.0, true}, {0.1, NaN, 1.0, true}};
    const uint32_t salt = 0x1234;
    for (const Case& c : cases)
    {
        SampleRecord record;
        EXPECT_EQ(bevel_position(record, salt, c.m, c.w), c.t) << c.m << " " << c.w;
        EXPECT_EQ(record.checksum, c.flat ? merge_sample_checksum(0, salt ^ 2u) : 0u);
    }
    // A salt of 2 makes the flat word 0, which merges nothing.
    SampleRecord record;
    bevel_position(record, 2, 1.0, 0.5);
    EXPECT_EQ(record.checksum, 0u);
}

TEST(ShapeColouring, ColourOverBackground)
{
    struct Case
    {
        double c[4];
        double b[4];
        double p;
        bool clamp;
        double expected[4];
    };
    const Case cases[] = {
        // Transparent background: the colour keeps its RGB, the alpha follows the profile.
        {{0.2, 0.4, 0.6, 1.0}, {1.0, 1.0, 1.0, 0.0}, 1.0, false, {0.2, 0.4, 0.6, 1.0}},
        {{0.2, 0.4, 0.6, 1.0}, {1.0, 1.0, 1.0, 0.0}, 0.25, false, {0.2, 0.4, 0.6, 0.25}},
        // Opaque background: k C + (1 - k) B.
        {{0.2, 0.4, 0.6, 1.0}, {1.0, 0.0, 0.5, 1.0}, 0.25, false, {0.8, 0.1, 0.525, 1.0}},
        // A transparent colour leaves the background (alpha bA), also when both are transparent.
        {{0.2, 0.4, 0.6, 0.0}, {1.0, 0.0, 0.5, 0.5}, 1.0, false, {1.0, 0.0, 0.5, 0.5}},
        {{0.2, 0.4, 0.6, 0.0}, {0.1, 0.2, 0.3, 0.0}, 1.0, false, {0.1, 0.2, 0.3, 0.0}},
        // A profile above 1: the alpha is clamped, the RGB uses the unclamped coverage.
        {{0.5, 0.5, 0.5, 1.0}, {0.25, 0.25, 0.25, 1.0}, 2.0, false, {0.75, 0.75, 0.75, 1.0}},
        // A NaN profile: alpha 0 and the background's RGB.
        {{0.5, 0.5, 0.5, 1.0}, {0.25, 0.5, 0.75, 0.0}, NaN, false, {0.25, 0.5, 0.75, 0.0}},
        // HDR colour over an opaque background, unclamped and clamped.
        {{4.0, -1.0, 0.5, 1.0}, {0.0, 0.0, 1.0, 1.0}, 1.0, false, {4.0, -1.0, 0.5, 1.0}},
        {{4.0, -1.0, 0.5, 1.0}, {0.0, 0.0, 1.0, 1.0}, 1.0, true, {1.0, 0.0, 0.5, 1.0}},
    };
    for (const Case& c : cases)
    {
        SampleRecord record;
        compose(record, c.c, c.b, c.p, c.clamp);
        const double got[4] = {record.red, record.green, record.blue, record.alpha};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-12) << "case " << (&c - cases) << " channel " << i;
    }
}

TEST(ShapeColouring, TileCoordinate)
{
    EXPECT_EQ(tile_coordinate(-0.25), 0.75);
    EXPECT_EQ(tile_coordinate(0.75), 0.75);
    EXPECT_EQ(tile_coordinate(-1.0), 0.0);
    EXPECT_EQ(tile_coordinate(2.5), 0.5);
    EXPECT_TRUE(std::isnan(tile_coordinate(NaN)));
}

} // namespace
