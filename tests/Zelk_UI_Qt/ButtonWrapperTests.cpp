/*
 * Checks the Qt button, segmented control, tab view and progress wrappers against real widgets. A
 * test creates a wrapper, drives it through its own methods or through the Qt widget beneath, and
 * compares the state both report. Where events matter, HitRecorder is installed as the callback
 * and counts them by id. Two frames recur: the laid-out one that set_frame() takes and get_frame()
 * returns, and the geometry of the Qt widget, which differs from it by margins. The fixture
 * obtains the Qt application first, since Qt widgets cannot exist without one.
 */
#include "support/QtTestApplication.h"

#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI_Qt/NSButton_Wrapper.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/NSSegmentedControl_Wrapper.h"
#include "Zelk_UI_Qt/NSTabView_Wrapper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QProgressBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Zelk;

namespace
{

struct HitRecorder
{
    std::vector<std::int32_t> ids;
    bool drew = false;

    static bool callback(NativeEvent* event, void* data)
    {
        auto* self = static_cast<HitRecorder*>(data);
        self->ids.push_back(event->get_event_id());
        if (event->get_event_id() == EC_EVENT_CONTROL_DRAW)
            self->drew = true;
        return false;
    }

    std::size_t count(std::int32_t id) const
    {
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
    }
};

NativeRect platform_frame(const NSView_Wrapper& wrapper)
{
    const QRect g = wrapper.get_native_view()->geometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

// Sends both halves straight to the widget, so the click is handled before the function returns
// and no event loop is needed. The release names the left button as its cause but lists no button
// as still held.
void click(QWidget* widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class ButtonWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override { ZelkQtTests::application(); }
};

} // namespace

TEST_F(ButtonWrapperTest, ButtonFramesKeepTheirBezelMargins)
{
    struct Case
    {
        NSButton_Wrapper* (*create)(const NativeRect&);
        NativeRect laid_out;
        NativeRect platform;
    };
    // A push button adds 6 left and right, 3 above and 8 below: {10, 10, 80, 32} becomes x 10 - 6
    // = 4, y 10 - 3 = 7, width 80 + 12 = 92 and height 32 + 11 = 43. The check box and the radio
    // button add nothing across.
    const Case cases[] = {
        {NSButton_Wrapper::create_push_button, {10, 10, 80, 32}, {4, 7, 92, 43}},
        {NSButton_Wrapper::create_circular_button, {10, 10, 30, 30}, {4, 6, 42, 41}},
        {NSButton_Wrapper::create_check_box, {10, 10, 80, 20}, {10, 5, 80, 31}},
        {NSButton_Wrapper::create_radio_button, {10, 10, 80, 20}, {10, 5, 80, 31}},
    };
    for (const Case& c : cases)
    {
        NSButton_Wrapper* button = c.create({0, 0, 1, 1});
        button->set_frame(c.laid_out);
        EXPECT_EQ(platform_frame(*button), c.platform);
        EXPECT_EQ(button->get_frame(), c.laid_out);
        button->dispose();
    }
    // A push button 10 wide on the platform is not inset across.
    NSButton_Wrapper* narrow = NSButton_Wrapper::create_push_button({0, 0, 1, 1});
    narrow->get_native_view()->setGeometry(5, 5, 10, 30);
    // The width 10 is less than the 12 the side margins would take, so x and width stay as they
    // are. The vertical margins still apply: 5 + 3 = 8 and 30 - 11 = 19.
    EXPECT_EQ(narrow->get_frame(), (NativeRect{5, 8, 10, 19}));
    narrow->dispose();
}

TEST_F(ButtonWrapperTest, ClicksHitStatesAndButtonTypes)
{
    HitRecorder recorder;
    NSButton_Wrapper* check = NSButton_Wrapper::create_check_box({0, 0, 80, 20});
    check->set_callback(HitRecorder::callback, &recorder);
    // Starts from the mixed state: the first click goes to on, the second to off.
    check->set_state(-1);
    EXPECT_EQ(check->get_state(), -1);
    click(check->get_native_view(), {10, 10});
    EXPECT_EQ(check->get_state(), 1);
    click(check->get_native_view(), {10, 10});
    EXPECT_EQ(check->get_state(), 0);
    EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_HIT), 2u);
    // A click in the margin misses the button.
    click(check->get_native_view(), {10, 1});
    EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_HIT), 2u);
    check->dispose();

    NSButton_Wrapper* radio = NSButton_Wrapper::create_radio_button({0, 0, 80, 20});
    click(radio->get_native_view(), {10, 10});
    click(radio->get_native_view(), {10, 10});
    // A second click leaves a radio button on, where the check box went off.
    EXPECT_EQ(radio->get_state(), 1);
    radio->dispose();

    NSButton_Wrapper* push = NSButton_Wrapper::create_push_button({0, 0, 80, 24});
    // A push button keeps the state it is given (mixed counts as on), and keeps it as it becomes push-on
    // push-off.
    push->set_state(-1);
    EXPECT_EQ(push->get_state(), 1);
    push->set_state(0);
    EXPECT_EQ(push->get_state(), 0);
    push->set_state(1);
    EXPECT_EQ(push->get_state(), 1);
    EXPECT_THROW(push->set_button_type(3), CocoaRuntimeError);
    // Type 4 makes a click toggle the state, while the kind stays NBK_PUSH. The state 1 set before
    // the change survives it, so the click below takes it to 0.
    push->set_button_type(4);
    EXPECT_EQ(push->get_kind(), NBK_PUSH);
    EXPECT_EQ(push->get_state(), 1);
    qobject_cast<QAbstractButton*>(push->get_native_view())->click();
    EXPECT_EQ(push->get_state(), 0);
    push->set_text(u"OK");
    EXPECT_EQ(push->get_text(), u"OK");
    push->dispose();
}

