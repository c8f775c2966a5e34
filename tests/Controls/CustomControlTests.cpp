#include "Controls/ControlTestSupport.h"

#include "Controls/CustomControl.h"
#include "Controls/OwnerDrawControl.h"
#include "Controls/Widgets/DisclosureTriangle.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_UI_Qt/NSButton_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>
#include "Zelk_UI/GraphicsContext.h"
#include "Zelk_UI_Qt/NativeFont.h"

using namespace Controls;
using namespace ControlsTests;
using Zelk::NativeEvent;
using Zelk::NativeRect;

namespace
{

// Records the rectangles filled and the paths stroked.
class RecordingContext : public Zelk::GraphicsContext
{
public:
    void save_state() override {}
    void restore_state() override {}
    void clip_to_path(const Zelk::NativePath&) override {}
    NativeRect get_clip_bounding_box() const override { return clip_box; }
    void fill_rects(const std::vector<NativeRect>& rects) override
    {
        fills.insert(fills.end(), rects.begin(), rects.end());
    }
    void stroke_path(const Zelk::NativePath&) override { ++strokes; }
    void set_fill_color(double, double, double, double) override {}
    void set_stroke_color(double, double, double, double) override {}
    void set_line_width(double) override {}

    NativeRect clip_box{0, 0, 0, 0};
    std::vector<NativeRect> fills;
    int strokes = 0;
};

void draw(CustomControl& control, RecordingContext& context, const Zelk::CGPath_Wrapper& update)
{
    Zelk::NSView_Wrapper& view = *control.get_handle().get_view();
    NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_DRAW);
    record.set_pointer(Zelk::EC_PARAM_SOURCE, &view);
    record.set_pointer(Zelk::EC_PARAM_CONTEXT, &context);
    record.set_pointer(Zelk::EC_PARAM_UPDATE_REGION, const_cast<Zelk::CGPath_Wrapper*>(&update));
    EXPECT_TRUE(view.send_event(record));
}

bool mouse(Zelk::NSResponder_Wrapper& wrapper, std::int32_t id, std::uint32_t button)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, id, platform_event(Zelk::PET_LEFT_MOUSE_DOWN, 1));
    record.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    return wrapper.send_event(record);
}

// A drawn control with the default capture of all three buttons.
class DrawnControl : public CustomDrawControl
{
public:
    explicit DrawnControl(Control* parent) : CustomDrawControl(parent, 0)
    {
        construct_or_release([&] {
            create_view(false, false);
            set_bounds({0, 0, 40, 40});
        });
    }
    ~DrawnControl() override { prepare_destruction(); }
    bool on_render(Zelk::GraphicsContext&, const Region&) override { return true; }
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}
};

// A drawn control whose drawing fails, and the count of the failures the handlers' guard reported.
int draw_reports = 0;

void count_draw_report(const Zelk::OS::HandlerFailure&)
{
    ++draw_reports;
}

class FailingDrawnControl : public DrawnControl
{
public:
    using DrawnControl::DrawnControl;
    bool on_render(Zelk::GraphicsContext&, const Region&) override { throw Zelk::StateError(L"The drawing failed."); }
};

} // namespace

// A report shows a message with its own event loop; inside a paint the toolkit is still walking the window's views,
// so a control's failing drawing is told once the paint has returned, and a paint failing again meanwhile adds no
// second message.
TEST_F(ControlFixture, AControlsFailingDrawingIsReportedAfterThePaintOnce)
{
    const bool stops = Zelk::OS::set_handler_fault_stops(false);
    const Zelk::OS::HandlerReporter previous = Zelk::OS::install_handler_reporter(&count_draw_report);
    auto* control = new FailingDrawnControl(form.get());
    control->set_visible(true);
    form->show(Controls::SHOW_NORMAL);
    QApplication::processEvents();
    draw_reports = 0;

    QWidget* view = view_of(*control)->get_native_view();
    view->repaint();
    EXPECT_EQ(draw_reports, 0);
    view->repaint();
    EXPECT_EQ(draw_reports, 0);
    QApplication::processEvents();
    EXPECT_EQ(draw_reports, 1);

    Zelk::OS::install_handler_reporter(previous);
    Zelk::OS::set_handler_fault_stops(stops);
}

