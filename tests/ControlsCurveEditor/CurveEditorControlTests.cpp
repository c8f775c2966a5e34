// The curve editor control offscreen, driven by the window layer's mouse and focus records.
#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/CurveEditor/CurveEditorControl.h"
#include "Controls/Form.h"
#include "support/ControlEvents.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;
using PVNLib::ControlPoint;
using PVNLib::CurveVector;

namespace
{

bool identical(const std::vector<ControlPoint>& a, const std::vector<ControlPoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]) || std::memcmp(&a[i].get_position(), &b[i].get_position(), sizeof(CurveVector)) != 0)
            return false;
    return true;
}

struct CurveEvents
{
    std::vector<std::string> calls;
    std::vector<ModifyPointInfo> changes;
    std::vector<CurveSelectionChangeInfo> selections;
    void on_start(const ControlNotificationEventArgs&) { calls.push_back("start"); }
    void on_curve(const ControlNotificationEventArgs&) { calls.push_back("curve"); }
    void on_zoom(const ControlNotificationEventArgs&) { calls.push_back("zoom"); }
    void on_inspection(const ControlNotificationEventArgs&) { calls.push_back("inspection"); }
    void on_change(const CurveChangeTemplateArgs<ModifyPointInfo>& arguments)
    {
        calls.push_back("change");
        changes.push_back(arguments.info);
    }
    void on_selection(const CurveChangeTemplateArgs<CurveSelectionChangeInfo>& arguments)
    {
        calls.push_back("selection");
        selections.push_back(arguments.info);
    }
    void on_add(const CurveChangeTemplateArgs<AddPointInfo>&) { calls.push_back("add"); }
    void on_delete(const CurveChangeTemplateArgs<DeletePointInfo>&) { calls.push_back("delete"); }
    std::size_t count(const std::string& name) const
    {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
    }
};

class CurveControlFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->set_bounds({20, 20, 420, 320});
        form->show(SHOW_NORMAL);
        control = new CurveEditorControl(form.get(), PARVANE_WORKSPACE_MARKS_DIR);
        control->set_bounds({0, 0, 300, 300});
        control->set_editor_size(200);
        control->on_point_change_start.set_handler(bind(&events, &CurveEvents::on_start));
        control->on_curve_change.set_handler(bind(&events, &CurveEvents::on_curve));
        control->on_point_change.set_handler(bind(&events, &CurveEvents::on_change));
        control->on_selection_change.set_handler(bind(&events, &CurveEvents::on_selection));
        control->on_zoom_change.set_handler(bind(&events, &CurveEvents::on_zoom));
        control->on_inspection_point_change.set_handler(bind(&events, &CurveEvents::on_inspection));
        control->on_add_point.set_handler(bind(&events, &CurveEvents::on_add));
        control->on_delete_points.set_handler(bind(&events, &CurveEvents::on_delete));
        set_points({ControlPoint(0, 0, 0), ControlPoint(0, 0.5, 0.25), ControlPoint(0, 1, 1)});
    }

    void set_points(const std::vector<ControlPoint>& points)
    {
        control->set_curve(PVNLib::CurveDefinition(points, 1, 4, false));
    }

    Zelk::NativePoint at(double x, double y) const { return control->curve_to_view({x, y}); }

    void double_click(const Zelk::NativePoint& p)
    {
        send_mouse(*control, Zelk::EC_EVENT_MOUSE_DOWN, 1, p, 1, 0, 2);
        send_mouse(*control, Zelk::EC_EVENT_MOUSE_UP, 1, p, 0, 0, 2);
    }

    CurveEditorControl* control = nullptr;
    CurveEvents events;
};

} // namespace

