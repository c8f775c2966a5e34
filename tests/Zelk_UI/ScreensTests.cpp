#include "Zelk_UI/Screens.h"

#include <gtest/gtest.h>

namespace {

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
    const Case cases[] = {
        {"inside the primary stays", {100, 100, 1200, 800}, &two, {100, 100, 1200, 800}},
        {"inside the second stays", {2000, 50, 1000, 700}, &two, {2000, 50, 1000, 700}},
        {"under the panel moves down", {100, 0, 1200, 800}, &two, {100, 30, 1200, 800}},
        {"past the right edge of the second moves in", {3000, 100, 800, 600}, &two, {2400, 100, 800, 600}},
        {"across both goes to the larger share", {1500, 100, 1000, 600}, &two, {1920, 100, 1000, 600}},
        {"on the second display now gone comes back centred on the primary", {2000, 50, 1000, 700}, &primary_only,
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

}  // namespace