TEST_F(ControlFixture, PanelsDrawTheirSystemFrameAndFillCutToTheUpdateRegion)
{
    auto* panel = new CustomPanel(form.get());
    panel->set_background_color({10, 20, 30});

    // 3 x 3: the four edges, then the single inner unit.
    panel->set_bounds({0, 0, 3, 3});
    RecordingContext small;
    draw(*panel, small, Zelk::CGPath_Wrapper(0, 0, 3, 3));
    EXPECT_EQ(small.fills,
              (std::vector<NativeRect>{{0, 0, 2, 1}, {1, 2, 2, 1}, {0, 1, 1, 2}, {2, 0, 1, 2}, {1, 1, 1, 1}}));

    // An update region in the middle touches no edge.
    panel->set_bounds({0, 0, 50, 40});
    RecordingContext middle;
    draw(*panel, middle, Zelk::CGPath_Wrapper(10, 10, 20, 10));
    EXPECT_EQ(middle.fills, (std::vector<NativeRect>{{10, 10, 20, 10}}));

    // The parts are cut to the update region's bounding box: an L along the top and left edges reaches the
    // bottom and right edges and the whole inside through its box.
    Region corner(0, 0, 50, 1);
    corner.unite(Region(0, 0, 1, 40));
    RecordingContext boxed;
    draw(*panel, boxed, *corner.get_native_region());
    EXPECT_EQ(boxed.fills,
              (std::vector<NativeRect>{{0, 0, 49, 1}, {1, 39, 49, 1}, {0, 1, 1, 39}, {49, 0, 1, 39}, {1, 1, 48, 38}}));

    // Two units wide: nothing.
    panel->set_bounds({0, 0, 2, 100});
    RecordingContext narrow;
    draw(*panel, narrow, Zelk::CGPath_Wrapper(0, 0, 2, 100));
    EXPECT_TRUE(narrow.fills.empty());

    // A system frame with a radius is refused before anything is drawn.
    panel->set_bounds({0, 0, 50, 40});
    panel->set_radius(4);
    RecordingContext refused;
    EXPECT_THROW(draw(*panel, refused, Zelk::CGPath_Wrapper(0, 0, 50, 40)), Zelk::Helpers::CheckFailed);
    EXPECT_TRUE(refused.fills.empty());

    // The own frame: a black frame colour on a new panel switches the frame kind only.
    panel->set_frame_color({0, 0, 0});
    EXPECT_FALSE(panel->has_system_frame());
    RecordingContext rounded;
    draw(*panel, rounded, Zelk::CGPath_Wrapper(0, 0, 50, 40));
    EXPECT_EQ(rounded.strokes, 1);

    // Without an update region the context's clip says what is drawn.
    panel->set_bounds({0, 0, 50, 40});
    panel->set_radius(0);
    RecordingContext clipped;
    clipped.clip_box = {10, 10, 20, 10};
    Zelk::NSView_Wrapper& view = *panel->get_handle().get_view();
    NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_DRAW);
    record.set_pointer(Zelk::EC_PARAM_SOURCE, &view);
    record.set_pointer(Zelk::EC_PARAM_CONTEXT, &clipped);
    EXPECT_TRUE(view.send_event(record));
    EXPECT_EQ(clipped.fills, (std::vector<NativeRect>{{10, 10, 20, 10}}));
}

