// The workspace's view, stored layout, selection and painting on example filters.
#include "WorkspaceTestSupport.h"

#include "support/ExceptionMessage.h"
#include "support/LayeredPlacement.h"

#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/GroupBar.h"
#include "Controls/Workspace/InfoArea.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include <algorithm>
#include <array>
#include <map>

namespace
{

using namespace WorkspaceTests;
using ParvaneTest::message_of;
using Rect = Controls::FilterEditor::Rect;

bool same_rect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WorkspaceFixture, LayoutRoundTripsThroughTheFilterItem)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->set_item_rectangle(*manager->get_component(L"warm"), {-400.7, 33.2, 0, 0});
    editor->set_zoom(2, {-100, -50});
    editor->save_viewport();
    PVNLib::Serialization::DataItem layout(L"FilterEditor");
    editor->save_layout(layout);
    const auto rectangles = editor->get_item_rectangles();

    editor->set_component_manager(manager.get());
    for (const auto& [name, rect] : editor->get_item_rectangles())
        EXPECT_EQ(double(rect.left), 0) << std::string(name.begin(), name.end());
    editor->load_layout(layout);
    for (const auto& [name, rect] : editor->get_item_rectangles())
    {
        const Rect& expected = rectangles.at(name);
        // Positions come back truncated to whole units.
        EXPECT_EQ(double(rect.left), double(int(double(expected.left))));
        EXPECT_EQ(double(rect.top), double(int(double(expected.top))));
    }
    Controls::FilterEditor::Viewport* top = editor->find_viewport(L"");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->zoom_level, 2u);
    EXPECT_EQ(top->origin_x, -100);
    EXPECT_TRUE(layout.has_item(L"ThumbnailSize"));
}

// Items are read in name order: a resizable item without its width or height stops the reading; the items
// read before it keep their new places, the ones after keep their old ones, and an unknown id is ignored.
TEST_F(WorkspaceFixture, LayoutReadingStopsAtAResizableItemWithoutItsSize)
{
    namespace S = PVNLib::Serialization;
    struct Case
    {
        const char* missing;
        const wchar_t* message;
    };
    open("groups/GroupedBlend.pvxml");
    const double warm_x = double(editor->find_item_info(L"warm").get_position().x);
    for (const Case& c : {Case{"width", L"Failed to get width of resizable component."},
                          Case{"height", L"Failed to get height of resizable component."}})
    {
        S::DataItem layout(L"FilterEditor");
        auto& canvas = layout.add_unique_item(L"Canvas");
        canvas.add_parameter(S::TYPE_INTEGER, L"left").set_integer(10);
        canvas.add_parameter(S::TYPE_INTEGER, L"top").set_integer(20);
        canvas.add_parameter(S::TYPE_UNSIGNED, L"zoom_factor").set_unsigned(3);
        auto add_item = [&layout](const wchar_t* id, int64_t left) -> S::DataItem& {
            auto& item = layout.add_item(L"Item");
            item.add_parameter(S::TYPE_ID, L"id").set_id(id);
            auto& position = item.add_unique_item(L"Position");
            position.add_parameter(S::TYPE_INTEGER, L"left").set_integer(left);
            position.add_parameter(S::TYPE_INTEGER, L"top").set_integer(-32);
            return position;
        };
        add_item(L"no such component", 5);
        add_item(L"blend", 48);
        add_item(L"warm", 96);
        auto& note = add_item(L"note 01", 0);
        note.add_parameter(S::TYPE_INTEGER, std::string(c.missing) == "width" ? L"height" : L"width").set_integer(80);
        try
        {
            editor->load_layout(layout);
            ADD_FAILURE() << c.missing;
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), c.message);
        }
        EXPECT_EQ(editor->find_viewport(L"")->zoom_level, 3u) << c.missing;
        EXPECT_EQ(editor->find_viewport(L"")->origin_x, 10) << c.missing;
        EXPECT_EQ(double(editor->find_item_info(L"blend").get_position().x), 48) << c.missing;
        EXPECT_EQ(double(editor->find_item_info(L"warm").get_position().x), warm_x) << c.missing;
    }
}

// Left to right, a stored view names the point at the canvas's right edge: the widths the window goes through
// before it first shows leave it there, so that the graph shows where it was saved; once painted, a new width
// keeps the left edge's point.
TEST_F(WorkspaceFixture, AStoredLeftToRightViewKeepsItsOriginUntilTheFirstPaint)
{
    open("blends/BlendMultiply.pvxml", true);
    editor->set_client_size(600, 400);
    PVNLib::Serialization::DataItem layout(L"FilterEditor");
    auto& canvas = layout.add_unique_item(L"Canvas");
    canvas.add_parameter(PVNLib::Serialization::TYPE_INTEGER, L"left").set_integer(500);
    canvas.add_parameter(PVNLib::Serialization::TYPE_INTEGER, L"top").set_integer(20);
    canvas.add_parameter(PVNLib::Serialization::TYPE_UNSIGNED, L"zoom_factor").set_unsigned(1);
    editor->load_layout(layout);
    editor->restore_top_level_view(false);
    for (const double width : {900.0, 700.0, 1000.0})
    {
        editor->set_client_size(width, 400);
        EXPECT_EQ(double(editor->get_origin().x), 500) << width;
        EXPECT_EQ(double(editor->get_origin().y), 20) << width;
    }
    editor->paint_offscreen();
    editor->set_client_size(900, 400);
    EXPECT_EQ(double(editor->get_origin().x), 500 + 100 * 2);
}

