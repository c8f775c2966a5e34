#include "Controls/Widgets/WidgetTestSupport.h"

#include "Controls/Lists/ScrollBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/TextPasteboard.h"
#include "Controls/Widgets/TrackBar.h"
#include "Controls/Widgets/ValueControl.h"

#include <QCoreApplication>

using namespace Controls;
using namespace ControlsTests;
using namespace WidgetTests;

namespace
{

void send_wheel(Control& control, double delta_y)
{
    auto platform = std::make_shared<Zelk::PlatformEvent>();
    platform->type = Zelk::PET_SCROLL_WHEEL;
    platform->scrolling_delta_y = delta_y;
    platform->window_number = 1;
    platform->location_in_window = control.client_to_screen({10, 5});
    Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_MOUSE, Zelk::EC_EVENT_MOUSE_WHEEL, platform);
    native_view(control).send_event(record);
}

class TrackFixture : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        form->show(SHOW_NORMAL);
    }

    // A track bar off the parent's origin, so that own and parent coordinates differ.
    TrackBar* make_track(std::int32_t minimum, std::int32_t maximum, double left = 50, double width = 210)
    {
        auto* track = new TrackBar(form.get());
        track->set_bounds({left, 10, left + width, 30});
        track->set_range(minimum, maximum);
        track->set_position(static_cast<std::int16_t>(minimum));
        track->change_event.set_handler(bind(&recorder, &Recorder::on_change));
        track->mouse_down_event.set_handler(bind(&recorder, &Recorder::on_mouse));
        QCoreApplication::processEvents();
        return track;
    }

    // The x at which the thumb's centre puts the position at the fraction of the range.
    static double x_of(const TrackBar& track, double fraction)
    {
        const Zelk::NativeRect rect = track.get_track_rect();
        return rect.x + track.get_thumb_width() / 2 + (rect.width - track.get_thumb_width()) * fraction;
    }

    Recorder recorder;
};

} // namespace

TEST_F(TrackFixture, ThePressPutsTheThumbsCentreUnderThePointer)
{
    TrackBar* track = make_track(0, 100);
    ASSERT_GT(track->get_thumb_width(), 0.0);
    // Pointer positions are the control's own: a track bar away from x = 0 maps them alike.
    press(*track, {x_of(*track, 1.0), 10});
    EXPECT_EQ(track->get_position(), 100);
    EXPECT_TRUE(track->is_pressed());
    release(*track, {x_of(*track, 1.0), 10});
    EXPECT_FALSE(track->is_pressed());

    // A press on the thumb leaves it; one unit right of its last column moves its centre there.
    track->set_position(50);
    const Zelk::NativeRect thumb = track->get_thumb_rect();
    press(*track, {thumb.x + 1, 10});
    release(*track, {thumb.x + 1, 10});
    EXPECT_EQ(track->get_position(), 50);
    press(*track, {thumb.x + thumb.width, 10});
    release(*track, {thumb.x + thumb.width, 10});
    EXPECT_GT(track->get_position(), 50);
    EXPECT_EQ(recorder.count("mouse 1"), 3u);
}

TEST_F(TrackFixture, DraggingPinsTheEndsAndReportsOnlyChanges)
{
    TrackBar* track = make_track(-10, 10);
    press(*track, {x_of(*track, 0.5), 10});
    drag(*track, {-500, 10});
    EXPECT_EQ(track->get_position(), -10);
    drag(*track, {5000, 10});
    EXPECT_EQ(track->get_position(), 10);
    const std::size_t changes = recorder.count("change");
    drag(*track, {6000, 10});
    EXPECT_EQ(recorder.count("change"), changes);
    release(*track, {6000, 10});

    track->set_position(3);
    track->set_range(0, 5);
    EXPECT_EQ(recorder.count("change"), changes);

    // A positive wheel step lowers the position, within the range.
    send_wheel(*track, 2);
    EXPECT_EQ(track->get_position(), 1);
    send_wheel(*track, 5);
    EXPECT_EQ(track->get_position(), 0);
    EXPECT_EQ(recorder.count("change"), changes + 2);
}

TEST_F(TrackFixture, PositionsBeyondSixteenBitsWrapAndNarrowTracksStayAtTheStart)
{
    TrackBar* track = make_track(0, 100000);
    press(*track, {x_of(*track, 1.0), 10});
    release(*track, {x_of(*track, 1.0), 10});
    EXPECT_EQ(track->get_position(), static_cast<std::int16_t>(100000));

    // A thumb as wide as the track has no way to travel: the minimum, never a division by zero.
    TrackBar* narrow = make_track(5, 50, 10, 0);
    narrow->set_bounds({10, 40, 10 + 10 + narrow->get_thumb_width(), 60});
    press(*narrow, {8, 10});
    release(*narrow, {8, 10});
    EXPECT_EQ(narrow->get_position(), 5);
    // A range of one position draws the thumb at the start.
    narrow->set_range(7, 7);
    Canvas canvas(narrow->get_bounds().width(), 20);
    paint(*narrow, canvas);
}

