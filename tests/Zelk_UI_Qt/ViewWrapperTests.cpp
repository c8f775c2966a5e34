/*
 * Drives view wrappers around real Qt widgets and checks both sides: the state Qt holds and the
 * events the wrapper sends to its callback. A typical test creates a wrapper, puts its widget in a
 * stack-allocated window, sends a Qt event or changes the wrapper, then compares what Recorder
 * kept. Records pile up until a test clears them, so a clear just before a step limits the check
 * to that step. Wrappers are heap objects ended through dispose(), which itself raises an event,
 * so the callback's data has to live until then. The fixture sets up the application first; only
 * the pure arithmetic test of autoresize_axis does without it.
 */
#include "support/QtTestApplication.h"

#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI/NativeColor.h"
#include "Zelk_UI/ToolTipProvider.h"
#include "Zelk_UI_Qt/NSScroller_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/ZelkView.h"

#include <QApplication>
#include <QColor>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

using namespace Zelk;

namespace
{

// Collects the records a view wrapper sends; answers with `answer`.
struct Recorder
{
    // Event ids in the order they arrived, so a comparison with a whole list also proves that
    // nothing else was sent.
    std::vector<std::int32_t> ids;
    std::vector<NativeRect> frames;
    std::vector<std::u16string> files;
    bool answer = false;
    // Fills the update region red when drawing.
    bool paint = false;

    // Static, because set_callback() takes a plain function and a data pointer. The pointer has to
    // be the Recorder itself, since the cast back is unchecked.
    static bool callback(NativeEvent* event, void* data)
    {
        auto* self = static_cast<Recorder*>(data);
        self->ids.push_back(event->get_event_id());
        if (event->get_event_id() == EC_EVENT_CONTROL_FRAME_CHANGED)
            self->frames.push_back(event->get_rect(EC_PARAM_FRAME));
        // The paths are copied out of the event's array, so the test can read them after the
        // callback has returned.
        if (event->get_event_id() == EC_EVENT_CONTROL_DROP_FILES)
            for (const auto& file : *event->get_array(EC_PARAM_FILES))
                self->files.push_back(file);
        if (event->get_event_id() == EC_EVENT_CONTROL_DRAW && self->paint)
        {
            auto* context = static_cast<GraphicsContext*>(event->get_pointer(EC_PARAM_CONTEXT));
            // The fill below uses the context's current colour, so red has to be set first.
            context->set_fill_color(1, 0, 0, 1);
            static_cast<CGPath_Wrapper*>(event->get_pointer(EC_PARAM_UPDATE_REGION))->fill(*context);
        }
        return self->answer;
    }
};

// Reads the geometry straight from Qt, relative to the parent widget. It includes the wrapper's
// offsets, so it can differ from get_frame().
NativeRect platform_frame(const NSView_Wrapper& wrapper)
{
    const QRect g = wrapper.get_native_view()->geometry();
    return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
}

class ViewWrapperTest : public ::testing::Test
{
protected:
    // Qt needs an application object before the first QWidget is constructed, so this runs ahead
    // of each test body.
    void SetUp() override { ZelkQtTests::application(); }
};

} // namespace

TEST_F(ViewWrapperTest, OffsetsShiftThePlatformFrameNotTheReportedOne)
{
    NSView_Wrapper* view = NSView_Wrapper::create_view({10, 20, 30, 40});
    // The widget sits at the frame plus both offsets: x is 14 - 4 + 0 = 10 and y is 33 - 14 + 1 =
    // 20. get_frame() still gives the frame as it was set.
    view->set_container_offset({-4, -14});
    view->set_control_offset({0, 1});
    view->set_frame({14, 33, 30, 40});
    EXPECT_EQ(platform_frame(*view), (NativeRect{10, 20, 30, 40}));
    EXPECT_EQ(view->get_frame(), (NativeRect{14, 33, 30, 40}));
    view->dispose();

    NSView_Wrapper* other = NSView_Wrapper::create_view({5, 5, 50, 20});
    // No set_frame() follows here: changing an offset has to move the widget at once, from y 5 to
    // 6.
    other->set_control_offset({0, 1});
    EXPECT_EQ(platform_frame(*other), (NativeRect{5, 6, 50, 20}));
    EXPECT_EQ(other->get_frame(), (NativeRect{5, 5, 50, 20}));
    other->dispose();
}

