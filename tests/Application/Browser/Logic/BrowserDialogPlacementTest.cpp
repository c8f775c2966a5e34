// Where the colour picker, the curve editor and the placement window open beside a control.
#include "Application/Browser/Logic/DialogPlacement.h"

#include <gtest/gtest.h>

namespace
{

namespace P = PVN::DialogPlacement;
using Rect = Controls::ControlRect;

TEST(BrowserDialogPlacementTest, FirstTimeBesideTheControlAboveTheViewsBottom)
{
    EXPECT_EQ(P::first({0, 0, 300, 200}, 512, 700), (Rect{512, 500, 812, 700}));
}

TEST(BrowserDialogPlacementTest, LaterAtTheStoredOffsetInsideTheDisplay)
{
    const Rect display{0, 0, 1920, 1080};
    const Rect window{100, 100, 1300, 900};
    struct Case
    {
        const char* name;
        Rect dialog;
        Rect window;
        P::Offset stored;
        Rect expected;
    };
    const Case cases[] = {
        // Already at the offset: kept even when it sticks out.
        {"unchanged", {1800, 600, 2100, 800}, window, {1700, -100}, {1800, 600, 2100, 800}},
        {"moved with the window", {0, 0, 300, 200}, window, {50, -20}, {150, 680, 450, 880}},
        {"pulled left", {0, 0, 300, 200}, {1500, 100, 1900, 900}, {300, 0}, {1620, 700, 1920, 900}},
        {"pulled up", {0, 0, 300, 200}, {100, 500, 900, 1050}, {0, 100}, {100, 880, 400, 1080}},
        {"pulled right", {0, 0, 300, 200}, {-400, 100, 500, 900}, {100, 0}, {0, 700, 300, 900}},
        {"pulled down", {0, 0, 300, 200}, {100, -300, 900, 150}, {0, 0}, {100, 0, 400, 200}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(P::later(test.dialog, test.window, test.stored, display), test.expected) << test.name;
    EXPECT_EQ(P::offset_of({150, 680, 450, 880}, window), (P::Offset{50, -20}));
}

} // namespace
