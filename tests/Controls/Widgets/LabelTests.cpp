#include "Controls/ControlTestSupport.h"
#include "Controls/DrawingTestSupport.h"

#include "Controls/CursorWrapper.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/DotLabel.h"
#include "Controls/Widgets/Label.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace Controls;
using namespace ControlsTests;
using Zelk::NativeEvent;

namespace
{

void send_mouse(Control& control, std::int32_t id, std::uint32_t button)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, id, platform_event(Zelk::PET_LEFT_MOUSE_DOWN, 1));
    if (button != 0)
        record.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    control.get_handle().get_view()->send_event(record);
}

void move_into(Control& control)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_MOVED, platform_event(Zelk::PET_MOUSE_MOVED));
    control.get_handle().get_view()->send_event(record);
}

void paint(Control& control, Zelk::GraphicsContext& context)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_DRAW);
    record.set_pointer(Zelk::EC_PARAM_SOURCE, control.get_handle().get_view());
    record.set_pointer(Zelk::EC_PARAM_CONTEXT, &context);
    control.get_handle().get_view()->send_event(record);
}

Rgb rgb(RGBColor color)
{
    return {color.red, color.green, color.blue};
}

// How many pixels of the canvas have exactly the colour.
int count_pixels(const Canvas& canvas, int width, int height, Rgb color)
{
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += canvas.at(x, y) == color ? 1 : 0;
    return count;
}

double line_height(Control& control)
{
    return Utils::measure_text(nullptr, L" ", {0.0, 0.0, 0.0, 0.0}, *control.get_font(), TF_NO_PREFIX)
        .get_height()
        .get_value();
}

struct Recorder
{
    std::vector<std::string> calls;
    void on_mouse_down(const MouseEventArgs& arguments)
    {
        calls.push_back("mouse_down " + std::to_string(arguments.event.button));
    }
    void on_refresh(const ControlNotificationEventArgs&) { calls.push_back("refresh"); }
    void on_click(const ControlNotificationEventArgs&) { calls.push_back("click"); }
};

} // namespace

TEST_F(ControlFixture, AutoSizedLabelsFitTheirTextByAlignmentAndAnchors)
{
    form->set_font(FontInfo());
    auto* label = new Label(form.get());
    label->set_bounds({10, 10, 200, 60});
    ASSERT_NE(label->get_font(), nullptr);
    const double line = line_height(*label);
    ASSERT_GT(line, 0.0);

    // Empty text: one line high; a left-aligned label anchored left takes the width of a space.
    label->set_auto_size(true);
    ControlRect bounds = label->get_bounds();
    EXPECT_EQ(bounds.top, 10.0);
    EXPECT_EQ(bounds.height(), line);
    EXPECT_LT(bounds.width(), 20.0);

    // Bounds set from outside are fitted at once.
    label->set_text(L"A longer text");
    const double text_width = label->get_bounds().width();
    EXPECT_GT(text_width, 40.0);
    label->set_bounds({30, 40, 300, 140});
    EXPECT_EQ(label->get_bounds(), (ControlRect{30, 40, 30 + text_width, 40 + line}));

    // Right-aligned and anchored right only: the right edge stays while the text grows.
    auto* right = new Label(form.get());
    right->set_anchors(ANCHOR_RIGHT | ANCHOR_TOP);
    right->set_alignment(LABEL_ALIGN_RIGHT);
    right->set_bounds({100, 100, 250, 130});
    right->set_text(L"Short");
    right->set_auto_size(true);
    right->set_text(L"Much longer text");
    bounds = right->get_bounds();
    EXPECT_EQ(bounds.right, 250.0);
    EXPECT_GT(bounds.width(), text_width);

    // Left-aligned and anchored to both sides: the width stays.
    auto* both = new Label(form.get());
    both->set_anchors(ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    both->set_bounds({10, 150, 210, 190});
    both->set_text(L"Text");
    both->set_auto_size(true);
    EXPECT_EQ(both->get_bounds(), (ControlRect{10, 150, 210, 150 + line}));

    // Wrapped text grows in lines at the label's width.
    both->set_word_wrap(true);
    both->set_auto_size(false);
    both->set_bounds({10, 150, 60, 190});
    both->set_text(L"one two three four five six");
    both->set_auto_size(true);
    EXPECT_GE(both->get_bounds().height(), 3 * line);
    EXPECT_EQ(both->get_bounds().width(), 50.0);
}

TEST_F(ControlFixture, LabelsDrawTheirTextAndAnEmbossedDisabledLookOverTheParent)
{
    form->set_font(FontInfo());
    auto* label = new Label(form.get());
    label->set_bounds({0, 0, 120, 30});
    label->set_text(L"WWW MMM");
    label->set_text_color({255, 0, 0});
    // A background colour is kept but never painted.
    label->set_background_color({0, 255, 0});
    EXPECT_TRUE(label->is_transparent());
    EXPECT_EQ(label->get_text_color(), (RGBColor{255, 0, 0}));

    Canvas enabled(120, 30);
    paint(*label, enabled->get_context());
    EXPECT_GT(count_pixels(enabled, 120, 30, {255, 0, 0}), 0);
    EXPECT_EQ(count_pixels(enabled, 120, 30, {0, 255, 0}), 0);
    EXPECT_EQ(enabled.at(119, 29), (Rgb{255, 255, 255}));

    label->set_enabled(false);
    Canvas disabled(120, 30);
    paint(*label, disabled->get_context());
    EXPECT_EQ(count_pixels(disabled, 120, 30, {255, 0, 0}), 0);
    EXPECT_GT(count_pixels(disabled, 120, 30, rgb(Utils::get_system_color(1003))), 0);
    EXPECT_GT(count_pixels(disabled, 120, 30, rgb(Utils::get_system_color(2))), 0);

    label->set_text_color_id(1000);
    EXPECT_EQ(label->get_text_color(), Utils::get_system_color(1000));
}

TEST_F(ControlFixture, LabelsReportMouseDownsAndRefreshes)
{
    auto* label = new Label(form.get());
    label->set_bounds({0, 0, 50, 20});
    Recorder recorder;
    label->mouse_down_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_mouse_down));
    label->refresh_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_refresh));
    send_mouse(*label, Zelk::EC_EVENT_MOUSE_DOWN, 2); // the right button
    send_mouse(*label, Zelk::EC_EVENT_MOUSE_UP, 2);
    label->refresh();
    label->refresh_event.set_suppressed(true);
    label->refresh();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"mouse_down 4", "refresh"}));
}