TEST_F(ButtonWrapperTest, TheTriangleTitleHitsWithoutTurningTheTriangle)
{
    HitRecorder recorder;
    ZelkDisclosureTriangleButton* triangle = ZelkDisclosureTriangleButton::create({10, 10, 100, 20});
    triangle->set_callback(HitRecorder::callback, &recorder);
    // Made with the frame as given; the reported frame leaves the margins out.
    EXPECT_EQ(platform_frame(*triangle), (NativeRect{10, 10, 100, 20}));
    // The margins are 6 at each side, 5 above and 6 below: 100 - 12 = 88 and 20 - 11 = 9.
    EXPECT_EQ(triangle->get_frame(), (NativeRect{16, 15, 88, 9}));
    EXPECT_EQ(triangle->get_title_button()->geometry(), QRect(21, 0, 87, 20));
    triangle->set_frame({10, 10, 100, 20});
    EXPECT_EQ(platform_frame(*triangle), (NativeRect{4, 5, 112, 31}));
    EXPECT_EQ(triangle->get_frame(), (NativeRect{10, 10, 100, 20}));
    // The title button is laid out again with the widget, 13 narrower than it: 100 gave 87, and
    // 112 gives 99.
    EXPECT_EQ(triangle->get_title_button()->geometry(), QRect(21, 0, 99, 31));
    triangle->set_text(u"Details");
    EXPECT_EQ(triangle->get_title_button()->text(), "Details");
    // The title takes the size of a font description, taken down to whole pixels, never its style.
    triangle->set_font(NativeFont(u"Helvetica", NFS_BOLD | NFS_ITALIC, 12.7));
    EXPECT_EQ(triangle->get_title_button()->font().pixelSize(), 12);
    EXPECT_FALSE(triangle->get_title_button()->font().bold());
    EXPECT_FALSE(triangle->get_title_button()->font().italic());
    // The title and the triangle are separate buttons that report the same hit; of the two, the
    // triangle's click is the one that changes the state.
    triangle->get_title_button()->click();
    EXPECT_EQ(triangle->get_state(), 0);
    triangle->get_triangle_button()->click();
    EXPECT_EQ(triangle->get_state(), 1);
    EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_HIT), 2u);
    // A click performed on the view itself hits as the title does; the triangle stays open.
    triangle->perform_click();
    EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_HIT), 3u);
    EXPECT_EQ(triangle->get_state(), 1);
    // The focus frame: the view's bounds (112 x 31) inset by 4 across and 8 down.
    EXPECT_EQ(triangle->get_focus_ring_rect(), QRect(4, 8, 104, 15));
    try
    {
        triangle->set_image(QImage(), nullptr);
        // ADD_FAILURE() records the failure and carries on, so the triangle is still disposed of
        // below.
        ADD_FAILURE();
    }
    catch (const CocoaRuntimeError& error)
    {
        EXPECT_STREQ(error.what(), "NSButton_Wrapper");
    }
    triangle->dispose();
}