// A draw record whose graphics context is null has nothing to draw into: the control renders nothing (it would
// otherwise draw through the null context) and the record is answered as handled.
TEST_F(ControlFixture, ADrawRecordWithANullContextDrawsNothingAndIsHandled)
{
    auto* panel = new CustomPanel(form.get());
    panel->set_background_color({10, 20, 30});
    panel->set_bounds({0, 0, 50, 40});
    Zelk::NSView_Wrapper& view = *panel->get_handle().get_view();
    NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_DRAW);
    record.set_pointer(Zelk::EC_PARAM_SOURCE, &view);
    record.set_pointer(Zelk::EC_PARAM_CONTEXT, nullptr);
    Zelk::CGPath_Wrapper update(0, 0, 50, 40);
    record.set_pointer(Zelk::EC_PARAM_UPDATE_REGION, &update);
    EXPECT_TRUE(view.send_event(record));
}

TEST_F(ControlFixture, CustomControlsCaptureTheMouseByButtonAndCountLevels)
{
    auto* drawn = new DrawnControl(form.get());
    Zelk::NSView_Wrapper& view = *view_of(*drawn);
    mouse(view, Zelk::EC_EVENT_MOUSE_DOWN, 2); // right button
    EXPECT_EQ(drawn->get_capture_count(), 1u);
    EXPECT_EQ(Form::get_capture_view(), &view);
    mouse(view, Zelk::EC_EVENT_MOUSE_DOWN, 1);
    mouse(view, Zelk::EC_EVENT_MOUSE_UP, 1);
    EXPECT_EQ(Form::get_capture_view(), &view);
    mouse(view, Zelk::EC_EVENT_MOUSE_UP, 2);
    EXPECT_EQ(Form::get_capture_view(), nullptr);

    // Losing the focus ends every level at once.
    mouse(view, Zelk::EC_EVENT_MOUSE_DOWN, 1);
    mouse(view, Zelk::EC_EVENT_MOUSE_DOWN, 1);
    NativeEvent lost(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FOCUS_CHANGED);
    lost.set_long(Zelk::EC_PARAM_FOCUSED, 0);
    EXPECT_TRUE(view.send_event(lost)); // a drawn control answers every focus change
    EXPECT_EQ(drawn->get_capture_count(), 0u);
    EXPECT_EQ(Form::get_capture_view(), nullptr);

    // With only the left button in the mask a right press captures nothing.
    drawn->set_capture_buttons(CAPTURE_LEFT);
    mouse(view, Zelk::EC_EVENT_MOUSE_DOWN, 2);
    EXPECT_EQ(drawn->get_capture_count(), 0u);
}

TEST_F(ControlFixture, APanelRaisesItsClickOnlyWhileTheMouseIsOverIt)
{
    auto* panel = new CustomPanel(form.get());
    panel->set_bounds({0, 0, 40, 40});
    struct Counter
    {
        int clicks = 0;
        void on_click(const ControlNotificationEventArgs&) { ++clicks; }
    } counter;
    panel->m_click_event.set_handler(Zelk::Events::make_invoke_adapter(&counter, &Counter::on_click));
    Zelk::NSView_Wrapper& view = *view_of(*panel);
    mouse(view, Zelk::EC_EVENT_MOUSE_DOWN, 1);
    mouse(view, Zelk::EC_EVENT_MOUSE_UP, 1);
    EXPECT_EQ(counter.clicks, 0);

    NativeEvent moved(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_MOVED, platform_event(Zelk::PET_MOUSE_MOVED));
    view.send_event(moved);
    ASSERT_TRUE(panel->is_mouse_over());
    mouse(view, Zelk::EC_EVENT_MOUSE_DOWN, 1);
    mouse(view, Zelk::EC_EVENT_MOUSE_UP, 1);
    EXPECT_EQ(counter.clicks, 1);
}

TEST_F(ControlFixture, AnOwnedFontOfAControlThatDrawsItsTextIsDeletedWhenReplacedOrDetached)
{
    auto* panel = new CustomPanel(form.get());
    panel->set_font({L"Geneva", 20, 1});
    EXPECT_EQ(panel->get_font_info().size, 20);
    panel->set_font({L"Geneva", 24, 0});
    ASSERT_NE(panel->get_font(), nullptr);
    EXPECT_DOUBLE_EQ(panel->get_font()->get_size(), 18);
    // Releasing detaches the handle; the leak check of the sanitizer build sees the rest.
    panel->release();
    delete panel;
}