TEST_F(ControlFixture, LinkLabelsShowHoverFeedbackAndClickOnlyForTheLeftButtonOverThem)
{
    form->set_font(FontInfo());
    auto* elsewhere = new RecordingChild(form.get(), {200, 0, 250, 20});
    auto* colored = new LinkLabel(form.get(), LINK_HOVER_COLOR);
    colored->set_bounds({0, 0, 80, 20});
    colored->set_hover_color({0, 128, 0});
    EXPECT_EQ(colored->get_text_color(), Utils::get_system_color(1000));
    move_into(*colored);
    EXPECT_EQ(colored->get_text_color(), (RGBColor{0, 128, 0}));
    EXPECT_EQ(colored->get_cursor(), Utils::get_system_cursor(1));
    move_into(*elsewhere);
    EXPECT_EQ(colored->get_text_color(), Utils::get_system_color(1000));
    EXPECT_EQ(colored->get_cursor(), nullptr);

    auto* underlined = new LinkLabel(form.get(), LINK_UNDERLINE_ON_HOVER);
    underlined->set_bounds({0, 30, 80, 50});
    EXPECT_EQ(underlined->get_text_color(), Utils::get_system_color(1004));
    move_into(*underlined);
    EXPECT_NE(underlined->get_font()->get_style() & Zelk::NFS_UNDERLINE, 0);
    EXPECT_EQ(underlined->get_text_color(), Utils::get_system_color(1004));

    Recorder recorder;
    underlined->click_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_click));
    underlined->mouse_down_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_mouse_down));
    send_mouse(*underlined, Zelk::EC_EVENT_MOUSE_DOWN, 1);
    send_mouse(*underlined, Zelk::EC_EVENT_MOUSE_UP, 1);
    send_mouse(*underlined, Zelk::EC_EVENT_MOUSE_DOWN, 2);
    send_mouse(*underlined, Zelk::EC_EVENT_MOUSE_UP, 2);
    move_into(*elsewhere);
    EXPECT_EQ(underlined->get_font()->get_style() & Zelk::NFS_UNDERLINE, 0);
    send_mouse(*underlined, Zelk::EC_EVENT_MOUSE_DOWN, 1);
    send_mouse(*underlined, Zelk::EC_EVENT_MOUSE_UP, 1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"mouse_down 1", "click", "mouse_down 4", "mouse_down 1"}));
}

TEST_F(ControlFixture, DotLabelsAdvanceTheirDotsOnTheirOwnTimer)
{
    auto* label = new DotLabel(form.get());
    label->set_text(L"Working");
    TimerWrapper* timer = label->get_timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->get_identifier(), 111u);
    EXPECT_EQ(timer->get_interval(), 400u);
    const auto tick = [&](TimerWrapper& sender) {
        TimerEventArgs arguments(&sender);
        timer->timer_event.get_handler()->invoke(arguments);
    };

    std::vector<std::wstring> shown;
    for (int i = 0; i < 5; ++i)
    {
        tick(*timer);
        shown.push_back(label->get_text());
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Working.", L"Working..", L"Working...", L"Working", L"Working."}));

    // A new text shows without dots; the count carries on.
    label->set_text(L"Saving");
    EXPECT_EQ(label->get_text(), L"Saving");
    tick(*timer);
    EXPECT_EQ(label->get_text(), L"Saving..");

    // Ticks of another timer change nothing.
    TimerWrapper other(NativeHandle(), 5, 1000);
    Zelk::ReleaseGuard guard(other);
    tick(other);
    EXPECT_EQ(label->get_text(), L"Saving..");

    // The real timer ticks on the event loop.
    label->set_text(L"Idle");
    const std::uint32_t before = label->get_dots();
    QElapsedTimer clock;
    clock.start();
    while (label->get_dots() == before && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_NE(label->get_dots(), before);

    label->release();
    EXPECT_EQ(label->get_timer(), nullptr);
    delete label;
}