TEST_F(ButtonWrapperTest, SegmentsSelectByTheirTrackingMode)
{
    HitRecorder recorder;
    NSSegmentedControl_Wrapper* segments = NSSegmentedControl_Wrapper::create({0, 10, 150, 24});
    segments->set_callback(HitRecorder::callback, &recorder);
    EXPECT_EQ(platform_frame(*segments), (NativeRect{0, 10, 150, 24}));
    // The two frames differ in y alone: the reported one lies 1 lower, so set_frame() with y 10
    // puts the widget at 9.
    EXPECT_EQ(segments->get_frame(), (NativeRect{0, 11, 150, 24}));
    segments->set_frame({0, 10, 150, 24});
    EXPECT_EQ(platform_frame(*segments), (NativeRect{0, 9, 150, 24}));
    EXPECT_EQ(segments->get_frame(), (NativeRect{0, 10, 150, 24}));
    segments->set_segment_count(3);
    segments->set_segment_label(u"One", 0);
    segments->set_segment_tag(7, 2);
    segments->set_segment_width(1, 40);
    segments->set_segment_tooltip(u"tip", 1);
    EXPECT_EQ(segments->get_segment_label(0), u"One");
    EXPECT_EQ(segments->get_segment_tag(2), 7);
    EXPECT_EQ(segments->get_segment_width(1), 40);
    EXPECT_EQ(segments->get_selected_segment(), -1);
    EXPECT_THROW(segments->set_segment_label(u"x", 3), CocoaRuntimeError);

    // The segments are tool buttons inside the view; clicking them by index relies on their being
    // found in segment order.
    auto buttons = segments->get_native_view()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 3);
    // With no tracking mode set yet, one segment is selected at a time: the second click takes the
    // selection away from segment 1.
    buttons[1]->click();
    buttons[2]->click();
    EXPECT_EQ(segments->get_selected_segment(), 2);
    EXPECT_FALSE(segments->is_segment_selected(1));
    EXPECT_EQ(recorder.count(EC_EVENT_SEGMENTED_ACTION), 2u);

    // Segment 2 is still selected from before the mode changed, so adding 0 leaves both on.
    segments->set_tracking_mode(NST_SELECT_ANY);
    buttons[0]->click();
    EXPECT_TRUE(segments->is_segment_selected(0));
    EXPECT_TRUE(segments->is_segment_selected(2));

    // A momentary click leaves its segment off, and the earlier selection is gone too, hence -1.
    segments->set_tracking_mode(NST_MOMENTARY);
    buttons[1]->click();
    EXPECT_FALSE(segments->is_segment_selected(1));
    EXPECT_EQ(segments->get_selected_segment(), -1);
    segments->dispose();
}

TEST_F(ButtonWrapperTest, OnlyChosenTabsHit)
{
    HitRecorder recorder;
    NSTabView_Wrapper* tabs = NSTabView_Wrapper::create({0, 0, 300, 200});
    tabs->set_callback(HitRecorder::callback, &recorder);
    EXPECT_EQ(tabs->get_selected_tab(), NativeNotFound);
    // The tabs are in a small font: smaller than the application's, and still readable.
    const QFontInfo tab_font(tabs->get_inner_tab_view()->font());
    const QFontInfo application_font(QApplication::font());
    EXPECT_LT(tab_font.pixelSize(), application_font.pixelSize());
    EXPECT_GE(tab_font.pixelSize(), application_font.pixelSize() - 4);
    for (const char16_t* label : {u"A", u"B", u"C", u"D", u"E"})
        tabs->add_tab(label);
    // Shrinking to 2 drops C, D and E. Growing back to 4 adds new tabs, so tab 3 has an empty
    // label and not D. None of this may report a hit, though Qt picks a current tab by itself when
    // the first one is added.
    tabs->set_tabs_count(2);
    EXPECT_EQ(tabs->get_tab_count(), 2);
    tabs->set_tabs_count(4);
    EXPECT_EQ(tabs->get_tab_count(), 4);
    EXPECT_EQ(tabs->get_tab_label(3), u"");
    EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_HIT), 0u);

    tabs->select_tab(2);
    EXPECT_EQ(tabs->get_selected_tab(), 2);
    // Unlike adding tabs, a selection made by code does report a hit, just as a change made on the
    // tab bar does.
    EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_HIT), 1u);
    tabs->get_inner_tab_view()->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_HIT), 2u);
    // A hit reports a change of the selection: choosing the tab that is selected already changes nothing.
    tabs->select_tab(1);
    EXPECT_EQ(tabs->get_selected_tab(), 1);
    EXPECT_EQ(recorder.count(EC_EVENT_CONTROL_HIT), 2u);
    tabs->set_tab_label(1, u"Second");
    EXPECT_EQ(tabs->get_tab_label(1), u"Second");
    EXPECT_THROW(tabs->select_tab(9), CocoaRuntimeError);
    tabs->dispose();
}

TEST_F(ButtonWrapperTest, ProgressMapsItsRangeAndLetsTheOwnerDrawOver)
{
    HitRecorder recorder;
    NSProgressIndicator_Wrapper* progress = NSProgressIndicator_Wrapper::create({0, 0, 200, 20});
    progress->set_callback(HitRecorder::callback, &recorder);
    progress->set_min_value(10);
    progress->set_max_value(20);
    progress->set_value(15);
    EXPECT_EQ(progress->get_value(), 15);
    EXPECT_EQ(progress->get_min_value(), 10);
    EXPECT_EQ(progress->get_max_value(), 20);
    auto* bar = progress->get_native_view();
    // 15 lies halfway between 10 and 20, which is 5000 on the bar's own integer scale.
    EXPECT_EQ(static_cast<QProgressBar*>(bar)->value(), 5000);
    // NaN has no place in the range and no integer value, so the bar must come out at 0.
    progress->set_value(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(static_cast<QProgressBar*>(bar)->value(), 0);

    QImage target(200, 20, QImage::Format_ARGB32);
    // Rendering into an image paints at once without showing the widget, so the draw event has
    // arrived before the next check.
    bar->render(&target);
    EXPECT_TRUE(recorder.drew);
    EXPECT_THROW(progress->scroll_to(0, 0), CocoaRuntimeError);
    progress->dispose();
}