TEST_F(ViewWrapperTest, FrameChangesAndDisposalAreReported)
{
    // Qt reports moves and resizes of widgets on screen (those of hidden ones when they show).
    QWidget window;
    Recorder recorder;
    NSView_Wrapper* view = NSView_Wrapper::create_view({0, 0, 10, 10});
    view->get_native_view()->setParent(&window);
    window.show();
    view->set_callback(Recorder::callback, &recorder);
    view->set_control_offset({2, 0});
    // The offset change may have reported a frame of its own, so the list is emptied to leave only
    // what set_frame() causes.
    recorder.frames.clear();
    view->set_frame({1, 1, 20, 20});
    ASSERT_FALSE(recorder.frames.empty());
    // The widget itself is at x 1 + 2 = 3, yet the record has to say 1, because reports leave the
    // offset out. Only the last record is compared, since Qt sends a move and a resize as separate
    // events.
    EXPECT_EQ(recorder.frames.back(), (NativeRect{1, 1, 20, 20}));
    recorder.ids.clear();
    view->dispose();
    EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_CONTROL_DISPOSE}));
}

TEST_F(ViewWrapperTest, DragsAcceptOnlyExactEndingsAndDropTheAcceptedPaths)
{
    Recorder recorder;
    NSView_Wrapper* view = NSView_Wrapper::create_view({0, 0, 50, 50});
    view->set_callback(Recorder::callback, &recorder);
    // The comparison is case-sensitive: of the two files below, a.pvxml matches and b.PVXML does
    // not.
    view->set_drop_extensions({L".pvxml"});
    QWidget* widget = view->get_native_view();
    EXPECT_TRUE(widget->acceptDrops());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.pvxml"), QUrl::fromLocalFile("/tmp/b.PVXML")});
    // Offers only a move. The view needs the copy operation, so it refuses even though one of the
    // paths has a matching ending.
    QDragEnterEvent refused(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(view->has_accepted_files());

    // With copy among the offered actions the drag is accepted and the action is set to copy. One
    // matching file is enough; the others are left out of the accepted list.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_EQ(view->get_accepted_files(), (std::vector<std::wstring>{L"/tmp/a.pvxml"}));

    // A drag without the copy operation leaves what the last drag accepted.
    QCoreApplication::sendEvent(widget, &refused);
    EXPECT_TRUE(view->has_accepted_files());

    // The mime data still holds both files, but the event carries just the path accepted on entry.
    // The refused drag sent in between must not have emptied that list.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    EXPECT_EQ(recorder.files, (std::vector<std::u16string>{u"/tmp/a.pvxml"}));
    view->dispose();
}

TEST_F(ViewWrapperTest, TextTooltipsAndTheViewsWithoutText)
{
    NSView_Wrapper* plain = NSView_Wrapper::create_view({0, 0, 10, 10});
    // A plain view ignores a text it is given, but asking it for one throws. The two calls are
    // deliberately not symmetrical, so callers must know the kind of view before reading.
    plain->set_text(u"ignored");
    try
    {
        plain->get_text();
        FAIL() << "no error";
    }
    catch (const CocoaRuntimeError& e)
    {
        EXPECT_STREQ(e.what(), "No support for string value for this control");
    }
    plain->set_tooltip(u"Tip");
    EXPECT_EQ(plain->get_native_view()->toolTip(), "Tip");
    // An empty text removes the tooltip.
    plain->set_tooltip(u"");
    EXPECT_TRUE(plain->get_native_view()->toolTip().isEmpty());
    plain->dispose();

    auto* button = new NSView_Wrapper(new QPushButton());
    button->set_text(u"OK");
    EXPECT_EQ(button->get_text(), u"OK");
    // A view's font is the system font at the whole size; the face and the style are not used.
    button->set_font(NativeFont(u"Courier", NFS_BOLD | NFS_ITALIC, 12.7));
    const QFont font = button->get_native_view()->font();
    EXPECT_EQ(font.family(), QString::fromLatin1(QtPlatform::default_font_family));
    // The size is cut down to a whole number, not rounded: 12.7 gives 12, not 13.
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_FALSE(font.bold());
    EXPECT_FALSE(font.italic());
    button->dispose();
}

namespace
{

// Answers one text for every point and keeps the points it was asked for.
struct PointTips : IToolTipProvider
{
    // The object holds one reference to the string from creation until its destructor releases it.
    // get_tooltip() lends out that same pointer without retaining it, so a receiver that released
    // it would end the string too early.
    PointTips() : text(Platform::NativeString::create_with_c_string("Tip")) {}
    ~PointTips() override { text->release(); }
    Platform::NativeString* get_tooltip(const NativePoint& point) override
    {
        asked.push_back(point);
        return text;
    }
    Platform::NativeString* text;
    std::vector<NativePoint> asked;
};

} // namespace

// The provider answers over the whole view, also over the part the view grew into after it was set.
TEST_F(ViewWrapperTest, ATooltipProviderIsAskedForThePointOverTheWholeView)
{
    QWidget window;
    window.resize(100, 100);
    NSView_Wrapper* view = NSView_Wrapper::create_view({0, 0, 20, 20});
    view->get_native_view()->setParent(&window);
    window.show();
    // A fixed text is set first to show that installing a provider clears it; otherwise Qt would
    // have two sources for the tooltip.
    view->set_tooltip(u"Plain");
    PointTips tips;
    // The provider lives on the stack, so the view has to be disposed before the test returns.
    view->set_tooltip_provider(&tips);
    EXPECT_TRUE(view->get_native_view()->toolTip().isEmpty());
    // The view grows after the provider is set. The point (50, 40) lies outside the first 20 by 20
    // but inside 60 by 60, so an area fixed at installation would miss it.
    view->set_frame({0, 0, 60, 60});
    QWidget* native = view->get_native_view();
    for (const QPoint point : {QPoint(5, 6), QPoint(50, 40)})
    {
        // Sending the help event directly avoids waiting for a hover. The provider is expected to
        // get the local position, not the global one.
        QHelpEvent help(QEvent::ToolTip, point, native->mapToGlobal(point));
        QCoreApplication::sendEvent(native, &help);
    }
    EXPECT_EQ(tips.asked, (std::vector<NativePoint>{{5, 6}, {50, 40}}));
    view->dispose();
}

TEST_F(ViewWrapperTest, WheelOverAScrollableViewStopsThere)
{
    Recorder recorder;
    NSView_Wrapper* view = NSView_Wrapper::create_custom_view({0, 0, 20, 20}, true, false);
    view->set_callback(Recorder::callback, &recorder);
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Qt events start out accepted. Clearing the flag first means that finding it set later proves
    // the view took the event.
    wheel.ignore();
    QCoreApplication::sendEvent(view->get_native_view(), &wheel);
    EXPECT_TRUE(wheel.isAccepted()); // handler answered false, still not passed on
    EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_MOUSE_WHEEL}));
    view->dispose();

    // A view that is not scrollable leaves the wheel event unaccepted, which lets Qt offer it to
    // the parent.
    NSView_Wrapper* still = NSView_Wrapper::create_view({0, 0, 20, 20});
    QWheelEvent passed(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(still->get_native_view(), &passed);
    EXPECT_FALSE(passed.isAccepted());
    still->dispose();
}

