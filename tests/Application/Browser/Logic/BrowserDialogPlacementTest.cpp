// Where the Settings page's colour picker and curve editor open beside a control: the first time 12 units right
// of the anchor and 30 above the active view's bottom, later at the offset from the main window they had when
// they last closed, pulled back inside the display.
#include "Application/Panels/EditorDialogPlacement.h"

#include <gtest/gtest.h>

namespace
{

using PVN::DialogRect;
using PVN::EditorDialogPlacement;

TEST(BrowserDialogPlacementTest, FirstTimeBesideTheControlAboveTheViewsBottom)
{
    EditorDialogPlacement placement;
    // A colour map control's anchor ends at its preview's width (38) from the map control's left edge.
    const DialogRect anchor{462, 300, 462 + 38, 319};
    EXPECT_EQ(placement.place(EditorDialogPlacement::COLOR_PICKER, {0, 0, 300, 200}, {0, 0, 1200, 800}, anchor,
                              {300, 100, 1200, 730}, {{0, 0, 1920, 1080}}),
              (DialogRect{512, 500, 812, 700}));
    EXPECT_FALSE(placement.is_first_show(EditorDialogPlacement::COLOR_PICKER));
    EXPECT_TRUE(placement.is_first_show(EditorDialogPlacement::CURVE_EDITOR));
}

TEST(BrowserDialogPlacementTest, LaterAtTheStoredOffsetInsideTheDisplay)
{
    const DialogRect display{0, 0, 1920, 1080};
    const DialogRect window{100, 100, 1300, 900};
    struct Case
    {
        const char* name;
        DialogRect dialog;
        DialogRect window;
        double offset_x;
        double offset_y;
        DialogRect expected;
    };
    const Case cases[] = {
        // Already at the offset: kept even when it sticks out.
        {"unchanged", {1800, 600, 2100, 800}, window, 1700, -100, {1800, 600, 2100, 800}},
        {"moved with the window", {0, 0, 300, 200}, window, 50, -20, {150, 680, 450, 880}},
        {"pulled left", {0, 0, 300, 200}, {1500, 100, 1900, 900}, 300, 0, {1620, 700, 1920, 900}},
        {"pulled up", {0, 0, 300, 200}, {100, 500, 900, 1050}, 0, 100, {100, 880, 400, 1080}},
        {"pulled right", {0, 0, 300, 200}, {-400, 100, 500, 900}, 100, 0, {0, 700, 300, 900}},
        {"pulled down", {0, 0, 300, 200}, {100, -300, 900, 150}, 0, 0, {100, 0, 400, 200}},
    };
    for (const Case& test : cases)
    {
        EditorDialogPlacement placement;
        placement.place(EditorDialogPlacement::CURVE_EDITOR, {0, 0, 300, 200}, test.window, {}, {}, {display});
        // The offset remembered at the last close.
        placement.remember(EditorDialogPlacement::CURVE_EDITOR,
                           {test.window.left + test.offset_x, 0, test.window.left + test.offset_x + 300,
                            test.window.bottom + test.offset_y},
                           test.window);
        EXPECT_EQ(placement.place(EditorDialogPlacement::CURVE_EDITOR, test.dialog, test.window, {}, {}, {display}),
                  test.expected)
            << test.name;
    }
}

} // namespace
