// The curve editor's window-free core: coordinates and zoom, selection algebra, the point change
// session with its records and replays, hit tests and the rasteriser.
#include "Controls/CurveEditor/CurveEditorModel.h"
#include "Controls/CurveEditor/CurveHitTest.h"
#include "Controls/CurveEditor/CurveRasterizer.h"
#include "Controls/CurveEditor/CurveViewGeometry.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <tuple>
#include <limits>

using namespace Controls;
using ParvaneTest::message_of;
using PVNLib::ControlPoint;
using PVNLib::CurveVector;

namespace
{

const std::uint8_t* pixel_of(const CurveBitmap& bitmap, int x, int y)
{
    return bitmap.get_row_data(y) + static_cast<std::ptrdiff_t>(x) * 4;
}

bool identical(const ControlPoint& a, const ControlPoint& b)
{
    const auto same = [](const CurveVector& u, const CurveVector& v) {
        return std::memcmp(&u.x, &v.x, sizeof(double)) == 0 && std::memcmp(&u.y, &v.y, sizeof(double)) == 0;
    };
    return a.get_type() == b.get_type() && same(a.get_position(), b.get_position()) &&
           same(a.get_handle1(), b.get_handle1()) && same(a.get_handle2(), b.get_handle2());
}

bool identical(const std::vector<ControlPoint>& a, const std::vector<ControlPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!identical(a[i], b[i]))
            return false;
    return true;
}

// Three points: two corners at the ends and a smooth point with handles in the middle.
PVNLib::CurveDefinition three_point_curve(bool periodic = false)
{
    ControlPoint middle(PVNLib::Smooth, 0.5, 0.6);
    middle.store_handles({-0.1, -0.05}, {0.2, 0.1});
    ControlPoint right(PVNLib::Cusp, 1.0, 1.0);
    right.store_handles({-0.1, 0}, {0.1, 0});
    return PVNLib::CurveDefinition({ControlPoint(PVNLib::Corner, 0.0, 0.1), middle, right}, 1, 4, periodic);
}

CurveViewGeometry geometry_of(double size, double margin, Zelk::NativeSize control)
{
    CurveViewGeometry geometry;
    geometry.set_editor_size(size);
    geometry.set_continuation_margin(margin);
    geometry.set_control_size(control);
    return geometry;
}

} // namespace

TEST(CurveViewGeometryTest, AreaExtentAndCentring)
{
    CurveViewGeometry geometry = geometry_of(200, 0.25, {1000, 1000});
    EXPECT_EQ(geometry.area_size(1), (Zelk::NativeSize{300, 200}));
    EXPECT_EQ(geometry.area_size(-2), (Zelk::NativeSize{150, 100}));
    EXPECT_EQ(geometry.area_size(16), (Zelk::NativeSize{4800, 3200}));
    EXPECT_EQ(geometry.area_size(-16), (Zelk::NativeSize{18, 12}));
    // The unit square spans x 50 to 250 of the area; y = 1 is its top.
    EXPECT_EQ(geometry.curve_to_content({0, 1}), (Zelk::NativePoint{50, 0}));
    EXPECT_EQ(geometry.curve_to_content({1, 0}), (Zelk::NativePoint{250, 200}));

    // An extent of 356 by 256 in a control of 1000 by 1001: integer halves of the room.
    EXPECT_EQ(geometry.extent(), (Zelk::NativeSize{356, 256}));
    geometry.set_control_size({1000, 1001});
    EXPECT_EQ(geometry.centring(), (Zelk::NativePoint{322, 372}));
    // Overflowing axes take a scroll bar's thickness and are not centred.
    geometry.set_control_size({300, 1000});
    geometry.set_scroll_bar_thickness(15);
    EXPECT_EQ(geometry.extent(), (Zelk::NativeSize{371, 256}));
    EXPECT_EQ(geometry.centring().x, 0.0);

    // View and curve: a view position stands for the centre of its pixel.
    const Zelk::NativePoint scroll{10, 0};
    const Zelk::NativePoint view = geometry.curve_to_view({0.25, 0.5}, scroll);
    const Zelk::NativePoint back = geometry.view_to_curve({view.x - 0.5, view.y - 0.5}, scroll);
    EXPECT_DOUBLE_EQ(back.x, 0.25);
    EXPECT_DOUBLE_EQ(back.y, 0.5);
    EXPECT_TRUE(geometry.is_inside_unit_square(geometry.curve_to_view({0.99, 0.01}, scroll), scroll));
    EXPECT_FALSE(geometry.is_inside_unit_square(geometry.curve_to_view({1.1, 0.5}, scroll), scroll));

    EXPECT_EQ(message_of([&] { geometry.set_editor_size(1.5); }), L"Invalid editor size = 2");
    EXPECT_NO_THROW(geometry.set_editor_size(2));
    EXPECT_EQ(message_of([&] { geometry.set_continuation_margin(-0.5); }), L"Invalid continuation margin size = -0.5");
}