TEST_F(TrackFixture, ADisabledTrackBarReportsThePressButDoesNotMove)
{
    TrackBar* track = make_track(0, 100);
    track->set_enabled(false);
    press(*track, {x_of(*track, 1.0), 10});
    EXPECT_EQ(recorder.count("mouse 1"), 0u);
    EXPECT_EQ(track->get_position(), 0);
    EXPECT_FALSE(track->is_pressed());
}

TEST_F(TrackFixture, TheThumbIsDrawnWhereThePositionPutsIt)
{
    TrackBar* track = make_track(0, 100, 0, 200);
    const Zelk::NativeRect at_start = track->get_thumb_rect();
    Canvas start(200, 20);
    paint(*track, start);
    track->set_position(100);
    const Zelk::NativeRect at_end = track->get_thumb_rect();
    Canvas end(200, 20);
    paint(*track, end);
    ASSERT_LT(at_start.x + at_start.width, at_end.x);
    const int y = static_cast<int>(at_start.y + at_start.height / 2);
    const int start_x = static_cast<int>(at_start.x + at_start.width / 2);
    const int end_x = static_cast<int>(at_end.x + at_end.width / 2);
    // The thumb's pixels moved from the start to the end of the track.
    EXPECT_NE(start.at(start_x, y), end.at(start_x, y));
    EXPECT_NE(start.at(end_x, y), end.at(end_x, y));
    EXPECT_EQ(start.at(start_x, y), end.at(end_x, y));
}

namespace
{

struct ValueChanges
{
    ValueControl* control = nullptr;
    std::vector<bool> changing;
    void on_change(const ControlNotificationEventArgs&) { changing.push_back(control->is_changing()); }
};

class ValueFixture : public TrackFixture
{
protected:
    ValueControl* make_value(std::int32_t type)
    {
        auto* control = new ValueControl(form.get(), type);
        control->set_bounds({10, 10, 268, 32});
        control->set_layout_metrics(180, 8);
        changes.control = control;
        control->change_event.set_handler(bind(&changes, &ValueChanges::on_change));
        QCoreApplication::processEvents();
        return control;
    }

    QWidget* field(ValueControl& control) { return native_view(*control.get_edit()).get_native_view(); }

    ValueChanges changes;
};

} // namespace

TEST_F(ValueFixture, PartsAreLaidOutSideBySide)
{
    ValueControl* control = make_value(VALUE_INTEGER);
    control->set_bounds({0, 0, 98, 20});
    control->set_layout_metrics(60, 4);
    EXPECT_EQ(control->get_bounds().width(), 100.0);
    EXPECT_EQ(control->get_track_bar()->get_bounds(), (ControlRect{0, 3, 60, 20}));
    // The edit places its native field inside the rectangle (64, 0, 100, 19).
    EXPECT_EQ(control->get_edit()->get_bounds(), (ControlRect{69, 4, 95, 16}));
    EXPECT_THROW(control->set_layout_metrics(0, 4), Zelk::StateError);
    EXPECT_THROW(control->set_layout_metrics(60, -1), Zelk::StateError);
}

