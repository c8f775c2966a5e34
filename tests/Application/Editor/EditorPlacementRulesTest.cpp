// Where the editor puts what it opens or makes: the value dialogs beside their control and then where they were
// closed, held on a display; a component made by a double click in the palette near the centre of the view.
#include "Application/Panels/EditorDialogPlacement.h"
#include "Application/Panels/EditorLayout.h"

#include "Zelk_Core/Math.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

using PVN::DialogRect;
using PVN::EditorDialogPlacement;

// Rectangles are given as left, top, right, bottom. The two screens meet at x = 1920, so a dialog
// can lie across both.
const DialogRect SCREEN{0, 0, 1920, 1080};
const DialogRect SECOND_SCREEN{1920, 0, 3840, 1080};
const DialogRect ANCHOR{900, 200, 1000, 220};
const DialogRect WORKSPACE{300, 400, 1200, 900};

TEST(EditorDialogPlacementTest, TheFirstRunOpensBesideTheControlAndLaterRunsWhereTheDialogWasClosed)
{
    EditorDialogPlacement placement;
    const DialogRect form{100, 100, 1300, 1000};
    const DialogRect dialog{0, 0, 400, 300};
    // The dialog keeps its size of 400 by 300, and its left edge lands at 1012, which is 12 to the
    // right of the anchor's edge at 1000.
    const DialogRect first =
        placement.place(EditorDialogPlacement::COLOR_PICKER, dialog, form, ANCHOR, WORKSPACE, {SCREEN});
    EXPECT_EQ(first, (DialogRect{1012, 570, 1412, 870}));
    // Placing a dialog ends its first show. The state is kept per dialog, so the curve editor is
    // still waiting for its own.
    EXPECT_FALSE(placement.is_first_show(EditorDialogPlacement::COLOR_PICKER));
    EXPECT_TRUE(placement.is_first_show(EditorDialogPlacement::CURVE_EDITOR));

    // Moved by the user and closed; the editor window moves before the next run: the dialog moves with it.
    placement.remember(EditorDialogPlacement::COLOR_PICKER, {200, 300, 600, 600}, form);
    // What is remembered is the offset from the form: 200 - 100 = 100 across and 300 - 100 = 200
    // down. With the form now at 150, 50 the dialog opens at 250, 250.
    const DialogRect moved_form{150, 50, 1350, 950};
    EXPECT_EQ(placement.place(EditorDialogPlacement::COLOR_PICKER, dialog, moved_form, ANCHOR, WORKSPACE, {SCREEN}),
              (DialogRect{250, 250, 650, 550}));
    // A dialog already at its remembered offsets stays.
    const DialogRect kept{250, 250, 650, 550};
    EXPECT_EQ(placement.place(EditorDialogPlacement::COLOR_PICKER, kept, moved_form, ANCHOR, WORKSPACE, {SCREEN}),
              kept);
}