TEST(CurveViewGeometryTest, ZoomStepsKeepTheContentUnderThePointer)
{
    struct Step
    {
        int32_t from;
        int32_t in;
        int32_t out;
    };
    for (const Step& s : {Step{1, 2, -2}, Step{16, 16, 8}, Step{-16, -8, -16}, Step{-2, 1, -4}, Step{8, 16, 4}})
    {
        EXPECT_EQ(CurveViewGeometry::zoom_in_level(s.from), s.in) << s.from;
        EXPECT_EQ(CurveViewGeometry::zoom_out_level(s.from), s.out) << s.from;
    }

    // From -16 to 16 and back, the content position under the pointer doubles or halves.
    CurveViewGeometry geometry = geometry_of(256, 0.25, {400, 300});
    geometry.set_zoom(-16);
    Zelk::NativePoint scroll{0, 0};
    const Zelk::NativePoint pointer{200, 150};
    for (int direction : {1, -1})
        for (int step = 0; step < 8; ++step)
        {
            const int32_t before = geometry.get_zoom();
            const int32_t after =
                direction > 0 ? CurveViewGeometry::zoom_in_level(before) : CurveViewGeometry::zoom_out_level(before);
            const Zelk::NativePoint old_centring = geometry.centring();
            const Zelk::NativePoint under = geometry.view_to_curve(pointer, scroll);
            geometry.set_zoom(after);
            const Zelk::NativeSize e = geometry.extent();
            const Zelk::NativeSize largest{std::max(0.0, e.width - 400), std::max(0.0, e.height - 300)};
            scroll = geometry.scroll_after_zoom(pointer, scroll, old_centring, direction > 0, largest);
            EXPECT_GE(scroll.x, 0);
            EXPECT_LE(scroll.x, largest.width);
            const Zelk::NativePoint now = geometry.view_to_curve(pointer, scroll);
            // Within a few pixels of the old content (truncation), unless the scroll hit a limit.
            const double tolerance = 4.0 / geometry.area_size().height + 1.0 / geometry.area_size(before).height * 2;
            if (scroll.x > 0 && scroll.x < largest.width)
            {
                EXPECT_NEAR(now.x, under.x, tolerance) << before << " -> " << after;
            }
            if (scroll.y > 0 && scroll.y < largest.height)
            {
                EXPECT_NEAR(now.y, under.y, tolerance) << before << " -> " << after;
            }
        }
}

TEST(CurveViewGeometryTest, AutomaticScrollingStaysFiniteWithoutRoom)
{
    // A control as large as the extent at zoom 2: no room, so the factor is 1 instead of a
    // division by zero.
    CurveViewGeometry geometry = geometry_of(100, 0, {0, 0});
    const Zelk::NativeSize at_two = geometry.extent(2);
    geometry.set_control_size(at_two);
    const double factor = geometry.auto_scroll_factor({0, 0});
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(auto_scroll_speed({-5, at_two.height + 3}, at_two, factor), (Zelk::NativePoint{-10, 10}));
    // Larger than that extent: negative room counts 1 as well.
    geometry.set_control_size({at_two.width + 50, at_two.height + 50});
    EXPECT_EQ(geometry.auto_scroll_factor({20, 0}), 1.0);
    // With room: the larger axis ratio.
    geometry.set_control_size({100, 100});
    EXPECT_DOUBLE_EQ(geometry.auto_scroll_factor({128, 28}), 128.0 / (at_two.width + 0 - 100));
    EXPECT_EQ(auto_scroll_speed({5, 5}, {10, 10}, std::numeric_limits<double>::infinity()), (Zelk::NativePoint{0, 0}));
    EXPECT_EQ(auto_scroll_speed({50, 5}, {10, 10}, std::nan("")), (Zelk::NativePoint{0, 0}));
}

