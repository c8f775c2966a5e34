/*
 * Checks how XYAnchor::of_mode turns a mode and an output size in units into a scaling flag, two
 * scales and a unit, and how a mode outside the list is refused. Each accepted row starts with a
 * new anchor, so no value carries over from the row before.
 */
#include "PVNLibComponents/XYAnchor.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using PVNLib::XYAnchor;

struct AnchorCase
{
    uint32_t mode;
    double width;
    double height;
    bool scaling;
    double sx;
    double sy;
    double unit;
};

// A 1000 x 500 pixel output at 500 pixels per unit spans 2 x 1 units; an empty output spans nothing.
TEST(XYAnchor, ModesGiveTheirScalesAndUnit)
{
    // For 4 x 2 units, mode 1 scales both axes by 2, while mode 2 scales them by 4 and 2. An empty
    // output gives zeros, except in mode 0, which stays at 1.
    const AnchorCase cases[] = {
        {0, 2.0, 1.0, false, 1.0, 1.0, 1.0}, {1, 2.0, 1.0, true, 1.0, 1.0, 1.0}, {2, 2.0, 1.0, true, 2.0, 1.0, 1.0},
        {1, 4.0, 2.0, true, 2.0, 2.0, 2.0},  {2, 4.0, 2.0, true, 4.0, 2.0, 2.0}, {0, 0.0, 0.0, false, 1.0, 1.0, 1.0},
        {1, 0.0, 0.0, true, 0.0, 0.0, 0.0},  {2, 0.0, 0.0, true, 0.0, 0.0, 0.0},
    };
    for (const AnchorCase& c : cases)
    {
        XYAnchor anchor;
        ASSERT_TRUE(XYAnchor::of_mode(c.mode, c.width, c.height, anchor)) << c.mode;
        EXPECT_EQ(anchor.scaling, c.scaling) << c.mode << " " << c.width;
        EXPECT_EQ(anchor.sx, c.sx) << c.mode << " " << c.width;
        EXPECT_EQ(anchor.sy, c.sy) << c.mode << " " << c.width;
        EXPECT_EQ(anchor.unit, c.unit) << c.mode << " " << c.width;
    }
}

TEST(XYAnchor, ModeBeyondTheListIsRefused)
{
    XYAnchor anchor{true, 5.0, 6.0, 7.0};
    EXPECT_FALSE(XYAnchor::of_mode(3, 2.0, 1.0, anchor));
    EXPECT_EQ(anchor.sx, 5.0);
    try
    {
        PVNLib::throw_unexpected_anchor_mode(7, L"Offset4", L"Move");
        FAIL();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unexpected mode 7 in Offset4 'Move'.");
    }
}

} // namespace