TEST_F(ViewWrapperTest, OnlyAGesturesFirstMagnifyIsMarkedFirstEvenWhenNoWrapperTookIt)
{
    std::vector<std::int64_t> firsts;
    // The lambda captures nothing, so it converts to the plain function pointer set_callback()
    // takes; the vector travels through the data pointer instead.
    auto callback = [](NativeEvent* event, void* data) {
        if (event->get_event_id() == EC_EVENT_GESTURE_MAGNIFY)
            static_cast<std::vector<std::int64_t>*>(data)->push_back(event->get_long(EC_PARAM_FIRST_GESTURE));
        return true;
    };
    NSView_Wrapper* view = NSView_Wrapper::create_custom_view({0, 0, 20, 20}, false, false);
    view->set_callback(callback, &firsts);
    auto* native = dynamic_cast<ZelkView*>(view->get_native_view());
    ASSERT_NE(native, nullptr);
    auto send = [&](Qt::NativeGestureType type) {
        QNativeGestureEvent gesture(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(1, 1), QPointF(1, 1),
                                    QPointF(1, 1), 0.1, QPointF());
        QCoreApplication::sendEvent(native, &gesture);
    };
    send(Qt::BeginNativeGesture);
    send(Qt::ZoomNativeGesture);
    send(Qt::ZoomNativeGesture);
    // The view's link to its wrapper is gone while the next gesture starts.
    send(Qt::BeginNativeGesture);
    // With no delegate this zoom reaches no callback, but it still uses up the gesture's first
    // mark. The zoom after the link is restored is therefore the second one and reports 0, which
    // gives 1, 0 from the first gesture and 0 from this one.
    native->set_control_events_delegate(nullptr);
    send(Qt::ZoomNativeGesture);
    native->set_control_events_delegate(view);
    send(Qt::ZoomNativeGesture);
    EXPECT_EQ(firsts, (std::vector<std::int64_t>{1, 0, 0}));
    view->dispose();
}

