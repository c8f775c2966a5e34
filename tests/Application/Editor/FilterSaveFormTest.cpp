/*
 * Checks the dialog that names a filter and picks the category to save it in, from its category
 * tree and result to its drawing, layout, focus and keys. Each test builds the dialog on the
 * fixture's browser window and ends by releasing it. Most hand it a new filter and a category
 * through fill, then read the tree model, the pixels or take_result; the modal tests use run or
 * show_modal instead. Those two calls block, so the steps meant for the open dialog are queued
 * with later beforehand, and one of them must close it. The storage's root mode is shared state
 * that filling the dialog touches.
 */
#include "Application/Editor/FilterSaveForm.h"
#include "Application/Services/ServicesHost.h"

#include "../Browser/BrowserWindowFixture.h"
#include "../DialogTestSupport.h"

#include "Controls/Lists/TreeView.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/LocalizedEdit.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"

#include "support/ControlEvents.h"

#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;

// Adds nothing to the browser fixture; it only gives these tests a suite name of their own.
class FilterSaveFormTest : public BrowserMessagesTest
{
};

TEST_F(FilterSaveFormTest, ListsTheUserCategoriesRefusesAnEmptyNameAndGivesARootsDefaultCategory)
{
    PVN::FilterSaveForm dialog(&window->get_form(), PVN::ServicesHost::get(), window->get_visual());
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    // The dialog lists the user's roots while it runs; the storage's own mode comes back once it has run.
    const std::int32_t mode = storage().get_root_mode();
    // The mode is expected to read 0 while the dialog runs, so a start at 0 would make both the
    // switch and the return to the old mode impossible to see.
    ASSERT_NE(mode, 0);
    // Neither 0 nor a value the callback is expected to store, so a callback that did not run
    // fails the check below.
    std::int32_t running = -1;
    ParvaneApplicationTest::later({[&] {
        running = storage().get_root_mode();
        dialog.get_form().set_modal_result(Controls::MODAL_RESULT_CANCEL);
    }});
    PVNLib::FilterCategory* chosen = my_filters();
    EXPECT_FALSE(dialog.run(*filter, chosen));
    EXPECT_EQ(running, 0);
    EXPECT_EQ(storage().get_root_mode(), mode);
    // fill returns the mode the storage had when it was called. A caller that does not go through
    // run can hand it back with set_root_mode, as the focus test does.
    EXPECT_EQ(dialog.fill(*filter, my_filters()), mode);

    // Only the user's own categories: the user root and what lies under it, the chosen one selected.
    Controls::TreeModel& model = dialog.get_tree().model();
    ASSERT_NE(model.get_selected_item(), nullptr);
    EXPECT_EQ(model.get_selected_item()->data, my_filters());
    ASSERT_NE(model.find_item_by_data(storage().get_user_root()), nullptr);
    EXPECT_EQ(model.find_item_by_data(storage().get_library_root()), nullptr);

    // The new filter has no name and nothing was typed, so confirm reports the message and returns
    // false.
    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"Please specify the filter name."});

    dialog.get_name_edit().set_localized_text(Zelk::LocalizedString(L"Sunset"));
    EXPECT_TRUE(dialog.confirm());
    // With the user root selected, take_result must not hand back the root itself but the category
    // the root names as its default. It also writes the typed name into the filter.
    model.select_item(model.find_item_by_data(storage().get_user_root()));
    EXPECT_EQ(dialog.take_result(*filter), my_filters());
    EXPECT_EQ(filter->get_name(), L"Sunset");
    dialog.release();
}