TEST_F(WorkspaceFixture, ZoomKeepsThePointUnderThePointerAndFitChoosesTheLevel)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->set_zoom(1, {0, 0});
    const Controls::FilterEditor::ViewTransform view = editor->make_view_transform();
    const Rect bounds = editor->get_items_screen_bounds(view);
    const Controls::FilterEditor::Point inside{double(bounds.left) + 10, double(bounds.top) + 10};
    // The workspace point under the pointer before and after one step in.
    const double wx = 0 + double(inside.x) * 2;
    editor->zoom_in_at(inside);
    EXPECT_EQ(editor->get_zoom_level(), 0u);
    EXPECT_EQ(double(editor->get_origin().x) + double(inside.x), wx);
    editor->zoom_in_at(inside); // nothing at level 0
    EXPECT_EQ(editor->get_zoom_level(), 0u);

    // Wide items in an 800 point client: the smallest level at which they fit.
    editor->set_item_rectangle(*manager->get_component(L"warm"), {-3000, 0, 0, 0});
    editor->fit_view();
    const double width = double(editor->get_items_screen_bounds({0, 0, 800, 600, 0, false}).right -
                                editor->get_items_screen_bounds({0, 0, 800, 600, 0, false}).left);
    uint32_t expected = 0;
    while (int(width) / (1 << expected) > 800)
        ++expected;
    EXPECT_EQ(editor->get_zoom_level(), expected);
    EXPECT_EQ(message_of([&] { editor->set_zoom(5, {0, 0}); }), L"Invalid scale factor 5.");
}

TEST_F(WorkspaceFixture, VisibleRectIsMeasuredInWorkspaceUnitsAndMirrored)
{
    for (bool left_to_right : {false, true})
    {
        open("blends/BlendMultiply.pvxml", left_to_right);
        ParvaneTest::place_layered(*editor);
        editor->set_zoom(2, {100, 50});
        const Rect visible = editor->get_visible_rect();
        EXPECT_TRUE(same_rect(visible, {100, 50, 100 + 800 * 4, 50 + 600 * 4})) << left_to_right;
        // A box lies in that rectangle exactly when it shows on the canvas, one inside and one outside.
        const auto& info = editor->find_item_info(L"blend");
        for (double x : {150.0, -900.0})
        {
            editor->set_item_rectangle(*manager->get_component(L"blend"), {x, 60, 0, 0});
            const Rect box = editor->get_item_rectangle(*manager->get_component(L"blend"));
            const Rect shown = info.get_view_rect(editor->make_view_transform());
            EXPECT_EQ(Controls::rects_intersect(box, visible), Controls::rects_intersect(shown, {0, 0, 800, 600}))
                << left_to_right << " " << x;
        }
        editor->set_component_manager(nullptr);
        editor->release();
        editor.reset();
        manager->release();
        manager.reset();
    }
}

// Items too wide for every level: the last level, with the filter root near the left edge.
TEST_F(WorkspaceFixture, ItemsTooWideForEveryLevelShowTheRootAtTheLast)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->set_item_rectangle(*manager->get_component(L"warm"), {-40000, 0, 0, 0});
    editor->fit_view();
    EXPECT_EQ(editor->get_zoom_level(), 4u);
    const Rect root = editor->find_item_info(L"result").get_bounds();
    const int height = int(double(root.bottom - root.top));
    EXPECT_EQ(double(editor->get_origin().x), double(root.left) - 50 * 16);
    EXPECT_EQ(double(editor->get_origin().y), double(root.top) + height / 2 / 16 - 600 / 2 * 16);
}

TEST_F(WorkspaceFixture, FittingTakesTheSizeOfAHiddenWorkspaceAndKeepsClearOfTheSidePanel)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    // Hidden, the control hears of new bounds only when it shows; fitting must not take the old client size.
    editor->set_client_size(0, 0);
    editor->set_bounds({0, 0, 640, 480});
    struct Case
    {
        bool panel;
        double free_width;
    };
    for (const Case& one : {Case{false, 640}, Case{true, 640 - 207}})
    {
        editor->set_side_panel_width(207);
        editor->set_side_panel(one.panel);
        editor->fit_view();
        const Rect bounds = editor->get_items_screen_bounds(editor->make_view_transform());
        EXPECT_NEAR((double(bounds.left) + double(bounds.right)) / 2, one.free_width / 2, 1) << one.panel;
        EXPECT_NEAR((double(bounds.top) + double(bounds.bottom)) / 2, 240, 1) << one.panel;
        // A box out of sight comes into the free part.
        editor->set_origin({50000, 50000});
        editor->center_on_components({L"blend"});
        const Rect box = editor->find_item_info(L"blend").get_view_rect(editor->make_view_transform());
        EXPECT_NEAR((double(box.left) + double(box.right)) / 2, one.free_width / 2, 1) << one.panel;
    }
}

TEST_F(WorkspaceFixture, CentringAveragesOnlyTheBoxesFound)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->set_origin({5000, 5000});
    editor->center_on_components({L"blend", L"no such box"});
    const Rect box = editor->find_item_info(L"blend").get_bounding_rect(editor->make_view_transform());
    const double cx = (double(box.left) + double(box.right)) / 2;
    const double cy = (double(box.top) + double(box.bottom)) / 2;
    EXPECT_NEAR(cx, 400, 1);
    EXPECT_NEAR(cy, 300, 1);
    const auto origin = editor->get_origin();
    editor->center_on_components({L"no such box"});
    EXPECT_EQ(double(editor->get_origin().x), double(origin.x));
}

TEST_F(WorkspaceFixture, SelectingBringsTheBoxAndItsSourcesToTheFront)
{
    open("blends/BlendMultiply.pvxml");
    editor->set_move_subtree(true);
    editor->select(*manager->get_component(L"result"));
    const auto& order = editor->get_z_order();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0]->get_component().get_name(), L"result");
    // The root's sources follow it, the unconnected stay behind.
    std::vector<std::wstring> names;
    for (const auto* info : order)
        names.push_back(info->get_component().get_name());
    EXPECT_EQ(names.size(), 4u);
    const auto state = editor->get_selection_state();
    int selected = 0;
    for (const auto& entry : state)
        selected += entry.selected ? 1 : 0;
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(message_of([&] {
                  editor->set_selected(*manager->get_component(L"warm"), 0, false, false);
              }).rfind(L"Invalid FilterEditor::set_selected() parameters", 0),
              0u);
    editor->select_filter_controls();
    EXPECT_TRUE(editor->find_item_info(L"result").get_info_area(1).is_selected());
    EXPECT_FALSE(editor->find_item_info(L"result").is_selected());
    // The sources come forward whether or not moving takes them along: the blend's two noises stand before the
    // result, which does not feed it.
    editor->set_move_subtree(false);
    editor->select(*manager->get_component(L"blend"));
    EXPECT_EQ(order[0]->get_component().get_name(), L"blend");
    EXPECT_EQ(order[3]->get_component().get_name(), L"result");
}