TEST_F(ViewWrapperTest, MovesAndEndsKeepTheViewsLinkWithItsWrapper)
{
    QWidget window;
    Recorder recorder;
    NSView_Wrapper* owner = NSView_Wrapper::create_custom_view({0, 0, 20, 20}, true, false);
    // A QPointer becomes null when its widget is deleted, so the test can ask later whether the
    // view outlived its wrapper.
    QPointer<QWidget> view = owner->get_native_view();
    view->setParent(&window);
    owner->set_callback(Recorder::callback, &recorder);
    owner->set_drop_extensions({L".png"});
    auto* link = dynamic_cast<ZelkViewInterface*>(view.data());
    ASSERT_NE(link, nullptr);

    // A move takes the view, its link, the callback and the drop endings; the source keeps none.
    auto* moved = new NSView_Wrapper(std::move(*owner));
    EXPECT_EQ(owner->get_native_view(), nullptr);
    EXPECT_FALSE(owner->has_callback());
    EXPECT_EQ(moved->get_native_view(), view.data());
    EXPECT_EQ(link->get_control_events_delegate(), moved);
    EXPECT_FALSE(moved->has_accepted_files());
    // The endings were set on the source only, so accepting a .png here proves that they came
    // along with the move.
    EXPECT_TRUE(moved->accept_dragged_files({L"/a/b.png"}));
    owner->dispose();

    // Another wrapper around the same view, moved and ended, leaves the view linked to its own wrapper.
    auto* stray = new NSView_Wrapper(view.data(), false);
    auto* stray_moved = new NSView_Wrapper(std::move(*stray));
    stray->dispose();
    stray_moved->dispose();
    EXPECT_EQ(link->get_control_events_delegate(), moved);
    EXPECT_EQ(NSView_Wrapper::from_native(view.data()).get(), moved);

    // Ending the wrapper unlinks the view; a view that a parent holds stays with the parent.
    recorder.ids.clear();
    moved->dispose();
    // The callback was set on the source wrapper; the record shows that it moved along and is told
    // of the disposal once.
    EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_CONTROL_DISPOSE}));
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(link->get_control_events_delegate(), nullptr);

    // A view in no parent goes with its wrapper.
    NSView_Wrapper* lone = NSView_Wrapper::create_view({0, 0, 5, 5});
    QPointer<QWidget> lone_view = lone->get_native_view();
    lone->dispose();
    EXPECT_TRUE(lone_view.isNull());
}

TEST_F(ViewWrapperTest, LookupsFindTheFrameworkViewsOwnWrapper)
{
    QWidget window;
    window.resize(100, 100);
    NSView_Wrapper* panel = NSView_Wrapper::create_view({10, 10, 50, 50});
    panel->get_native_view()->setParent(&window);
    // A bare Qt child with no wrapper of its own, used below to see what from_native() makes of
    // such a widget.
    auto* plain = new QWidget(panel->get_native_view());
    plain->setGeometry(5, 5, 10, 10);
    window.show();

    {
        ScopedViewWrapper found = panel->get_wrapper_at({17, 17});
        EXPECT_EQ(found.get(), panel);
        // Not owned means the result only refers to the panel's existing wrapper, so leaving the
        // scope does not end it. The next block still uses it.
        EXPECT_FALSE(found.is_owned());
    }
    {
        // A miss gives an owned wrapper around no widget rather than a null result. Callers may
        // dereference it but have to test get_native_view().
        ScopedViewWrapper nothing = panel->get_wrapper_at({90, 90});
        EXPECT_TRUE(nothing.is_owned());
        EXPECT_EQ(nothing->get_native_view(), nullptr);
    }
    {
        // A temporary wrapper of a plain widget leaves the widget alone when it goes.
        ScopedViewWrapper temporary = NSView_Wrapper::from_native(plain);
        EXPECT_TRUE(temporary.is_owned());
        EXPECT_EQ(temporary->get_native_view(), plain);
    }
    EXPECT_EQ(plain->parentWidget(), panel->get_native_view());
    panel->dispose();
}

