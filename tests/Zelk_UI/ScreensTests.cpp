/*
 * Checks that stored window places are brought back onto the displays that exist now. The first
 * test passes plain rectangles through clamp_to_screens; the second passes placements through
 * fit_placement_to_screens, where the position is that of the whole frame but the size is that of
 * the client, and the margins make up the difference. Both run a table of cases and compare field
 * by field, tagging a failure with the case's description.
 */
#include "Zelk_UI/Screens.h"

#include <gtest/gtest.h>

namespace
{

using Zelk::NativeRect;

TEST(ScreensTest, StoredWindowRectanglesComeBackOnAVisibleDisplay)
{
    // The primary display (with a 30-point panel on top) and a second one to its right.
    const std::vector<NativeRect> two = {{0, 30, 1920, 1050}, {1920, 0, 1280, 1024}};
    const std::vector<NativeRect> primary_only = {two[0]};
    struct Case
    {
        const char* what;
        NativeRect stored;
        const std::vector<NativeRect>* screens;
        NativeRect expected;
    };
    // The second display spans x 1920 to 3200, so a window 800 wide past its edge lands at 3200 -
    // 800 = 2400. The one across both has 420 of its width on the primary and 580 on the second,
    // so it goes to the second. A rectangle touching no display is centred: (1920 - 1000) / 2 =
    // 460 and 30 + (1050 - 700) / 2 = 205.
    const Case cases[] = {
        {"inside the primary stays", {100, 100, 1200, 800}, &two, {100, 100, 1200, 800}},
        {"inside the second stays", {2000, 50, 1000, 700}, &two, {2000, 50, 1000, 700}},
        {"under the panel moves down", {100, 0, 1200, 800}, &two, {100, 30, 1200, 800}},
        {"past the right edge of the second moves in", {3000, 100, 800, 600}, &two, {2400, 100, 800, 600}},
        {"across both goes to the larger share", {1500, 100, 1000, 600}, &two, {1920, 100, 1000, 600}},
        {"on the second display now gone comes back centred on the primary",
         {2000, 50, 1000, 700},
         &primary_only,
         {460, 205, 1000, 700}},
        {"above every display comes back on the primary", {100, -2000, 1200, 800}, &two, {360, 155, 1200, 800}},
        {"larger than the display shrinks to it", {-50, -50, 2500, 1400}, &primary_only, {0, 30, 1920, 1050}},
    };
    for (const Case& test : cases)
    {
        const NativeRect placed = Zelk::clamp_to_screens(test.stored, *test.screens);
        EXPECT_EQ(placed.x, test.expected.x) << test.what;
        EXPECT_EQ(placed.y, test.expected.y) << test.what;
        EXPECT_EQ(placed.width, test.expected.width) << test.what;
        EXPECT_EQ(placed.height, test.expected.height) << test.what;
    }
    // Without displays (a headless program) the place is kept.
    const NativeRect far{5000, 5000, 300, 200};
    const NativeRect kept = Zelk::clamp_to_screens(far, {});
    EXPECT_EQ(kept.x, far.x);
    EXPECT_EQ(kept.y, far.y);
}

TEST(ScreensTest, AStoredPlacementKeepsTheWholeFrameOnADisplay)
{
    // A title bar of 22 and a menu bar of 25 above the client, borders of 1.
    const Zelk::FrameMargins margins{1, 47, 1, 1};
    const std::vector<NativeRect> large = {{0, 0, 1600, 1000}};
    const std::vector<NativeRect> small = {{0, 0, 1280, 800}};
    struct Case
    {
        const char* what;
        Zelk::WindowPlacement stored;
        const std::vector<NativeRect>* screens;
        Zelk::WindowPlacement expected;
    };
    // A 1199 x 734 client has a frame of 1201 x 782. On the large display it moves in to 1600 -
    // 1201 = 399, or is centred at 399 / 2 = 199, rounded down, and 218 / 2 = 109. An oversized
    // client is cut to 1600 - 2 = 1598 by 1000 - 48 = 952.
    const Case cases[] = {
        {"on the display stays", {200, 100, 1199, 734}, &large, {200, 100, 1199, 734}},
        {"title bar above the display moves down", {200, -41, 1199, 734}, &large, {200, 0, 1199, 734}},
        {"partly off the right moves in", {1000, 100, 1199, 734}, &large, {399, 100, 1199, 734}},
        {"fully off the display comes back centred", {5000, 4000, 1199, 734}, &large, {199, 109, 1199, 734}},
        {"larger than the display shrinks to it", {0, 0, 1800, 1100}, &large, {0, 0, 1598, 952}},
        {"a smaller display than before moves it up and left", {300, 200, 1199, 734}, &small, {79, 18, 1199, 734}},
        {"a maximized window's full-screen place fits", {0, -21, 1600, 953}, &large, {0, 0, 1598, 952}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        const Zelk::WindowPlacement placed = Zelk::fit_placement_to_screens(test.stored, margins, *test.screens);
        EXPECT_EQ(placed.left, test.expected.left);
        EXPECT_EQ(placed.top, test.expected.top);
        EXPECT_EQ(placed.client_width, test.expected.client_width);
        EXPECT_EQ(placed.client_height, test.expected.client_height);
    }
    // The client never shrinks below the window's minimum size.
    const Zelk::WindowPlacement tiny =
        Zelk::fit_placement_to_screens({0, 0, 1199, 734}, margins, {{0, 0, 800, 600}}, 1106, 578);
    // An 800 x 600 display has room for a client of 798 x 552, but the minimum of 1106 x 578 wins,
    // even though the frame then reaches past the display.
    EXPECT_EQ(tiny.client_width, 1106);
    EXPECT_EQ(tiny.client_height, 578);
}

} // namespace