TEST_F(WorkspaceFixture, SelectionStateRestoresTheZOrder)
{
    open("blends/BlendMultiply.pvxml");
    editor->select(*manager->get_component(L"warm"));
    const auto snapshot = editor->get_selection_state();
    std::vector<const Controls::GeneralComponentInfo*> order(editor->get_z_order().begin(),
                                                             editor->get_z_order().end());
    editor->select(*manager->get_component(L"cool"));
    editor->set_selection_state(snapshot);
    EXPECT_TRUE(std::equal(order.begin(), order.end(), editor->get_z_order().begin()));
    EXPECT_TRUE(editor->find_item_info(L"warm").is_selected());
    EXPECT_FALSE(editor->find_item_info(L"cool").is_selected());
}

// A box made after the snapshot was taken stays in the z-order, at the back, so it is still drawn and hit.
TEST_F(WorkspaceFixture, SelectionStateKeepsABoxItDoesNotNameAtTheBack)
{
    open("blends/BlendMultiply.pvxml");
    editor->select(*manager->get_component(L"warm"));
    const auto snapshot = editor->get_selection_state();
    PVNLib::FilterComponent* added = manager->create_component(L"SliderControl", L"later box");
    Controls::GeneralComponentInfo& box = editor->add_item_info(*added, true);
    box.set_position({5000, 5000});
    editor->set_selection_state(snapshot);
    ASSERT_FALSE(editor->get_z_order().empty());
    EXPECT_EQ(editor->get_z_order().back(), &box);
    EXPECT_EQ(editor->get_z_order().front(), &editor->find_item_info(L"warm"));
    const auto view = editor->make_view_transform();
    const Rect body = box.get_view_rect(view);
    EXPECT_EQ(editor->hit_test({double(body.left) + 2, double(body.top) + 2}, 0).object, &box);
}

// A filter without its root box still opens: selecting the root selects nothing.
TEST_F(WorkspaceFixture, AFilterWithoutItsRootBoxOpensWithNothingSelected)
{
    open("blends/BlendMultiply.pvxml");
    manager->remove_component(L"result");
    editor->set_component_manager(nullptr);
    EXPECT_NO_THROW(editor->set_component_manager(manager.get()));
    EXPECT_FALSE(editor->get_z_order().empty());
    for (const Controls::GeneralComponentInfo* info : editor->get_z_order())
        EXPECT_FALSE(info->is_selected());
    EXPECT_NO_THROW(editor->select_group_root());
}

TEST_F(WorkspaceFixture, SnappingRoundsHalvesTowardPositiveInfinity)
{
    open("blends/BlendMultiply.pvxml");
    const double cases[][2] = {{8, 16}, {-8, 0}, {-24, -16}, {23.9, 16}, {7, 0}, {-9, -16}, {0, 0}};
    for (const auto& entry : cases)
        EXPECT_EQ(double(editor->snap_to_grid({entry[0], entry[0]}).x), entry[1]) << entry[0];
    editor->set_snap_to_grid(false);
    EXPECT_EQ(double(editor->snap_to_grid({8, 8}).x), 8);
}

TEST_F(WorkspaceFixture, PaintingShowsGridBoxesAndWires)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->set_origin({-40, -40});
    Controls::BitmapWrapper& bitmap = editor->paint_offscreen();
    EXPECT_FALSE(editor->is_nothing_visible());
    // The grid: workspace multiples of 16 in the lighter grey, the rest background.
    const double gx = double(Controls::workspace_to_screen({-32, -40}, editor->make_view_transform()).x);
    EXPECT_EQ(canvas_rgb(bitmap, gx, 5), (std::array<int, 3>{131, 131, 131}));
    EXPECT_EQ(canvas_rgb(bitmap, gx + 3, 7), (std::array<int, 3>{124, 124, 124}));
    // A map box's header is green.
    const Rect box = editor->find_item_info(L"blend").get_view_rect(editor->make_view_transform());
    const auto header = canvas_rgb(bitmap, double(box.left) + 30, double(box.top) + 10);
    EXPECT_GT(header[1], header[0] + 60);
    // The wire from the blend's output to the root's input runs in the map colour.
    auto& root = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"result"));
    const auto& row = *root.get_connection_point_infos().front();
    const auto view = editor->make_view_transform();
    const auto from = editor->find_item_info(L"blend").get_connector_origin_in_view(view);
    const auto to = row.get_connector_origin_in_view(view);
    const double mid_x = (double(from.x) + double(to.x)) / 2;
    const double mid_y =
        double(from.y) + (double(to.y) - double(from.y)) * (mid_x - double(from.x)) / (double(to.x) - double(from.x));
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
        found = canvas_rgb(bitmap, mid_x, mid_y + dy) == std::array<int, 3>{85, 215, 70};
    EXPECT_TRUE(found);

    // With every box out of view the orange notice shows, on the side of the items.
    editor->set_origin({-20000, 5000});
    Controls::BitmapWrapper& empty = editor->paint_offscreen();
    EXPECT_TRUE(editor->is_nothing_visible());
    const Rect notice = editor->get_notice_rect();
    EXPECT_EQ(canvas_rgb(empty, double(notice.left) + 5, double(notice.top) + 5), (std::array<int, 3>{255, 128, 0}));
}