TEST_F(FilterSaveFormTest, TheTreeDrawsItsRowsWithTheChosenCategorySelected)
{
    PVN::FilterSaveForm dialog(&window->get_form(), PVN::ServicesHost::get(), window->get_visual());
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    dialog.fill(*filter, my_filters());
    dialog.get_form().show(Controls::SHOW_NORMAL);
    Controls::TreeView& tree = dialog.get_tree();
    const QImage image = tree.get_handle().get_view()->get_native_view()->grab().toImage();
    dialog.get_form().show(Controls::SHOW_HIDE);
    // The grabbed image is measured in device pixels and the tree in points. An image 400 wide of
    // a tree 200 wide gives a scale of 2.
    const double scale = double(image.width()) / tree.get_client_rect().width();
    Controls::TreeModel& model = tree.model();
    const auto row_pixels = [&](const void* data) {
        const double top = model.get_item_top(model.find_item_by_data(data));
        std::vector<std::array<int, 3>> pixels;
        for (int y = int((top + 2) * scale); y < int((top + 18) * scale); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels.push_back(ParvaneTest::rgb_at(image, x, y));
        return pixels;
    };
    const auto rgb = [](Controls::RGBColor colour) {
        return std::array<int, 3>{colour.red, colour.green, colour.blue};
    };
    const std::array<int, 3> empty = rgb(Controls::Utils::get_system_color(0));
    const auto drawn = [&](const std::vector<std::array<int, 3>>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [&](const auto& pixel) { return pixel != empty; });
    };
    // The root's row shows its picture and its name; the chosen category's row stands out as selected.
    EXPECT_GT(drawn(row_pixels(storage().get_user_root())), 40);
    const std::vector<std::array<int, 3>> chosen = row_pixels(my_filters());
    // The selection is matched by exact colour, so this blend has to be computed just as the
    // tree's drawing does it.
    const std::array<int, 3> selected = rgb(
        Controls::Utils::blend_colors(Controls::Utils::get_system_color(0), Controls::Utils::get_system_color(4), 20));
    // The picture and the name cover part of the selected row, so more than half of the pixels is
    // asked for, not all of them.
    EXPECT_GT(std::count(chosen.begin(), chosen.end(), selected), static_cast<long>(chosen.size() / 2));
    // Below the rows the tree is empty.
    EXPECT_EQ(ParvaneTest::rgb_at(image, image.width() / 2, image.height() - 3), empty);
    dialog.release();
}

// The dialog's rows keep fixed places from the row's corner: a folder's picture ends 3 points before its name,
// which starts 32 points in; the tree indents a sub-folder's row by 10 and nothing more.
TEST_F(FilterSaveFormTest, ARowsPictureStandsThirteenPointsInFromItsCorner)
{
    PVN::FilterSaveForm dialog(&window->get_form(), PVN::ServicesHost::get(), window->get_visual());
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    dialog.fill(*filter, my_filters());
    Controls::TreeView& tree = dialog.get_tree();
    Controls::TreeModel& model = tree.model();
    // A selected row has a tinted background, which would count as drawn in every strip measured
    // below.
    model.select_item(nullptr);
    const Controls::TreeView::Item* row = model.find_item_by_data(my_filters());
    ASSERT_NE(row, nullptr);
    // The expected places hold for one level of indent, and for a row without children, which has
    // nothing to draw before its picture.
    ASSERT_EQ(model.get_depth(row), 1);
    ASSERT_TRUE(row->children.empty());
    dialog.get_form().show(Controls::SHOW_NORMAL);
    const QImage image = tree.get_handle().get_view()->get_native_view()->grab().toImage();
    dialog.get_form().show(Controls::SHOW_HIDE);
    const double scale = double(image.width()) / tree.get_client_rect().width();
    const Controls::RGBColor control = Controls::Utils::get_system_color(0);
    const std::array<int, 3> empty{control.red, control.green, control.blue};
    const double top = model.get_item_top(row);
    // Counts the pixels that differ from the background in a vertical strip of the row; left and
    // right are in points from the tree's edge, right excluded.
    const auto drawn = [&](double left, double right) {
        int count = 0;
        for (int y = int((top + 2) * scale); y < int((top + 18) * scale); ++y)
            for (int x = int(left * scale); x < int(right * scale); ++x)
                count += ParvaneTest::rgb_at(image, x, y) != empty ? 1 : 0;
        return count;
    };
    // The row starts at 10; without sub-folders nothing stands before the picture at 10 + 13.
    EXPECT_EQ(drawn(0, 22), 0);
    // The name starts at 10 + 32 = 42 and the picture ends 3 before it, at 39. The strip from 24
    // to 38 therefore stays one point inside the picture's edges at 23 and 39.
    EXPECT_GT(drawn(24, 38), 20);
    // Starts 2 points after the name's start at 42, well clear of the picture.
    EXPECT_GT(drawn(44, tree.get_client_rect().width()), 20);
    dialog.release();
}