TEST_F(CurveControlFixture, DragAPointThenUndoAndRedoIt)
{
    const std::vector<ControlPoint> original = control->get_model().get_point_set().get_points();
    const Zelk::NativePoint start = at(0.5, 0.25);
    press(*control, start);
    drag(*control, {start.x + 2, start.y});
    EXPECT_TRUE(events.calls.empty());
    drag(*control, {start.x + 20, start.y - 40});
    drag(*control, {start.x + 40, start.y - 40});
    release(*control, {start.x + 40, start.y - 40});
    // The move that starts the drag opens the session; the next one moves the point.
    EXPECT_EQ(events.calls, (std::vector<std::string>{"selection", "start", "curve", "change"}));
    ASSERT_EQ(events.changes.size(), 1u);
    const ModifyPointInfo& info = events.changes[0];
    ASSERT_EQ(info.points.size(), 1u);
    EXPECT_EQ(info.points[0].index, 1u);
    EXPECT_EQ(info.hit, CURVE_HIT_POINT);
    EXPECT_NEAR(info.end_offset.x, 0.2, 1e-9);
    EXPECT_NEAR(info.end_offset.y, 0.2, 1e-9);
    EXPECT_NEAR(control->get_point(1).get_position().x, 0.7, 1e-9);
    EXPECT_EQ(control->get_state(), CURVE_STATE_IDLE);
    const std::vector<ControlPoint> dragged = control->get_model().get_point_set().get_points();

    control->restore_points(info);
    EXPECT_TRUE(identical(control->get_model().get_point_set().get_points(), original));
    control->apply_offset(info);
    EXPECT_TRUE(identical(control->get_model().get_point_set().get_points(), dragged));

    // The picture shows the point where it is now: a black disc with the gold ring of the selection.
    const Zelk::NativePoint now = at(0.7, 0.45);
    const Controls::Utils::WrapperBitmap& picture = control->get_picture().get_bitmap();
    const int s = picture.get_display_scale();
    EXPECT_EQ(picture.get_row_data(int(now.y * s))[int(now.x * s) * 4], 0);
    const std::uint8_t* ring = picture.get_row_data(int(now.y * s)) + int((now.x + 4) * s) * 4;
    EXPECT_EQ(ring[0], 255);
    EXPECT_EQ(ring[1], 210);

    // Redoing it again, at the offset it already has, changes nothing and draws nothing; an undo draws.
    auto& mark = const_cast<Controls::Utils::WrapperBitmap&>(picture).get_row_data(0)[0];
    const std::uint8_t drawn = mark;
    mark = static_cast<std::uint8_t>(drawn ^ 0xFF);
    control->apply_offset(info);
    EXPECT_TRUE(identical(control->get_model().get_point_set().get_points(), dragged));
    EXPECT_EQ(mark, drawn ^ 0xFF);
    control->restore_points(info);
    EXPECT_EQ(mark, drawn);
}

TEST_F(CurveControlFixture, ClicksOnNothingPlaceTheInspectionPointAndDoubleClicksRequest)
{
    click(*control, at(0.2, 0.8));
    EXPECT_TRUE(control->has_inspection_point());
    EXPECT_EQ(events.calls, (std::vector<std::string>{"inspection"}));
    // Outside the unit square the inspection point goes.
    click(*control, at(-0.1, 0.5));
    EXPECT_FALSE(control->has_inspection_point());
    EXPECT_EQ(events.count("inspection"), 2u);

    // A double-click on nothing asks for a point; on the only selected point of three, to delete it.
    double_click(at(0.2, 0.8));
    EXPECT_EQ(events.count("add"), 1u);
    click(*control, at(0.5, 0.25));
    EXPECT_EQ(control->get_selection(), CurveSelection(CURVE_HIT_POINT, {1}));
    double_click(at(0.5, 0.25));
    EXPECT_EQ(events.count("delete"), 1u);
    // On a two-point curve nothing is asked.
    set_points({ControlPoint(0, 0, 0), ControlPoint(0, 1, 1)});
    click(*control, at(1, 1));
    double_click(at(1, 1));
    EXPECT_EQ(events.count("delete"), 1u);
    // The control itself changed nothing.
    EXPECT_EQ(control->get_model().get_point_set().get_points().size(), 2u);
}

TEST_F(CurveControlFixture, ARubberBandSelectsAndAnotherButtonsReleaseChangesNothing)
{
    const Zelk::NativePoint from = at(-0.05, 1.05);
    press(*control, from);
    drag(*control, {from.x + 10, from.y + 10});
    const Zelk::NativePoint to = at(0.6, -0.05);
    drag(*control, to);
    EXPECT_TRUE(control->is_multiple_selecting());
    // A release of the right button leaves the band as it is.
    release(*control, to, 4);
    EXPECT_TRUE(control->is_multiple_selecting());
    release(*control, to);
    EXPECT_FALSE(control->is_multiple_selecting());
    EXPECT_EQ(control->get_selection(), CurveSelection(CURVE_HIT_MULTIPLE, {0, 1}));
    ASSERT_EQ(events.selections.size(), 1u);
    EXPECT_EQ(events.selections[0].new_kind, CURVE_HIT_MULTIPLE);
}

