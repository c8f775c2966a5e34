// The message balloon: its two line rectangles, the one-shot display period, the clicks it reports and
// the background it paints only inside a region.
#include "Controls/ControlTestSupport.h"
#include "Controls/DrawingTestSupport.h"

#include "Controls/SystemColors.h"
#include "Controls/Widgets/BalloonControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace Controls;
using namespace ControlsTests;
using Zelk::NativeEvent;

namespace
{

struct BalloonRecorder
{
    void on_click(const ControlNotificationEventArgs&) { ++clicks; }
    void on_timeout(const ControlNotificationEventArgs&) { ++timeouts; }
    int clicks = 0;
    int timeouts = 0;
};

void press(Control& control, std::uint32_t button)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_DOWN,
                       platform_event(Zelk::PET_LEFT_MOUSE_DOWN, 1));
    record.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    control.get_handle().get_view()->send_event(record);
    NativeEvent up(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_UP, platform_event(Zelk::PET_LEFT_MOUSE_DOWN, 1));
    up.set_unsigned(Zelk::EC_PARAM_BUTTON, button);
    control.get_handle().get_view()->send_event(up);
}

void paint(Control& control, Zelk::GraphicsContext& context)
{
    NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_DRAW);
    record.set_pointer(Zelk::EC_PARAM_SOURCE, control.get_handle().get_view());
    record.set_pointer(Zelk::EC_PARAM_CONTEXT, &context);
    control.get_handle().get_view()->send_event(record);
}

TEST(BalloonLayout, LinesAreOneLineHighAndEndAtTheRightEdge)
{
    const struct
    {
        double width, size;
        ControlRect caption, message;
    } cases[] = {
        {200, 14, {19, 34, 200, 48}, {19, 49, 200, 63}},
        {60, 20, {19, 34, 60, 54}, {19, 49, 60, 69}},
    };
    for (const auto& test : cases)
    {
        const ControlRect caption = BalloonControl::get_caption_rect(test.width, test.size);
        const ControlRect message = BalloonControl::get_message_rect(test.width, test.size);
        EXPECT_EQ(caption.left, test.caption.left);
        EXPECT_EQ(caption.top, test.caption.top);
        EXPECT_EQ(caption.right, test.caption.right);
        EXPECT_EQ(caption.bottom, test.caption.bottom);
        EXPECT_EQ(message.top, test.message.top);
        EXPECT_EQ(message.right, test.message.right);
        EXPECT_EQ(message.bottom, test.message.bottom);
    }
}

TEST_F(ControlFixture, BalloonTimesOutOnceAfterTheLastStart)
{
    auto* balloon = new BalloonControl(form.get());
    BalloonRecorder recorder;
    balloon->m_on_timeout.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &BalloonRecorder::on_timeout));
    balloon->start_timer(5000);
    balloon->start_timer(10000);
    EXPECT_TRUE(balloon->is_timing());
    // A tick of another timer changes nothing.
    TimerWrapper other(balloon->get_handle(), 7, 10000);
    TimerEventArgs foreign(&other);
    balloon->on_timer(foreign);
    EXPECT_TRUE(balloon->is_timing());
    EXPECT_EQ(recorder.timeouts, 0);
    QElapsedTimer clock;
    clock.start();
    balloon->start_timer(30);
    while (balloon->is_timing() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(balloon->is_timing());
    EXPECT_EQ(recorder.timeouts, 1);
    // The texts stay after the time-out; a suppressed time-out still ends the period.
    balloon->set_caption(L"Caption");
    EXPECT_EQ(balloon->get_caption(), L"Caption");
    balloon->m_on_timeout.set_suppressed(true);
    balloon->start_timer(20);
    clock.restart();
    while (balloon->is_timing() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(balloon->is_timing());
    EXPECT_EQ(recorder.timeouts, 1);
    other.release();
}

TEST_F(ControlFixture, BalloonReportsLeftPressesOnly)
{
    auto* balloon = new BalloonControl(form.get());
    balloon->set_bounds({0, 0, 200, 70});
    BalloonRecorder recorder;
    balloon->m_on_click.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &BalloonRecorder::on_click));
    EXPECT_EQ(balloon->get_capture_buttons(), 7u);
    press(*balloon, 4);
    press(*balloon, 2);
    EXPECT_EQ(recorder.clicks, 0);
    press(*balloon, 1);
    EXPECT_EQ(recorder.clicks, 1);
}

TEST_F(ControlFixture, BalloonPaintsItsBackgroundInsideItsRegionOnly)
{
    form->set_font(FontInfo());
    auto* balloon = new BalloonControl(form.get());
    balloon->set_bounds({0, 0, 200, 70});
    balloon->set_caption(L"Caption");
    balloon->set_message(L"A message much wider than the balloon that is cut at its edge and never wraps");
    const RGBColor face = Utils::get_system_color(2001);
    const Rgb background{face.red, face.green, face.blue};
    const Rgb white{255, 255, 255};
    Canvas plain(200, 70, 1, white);
    paint(*balloon, plain->get_context());
    EXPECT_EQ(plain.at(5, 5), white);
    // Text on both lines, nothing below the second.
    int caption_ink = 0, message_ink = 0, below = 0;
    for (int x = 0; x < 200; ++x)
    {
        for (int y = 34; y < 48; ++y)
            caption_ink += plain.at(x, y) != white ? 1 : 0;
        for (int y = 49; y < 63; ++y)
            message_ink += plain.at(x, y) != white ? 1 : 0;
        for (int y = 65; y < 70; ++y)
            below += plain.at(x, y) != white ? 1 : 0;
    }
    EXPECT_GT(caption_ink, 0);
    EXPECT_GT(message_ink, 0);
    EXPECT_EQ(below, 0);

    balloon->set_clip_region(Region(10, 10, 190, 68, 8, 8));
    Canvas shaped(200, 70, 1, white);
    paint(*balloon, shaped->get_context());
    EXPECT_EQ(shaped.at(2, 2), white);
    EXPECT_EQ(shaped.at(100, 20), background);
}

} // namespace