TEST_F(FilterSaveFormTest, AProjectFolderARootOrNoCategoryListTheProjectsCategoriesOnly)
{
    window->new_project();
    PVN::FilterSaveForm dialog(&window->get_form(), PVN::ServicesHost::get(), window->get_visual());
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    // The cast is unchecked: it relies on the storage's project root being of this class once a
    // project exists.
    PVNLib::FilterCategory* folder =
        static_cast<PVNLib::FilterCategoryProjectRoot*>(storage().get_project_root())->get_default_category();
    dialog.fill(*filter, folder);
    Controls::TreeModel& model = dialog.get_tree().model();
    ASSERT_EQ(model.get_root_count(), 1u);
    EXPECT_EQ(model.get_root(0)->data, storage().get_project_root());
    ASSERT_NE(model.get_selected_item(), nullptr);
    EXPECT_EQ(model.get_selected_item()->data, folder);
    EXPECT_EQ(dialog.take_result(*filter), folder);
    // Only a user category lists the user's roots: the user root itself is not one.
    const std::vector<PVNLib::FilterCategory*> givens{storage().get_user_root(), nullptr};
    for (PVNLib::FilterCategory* given : givens)
    {
        // The same dialog is filled again, so the list must be replaced, not added to: one root
        // remains, and the folder selected by the first fill is no longer selected.
        dialog.fill(*filter, given);
        ASSERT_EQ(model.get_root_count(), 1u);
        EXPECT_EQ(model.get_root(0)->data, storage().get_project_root());
        EXPECT_EQ(model.get_selected_item(), nullptr);
    }
    dialog.release();
}

// The dialog may be enlarged, down to 300 x 200 at least: the name field widens, the category frame and its tree
// grow both ways and the two buttons keep their distance to the lower right corner.
TEST_F(FilterSaveFormTest, AnEnlargedDialogWidensTheNameGrowsTheTreeAndKeepsTheButtonsAtTheCorner)
{
    PVN::FilterSaveForm dialog(&window->get_form(), PVN::ServicesHost::get(), window->get_visual());
    Controls::Form& form = dialog.get_form();
    double min_width = 0;
    double min_height = 0;
    double max_width = 0;
    double max_height = 0;
    form.get_size_limits(min_width, min_height, max_width, max_height);
    const Controls::ControlRect frame_rect = form.get_bounds();
    const Controls::ControlRect client = form.get_client_rect();
    // The limits apply to the whole window, so the border is taken off first. With a frame 16
    // wider than its client area, a minimum of 316 means 300 inside.
    EXPECT_EQ(min_width - (frame_rect.width() - client.width()), 300);
    EXPECT_EQ(min_height - (frame_rect.height() - client.height()), 200);
    // A maximum of 0 sets no upper bound; the form grows to 600 x 400 below.
    EXPECT_EQ(max_width, 0);
    EXPECT_EQ(max_height, 0);
    EXPECT_EQ(client.width(), 400);
    EXPECT_EQ(client.height(), 260);

    // The frame is reached as the tree's parent, and the buttons are looked up by caption among
    // the frame's siblings.
    Controls::Control& frame = *dialog.get_tree().get_parent();
    const auto button = [&](const wchar_t* caption) -> Controls::Control* {
        for (Controls::ChildControl* child : frame.get_parent()->get_children())
            if (auto* push = dynamic_cast<Controls::PushButton*>(child); push != nullptr && push->get_text() == caption)
                return push;
        return nullptr;
    };
    ASSERT_NE(button(L"Save"), nullptr);
    ASSERT_NE(button(L"Cancel"), nullptr);
    // Each control's edges at the start, and which of them follow the dialog's right and bottom edges.
    struct Follower
    {
        const char* what;
        Controls::Control* control;
        // A control with both left and right set moves with the dialog's edge; one with right
        // alone keeps its left edge and widens. Top and bottom work alike.
        bool left;
        bool top;
        bool right;
        bool bottom;
        Controls::ControlRect start;
    };
    std::vector<Follower> followers = {
        {"name", &dialog.get_name_edit(), false, false, true, false, {}},
        {"frame", &frame, false, false, true, true, {}},
        {"tree", &dialog.get_tree(), false, false, true, true, {}},
        {"Save", button(L"Save"), true, true, true, true, {}},
        {"Cancel", button(L"Cancel"), true, true, true, true, {}},
    };
    // The starting edges must be read before the first resize, since all later sizes are compared
    // with them.
    for (Follower& follower : followers)
        follower.start = follower.control->get_bounds();
    form.show(Controls::SHOW_NORMAL);
    struct Size
    {
        double width;
        double height;
    };
    // Larger, then close to the minimum, then the opening size again, which shows that repeated
    // resizing leaves no drift.
    for (const Size size : {Size{600, 400}, Size{310, 210}, Size{400, 260}})
    {
        form.set_client_rect({0, 0, size.width, size.height});
        // Delivers the events Qt has posted, so that the bounds are read after any layout work
        // they bring.
        QCoreApplication::processEvents();
        EXPECT_EQ(form.get_client_rect().width(), size.width);
        EXPECT_EQ(form.get_client_rect().height(), size.height);
        const double dx = size.width - 400;
        const double dy = size.height - 260;
        for (const Follower& follower : followers)
        {
            const Controls::ControlRect bounds = follower.control->get_bounds();
            using Edges = std::array<double, 4>;
            const Edges edges{bounds.left, bounds.top, bounds.right, bounds.bottom};
            // At 600 x 400, dx is 200 and dy is 140: Save moves by both, while the tree keeps its
            // upper left corner and its lower right one moves. At 310 x 210 the shifts are -90 and
            // -50.
            const Edges wanted{
                follower.start.left + (follower.left ? dx : 0), follower.start.top + (follower.top ? dy : 0),
                follower.start.right + (follower.right ? dx : 0), follower.start.bottom + (follower.bottom ? dy : 0)};
            EXPECT_EQ(edges, wanted) << follower.what << " at " << size.width << " x " << size.height;
        }
    }
    form.show(Controls::SHOW_HIDE);
    dialog.release();
}