TEST_F(ViewWrapperTest, DrawEventsPaintThroughTheClipRegion)
{
    QWidget window;
    window.resize(40, 20);
    Recorder recorder;
    recorder.paint = true;
    NSView_Wrapper* view = NSView_Wrapper::create_custom_view({0, 0, 40, 20}, false, false);
    view->set_callback(Recorder::callback, &recorder);
    view->get_native_view()->setParent(&window);
    // Covers the left half of the 40 pixel wide view. The callback fills the whole update region,
    // so x 5 turns red while x 35 stays outside the clip.
    const CGPath_Wrapper left(0, 0, 20, 20);
    view->set_clip_path(&left);
    window.show();

    // grab() renders the widget at once, so the draw event has been recorded by the time it
    // returns.
    const QImage image = view->get_native_view()->grab().toImage();
    EXPECT_EQ(image.pixel(5, 10), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(35, 10), qRgb(255, 0, 0));
    EXPECT_NE(std::find(recorder.ids.begin(), recorder.ids.end(), EC_EVENT_CONTROL_DRAW), recorder.ids.end());

    // A hidden view raises no draw event.
    view->set_visible(false);
    recorder.ids.clear();
    view->get_native_view()->grab();
    EXPECT_EQ(std::find(recorder.ids.begin(), recorder.ids.end(), EC_EVENT_CONTROL_DRAW), recorder.ids.end());
    view->dispose();
}

// A custom-drawn view made to draw a focus ring frames its whole bounds in the focus indicator's colour over what it
// drew, while it is its window's focused view; a view made without one never does.
TEST_F(ViewWrapperTest, AViewThatDrawsAFocusRingFramesItsBoundsWhileFocused)
{
    QWidget window;
    window.resize(100, 20);
    Recorder recorder;
    recorder.paint = true;
    NSView_Wrapper* ringed = NSView_Wrapper::create_custom_view({0, 0, 40, 20}, false, true);
    NSView_Wrapper* plain = NSView_Wrapper::create_custom_view({50, 0, 40, 20}, false, false);
    for (NSView_Wrapper* view : {ringed, plain})
    {
        view->set_callback(Recorder::callback, &recorder);
        view->get_native_view()->setParent(&window);
    }
    window.show();
    const NativeColor focus = get_system_color(SystemColor::keyboard_focus_indicator);
    // Rebuilt without the alpha, because rgb() and qRgb() both give opaque values and can then be
    // compared directly.
    const QRgb ring = QColor::fromRgbF(static_cast<float>(focus.red()), static_cast<float>(focus.green()),
                                       static_cast<float>(focus.blue()))
                          .rgb();
    const QRgb red = qRgb(255, 0, 0);
    // Samples the middle of the left, right, top and bottom edges and then the centre. The centre
    // has to stay red, which shows that the ring is a frame and not a fill.
    const auto edges = [](NSView_Wrapper& view) {
        const QImage image = view.get_native_view()->grab().toImage();
        return std::vector<QRgb>{image.pixel(0, 10), image.pixel(39, 10), image.pixel(20, 0), image.pixel(20, 19),
                                 image.pixel(20, 10)};
    };
    EXPECT_EQ(edges(*ringed), (std::vector<QRgb>{red, red, red, red, red})) << "not focused";

    ringed->get_native_view()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(edges(*ringed), (std::vector<QRgb>{ring, ring, ring, ring, red}));

    // One focus change checks two things: the first view loses its ring, and the view made without
    // one stays plain even when focused.
    plain->get_native_view()->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(edges(*ringed), (std::vector<QRgb>{red, red, red, red, red})) << "the focus went on";
    EXPECT_EQ(edges(*plain), (std::vector<QRgb>{red, red, red, red, red})) << "a view without a ring";
    ringed->dispose();
    plain->dispose();
}