TEST_F(WorkspaceFixture, BoxesOutsideTheUpdateRectangleAreSkippedWhileTheControlDrawsTheWholeCanvas)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->set_origin({-40, -40});
    const auto view = editor->make_view_transform();
    const Rect box = editor->find_item_info(L"blend").get_view_rect(view);
    const auto green = [](const std::array<int, 3>& rgb) { return rgb[1] > rgb[0] + 60; };
    auto& root = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"result"));
    const auto from = editor->find_item_info(L"blend").get_connector_origin_in_view(view);
    const auto to = root.get_connection_point_infos().front()->get_connector_origin_in_view(view);
    const double mid_x = (double(from.x) + double(to.x)) / 2;
    const double mid_y =
        double(from.y) + (double(to.y) - double(from.y)) * (mid_x - double(from.x)) / (double(to.x) - double(from.x));
    const auto wire_at_middle = [&](const Controls::BitmapWrapper& bitmap) {
        for (int dy = -2; dy <= 2; ++dy)
            if (canvas_rgb(bitmap, mid_x, mid_y + dy) == std::array<int, 3>{85, 215, 70})
                return true;
        return false;
    };

    // An update rectangle inside the blend's box draws it; one elsewhere skips it but keeps the wires.
    const Rect inside{double(box.left) + 20, double(box.top) + 5, double(box.left) + 40, double(box.top) + 15};
    EXPECT_TRUE(green(canvas_rgb(editor->paint_offscreen(&inside), double(box.left) + 30, double(box.top) + 10)));
    const Rect corner{0, 0, 2, 2};
    ASSERT_FALSE(Controls::rects_intersect(corner, box));
    Controls::BitmapWrapper& bitmap = editor->paint_offscreen(&corner);
    EXPECT_FALSE(green(canvas_rgb(bitmap, double(box.left) + 30, double(box.top) + 10)));
    EXPECT_TRUE(wire_at_middle(bitmap));
}

// The wire of a control that can remap its value runs on to the remapper's far side: with every box out of
// view, that wire crossing a corner of the canvas keeps the notice away, until the boxes move further off.
TEST_F(WorkspaceFixture, AWireToARemapperCountsUpToTheRemappersFarSideForTheNotice)
{
    open("engine/classes/ColorControl.pvxml");
    editor->set_zoom(0, {0, 0});
    editor->set_origin({0, 0});
    auto& control = *Zelk::checked_cast<PVNLib::ControlComponent>(manager->get_component(L"color"));
    ASSERT_TRUE(control.supports_remapping());
    control.set_use_remapping(true);
    auto& top = editor->find_item_info(L"top");
    const Controls::ConnectionPointInfo& row = editor->find_connection_point_info(L"top", L"Color");
    // At level 0 from origin (0, 0) canvas points are workspace units. The remapper's far side ends at
    // x = -3, y = 40 (the box's right edge + 72); the control's output at (60, -300); the root far away.
    const auto place = [&](double shift) {
        top.set_position({-75 - top.get_width() + shift, 33 - double(row.get_row_rect().top)});
        editor->find_item_info(L"color").set_position({74, -335});
        editor->find_item_info(L"result").set_position({-3000, 3000});
        editor->paint_offscreen();
        return editor->is_nothing_visible();
    };
    EXPECT_FALSE(place(0));
    // 70 units further left the wire misses the canvas too.
    EXPECT_TRUE(place(-70));
}

// The marks of a box's second drawing pass lie over the wires: a wire that crosses the lock of the locked
// root runs under it.
// The lock mark is drawn with its box, right after the box's picture: a wire that crosses the box crosses the
// mark too.
TEST_F(WorkspaceFixture, AWireThatCrossesALockedBoxLiesOverItsLockMark)
{
    open("blends/BlendMultiply.pvxml");
    editor->set_zoom(0, {0, 0});
    editor->set_origin({-40, -40});
    const auto view = editor->make_view_transform();
    // The straight part of the wire from the warm noise into the blend, and its middle.
    auto& blend = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"blend"));
    const Controls::ConnectionPointInfo* input = nullptr;
    for (const auto& row : blend.get_connection_point_infos())
        if (row->get_connection_point().is_connected() &&
            row->get_connection_point().get_connected_component() == manager->get_component(L"warm"))
            input = row.get();
    ASSERT_NE(input, nullptr);
    const auto from = editor->find_item_info(L"warm").get_connector_origin_in_view(view);
    const auto to = input->get_connector_origin_in_view(view);
    const double x0 = double(from.x) - 2;
    const double x1 = double(to.x) + 4;
    ASSERT_GT(std::fabs(x1 - x0), 40);
    const double mx = std::floor((x0 + x1) / 2);
    const double my = double(from.y) + (double(to.y) - double(from.y)) * (mx - x0) / (x1 - x0);
    // The root moved so that its lock (16 points square, 20 points left of its right edge and 3 below its top)
    // has a point of its body 5 points right of and 9 below its corner on the wire's middle.
    // At level 0 a canvas point is the workspace point less the origin.
    auto& root = editor->find_item_info(L"result");
    root.set_position({mx + 15 - 40 - root.get_width(), my - 12 - 40});
    const auto wire_near = [&](const Controls::BitmapWrapper& bitmap) {
        for (double dy = -2; dy <= 2; dy += 0.5)
            if (canvas_rgb(bitmap, mx, my + dy) == std::array<int, 3>{85, 215, 70})
                return true;
        return false;
    };
    const Controls::BitmapWrapper& unlocked = editor->paint_offscreen();
    ASSERT_TRUE(wire_near(unlocked));
    // The lock's pixels away from the wire, before the lock is shown.
    std::vector<std::array<int, 3>> before;
    for (double y = my - 8; y < my - 4; y += 1)
        for (double x = mx - 4; x < mx + 10; x += 1)
            before.push_back(canvas_rgb(unlocked, x, y));
    editor->set_locked_component(L"result");
    const Controls::BitmapWrapper& locked = editor->paint_offscreen();
    EXPECT_TRUE(wire_near(locked));
    int changed = 0;
    std::size_t index = 0;
    for (double y = my - 8; y < my - 4; y += 1)
        for (double x = mx - 4; x < mx + 10; x += 1)
            changed += canvas_rgb(locked, x, y) != before[index++];
    EXPECT_GT(changed, 0); // the mark is drawn
}