TEST_F(CurveControlFixture, AFocusLossEndsADrag)
{
    const Zelk::NativePoint start = at(1, 1);
    press(*control, start);
    drag(*control, {start.x - 30, start.y + 30});
    EXPECT_TRUE(control->is_point_change_open());
    send_focus(*control, false);
    EXPECT_FALSE(control->is_point_change_open());
    EXPECT_EQ(events.count("change"), 1u);
    EXPECT_EQ(control->get_state(), CURVE_STATE_IDLE);
}

TEST_F(CurveControlFixture, ZoomLevelsGesturesAndCursors)
{
    events.calls.clear();
    for (int i = 0; i < 4; ++i)
        control->zoom_in({150, 150});
    EXPECT_EQ(control->get_zoom(), 16);
    EXPECT_EQ(events.count("zoom"), 4u);
    control->zoom_in({150, 150});
    EXPECT_EQ(events.count("zoom"), 4u);
    control->set_tool_mode(CURVE_TOOL_ZOOM);
    const CursorWrapper* empty = control->get_current_cursor();
    control->reset_zoom();
    EXPECT_NE(control->get_current_cursor(), empty);
    EXPECT_EQ(control->get_zoom(), 1);
    control->set_zoom_out_modifier(true);
    for (int i = 0; i < 5; ++i)
        control->zoom_out({150, 150});
    EXPECT_EQ(control->get_zoom(), -16);
    EXPECT_EQ(control->get_current_cursor(), empty);
    control->set_zoom_out_modifier(false);
    control->set_tool_mode(CURVE_TOOL_EDIT);
    EXPECT_EQ(control->get_current_cursor(), nullptr);
    control->reset_zoom();
    // Extreme zoom draws without fault.
    for (int i = 0; i < 4; ++i)
        control->zoom_in(at(1, 1));
    EXPECT_EQ(control->get_zoom(), 16);
}

// The wheel zooms about the pointer and does nothing else: a zoomed-in view that shows its scroll bars is not
// scrolled by the same turn. Zooming about the centre of the square view moves both axes alike; a scroll by the
// wheel would move the vertical axis only.
TEST_F(CurveControlFixture, TheWheelZoomsWithoutScrolling)
{
    const Zelk::NativePoint centre{150, 150};
    control->zoom_in(centre);
    control->zoom_in(centre);
    const int32_t zoom = control->get_zoom();
    const double before = control->get_scroll_position(SCROLL_VERTICAL);
    ASSERT_EQ(control->get_scroll_position(SCROLL_HORIZONTAL), before);
    for (const double delta : {1.0, 3.0, -1.0})
    {
        ParvaneTest::send_wheel(*control, delta, centre.x, centre.y);
        EXPECT_EQ(control->get_scroll_position(SCROLL_HORIZONTAL), control->get_scroll_position(SCROLL_VERTICAL))
            << delta;
    }
    EXPECT_EQ(control->get_zoom(), zoom * 2);
}

TEST_F(CurveControlFixture, AScaleChangeScalesThePaddingAndTheEditorSize)
{
    const Zelk::NativeSize before = control->get_content_size();
    // The form's own notification (1, 1) changes nothing.
    control->on_scale_changed(1, 1);
    EXPECT_EQ(control->get_geometry().get_editor_size(), 200);
    EXPECT_EQ(control->get_geometry().get_padding(), 28);
    control->on_scale_changed(1, 2);
    EXPECT_EQ(control->get_geometry().get_editor_size(), 400);
    EXPECT_EQ(control->get_geometry().get_padding(), 56);
    // The curve area and the scrollable extent follow.
    EXPECT_GT(control->get_content_size().width, before.width);
    control->on_scale_changed(2, 1);
    EXPECT_EQ(control->get_geometry().get_editor_size(), 200);
    EXPECT_EQ(control->get_geometry().get_padding(), 28);
    EXPECT_EQ(control->get_content_size().width, before.width);
    EXPECT_EQ(control->get_content_size().height, before.height);
}

TEST_F(CurveControlFixture, TheScreenShowsThePictureWithItsBackgroundAndItsFilledArea)
{
    const QImage screen = control->get_handle().get_view()->get_native_view()->grab().toImage();
    // The padding shows the background colour; the unit square's bottom row lies in the blue area.
    EXPECT_EQ(ParvaneTest::rgb_at(screen, 2, 2), (std::array<int, 3>{171, 171, 171}));
    const Zelk::NativePoint bottom = at(0.7, 0.05);
    const std::array<int, 3> blue = ParvaneTest::rgb_at(screen, static_cast<int>(bottom.x), static_cast<int>(bottom.y));
    EXPECT_EQ(blue[2], 239);
    EXPECT_LT(blue[0], blue[2]);
}