TEST_F(ViewWrapperTest, RequestsFromOtherThreadsRunOnTheUiThreadOrAreDropped)
{
    QWidget window;
    NSView_Wrapper* view = NSView_Wrapper::create_view({0, 0, 10, 10});
    view->get_native_view()->setParent(&window);
    window.show();
    view->set_visible(true);
    ASSERT_TRUE(view->is_visible());

    // join() waits for the worker while this thread runs no events, so a request that waited for
    // the UI thread would hang here. The call has to post its work and return.
    std::thread([view] { view->set_visible(false); }).join();
    EXPECT_TRUE(view->get_native_view()->isVisible()); // not yet: posted to the UI thread
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->is_visible());

    // Both requests are still queued when dispose() runs below, so they reach the UI thread only
    // after the wrapper has ended.
    std::thread([view] {
        view->set_needs_display(true);
        view->set_needs_display_in_rect({0, 0, 2, 2});
    }).join();
    view->dispose(); // the posted work finds the view gone and does nothing
    QCoreApplication::processEvents();
}

#include <QScrollArea>
#include <QScrollBar>

TEST_F(ViewWrapperTest, ScrollPointsOnlyInsideAScrollArea)
{
    QScrollArea area;
    area.resize(100, 100);
    NSView_Wrapper* inner = NSView_Wrapper::create_view({0, 0, 400, 400});
    area.setWidget(inner->get_native_view());
    area.show();
    // The 400 by 400 view is larger than the 100 by 100 area on both axes, so the point (30, 50)
    // is reachable and comes back unclamped.
    inner->scroll_to_point({30, 50});
    EXPECT_EQ(inner->get_scroll_point(), (NativePoint{30, 50}));

    NSView_Wrapper* loose = NSView_Wrapper::create_view({0, 0, 10, 10});
    try
    {
        loose->get_scroll_point();
        FAIL() << "no error";
    }
    catch (const CocoaRuntimeError& e)
    {
        EXPECT_STREQ(e.what(), "get_scroll_point() should be called only on subviews of NSContentView.");
    }
    loose->dispose();
    // A scroll area owns the widget it shows. Taking it back leaves the view without a parent, so
    // it goes with its wrapper instead of with the area.
    area.takeWidget();
    inner->dispose();
}

TEST(AutoresizeAxisTest, SizeChangesAreSharedByTheFlexibleParts)
{
    struct Case
    {
        // Which of the three parts may stretch: the margin before the view, its length, and the
        // margin after it.
        bool before, length, after;
        // The new position and the new length.
        std::pair<double, double> expected;
    };
    // A view at 10 of length 40 in an extent of 100 that grows to 150 (margins 10 and 50).
    const Case cases[] = {
        {false, false, false, {10, 40}},
        {false, true, false, {10, 90}},
        {true, false, false, {60, 40}},
        {false, false, true, {10, 40}},
        {true, false, true, {18.333333333333332, 40}},
        {true, true, true, {15, 60}},
    };
    for (const Case& c : cases)
    {
        // The growth of 50 is shared in proportion to the flexible parts' old sizes. With both
        // margins flexible the first gets 50 * 10 / 60, so the position becomes 18.33; with all
        // three, the margin gets 5 and the length 20, giving 15 and 60. With none flexible,
        // position and length stay as they are.
        const auto result = autoresize_axis(10, 40, 100, 150, c.before, c.length, c.after);
        // The flags are printed as digits to identify the failing row, for example 101 for both
        // margins.
        EXPECT_DOUBLE_EQ(result.first, c.expected.first) << c.before << c.length << c.after;
        EXPECT_DOUBLE_EQ(result.second, c.expected.second) << c.before << c.length << c.after;
    }
    // Empty flexible parts share evenly; a shrinking view stops at length 0.
    EXPECT_EQ(autoresize_axis(0, 0, 0, 30, true, true, true), (std::pair<double, double>{10, 10}));
    EXPECT_EQ(autoresize_axis(0, 20, 20, 0, false, true, false), (std::pair<double, double>{0, 0}));
}