TEST_F(WorkspaceFixture, GroupBarShowsTheChainOverAShadedBandAndLeadsBack)
{
    open("groups/GroupedBlend.pvxml");
    editor->set_current_group(L"tinted noise");
    const Controls::GroupBar& bar = editor->get_group_bar();
    ASSERT_EQ(bar.get_items().size(), 3u);
    EXPECT_EQ(bar.get_items()[0].label, L"Back");
    EXPECT_EQ(bar.get_items()[1].label, L"Top");
    EXPECT_EQ(bar.get_items()[2].label, L"Group 'Tinted noise'");
    Controls::BitmapWrapper& bitmap = editor->paint_offscreen();
    // The bar: a light grey band over the canvas, then a shadow that fades downwards.
    const double x = 790;
    const auto band = canvas_rgb(bitmap, x, 5);
    EXPECT_EQ(band[0], band[1]);
    EXPECT_GE(band[0], 153);
    EXPECT_LE(band[0], 157);
    EXPECT_LT(canvas_rgb(bitmap, x, Controls::GroupBar::bar_height)[0], 123);
    // Back and Top lead to the top level; the current group's own entry takes no click.
    const auto centre = [&](size_t index) {
        const auto& rect = bar.get_items()[index].rect;
        return bar.hit_test((double(rect.left) + double(rect.right)) / 2, 16);
    };
    EXPECT_EQ(centre(0), 0);
    EXPECT_EQ(centre(1), 1);
    EXPECT_EQ(centre(2), -1);
    EXPECT_EQ(bar.hit_test(5, Controls::GroupBar::bar_height + 2), -1);
    EXPECT_EQ(bar.get_item_target(0), L"");
    EXPECT_EQ(bar.get_item_target(1), L"");
    // The width the workspace reserves at its right edge leaves the chain one point too narrow: the groups
    // after "Top" go, leaving the placeholder; with the reservation off everything shows again.
    const double full = double(bar.get_items()[2].rect.right);
    Controls::GroupBar narrow(editor.get());
    narrow.rebuild_items();
    editor->set_side_panel_width(editor->get_client_width() - (full - 1));
    narrow.layout_items();
    EXPECT_FALSE(narrow.is_collapsed()); // the reservation is off
    editor->set_side_panel(true);
    narrow.layout_items();
    EXPECT_TRUE(narrow.is_collapsed());
    EXPECT_TRUE(narrow.get_items()[0].visible && narrow.get_items()[1].visible);
    EXPECT_FALSE(narrow.get_items()[2].visible);
    editor->set_side_panel_width(editor->get_client_width() - full);
    narrow.layout_items();
    EXPECT_FALSE(narrow.is_collapsed());
    EXPECT_TRUE(narrow.get_items()[2].visible);
    editor->set_side_panel(false);
    narrow.release();
    // At the top level there is no bar.
    editor->set_current_group(L"");
    EXPECT_LT(editor->get_group_bar().get_items().size(), 3u);
    const auto plain = canvas_rgb(editor->paint_offscreen(), x, 5);
    EXPECT_LE(plain[0], 131);
}

// Three groups deep: "Back" leads to the middle group and the outermost label to the outermost group. Too
// narrow, the outermost groups go first behind "..." and the current group moves up to the placeholder; a
// hidden group draws no ">" either, which at its unmoved right edge would land beside the visible ones.
TEST_F(WorkspaceFixture, ANestedGroupBarLeadsOutwardsAndHidesTheOutermostGroupsFirst)
{
    // A fixture of the tests' own, beside the frozen examples.
    open("../../ControlsWorkspace/NestedGroups.pvxml");
    editor->set_current_group(L"inner");
    Controls::GroupBar& bar = editor->get_group_bar();
    const double width = editor->get_client_width();
    editor->paint_offscreen();
    ASSERT_EQ(bar.get_items().size(), 5u);
    EXPECT_EQ(bar.get_items()[2].key, L"outer");
    EXPECT_EQ(bar.get_items()[3].key, L"middle");
    EXPECT_EQ(bar.get_items()[4].key, L"inner");
    EXPECT_EQ(bar.get_items()[4].label, L"Group 'In'");
    EXPECT_FALSE(bar.is_collapsed());
    EXPECT_EQ(bar.get_item_target(0), L"middle");
    EXPECT_EQ(bar.get_item_target(2), L"outer");

    // Narrowed by the outermost group's width: it and the middle one go.
    const double outer = double(bar.get_items()[2].rect.right) - double(bar.get_items()[2].rect.left);
    const double full = double(bar.get_items()[4].rect.right);
    editor->set_side_panel_width(width - (full - outer));
    editor->set_side_panel(true);
    bar.layout_items();
    // The bar alone over a white canvas.
    const auto canvas = Controls::WorkspaceDrawing::make_scratch(width, 60, 1, {255, 255, 255});
    Zelk::ReleaseGuard canvas_guard(*canvas);
    const Controls::BitmapWrapper& bitmap = *canvas;
    bar.paint(*canvas, width);
    ASSERT_TRUE(bar.is_collapsed());
    EXPECT_FALSE(bar.get_items()[2].visible);
    EXPECT_FALSE(bar.get_items()[3].visible);
    ASSERT_TRUE(bar.get_items()[4].visible);
    const double top_right = double(bar.get_items()[1].rect.right);
    EXPECT_EQ(double(bar.get_items()[4].rect.left), top_right + Controls::GroupBar::placeholder_width);
    // Beyond the current group's label the bar is the plain band: no ">" of the hidden middle group, whose
    // right edge lies there.
    const double middle_right = double(bar.get_items()[3].rect.right);
    ASSERT_GT(middle_right - 10, double(bar.get_items()[4].rect.right));
    ASSERT_LT(middle_right + 10, width);
    const auto band = canvas_rgb(bitmap, middle_right + 12, 16);
    int marked = 0;
    for (double x = middle_right - 10; x < middle_right + 10; x += 0.5)
        for (double y = 4; y < Controls::GroupBar::bar_height - 4; y += 0.5)
            marked += canvas_rgb(bitmap, x, y) != band;
    EXPECT_EQ(marked, 0);
    // The placeholder's "..." is drawn after "Top".
    int dots = 0;
    for (double x = top_right; x < top_right + Controls::GroupBar::placeholder_width; x += 0.5)
        for (double y = 4; y < Controls::GroupBar::bar_height - 4; y += 0.5)
            dots += canvas_rgb(bitmap, x, y) != band;
    EXPECT_GT(dots, 0);
    editor->set_side_panel(false);
}