TEST(CurveEditorCoreTest, ConstrainSnapsToTheNearestOctant)
{
    struct Case
    {
        CurveVector in;
        CurveVector out;
    };
    const double s30 = std::sin(M_PI / 6), c30 = std::cos(M_PI / 6);
    for (const Case& c : {Case{{1, 0.2}, {1, 0}}, Case{{0.1, 1}, {0, 1}}, Case{{-1, -0.1}, {-1, 0}},
                          Case{{0.2, -1}, {0, -1}}, Case{{c30, s30}, {s30, s30}}, Case{{-c30, s30}, {-s30, s30}},
                          Case{{-0.5, -0.6}, {-0.5, -0.5}}, Case{{0.6, -0.5}, {0.5, -0.5}}})
    {
        const CurveVector out = constrain_vector(c.in);
        EXPECT_DOUBLE_EQ(out.x, c.out.x) << c.in.x << ", " << c.in.y;
        EXPECT_DOUBLE_EQ(out.y, c.out.y) << c.in.x << ", " << c.in.y;
    }
}

TEST(CurveEditorCoreTest, HitTestsAndThePointToAdd)
{
    CurveEditorModel model;
    model.set_curve(three_point_curve());
    // 100 view units per curve unit, y down.
    const CurveToView to_view = [](const CurveVector& p) { return Zelk::NativePoint{p.x * 100, (1 - p.y) * 100}; };
    const PVNLib::ControlPointSet& set = model.get_point_set();

    EXPECT_EQ(hit_test_curve(set, to_view, {51, 40}), CurveSelection(CURVE_HIT_POINT, {1}));
    // The smooth point's handles: the first stored one ends at (0.4, 0.55), the second at (0.7, 0.7).
    EXPECT_EQ(hit_test_curve(set, to_view, {40, 46}), CurveSelection(CURVE_HIT_FIRST_HANDLE, {1}));
    EXPECT_EQ(hit_test_curve(set, to_view, {69, 30}), CurveSelection(CURVE_HIT_SECOND_HANDLE, {1}));
    // The rightmost point's outer handle counts only on a periodic curve.
    EXPECT_EQ(hit_test_curve(set, to_view, {110, 0}), CurveSelection());
    EXPECT_EQ(hit_test_curve(set, to_view, {91, 0}), CurveSelection(CURVE_HIT_FIRST_HANDLE, {2}));
    EXPECT_EQ(hit_test_curve(set, to_view, {58, 40}), CurveSelection());

    // The rubber band: left and top included, right and bottom excluded, after the margin.
    EXPECT_EQ(rubber_band_hits(set, to_view, {-2.5, 37.5}, {55, 92}), (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(rubber_band_hits(set, to_view, {2.6, 42.6}, {55, 92}), (std::vector<uint64_t>{}));

    // Near the curve the point lies on it; far from it where the pointer is, clamped.
    const double h = 100;
    const CurveVector on = point_to_add(model.get_quadratic(), {0.5, 0.62}, h);
    EXPECT_NEAR(on.y, 0.6, 0.03);
    EXPECT_NEAR(on.x, 0.5, 0.081);
    const CurveVector off = point_to_add(model.get_quadratic(), {0.2, 0.9}, h);
    EXPECT_EQ(off.x, 0.2);
    EXPECT_EQ(off.y, 0.9);
    EXPECT_EQ(point_to_add(model.get_quadratic(), {1.5, -0.5}, 0).x, 1.0);
}

TEST(CurveEditorCoreTest, SelectionAlgebra)
{
    CurveEditorModel model;
    model.set_curve(three_point_curve());
    model.set_selection_direct(CurveSelection(CURVE_HIT_POINT, {0}));
    model.remember_selection_at_press();

    // Add: the band's hits join; what the band covered and left goes again, even a point
    // selected before the press.
    model.change_selection(CURVE_SELECT_ADD, CurveSelection::of_points({1}));
    EXPECT_EQ(model.get_selection(), CurveSelection(CURVE_HIT_MULTIPLE, {0, 1}));
    model.change_selection(CURVE_SELECT_ADD, CurveSelection::of_points({0, 1}));
    model.change_selection(CURVE_SELECT_ADD, CurveSelection::of_points({1}));
    EXPECT_EQ(model.get_selection(), CurveSelection(CURVE_HIT_POINT, {1}));

    // Toggle works from the selection at press: a covered selected point is off while covered.
    model.set_selection_direct(CurveSelection(CURVE_HIT_MULTIPLE, {0, 2}));
    model.remember_selection_at_press();
    model.change_selection(CURVE_SELECT_TOGGLE, CurveSelection::of_points({0, 1}));
    EXPECT_EQ(model.get_selection(), CurveSelection(CURVE_HIT_MULTIPLE, {2, 1}));
    model.change_selection(CURVE_SELECT_TOGGLE, CurveSelection::of_points({}));
    EXPECT_EQ(model.get_selection(), CurveSelection(CURVE_HIT_MULTIPLE, {0, 2}));

    // A non-empty selection removes the inspection point.
    model.set_inspection_point({0.3, 0.3});
    EXPECT_FALSE(model.change_selection(CURVE_SELECT_REPLACE, CurveSelection()));
    EXPECT_TRUE(model.has_inspection_point());
    EXPECT_TRUE(model.change_selection(CURVE_SELECT_REPLACE, CurveSelection(CURVE_HIT_POINT, {1})));
    EXPECT_FALSE(model.has_inspection_point());
    EXPECT_EQ(message_of([&] { model.get_inspection_point(); }),
              L"The curve editor doesn't have the point of inspection");

    EXPECT_EQ(message_of([] { CurveSelection(CURVE_HIT_EMPTY, {1}); }), L"Selection indices must be empty");
    EXPECT_EQ(message_of([] { CurveSelection(CURVE_HIT_SECOND_HANDLE, {}); }), L"Selection indices cannot be empty");
    EXPECT_EQ(message_of([] { CurveSelection(CURVE_HIT_MULTIPLE, {3}); }),
              L"Multiple selection indices must contain at least 2 elements");
}

TEST(CurveEditorCoreTest, ADragRestoresBitForBitAndReplaysAgain)
{
    CurveEditorModel model;
    model.set_curve(three_point_curve());
    const std::vector<ControlPoint> original = model.get_point_set().get_points();
    model.set_selection_direct(CurveSelection(CURVE_HIT_MULTIPLE, {0, 1}));
    model.set_hit_at_press(CurveSelection(CURVE_HIT_POINT, {1}));
    model.set_offset({0.05, 0});

    model.begin_point_change();
    EXPECT_EQ(message_of([&] { model.begin_point_change(); }),
              L"Previous session of the update of selected point is not completed yet");
    // The offset stays in [-1, 1]; the point at x 0 stops at the edge while the other moves on.
    EXPECT_TRUE(model.drag_to({0.8, 0.9}, {0.5, 0.6}, false));
    EXPECT_TRUE(model.drag_to({-3, 0.7}, {0.5, 0.6}, false));
    EXPECT_EQ(model.get_offset().x, -1.0);
    EXPECT_TRUE(model.drag_to({0.2, 0.7}, {0.5, 0.6}, false));
    EXPECT_DOUBLE_EQ(model.get_offset().x, 0.05 - 0.3);
    EXPECT_EQ(model.get_point(0).get_position().x, 0.0);
    EXPECT_DOUBLE_EQ(model.get_point(1).get_position().x, 0.5 - 0.3);
    EXPECT_TRUE(model.drag_to({0.3, 0.5}, {0.5, 0.6}, false));
    EXPECT_EQ(message_of([&] {
                  model.move_selected_points({1.5, 0});
              }),
              L"Invalid value of control points offset 1.5 0");
    const ModifyPointInfo info = model.end_point_change();
    model.finish_point_change();
    ASSERT_EQ(info.points.size(), 2u);
    EXPECT_EQ(info.start_offset.x, 0.05);
    EXPECT_DOUBLE_EQ(info.end_offset.x, 0.05 - 0.2);
    EXPECT_EQ(info.hit, CURVE_HIT_POINT);
    const std::vector<ControlPoint> dragged = model.get_point_set().get_points();
    // The curves follow the points.
    EXPECT_TRUE(identical(model.get_curve().get_control_points(), dragged));

    model.restore_points(info);
    EXPECT_TRUE(identical(model.get_point_set().get_points(), original));
    EXPECT_EQ(model.get_offset().x, 0.05);
    EXPECT_TRUE(identical(model.get_curve().get_control_points(), original));
    model.apply_offset(info);
    EXPECT_TRUE(identical(model.get_point_set().get_points(), dragged));

    // A drag that ends where it began records nothing.
    model.begin_point_change();
    model.drag_to({0.9, 0.9}, {0.5, 0.5}, false);
    model.drag_to({0.5, 0.5}, {0.5, 0.5}, false);
    const ModifyPointInfo still = model.end_point_change();
    model.finish_point_change();
    EXPECT_TRUE(still.points.empty());
    EXPECT_EQ(still.start_offset.x, still.end_offset.x);
    EXPECT_EQ(message_of([&] { model.finish_point_change(); }),
              L"Cannot end selected point change: the change session was not started");
}

TEST(CurveEditorCoreTest, HandleDragsFollowThePointType)
{
    CurveEditorModel model;
    model.set_curve(three_point_curve());
    // The cusp's first handle never points right.
    model.set_selection_direct(CurveSelection(CURVE_HIT_FIRST_HANDLE, {2}));
    model.set_hit_at_press(model.get_selection());
    model.begin_point_change();
    EXPECT_TRUE(model.drag_to({1.3, 0.8}, {0.9, 1.0}, false));
    EXPECT_EQ(model.get_point(2).get_handle1().x, 0.0);
    EXPECT_DOUBLE_EQ(model.get_point(2).get_handle1().y, -0.2);
    const ModifyPointInfo info = model.end_point_change();
    model.finish_point_change();
    model.restore_points(info);
    EXPECT_EQ(model.get_point(2).get_handle1().x, -0.1);

    // The smooth point's other handle turns opposite and keeps its length.
    model.set_selection_direct(CurveSelection(CURVE_HIT_SECOND_HANDLE, {1}));
    model.begin_point_change();
    model.set_selected_handle({0, 0.3});
    const CurveVector other = model.get_point(1).get_handle1();
    EXPECT_NEAR(other.x, 0, 1e-12);
    EXPECT_NEAR(other.y, -std::hypot(0.1, 0.05), 1e-12);
    model.finish_point_change();
    model.set_selection_direct(CurveSelection(CURVE_HIT_POINT, {0}));
    EXPECT_EQ(message_of([&] {
                  model.set_selected_handle({0, 0});
              }),
              L"Cannot set position for the selected handle: the change session was not started");
}

TEST(CurveEditorCoreTest, AddDeleteSelectionAndPeriodicRecordsRoundTrip)
{
    CurveEditorModel model;
    model.set_curve(three_point_curve());
    const std::vector<ControlPoint> original = model.get_point_set().get_points();

    EXPECT_NO_THROW(model.make_add_point(1.0, 0.0));
    EXPECT_EQ(message_of([&] { model.make_add_point(1.01, 0.5); }), L"Unable to add a control point at (1.01, 0.5)");

    // A point left of all others changes the old leftmost point's outer handle; taking it out
    // gives that point back, handles included.
    model.set_curve(
        PVNLib::CurveDefinition({ControlPoint(PVNLib::Smooth, 0.2, 0.1), original[1], original[2]}, 1, 4, false));
    const std::vector<ControlPoint> before = model.get_point_set().get_points();
    const AddPointInfo add = model.make_add_point(0.0, 0.5);
    EXPECT_EQ(add.index, 3u);
    model.insert_point(add);
    EXPECT_EQ(model.get_point_set().get_leftmost_index(), 3u);
    model.remove_added_point(add);
    EXPECT_TRUE(identical(model.get_point_set().get_points(), before));

    model.set_selection_direct(CurveSelection(CURVE_HIT_POINT, {1}));
    ASSERT_TRUE(model.can_delete_selected());
    const DeletePointInfo deletion = model.make_delete_points();
    model.delete_points(deletion);
    EXPECT_EQ(model.get_point_set().get_points().size(), 2u);
    model.set_selection_direct(CurveSelection(CURVE_HIT_POINT, {1}));
    // Two points are the least a curve keeps.
    EXPECT_FALSE(model.can_delete_selected());
    EXPECT_EQ(message_of([&] { model.make_delete_points(); }), L"Unable to delete selected points");
    model.restore_all_points(deletion);
    EXPECT_TRUE(identical(model.get_point_set().get_points(), before));

    // Selection replays: the same selection does nothing, even beside an inspection point.
    model.set_selection_direct(CurveSelection());
    model.set_inspection_point({0.5, 0.5});
    CurveSelectionChangeInfo same{CURVE_HIT_EMPTY, {}, CURVE_HIT_EMPTY, {}, {}};
    EXPECT_FALSE(model.set_selection(same));
    EXPECT_TRUE(model.has_inspection_point());
    const CurveSelectionChangeInfo change{CURVE_HIT_EMPTY, {}, CURVE_HIT_POINT, {2}, {0.25, 0.5}};
    EXPECT_TRUE(model.set_selection(change));
    EXPECT_FALSE(model.has_inspection_point());
    model.restore_selection(change);
    EXPECT_TRUE(model.get_selection().is_empty());
    EXPECT_EQ(model.get_offset().y, 0.5);

    // Periodic: the boundary points change and come back.
    const SeamlessState seamless = model.get_seamless_state();
    EXPECT_TRUE(seamless.periodic);
    model.set_periodic(true);
    EXPECT_TRUE(model.get_curve().is_periodic());
    model.restore_seamless_state(seamless);
    EXPECT_FALSE(model.get_curve().is_periodic());
    EXPECT_TRUE(identical(model.get_point_set().get_points(), before));
}

TEST(CurveRasterizerTest, GridCurveAndDiscsAtScalesOneAndTwo)
{
    CurveEditorModel model;
    model.set_curve(PVNLib::CurveDefinition({ControlPoint(0, 0, 0), ControlPoint(0, 1, 1)}, 0, 0, false));
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        CurveBitmap buffer(120 * scale, 120 * scale);
        buffer.set_display_scale(scale);
        CurvePicture picture;
        picture.area_left = 10;
        picture.area_top = 10;
        picture.area_right = 110;
        picture.area_bottom = 110;
        picture.quadratic = &model.get_quadratic();
        picture.linear = &model.get_linear();
        picture.points = &model.get_point_set();
        picture.to_view = [](const CurveVector& p) { return Zelk::NativePoint{10 + p.x * 100, 10 + (1 - p.y) * 100}; };
        picture.selection = CurveSelection(CURVE_HIT_POINT, {1});
        render_curve_picture(buffer, picture);
        const auto rgb = [&](double x, double y) {
            const std::uint8_t* p = pixel_of(buffer, int(x * scale), int(y * scale));
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        EXPECT_EQ(rgb(2, 2), (std::array<int, 3>{171, 171, 171}));
        // Above the diagonal white, below it the light blue; the line black.
        EXPECT_EQ(rgb(30, 55), (std::array<int, 3>{255, 255, 255}));
        EXPECT_EQ(rgb(65, 80), (std::array<int, 3>{183, 201, 239}));
        for (int channel : rgb(35.5, 84.5))
            EXPECT_LT(channel, 160);
        // A quarter grid line darkens by 15 %, an eighth line by 5 %.
        EXPECT_EQ(rgb(60, 20).at(0), std::lround(255 * 0.85));
        EXPECT_EQ(rgb(22.5, 80).at(0), std::lround(255 * 0.95));
        EXPECT_EQ(rgb(60, 105).at(2), std::lround(239 * 0.85));
        // The point at (0, 0) is a black disc; the selected one at (1, 1) has a gold ring.
        EXPECT_EQ(rgb(10, 109.5), (std::array<int, 3>{0, 0, 0}));
        EXPECT_EQ(rgb(114, 10), (std::array<int, 3>{255, 210, 0}));
    }
}

// A handle is joined to its point by an opaque dark grey line, and the rubber band is a frame in translucent grey:
// inside and outside it the picture stays as it was.
TEST(CurveRasterizerTest, HandleLinesAndTheRubberBandsFrame)
{
    CurveEditorModel model;
    model.set_curve(three_point_curve());
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        CurveBitmap bitmap(220 * scale, 220 * scale);
        bitmap.set_display_scale(scale);
        CurvePicture picture;
        picture.area_left = 10;
        picture.area_top = 10;
        picture.area_right = 210;
        picture.area_bottom = 210;
        picture.quadratic = &model.get_quadratic();
        // Without the curve's line, which the handles touch.
        picture.points = &model.get_point_set();
        picture.to_view = [](const CurveVector& p) { return Zelk::NativePoint{10 + p.x * 200, 10 + (1 - p.y) * 200}; };
        // The middle point sits at (110, 90); its right handle ends 40 units right and 20 up, at (150, 70).
        render_curve_picture(bitmap, picture);
        const auto rgb = [&](double x, double y) {
            const std::uint8_t* p = pixel_of(bitmap, int(x * scale), int(y * scale));
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        EXPECT_EQ(rgb(130, 80), (std::array<int, 3>{50, 50, 50}));
        // Between the grid lines.
        const std::array<int, 3> under = rgb(162, 170);
        const std::array<int, 3> inside = rgb(172, 170);
        const std::array<int, 3> outside = rgb(165, 145);
        picture.band = std::pair{Zelk::NativePoint{182, 190}, Zelk::NativePoint{162, 150}};
        render_curve_picture(bitmap, picture);
        // The frame's left column, away from the corners: 70 % of the way to mid grey.
        const std::array<int, 3> framed = rgb(162, 170);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(framed[channel], under[channel] + (128 - under[channel]) * 0.7, 1.0) << channel;
        EXPECT_EQ(rgb(172, 170), inside);
        EXPECT_EQ(rgb(165, 145), outside);
    }
}

// A line is sampled over each pixel's own area at every scale: at scale 2 a horizontal line at y = 10 darkens the
// two pixel rows on either side of it alike (sampling over a whole view unit from the pixel's corner would draw it
// half a pixel off its place and blurred over the next rows).
TEST(CurveRasterizerTest, ALineAtScaleTwoStaysCentredOnItsPlace)
{
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        CurveBitmap buffer(20 * scale, 20 * scale);
        buffer.set_display_scale(scale);
        fill_buffer(buffer, {1, 1, 1});
        draw_thick_segment(buffer, {2, 10}, {18, 10}, 1.0, {0, 0, 0});
        const int x = 10 * scale;
        const int row = 10 * scale;
        for (int offset = 0; offset < 3; ++offset)
            EXPECT_EQ(int(pixel_of(buffer, x, row - 1 - offset)[0]), int(pixel_of(buffer, x, row + offset)[0]))
                << offset;
        EXPECT_LT(int(pixel_of(buffer, x, row)[0]), 128);
        EXPECT_EQ(int(pixel_of(buffer, x, row + 2 * scale)[0]), 255);
    }
}

TEST(CurveRasterizerTest, ExtremeCoordinatesDrawOnlyInsideTheBuffer)
{
    CurveEditorModel model;
    model.set_curve(three_point_curve());
    CurveBitmap buffer(40, 30);
    buffer.set_display_scale(2);
    const double huge = 1e300;
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    CurvePicture picture;
    picture.quadratic = &model.get_quadratic();
    picture.linear = &model.get_linear();
    picture.points = &model.get_point_set();
    for (const auto& [left, top, size] : {std::tuple{-huge, -huge, 2 * huge}, std::tuple{-5000.0, -7000.0, 65536.0},
                                          std::tuple{nan, 0.0, 100.0}, std::tuple{0.0, 0.0, inf}})
    {
        picture.area_left = left;
        picture.area_top = top;
        picture.area_right = left + size;
        picture.area_bottom = top + size;
        picture.to_view = [=](const CurveVector& p) {
            return Zelk::NativePoint{left + p.x * size, top + (1 - p.y) * size};
        };
        picture.zoom = 16;
        picture.band = std::pair{Zelk::NativePoint{-huge, nan}, Zelk::NativePoint{huge, 3}};
        EXPECT_NO_THROW(render_curve_picture(buffer, picture));
    }
    draw_ring(buffer, {19.9, 14.9}, 0, 1e9, {0, 0, 0}, 1);
    EXPECT_EQ(pixel_of(buffer, 0, 0)[0], 0);
    EXPECT_EQ(message_of([&] {
                  draw_thick_segment(buffer, {0, 0}, {1, 1}, 0, {0, 0, 0});
              }),
              L"Outline radius must be a positive value");
    EXPECT_EQ(curve_outline_radius(1), 0.3);
    EXPECT_DOUBLE_EQ(curve_outline_radius(2), 0.36);
    EXPECT_DOUBLE_EQ(curve_outline_radius(4), 0.72);
    EXPECT_EQ(curve_outline_radius(8), 1.0);
    EXPECT_EQ(curve_outline_radius(-16), 0.3);

    picture.selection = CurveSelection(CURVE_HIT_POINT, {0});
    picture.inspection = CurveVector{0.5, 0.5};
    EXPECT_EQ(message_of([&] { render_curve_picture(buffer, picture); }),
              L"The curve editor cannot have any item selected if it has the point of inspection");
}