TEST_F(ControlFixture, AnOwnerDrawControlRaisesPaintThenPostPaintAndLeftPresses)
{
    auto* canvas = new OwnerDrawControl(form.get());
    canvas->set_bounds({0, 0, 40, 40});
    struct Recorder
    {
        std::vector<std::string> calls;
        const Region* region = nullptr;
        void on_paint(const PaintEventArgs& arguments)
        {
            calls.push_back("paint");
            region = arguments.region;
            arguments.context->fill_rects({{1, 1, 2, 2}});
        }
        void on_post_paint(const PaintEventArgs&) { calls.push_back("post"); }
        void on_left(const ControlNotificationEventArgs&) { calls.push_back("left"); }
    } recorder;
    RecordingContext nothing;
    draw(*canvas, nothing, Zelk::CGPath_Wrapper(0, 0, 40, 40)); // no handlers: draws nothing
    EXPECT_TRUE(nothing.fills.empty());

    canvas->paint_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_paint));
    canvas->post_paint_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_post_paint));
    canvas->left_button_down_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_left));
    RecordingContext context;
    draw(*canvas, context, Zelk::CGPath_Wrapper(0, 0, 40, 40));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"paint", "post"}));
    EXPECT_EQ(context.fills.size(), 1u);
    EXPECT_NE(recorder.region, nullptr);
    canvas->paint_event.set_suppressed(true);
    draw(*canvas, context, Zelk::CGPath_Wrapper(0, 0, 40, 40));
    EXPECT_EQ(recorder.calls.back(), "post");

    Zelk::NSView_Wrapper& view = *view_of(*canvas);
    recorder.calls.clear();
    mouse(view, Zelk::EC_EVENT_MOUSE_DOWN, 2); // right: captured, not raised
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(canvas->get_capture_count(), 1u);
    mouse(view, Zelk::EC_EVENT_MOUSE_UP, 2);
    mouse(view, Zelk::EC_EVENT_MOUSE_DOWN, 1);
    mouse(view, Zelk::EC_EVENT_MOUSE_UP, 1);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"left"});
}

TEST_F(ControlFixture, ADisclosureTriangleTogglesByClickAndRaisesEveryChange)
{
    auto* triangle = new DisclosureTriangle(form.get());
    triangle->set_bounds({0, 0, 120, 20});
    struct Counter
    {
        int changes = 0;
        void on_change(const ControlNotificationEventArgs&) { ++changes; }
    } counter;
    triangle->change_event.set_handler(Zelk::Events::make_invoke_adapter(&counter, &Counter::on_change));
    Zelk::NSView_Wrapper& view = *view_of(*triangle);
    triangle->set_state(false);
    EXPECT_EQ(counter.changes, 0);
    triangle->set_state(true);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(view.get_state(), 1);

    auto* native = static_cast<Zelk::ZelkDisclosureTriangleButton&>(view).get_triangle_button();
    native->click();
    native->click();
    EXPECT_EQ(counter.changes, 3);
    EXPECT_TRUE(triangle->get_state());
    triangle->change_event.set_suppressed(true);
    native->click();
    EXPECT_FALSE(triangle->get_state());
    EXPECT_EQ(view.get_state(), 0);
    EXPECT_EQ(counter.changes, 3);
}

TEST(ModifierMaskTest, QueriesReadAltControlAndShiftButNotBitEight)
{
    EXPECT_FALSE(is_control_down(8));
    EXPECT_TRUE(has_no_modifiers(8));
    EXPECT_TRUE(is_control_down(2 | 8));
    EXPECT_TRUE(is_alt_down(1));
    EXPECT_TRUE(is_shift_down(4));
    EXPECT_FALSE(has_no_modifiers(4));
}