TEST_F(WorkspaceFixture, EachLevelKeepsItsOwnView)
{
    open("groups/GroupedBlend.pvxml");
    editor->set_origin({-123, 45});
    const uint32_t top_zoom = editor->get_zoom_level();
    // A group seen for the first time is fitted; the top level's view is kept for the way back.
    editor->set_current_group(L"tinted noise");
    editor->set_origin({310, -70});
    editor->set_current_group(L"");
    EXPECT_EQ(double(editor->get_origin().x), -123);
    EXPECT_EQ(double(editor->get_origin().y), 45);
    EXPECT_EQ(editor->get_zoom_level(), top_zoom);
    editor->set_current_group(L"tinted noise");
    EXPECT_EQ(double(editor->get_origin().x), 310);
    EXPECT_EQ(double(editor->get_origin().y), -70);
    // Only the members of the group shown take part in the z-order.
    ASSERT_FALSE(editor->get_z_order().empty());
    for (const Controls::GeneralComponentInfo* info : editor->get_z_order())
        EXPECT_EQ(dynamic_cast<const PVNLib::FilterComponent&>(*info->get_filter_item()).get_group_name(),
                  L"tinted noise");
    // A second instance of the group's class shows the view left in the first.
    editor->set_zoom(3, {200, -30});
    editor->set_current_group(L"");
    PVNLib::FilterComponent* second = manager->create_component(L"MapGroup01", L"second noise");
    editor->add_item_info(*second, true);
    editor->set_current_group(L"second noise");
    EXPECT_EQ(editor->get_zoom_level(), 3u);
    EXPECT_EQ(double(editor->get_origin().x), 200);
    EXPECT_EQ(double(editor->get_origin().y), -30);
}

TEST_F(WorkspaceFixture, HitTestingFindsBodiesConnectorsTargetsAndBorders)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->set_origin({-40, -40});
    const auto view = editor->make_view_transform();
    auto& blend = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"blend"));
    const Rect body = blend.get_view_rect(view);
    const Rect nose = blend.get_connector_rect(view);
    const auto& row =
        *dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"result")).get_connection_point_infos().front();
    const Rect target = row.get_target_rect(view);
    struct Case
    {
        double x;
        double y;
        uint32_t purpose;
        int32_t kind;
    };
    const Case cases[] = {
        {double(body.left) + 20, double(body.top) + 5, 0, Controls::FilterEditor::HITTEST_COMPONENT},
        {double(body.right), double(body.top) + 5, 0, Controls::FilterEditor::HITTEST_NONE}, // half-open
        {double(nose.left) + 3, double(nose.top) + 3, 2, Controls::FilterEditor::HITTEST_CONNECTOR},
        {double(nose.left) - 12, double(nose.top) + 3, 2, Controls::FilterEditor::HITTEST_CONNECTOR},
        {double(nose.left) - 12, double(nose.top) + 3, 0, Controls::FilterEditor::HITTEST_NONE},
        {double(nose.left) + 3, double(nose.top) + 3, 1, Controls::FilterEditor::HITTEST_NONE},
        {double(target.left) + 5, double(target.top) + 4, 1, Controls::FilterEditor::HITTEST_CONNECTION_TARGET},
        {double(target.left) + 5, double(target.top) + 4, 0, Controls::FilterEditor::HITTEST_COMPONENT},
        {-50, -50, 2, Controls::FilterEditor::HITTEST_NONE},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(editor->hit_test({entry.x, entry.y}, entry.purpose).kind, entry.kind)
            << entry.x << "," << entry.y << " purpose " << entry.purpose;
}

// A connector that a box in front hides entirely is not looked for, even in the margin that sticks out.
TEST_F(WorkspaceFixture, AConnectorHiddenBehindABoxInFrontIsNotFoundInItsMargin)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->set_zoom(0, {0, 0});
    editor->set_origin({0, 0});
    const auto view = editor->make_view_transform();
    Controls::GeneralComponentInfo& front = *editor->get_z_order().front();
    Controls::ComponentInfo* back = nullptr;
    for (Controls::GeneralComponentInfo* info : editor->get_z_order())
        if (auto* box = dynamic_cast<Controls::ComponentInfo*>(info);
            box != nullptr && info != &front && box->has_connector())
            back = box;
    ASSERT_NE(back, nullptr);
    const Rect nose = back->get_connector_rect(view);
    ASSERT_LT(double(nose.left), double(nose.right));
    // The point lies 5 points left of the nose, in its enlarged catch area.
    const Controls::FilterEditor::Point point{double(nose.left) - 5, double(nose.top) + 1};
    const auto kind_at_point = [&] { return editor->hit_test(point, 2).kind; };
    const auto move_front_to = [&](double left, double top) {
        const Rect body = front.get_view_rect(view);
        const auto at = front.get_position();
        front.set_position({double(at.x) + left - double(body.left), double(at.y) + top - double(body.top)});
    };
    move_front_to(-5000, -5000);
    EXPECT_EQ(kind_at_point(), Controls::FilterEditor::HITTEST_CONNECTOR);
    // The front box's body covers the nose from one point left of it, so the point stays outside that body.
    move_front_to(double(nose.left) - 1, double(nose.top) - 1);
    const Rect cover = front.get_view_rect(view);
    ASSERT_GE(double(cover.right), double(nose.right));
    ASSERT_GE(double(cover.bottom), double(nose.bottom));
    EXPECT_NE(kind_at_point(), Controls::FilterEditor::HITTEST_CONNECTOR);
}