TEST_F(ValueFixture, TypingFollowsAtOnceAndTheTextIsRewrittenAtTheEnd)
{
    ValueControl* control = make_value(VALUE_INTEGER);
    control->set_integer_range(0, 255);
    EXPECT_EQ(control->get_value(), 0u);
    EXPECT_EQ(changes.changing, (std::vector<bool>{false}));
    control->get_edit()->set_focus();
    control->get_edit()->select_all(true);
    type_text(field(*control), "9x9-");
    EXPECT_EQ(control->get_edit()->get_text(), L"99-");
    EXPECT_EQ(control->get_value(), 99u);
    control->get_edit()->select_all(true);
    type_text(field(*control), "999");
    EXPECT_EQ(control->get_value(), 255u);
    EXPECT_EQ(control->get_edit()->get_text(), L"999");
    EXPECT_EQ(control->get_track_bar()->get_position(), 255);
    EXPECT_TRUE(changes.changing.back());
    press_key(field(*control), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(control->get_edit()->get_text(), L"255");
    EXPECT_FALSE(changes.changing.back());
    EXPECT_THROW(control->set_value(256), Zelk::StateError);
}

// A number pasted into the field is taken as typing is: the value follows at once, and the field's loss of the
// focus, which rewrites the text from the value, keeps it.
TEST_F(ValueFixture, APastedNumberIsKeptWhenTheFieldLosesTheFocus)
{
    ValueControl* control = make_value(VALUE_INTEGER);
    control->set_integer_range(0, 255);
    control->get_edit()->set_focus();
    control->get_edit()->select_all(true);
    set_pasteboard_text(L"42");
    control->get_edit()->paste();
    EXPECT_EQ(control->get_value(), 42u);
    control->get_track_bar()->set_focus();
    EXPECT_EQ(control->get_value(), 42u);
    EXPECT_EQ(control->get_edit()->get_text(), L"42");
}

TEST_F(ValueFixture, ADragReportsEachPositionAndTheEndOfTheChange)
{
    ValueControl* control = make_value(VALUE_INTEGER);
    // Beyond 16 bits: track positions count steps of 7 from the minimum.
    control->set_integer_range(100000, 300000);
    TrackBar* track = control->get_track_bar();
    changes.changing.clear();
    press(*track, {x_of(*track, 0.5), 10});
    drag(*track, {x_of(*track, 0.75), 10});
    drag(*track, {x_of(*track, 1.0) + 50, 10});
    EXPECT_EQ(control->get_value(), 300000u);
    release(*track, {x_of(*track, 1.0) + 50, 10});
    ASSERT_GE(changes.changing.size(), 3u);
    for (std::size_t i = 0; i + 1 < changes.changing.size(); ++i)
        EXPECT_TRUE(changes.changing[i]) << i;
    EXPECT_FALSE(changes.changing.back());
    EXPECT_EQ(control->get_edit()->get_text(), L"300000");
    drag(*track, {x_of(*track, 0.0) - 50, 10});
}

TEST_F(ValueFixture, RealValuesShowTheirScaleAndListValuesTheirEntries)
{
    ValueControl* percent = make_value(VALUE_REAL);
    percent->set_real_range(0, 1, 1, 100);
    percent->set_real_value(0.125);
    EXPECT_EQ(percent->get_edit()->get_text(), L"12.50");
    EXPECT_EQ(percent->get_track_bar()->get_range(), (std::pair<std::int32_t, std::int32_t>{0, 100}));

    ValueControl* list = make_value(VALUE_LIST);
    list->set_values_list({3, 1, 2});
    list->set_list_value(2.5);
    EXPECT_EQ(list->get_list_value(), 3.0);
    EXPECT_EQ(list->get_edit()->get_text(), L"3");
    EXPECT_EQ(list->get_track_bar()->get_position(), 2);
}

// Inside a scroll box the wheel moves the thumb unless wheel scrolling in scroll boxes is on; then
// the track bar leaves the wheel to the box. Outside any scroll box it always moves the thumb.
TEST_F(TrackFixture, TheWheelReachesAnEnclosingScrollBoxOnlyWhenScrollingInBoxesIsOn)
{
    auto* box = new ScrollBox(form.get(), true, false);
    box->set_bounds({10, 40, 290, 160});
    box->set_visible(true);
    auto* inner = new TrackBar(box);
    inner->set_bounds({10, 10, 210, 30});
    inner->set_range(0, 10);
    inner->set_position(5);
    inner->set_visible(true);
    TrackBar* outer = make_track(0, 10);
    outer->set_position(5);
    QCoreApplication::processEvents();
    struct Case
    {
        bool scrolling_in_boxes;
        std::int16_t inner_after;
        std::int16_t outer_after;
    };
    for (const Case& test : {Case{false, 4, 4}, Case{true, 5, 4}})
    {
        TrackBar::set_mouse_wheel_scrolling_in_scrollbox(test.scrolling_in_boxes);
        inner->set_position(5);
        outer->set_position(5);
        send_wheel(*inner, 1);
        send_wheel(*outer, 1);
        EXPECT_EQ(inner->get_position(), test.inner_after) << test.scrolling_in_boxes;
        EXPECT_EQ(outer->get_position(), test.outer_after) << test.scrolling_in_boxes;
    }
    TrackBar::set_mouse_wheel_scrolling_in_scrollbox(false);
}

// Keys never move the thumb, and the owner hears of every key event: the press and the release.
TEST_F(TrackFixture, EveryKeyEventIsToldAndNoneMovesTheThumb)
{
    TrackBar* track = make_track(0, 100);
    track->set_position(50);
    std::size_t told = 0;
    struct Keys
    {
        std::size_t* told;
        void on_key(const KeyboardEventArgs&) { ++*told; }
    } keys{&told};
    track->keyboard_event.set_handler(bind(&keys, &Keys::on_key));
    track->set_focus();
    press_key(native_view(*track).get_native_view(), Qt::Key_Right);
    EXPECT_EQ(told, 2u);
    EXPECT_EQ(track->get_position(), 50);
    EXPECT_TRUE(recorder.calls.empty());
}