TEST(EditorDialogPlacementTest, ARememberedPlaceIsHeldOnTheDisplayThatHoldsMostOfTheDialog)
{
    const DialogRect form{100, 100, 1300, 1000};
    struct Case
    {
        const char* name;
        DialogRect closed;
        // Only the size of this rectangle shows in the expected results; the position comes from
        // the remembered place.
        DialogRect dialog;
        std::vector<DialogRect> displays;
        DialogRect expected;
    };
    // A dialog is shifted, not shrunk: a right edge at 2100 is 180 past 1920, so left goes from
    // 1700 to 1520. One larger than the display starts at its top left corner and runs over. From
    // 1800 to 2200, 120 pixels lie on the first screen and 280 on the second, so the second holds
    // it. With no overlap the first display in the list counts as the main one, here
    // SECOND_SCREEN, and 3840 - 400 gives 3440.
    const std::vector<Case> cases = {
        {"past the right edge", {1700, 300, 2100, 600}, {0, 0, 400, 300}, {SCREEN}, {1520, 300, 1920, 600}},
        {"past the bottom edge", {200, 900, 600, 1200}, {0, 0, 400, 300}, {SCREEN}, {200, 780, 600, 1080}},
        {"larger than the display", {-50, -50, 2050, 1250}, {0, 0, 2100, 1300}, {SCREEN}, {0, 0, 2100, 1300}},
        {"mostly on the second display",
         {1800, 300, 2200, 600},
         {0, 0, 400, 300},
         {SCREEN, SECOND_SCREEN},
         {1920, 300, 2320, 600}},
        {"on no display: the main one",
         {5000, 300, 5400, 600},
         {0, 0, 400, 300},
         {SECOND_SCREEN, SCREEN},
         {3440, 300, 3840, 600}},
    };
    for (const Case& one : cases)
    {
        SCOPED_TRACE(one.name);
        EditorDialogPlacement placement;
        // This run uses up the first show, so that the next call takes the remembered place and
        // not the one beside the control. The form does not move in between, so the offsets lead
        // back to the closed rectangle before it is fitted to a display.
        placement.place(EditorDialogPlacement::CURVE_EDITOR, one.dialog, form, ANCHOR, WORKSPACE, one.displays);
        placement.remember(EditorDialogPlacement::CURVE_EDITOR, one.closed, form);
        EXPECT_EQ(
            placement.place(EditorDialogPlacement::CURVE_EDITOR, one.dialog, form, ANCHOR, WORKSPACE, one.displays),
            one.expected);
    }
}

TEST(EditorLayoutTest, ADoubleClickedComponentLiesNearTheViewsCentreDrawnFromTheFormsGenerator)
{
    struct Case
    {
        PVN::EditorLayout::Point origin;
        double width;
        double height;
        std::int32_t zoom;
        PVN::EditorLayout::Point centre;
    };
    // The centre is the origin plus half the size, cut to a whole number, times two to the power
    // of zoom. In the last case 99 / 2 gives 49, 49 * 4 = 196 and -100 + 196 = 96. Doubling before
    // the cut would give 98.
    const std::vector<Case> cases = {
        {{0, 0}, 400, 300, 0, {200, 150}},
        {{10, -20}, 401.5, 301.9, 1, {410, 280}},
        {{-100, 50}, 99, 60, 2, {96, 170}},
    };
    for (const Case& one : cases)
    {
        std::uint32_t state = 20261219;
        // A second copy of the state repeats the draws outside the function. The x offset must be
        // drawn before the y offset, and equal states at the end show that the function advanced
        // the generator by the same two steps.
        std::uint32_t draws = state;
        const double dx = static_cast<double>(Zelk::Math::next_random_int(draws) % 200) - 100;
        const double dy = static_cast<double>(Zelk::Math::next_random_int(draws) % 200) - 100;
        const PVN::EditorLayout::Point point =
            PVN::EditorLayout::double_click_position(one.origin, one.width, one.height, one.zoom, state);
        EXPECT_EQ(point, (PVN::EditorLayout::Point{one.centre.x + dx, one.centre.y + dy}));
        EXPECT_EQ(state, draws);
    }
    // Over many draws the offsets cover -100 to 99 and no more.
    std::uint32_t state = 7;
    std::set<double> offsets;
    for (int draw = 0; draw < 20000; ++draw)
    {
        // With origin and size at zero the centre is 0, 0, so the returned coordinates are the
        // offsets themselves.
        const auto point = PVN::EditorLayout::double_click_position({0, 0}, 0, 0, 0, state);
        offsets.insert(point.x);
        offsets.insert(point.y);
    }
    // The set is sorted, so its ends are the smallest and largest offset. The remainder of 200
    // runs from 0 to 199, which gives -100 to 99 and 200 different values; 100 itself does not
    // occur. The fixed seed makes the run repeatable.
    EXPECT_EQ(*offsets.begin(), -100);
    EXPECT_EQ(*offsets.rbegin(), 99);
    EXPECT_EQ(offsets.size(), 200u);
}

} // namespace