TEST_F(WorkspaceFixture, NoteBorderStripsAreHalfOpenAndCornersTakeTwoEdges)
{
    open("groups/GroupedBlend.pvxml");
    editor->load_layout(root->get_item(L"FilterEditor"));
    editor->restore_top_level_view(false);
    editor->set_zoom(0, editor->get_origin());
    const Rect box = editor->find_item_info(L"note 01").get_view_rect(editor->make_view_transform());
    const double l = double(box.left);
    const double t = double(box.top);
    const double r = double(box.right);
    const double b = double(box.bottom);
    const double mx = (l + r) / 2;
    const double my = (t + b) / 2;
    struct Case
    {
        const char* what;
        double x;
        double y;
        int32_t kind;
        int32_t mask;
    };
    using E = Controls::FilterEditor;
    const Case cases[] = {
        {"six points left of the box", l - 6, my, E::HITTEST_RESIZABLE_BORDER, 1},
        {"seven points left of the box", l - 7, my, E::HITTEST_NONE, 0},
        {"the right edge itself", r, my, E::HITTEST_RESIZABLE_BORDER, 4},
        {"six points right of the box", r + 6, my, E::HITTEST_NONE, 0},
        {"above the top", mx, t - 3, E::HITTEST_RESIZABLE_BORDER, 2},
        {"below the bottom", mx, b + 3, E::HITTEST_RESIZABLE_BORDER, 8},
        {"top-left corner square", l - 3, t - 3, E::HITTEST_RESIZABLE_BORDER, 3},
        {"bottom-right corner square", r + 3, b + 3, E::HITTEST_RESIZABLE_BORDER, 12},
        {"inside the note", mx, my, E::HITTEST_COMPONENT, 0},
    };
    for (const Case& c : cases)
    {
        const auto result = editor->hit_test({c.x, c.y}, 0);
        EXPECT_EQ(result.kind, c.kind) << c.what;
        EXPECT_EQ(result.kind == E::HITTEST_RESIZABLE_BORDER ? result.border_mask : 0, c.mask) << c.what;
    }
}

TEST_F(WorkspaceFixture, SelectionCallsThatCannotBeMetAreRefused)
{
    open("groups/GroupedBlend.pvxml");
    PVNLib::FilterComponent& warm = *manager->get_component(L"warm");
    editor->select(warm);
    EXPECT_NE(message_of([&] {
                  editor->set_selected(warm, 0, false, false);
              }).find(L"Invalid FilterEditor::set_selected() parameters"),
              std::wstring::npos);
    EXPECT_TRUE(editor->find_item_info(L"warm").is_selected());
    // Default values belong to one renderable component.
    editor->select_components({L"warm", L"blend"});
    std::map<const PVNLib::FilterComponent*, bool> selection = editor->get_component_selection();
    EXPECT_TRUE(Controls::FilterEditor::is_component_selected(selection, warm));
    EXPECT_FALSE(Controls::FilterEditor::is_component_selected(selection, *manager->get_component(L"result")));
    selection.erase(&warm);
    EXPECT_NE(message_of([&] {
                  Controls::FilterEditor::is_component_selected(selection, warm);
              }).find(L"Selection for component 'warm'"),
              std::wstring::npos);
    EXPECT_EQ(message_of([&] { editor->save_default_values(); }), L"Cannot find component to save default values.");
    editor->select_components({L"note 01"});
    EXPECT_EQ(message_of([&] { editor->save_default_values(); }),
              L"Non-renderable component cannot save a default values.");
    // The filter controls are area 1 of the root, not the root itself.
    editor->select_filter_controls();
    bool root_area = false;
    for (const auto& entry : editor->get_selection_state())
        if (entry.selected)
        {
            EXPECT_EQ(entry.area, 1);
            root_area = entry.area == 1;
        }
    EXPECT_TRUE(root_area);
}

// The values of the one selected component become the defaults of its class, which a component created
// afterwards takes, until they are reset.
TEST_F(WorkspaceFixture, SavedDefaultValuesReachNewComponentsOfTheClassUntilReset)
{
    open("groups/GroupedBlend.pvxml");
    PVNLib::FilterComponent& warm = *manager->get_component(L"warm");
    const std::wstring class_name = warm.get_class_info().get_class_name();
    PVNLib::ComponentDefaults& defaults = PVNLib::ComponentDefaults::get_instance();
    defaults.remove_defaults(class_name);
    const auto values_of = [&](const PVNLib::FilterComponent& component) {
        PVNLib::Serialization::DataItem item(class_name);
        Zelk::checked_cast<const PVNLib::RenderableComponent>(&component)->store_defaults(item);
        return item;
    };
    const PVNLib::Serialization::DataItem own = values_of(warm);
    ASSERT_FALSE(values_of(*manager->create_component(class_name, L"factory")) == own);
    editor->select_components({L"warm"});
    ASSERT_TRUE(editor->can_save_default_values());
    EXPECT_FALSE(editor->can_reset_default_values());
    editor->save_default_values();
    EXPECT_TRUE(editor->can_reset_default_values());
    EXPECT_TRUE(values_of(*manager->create_component(class_name, L"saved")) == own);
    editor->reset_default_values();
    EXPECT_FALSE(editor->can_reset_default_values());
    EXPECT_FALSE(values_of(*manager->create_component(class_name, L"reset")) == own);
    // Two boxes selected: nothing to reset.
    editor->select_components({L"warm", L"blend"});
    EXPECT_FALSE(editor->can_save_default_values());
    EXPECT_EQ(message_of([&] { editor->reset_default_values(); }), L"Cannot find component to reset default values.");
}

TEST_F(WorkspaceFixture, EndUpdateUnderflowIsAnError)
{
    open("blends/BlendMultiply.pvxml");
    editor->begin_update();
    editor->begin_update();
    editor->end_update();
    editor->end_update();
    EXPECT_NE(message_of([&] { editor->end_update(); }).find(L"Update count underflow in Filter Editor control"),
              std::wstring::npos);
    EXPECT_EQ(message_of([] { Controls::FilterEditor::get_caption_text(1); }), L"Unexpected caption type 1.");
    EXPECT_EQ(Controls::FilterEditor::get_caption_text(0), L"Untitled");
}

} // namespace