TEST_F(FilterSaveFormTest, TheNameFieldTakesTheFocusEachTimeTheDialogIsShown)
{
    PVN::FilterSaveForm dialog(&window->get_form(), PVN::ServicesHost::get(), window->get_visual());
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    QWidget* name = dialog.get_name_edit().get_handle().get_view()->get_native_view();
    std::vector<bool> focused;
    // The second showing is the real test, because the first one ends with the focus on the tree.
    for (int run = 0; run < 2; ++run)
    {
        ParvaneApplicationTest::later({[&] {
                                           // The window's own focus: no window of the offscreen platform is active.
                                           QWidget* focus = name->window()->focusWidget();
                                           // The focus may sit on a widget inside the name field.
                                           // isAncestorOf is false for the widget itself, so both
                                           // cases are checked.
                                           focused.push_back(focus != nullptr &&
                                                             (focus == name || name->isAncestorOf(focus)));
                                       },
                                       [&] {
                                           // The tree has the focus last: the next showing gives it to the name
                                           // field again.
                                           dialog.get_tree().set_focus();
                                           dialog.get_form().set_modal_result(Controls::MODAL_RESULT_CANCEL);
                                       }});
        // Shown by the form itself, not through run: the focus follows the showing.
        const std::int32_t mode = dialog.fill(*filter, my_filters());
        dialog.get_form().show_modal(Controls::SHOW_NORMAL);
        // Only run puts the mode back by itself, so it is done by hand here, before the next fill
        // reads it.
        storage().set_root_mode(mode);
    }
    // Comparing the whole vector also shows that the check ran once in each showing.
    EXPECT_EQ(focused, (std::vector<bool>{true, true}));
    dialog.release();
}

TEST_F(FilterSaveFormTest, EscapeWithAModifierLeavesItOpenAndEscapeAloneCancels)
{
    PVN::FilterSaveForm dialog(&window->get_form(), PVN::ServicesHost::get(), window->get_visual());
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    std::vector<std::int32_t> after_modified;
    ParvaneApplicationTest::later({[&] {
        for (const Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
        {
            ParvaneApplicationTest::press_key(dialog.get_form(), Qt::Key_Escape, modifier);
            // The result is read after each key press; 0 means that nothing has asked the dialog
            // to close.
            after_modified.push_back(dialog.get_form().get_modal_result());
        }
        // This press ends run; without it the call below would go on waiting.
        ParvaneApplicationTest::press_key(dialog.get_form(), Qt::Key_Escape);
    }});
    PVNLib::FilterCategory* chosen = my_filters();
    EXPECT_FALSE(dialog.run(*filter, chosen));
    EXPECT_EQ(after_modified, (std::vector<std::int32_t>{0, 0, 0}));
    dialog.release();
}

} // namespace