TEST_F(ViewWrapperTest, MaskedViewsFollowTheirSuperviewsSize)
{
    NSView_Wrapper* parent = NSView_Wrapper::create_view({0, 0, 200, 100});
    NSView_Wrapper* filling = NSView_Wrapper::create_view({10, 10, 180, 80});
    NSView_Wrapper* fixed = NSView_Wrapper::create_view({5, 5, 20, 20});
    EXPECT_EQ(filling->get_autoresizing_mask(), 0u);
    EXPECT_TRUE(parent->get_autoresizes_subviews());
    filling->set_autoresizing_mask(AUTORESIZE_WIDTH | AUTORESIZE_HEIGHT);
    // Width and height together make 18, the value the scroll view at the end of this test starts
    // with.
    EXPECT_EQ(filling->get_autoresizing_mask(), 18u);
    parent->add_subview(*filling);
    parent->add_subview(*fixed);
    // Also while the superview is hidden (Qt reports its resize only when it shows).
    parent->set_frame({0, 0, 300, 150});
    parent->get_native_view()->show();
    // The superview grew by 100 and 50, so 180 by 80 becomes 280 by 130 with the margins
    // unchanged. This is checked after show(), when Qt's own resize event has arrived too, so the
    // growth must not be applied twice.
    EXPECT_EQ(platform_frame(*filling), (NativeRect{10, 10, 280, 130}));
    EXPECT_EQ(platform_frame(*fixed), (NativeRect{5, 5, 20, 20}));

    // With this off, the superview's shrinking from 300 to 250 leaves even a masked subview as it
    // was.
    parent->set_autoresizes_subviews(false);
    EXPECT_FALSE(parent->get_autoresizes_subviews());
    parent->set_frame({0, 0, 250, 150});
    EXPECT_EQ(platform_frame(*filling), (NativeRect{10, 10, 280, 130}));
    parent->dispose();
    filling->dispose();
    fixed->dispose();

    NSScrollView_Wrapper* scroll = new NSScrollView_Wrapper(true, false, {0, 0, 50, 50});
    // Scroll views start with both size flags set, whereas the plain views above start with 0.
    EXPECT_EQ(scroll->get_autoresizing_mask(), 18u);
    scroll->dispose();
}

namespace
{

// Global because the reporter is a plain function without a data pointer.
int paint_reports = 0;

void count_report(const OS::HandlerFailure&)
{
    ++paint_reports;
}

// Fails on draw events only, so the reports counted below can come from nothing but painting.
bool fail_to_draw(NativeEvent* event, void*)
{
    if (event->get_event_id() == EC_EVENT_CONTROL_DRAW)
        throw std::logic_error("draw failed");
    return false;
}

} // namespace

// A report shows a message with its own event loop; inside a paint Qt is still walking the window's widgets, so a
// paint's failure is told once the paint has returned, and a paint failing again meanwhile adds no second message.
TEST_F(ViewWrapperTest, AFailingPaintIsReportedAfterThePaintOnce)
{
    // Both calls return the earlier setting, which is kept and put back at the end so that later
    // tests are not affected.
    const bool stops = OS::set_handler_fault_stops(false);
    const OS::HandlerReporter previous = OS::install_handler_reporter(&count_report);
    paint_reports = 0;
    QWidget window;
    window.resize(40, 20);
    NSView_Wrapper* view = NSView_Wrapper::create_custom_view({0, 0, 40, 20}, false, false);
    view->set_callback(fail_to_draw, nullptr);
    view->get_native_view()->setParent(&window);
    window.show();
    // Showing the window may already paint and fail. Those reports are delivered here and the
    // count is reset, so the numbers below belong to the two repaints alone.
    QApplication::processEvents();
    paint_reports = 0;

    // repaint() paints before it returns, so the callback has already thrown by the next line. A
    // count of 0 shows that the report was put off, not that nothing failed.
    view->get_native_view()->repaint();
    EXPECT_EQ(paint_reports, 0);
    // Fails again while the first report is still waiting, so it has to merge with that one: the
    // event loop then delivers 1, not 2.
    view->get_native_view()->repaint();
    EXPECT_EQ(paint_reports, 0);
    QApplication::processEvents();
    EXPECT_EQ(paint_reports, 1);

    // Removed before the earlier reporter returns, so that a late paint cannot send this test's
    // failure to it.
    view->set_callback(nullptr, nullptr);
    view->dispose();
    OS::install_handler_reporter(previous);
    OS::set_handler_fault_stops(stops);
}