namespace
{

TEST_F(WorkspaceFixture, EditCommandsFollowWhatIsSelected)
{
    open("blends/BlendMultiply.pvxml");
    ParvaneTest::place_layered(*editor);
    PVNLib::FilterComponent& root = *manager->get_component(L"result");
    PVNLib::FilterComponent& blend = *manager->get_component(L"blend");
    const uint32_t all = Controls::EDIT_SELECT_ALL;
    const uint32_t removable = Controls::EDIT_CLEAR | Controls::EDIT_CUT | Controls::EDIT_COPY;
    struct Case
    {
        const char* what;
        std::vector<PVNLib::FilterComponent*> selected;
        uint32_t bits;
    };
    for (const Case& c : {Case{"nothing", {}, all}, Case{"the root alone", {&root}, all},
                          Case{"a component", {&blend}, all | removable},
                          Case{"the root and a component", {&root, &blend}, all | removable}})
    {
        editor->deselect_all();
        for (PVNLib::FilterComponent* component : c.selected)
            editor->set_selected(*component, 0, true, true);
        EXPECT_EQ(editor->get_edit_commands().get_bits(), c.bits) << c.what;
    }
    editor->select_all();
    EXPECT_EQ(editor->get_edit_commands().get_bits() & all, 0u);
}

TEST_F(WorkspaceFixture, TheZoomToolShowsWhetherItCanZoomFurther)
{
    open("blends/BlendMultiply.pvxml");
    form->show(Controls::SHOW_NORMAL);
    editor->set_tool(Controls::FilterEditor::TOOL_ZOOM);
    struct Case
    {
        uint32_t level;
        bool zoom_out;
    };
    const auto cursor_at = [&](const Case& c) {
        editor->set_zoom(c.level, {0, 0});
        editor->set_zoom_out_modifier(!c.zoom_out);
        editor->set_zoom_out_modifier(c.zoom_out);
        return editor->get_cursor();
    };
    // Nothing further: at level 4 zooming out, at level 0 zooming in.
    const Zelk::NSCursor_Wrapper* empty = cursor_at({4, true});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(cursor_at({0, false}), empty);
    const Zelk::NSCursor_Wrapper* out = cursor_at({2, true});
    const Zelk::NSCursor_Wrapper* in = cursor_at({2, false});
    EXPECT_NE(out, empty);
    EXPECT_NE(in, empty);
    EXPECT_NE(in, out);
    // The same tool again leaves the cursor alone.
    editor->set_cursor(nullptr);
    editor->set_tool(Controls::FilterEditor::TOOL_ZOOM);
    EXPECT_EQ(editor->get_cursor(), nullptr);
    editor->set_tool(Controls::FilterEditor::TOOL_HAND);
    EXPECT_NE(editor->get_cursor(), nullptr);
}

// The zoom tool's cursor follows the level that actual size and fitting reach.
TEST_F(WorkspaceFixture, ActualSizeAndFittingShowWhetherTheZoomToolCanGoFurther)
{
    open("blends/BlendMultiply.pvxml");
    form->show(Controls::SHOW_NORMAL);
    editor->set_tool(Controls::FilterEditor::TOOL_ZOOM);
    const auto cursor_at = [&](uint32_t level) {
        editor->set_zoom(level, {0, 0});
        editor->set_zoom_out_modifier(true);
        editor->set_zoom_out_modifier(false);
        return editor->get_cursor();
    };
    const Zelk::NSCursor_Wrapper* empty = cursor_at(0);
    const Zelk::NSCursor_Wrapper* in = cursor_at(2);
    ASSERT_NE(in, empty);
    editor->zoom_to_actual_size();
    EXPECT_EQ(editor->get_zoom_level(), 0u);
    EXPECT_EQ(editor->get_cursor(), empty);
    // The fit reaches one level from both starts: from one of them its cursor differs from the one before.
    cursor_at(2);
    editor->fit_view();
    EXPECT_EQ(editor->get_cursor(), editor->get_zoom_level() > 0 ? in : empty) << editor->get_zoom_level();
    cursor_at(0);
    editor->fit_view();
    EXPECT_EQ(editor->get_cursor(), editor->get_zoom_level() > 0 ? in : empty) << editor->get_zoom_level();
}

} // namespace

namespace
{

// A canvas of no size still paints (into one point), and a wire into a box that has no picture in the
// workspace is left out instead of stopping every paint.
TEST_F(WorkspaceFixture, PaintingSurvivesAnEmptyCanvasAndAWireIntoABoxWithoutAPicture)
{
    open("engine/classes/IntSliderControl.pvxml");
    PVNLib::FilterComponent* hidden = manager->create_component(L"Checker5", L"hidden");
    ASSERT_FALSE(editor->has_item_info(L"hidden"));
    auto* point =
        Zelk::checked_cast<PVNLib::RenderableComponent>(hidden)->get_interface().find_connection_point(L"RepeatH");
    ASSERT_NE(point, nullptr);
    point->connect(Zelk::checked_cast<PVNLib::RenderableComponent>(manager->get_component(L"int")));
    EXPECT_NO_THROW(editor->paint_offscreen());
    editor->set_client_size(0, 0);
    ASSERT_EQ(editor->get_client_width(), 0);
    EXPECT_NO_THROW(editor->paint_offscreen());
}

// An input without a remapper has no box of its own: its warning squares start where that box would be, so
// the wire runs from the input straight to the first square and never back across it.
TEST_F(WorkspaceFixture, AWireIntoAnInputsWarningSquaresDoesNotCrossTheFirstSquare)
{
    open("engine/classes/IntSliderControl.pvxml");
    editor->set_zoom(0, {0, 0});
    Controls::ConnectionPointInfo& row = editor->find_connection_point_info(L"top", L"RepeatH");
    Zelk::checked_cast<PVNLib::ControlComponent>(manager->get_component(L"int"))->set_unsigned_range(1000);
    row.update_warnings();
    ASSERT_EQ(row.get_info_area_count(), 1u);
    ASSERT_FALSE(row.shows_remapper());
    auto& top = editor->find_item_info(L"top");
    top.set_position({200, 200});
    const auto view = editor->make_view_transform();
    const Rect input = row.get_view_rect(view);
    const Rect square = row.get_info_area(1).get_view_rect(view);
    ASSERT_GT(double(input.right), double(square.left) + 2);
    Controls::BitmapWrapper& bitmap = editor->paint_offscreen();
    const double middle = (double(square.top) + double(square.bottom)) / 2;
    const double inside = (double(square.left) + std::min(double(input.right), double(square.right))) / 2;
    const std::array<int, 3> wire{184, 180, 176};
    EXPECT_NE(canvas_rgb(bitmap, inside, middle), wire);
}

} // namespace
