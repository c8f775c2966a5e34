#include "support/QtTestApplication.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_UI/CocoaRuntimeError.h"
#include "Zelk_UI/Screens.h"
#include "Zelk_UI_Qt/NSApplication_Wrapper.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QUrl>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace Zelk;

namespace
{

struct WindowRecorder
{
    std::vector<std::int32_t> ids;
    std::vector<std::int64_t> change_flags;
    bool answer = false;
    NativeSize min_size{120, 80};

    static bool callback(NativeEvent* event, void* data)
    {
        auto* self = static_cast<WindowRecorder*>(data);
        const std::int32_t id = event->get_event_id();
        self->ids.push_back(id);
        if (id == EC_EVENT_WINDOW_RESIZED || id == EC_EVENT_WINDOW_FRAME_CHANGED)
            self->change_flags.push_back(event->get_long(EC_PARAM_CHANGE_FLAGS));
        if (id == EC_EVENT_WINDOW_QUERY_MIN_SIZE)
        {
            event->set_size(EC_PARAM_SIZE, self->min_size);
            return true;
        }
        return self->answer;
    }

    std::size_t count(std::int32_t id) const
    {
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
    }
};

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override { ZelkQtTests::application(); }
};

} // namespace

TEST_F(WindowTest, ShowAndCloseRaiseTheirEventsInOrderAndKeepTheSessionStack)
{
    WindowRecorder recorder;
    auto* window =
        new NSWindow_Wrapper(0, {10, 10, 200, 100}, NWS_TITLED | NWS_CLOSABLE, WindowRecorder::callback, &recorder);
    NSApplication_Wrapper& application = NSApplication_Wrapper::instance();
    const std::size_t sessions = application.get_session_count();

    window->show(true);
    const std::vector<std::int32_t> shown(recorder.ids.begin(), recorder.ids.end());
    const std::vector<std::int32_t> expected_start{EC_EVENT_WINDOW_QUERY_MIN_SIZE, EC_EVENT_WINDOW_QUERY_MAX_SIZE,
                                                   EC_EVENT_WINDOW_SHOWING, EC_EVENT_WINDOW_OPENING};
    ASSERT_GE(shown.size(), expected_start.size());
    EXPECT_TRUE(std::equal(expected_start.begin(), expected_start.end(), shown.begin()));
    EXPECT_EQ(shown.back(), EC_EVENT_WINDOW_ACTIVATED);
    EXPECT_EQ(window->get_native_window()->minimumSize(), QSize(120, 80));
    EXPECT_EQ(application.get_session_count(), sessions + 1);
    EXPECT_TRUE(application.is_current_session_window(window->get_native_window()));

    // The shown notice comes through the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.count(EC_EVENT_FORM_SHOWN), 1u);

    recorder.ids.clear();
    window->close();
    // Hiding the active window then resigns its activation too (another deactivation).
    ASSERT_GE(recorder.ids.size(), 3u);
    EXPECT_EQ(
        std::vector<std::int32_t>(recorder.ids.begin(), recorder.ids.begin() + 3),
        (std::vector<std::int32_t>{EC_EVENT_WINDOW_HIDING, EC_EVENT_WINDOW_CLOSING, EC_EVENT_WINDOW_DEACTIVATED}));
    EXPECT_EQ(application.get_session_count(), sessions);
    EXPECT_FALSE(window->is_visible());

    recorder.ids.clear();
    window->dispose();
    EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_WINDOW_DISPOSE}));
}

TEST_F(WindowTest, TheCloseButtonOnlyAsksTheOwner)
{
    WindowRecorder recorder;
    auto* window =
        new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED | NWS_CLOSABLE, WindowRecorder::callback, &recorder);
    window->show(false);
    recorder.ids.clear();
    QCloseEvent close;
    QCoreApplication::sendEvent(window->get_native_window(), &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_FORM_CLOSE_QUERY}));
    EXPECT_TRUE(window->is_visible());
    window->close();
    window->dispose();
}

TEST_F(WindowTest, ResizeSendsTwoFrameEventsAndMoveOne)
{
    WindowRecorder recorder;
    auto* window =
        new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED | NWS_RESIZABLE, WindowRecorder::callback, &recorder);
    window->show(false);
    QCoreApplication::processEvents();
    recorder.ids.clear();
    recorder.change_flags.clear();
    window->get_native_window()->resize(150, 120);
    EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_WINDOW_RESIZED, EC_EVENT_WINDOW_FRAME_CHANGED}));
    EXPECT_EQ(recorder.change_flags, (std::vector<std::int64_t>{8, 8}));
    EXPECT_EQ(window->get_content_frame(), (NativeRect{0, 0, 150, 120}));
    recorder.ids.clear();
    recorder.change_flags.clear();
    window->get_native_window()->move(30, 40);
    EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_WINDOW_FRAME_CHANGED}));
    EXPECT_EQ(recorder.change_flags, (std::vector<std::int64_t>{4}));
    window->close();
    window->dispose();
}

TEST_F(WindowTest, UnhandledKeysAndClicksFallBackToQt)
{
    WindowRecorder recorder;
    auto* window = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &recorder);
    QWidget* native = window->get_native_window();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "w");
    QCoreApplication::sendEvent(native, &key);
    EXPECT_FALSE(key.isAccepted());
    recorder.answer = true;
    QKeyEvent handled(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "w");
    QCoreApplication::sendEvent(native, &handled);
    EXPECT_TRUE(handled.isAccepted());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), native->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(native, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(recorder.count(EC_EVENT_KEYBOARD_KEY_DOWN), 2u);
    EXPECT_EQ(recorder.count(EC_EVENT_MOUSE_DOWN), 1u);
    window->dispose();
}

TEST_F(WindowTest, KeysRoutedToTheirEventWindow)
{
    WindowRecorder recorder;
    auto* window = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &recorder);
    auto* editor = new QWidget(window->get_native_window()); // owned by the window
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, "z");
    const PlatformEvent record = QtPlatform::platform_key_event(key, editor);
    recorder.answer = true;
    EXPECT_TRUE(send_key_event_to_event_window(record));
    EXPECT_EQ(recorder.count(EC_EVENT_KEYBOARD_KEY_DOWN), 1u);
    EXPECT_FALSE(send_key_event_to_event_window(QtPlatform::platform_key_event(key))); // no window
    window->dispose();
}

TEST_F(WindowTest, QuitRequestsWaitForTheirSessionAndEndingNothingFails)
{
    WindowRecorder lower_recorder;
    WindowRecorder upper_recorder;
    auto* lower = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &lower_recorder);
    auto* upper = new NSWindow_Wrapper(0, {20, 20, 100, 100}, NWS_TITLED, WindowRecorder::callback, &upper_recorder);
    NSApplication_Wrapper& application = NSApplication_Wrapper::instance();
    const std::size_t sessions = application.get_session_count();
    lower->show(true);
    upper->show(true);
    EXPECT_EQ(upper->get_native_window()->windowModality(), Qt::ApplicationModal);

    application.request_quit(lower);
    upper->run_modal_step();
    EXPECT_EQ(lower_recorder.count(EC_EVENT_FORM_QUIT_MODAL), 0u); // the newer window is still up
    upper->close();
    lower->run_modal_step();
    EXPECT_EQ(lower_recorder.count(EC_EVENT_FORM_QUIT_MODAL), 1u);
    lower->close();
    EXPECT_EQ(application.get_session_count(), sessions);
    if (sessions == 0)
    {
        EXPECT_THROW(application.end_session(), StateError);
    }
    upper->dispose();
    lower->dispose();
}

namespace
{

// A queued call that posts the next one each time it runs, so that each of Qt's passes delivers one link.
struct PostedChain
{
    int delivered = 0;
    bool running = true;
    std::function<void()> on_link;

    void post_next()
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                if (!running)
                    return;
                ++delivered;
                if (on_link)
                    on_link();
                post_next();
            },
            Qt::QueuedConnection);
    }
};

} // namespace

TEST_F(WindowTest, AStepDeliversOnlyWhatWasPendingAndAQuitStepOnlyTellsTheOwner)
{
    WindowRecorder recorder;
    auto* window = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &recorder);
    window->show(true);
    QCoreApplication::processEvents();
    // What a handler posts waits for the next step, so the environment runs between the two.
    PostedChain chain;
    chain.post_next();
    window->run_modal_step();
    EXPECT_EQ(chain.delivered, 1);
    window->run_modal_step();
    EXPECT_EQ(chain.delivered, 2);

    // A handler asks the session to quit: the next step tells the owner and delivers nothing.
    chain.on_link = [&] { NSApplication_Wrapper::instance().request_quit(window); };
    window->run_modal_step();
    EXPECT_EQ(chain.delivered, 3);
    EXPECT_EQ(recorder.count(EC_EVENT_FORM_QUIT_MODAL), 0u);
    chain.on_link = nullptr;
    window->run_modal_step();
    EXPECT_EQ(chain.delivered, 3);
    EXPECT_EQ(recorder.count(EC_EVENT_FORM_QUIT_MODAL), 1u);

    chain.running = false;
    QCoreApplication::processEvents();
    window->close();
    window->dispose();
}

// A failure that no handler took during a step's pass: the program is asked to terminate (so that its owner can
// save and clean up) before the same exception leaves the step; a step without one asks nothing.
TEST_F(WindowTest, AFailureNoHandlerTookAsksToTerminateThenLeavesTheStep)
{
    WindowRecorder recorder;
    auto* window = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &recorder);
    window->show(true);
    QCoreApplication::processEvents();
    NSApplication_Wrapper& application = NSApplication_Wrapper::instance();
    const NativeEventCallback callback = application.get_callback();
    void* const user_data = application.get_user_data();
    WindowRecorder application_recorder;
    application.set_callback(WindowRecorder::callback, &application_recorder);

    window->run_modal_step();
    EXPECT_EQ(application_recorder.count(EC_EVENT_APPLICATION_TERMINATE_QUERY), 0u);

    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] { QtPlatform::EventGuard::guard([] { throw StateError(L"Nobody took this."); }); }, Qt::QueuedConnection);
    std::size_t queries_when_thrown = 0;
    try
    {
        window->run_modal_step();
        ADD_FAILURE() << "the failure did not leave the step";
    }
    catch (const StateError& error)
    {
        queries_when_thrown = application_recorder.count(EC_EVENT_APPLICATION_TERMINATE_QUERY);
        EXPECT_EQ(error.get_message(), L"Nobody took this.");
    }
    EXPECT_EQ(queries_when_thrown, 1u);
    EXPECT_FALSE(QtPlatform::EventGuard::has_pending());

    application.set_callback(callback, user_data);
    window->close();
    window->dispose();
}

TEST_F(WindowTest, AWindowClosedInsideItsOwnPassStaysModalUntilThePassReturns)
{
    WindowRecorder lower_recorder;
    WindowRecorder upper_recorder;
    auto* lower = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &lower_recorder);
    auto* upper = new NSWindow_Wrapper(0, {20, 20, 100, 100}, NWS_TITLED, WindowRecorder::callback, &upper_recorder);
    NSApplication_Wrapper& application = NSApplication_Wrapper::instance();
    const std::size_t sessions = application.get_session_count();
    lower->show(true);
    upper->show(true);
    QWidget* native = upper->get_native_window();
    ASSERT_EQ(native->windowModality(), Qt::ApplicationModal);
    Qt::WindowModality inside_pass = Qt::NonModal;
    std::size_t sessions_inside_pass = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            upper->close();
            sessions_inside_pass = application.get_session_count();
            inside_pass = native->windowModality();
        },
        Qt::QueuedConnection);
    upper->run_modal_step();
    EXPECT_EQ(sessions_inside_pass, sessions + 1); // popped at once
    EXPECT_EQ(inside_pass, Qt::ApplicationModal);
    EXPECT_EQ(native->windowModality(), Qt::NonModal); // ended as the pass returned
    EXPECT_TRUE(application.is_current_session_window(lower->get_native_window()));
    lower->close();
    EXPECT_EQ(application.get_session_count(), sessions);
    upper->dispose();
    lower->dispose();
}

// A handler that answers a size query without giving the size fails the show with the parameter read's error.
TEST_F(WindowTest, ASizeQueryAnsweredWithoutASizeFailsTheShow)
{
    WindowRecorder recorder;
    recorder.answer = true; // answers the maximum-size query, with no size in the record
    auto* window = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &recorder);
    try
    {
        window->show(false);
        ADD_FAILURE();
    }
    catch (const CocoaRuntimeError& error)
    {
        EXPECT_STREQ(error.what(), "No parameter for paramater name found.");
    }
    EXPECT_FALSE(window->is_visible());
    recorder.answer = false;
    window->dispose();
}

// Closing a window shown over another leaves Qt with no modal window, so the one below takes input again.
TEST_F(WindowTest, ClosingTheUpperWindowLeavesNoWindowBlocked)
{
    WindowRecorder lower_recorder;
    WindowRecorder upper_recorder;
    auto* lower = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &lower_recorder);
    auto* upper = new NSWindow_Wrapper(0, {20, 20, 100, 100}, NWS_TITLED, WindowRecorder::callback, &upper_recorder);
    lower->show(true);
    upper->show(true);
    EXPECT_EQ(QGuiApplication::modalWindow(), upper->get_native_window()->windowHandle());
    upper->close();
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    lower->close();
    upper->dispose();
    lower->dispose();
}

// Files dragged onto a window: only a drag offering the copy operation is looked at, and of three files the one
// with an accepted ending is stored and dropped.
TEST_F(WindowTest, ADragOfThreeFilesDropsTheOneWithAnAcceptedEnding)
{
    struct DropRecorder
    {
        std::vector<std::u16string> files;
        static bool callback(NativeEvent* event, void* data)
        {
            if (event->get_event_id() == EC_EVENT_WINDOW_DROP_FILES)
                static_cast<DropRecorder*>(data)->files = *event->get_array(EC_PARAM_FILES);
            return false;
        }
    } recorder;
    auto* window = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, DropRecorder::callback, &recorder);
    window->set_drop_extensions({L".pvxml"});
    QWidget* widget = window->get_native_window();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.pvxml"),
                  QUrl::fromLocalFile("/tmp/c.pvxml.bak")});
    QDragEnterEvent moved(QPoint(5, 5), Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &moved);
    EXPECT_FALSE(moved.isAccepted());
    EXPECT_FALSE(window->has_accepted_files());

    QDragEnterEvent copied(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &copied);
    EXPECT_TRUE(copied.isAccepted());
    EXPECT_EQ(copied.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    EXPECT_EQ(recorder.files, (std::vector<std::u16string>{u"/tmp/b.pvxml"}));
    EXPECT_TRUE(window->has_accepted_files()); // kept until the next drag
    window->dispose();
}

TEST_F(WindowTest, TheWindowBelowAModalWindowTakesTheKeysBackWhenItCloses)
{
    WindowRecorder lower_recorder;
    WindowRecorder upper_recorder;
    auto* lower = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &lower_recorder);
    auto* upper = new NSWindow_Wrapper(0, {20, 20, 100, 100}, NWS_TITLED, WindowRecorder::callback, &upper_recorder);
    lower->show(true);
    upper->show(true);
    QCoreApplication::processEvents();
    // Qt's activation away from both, as when the desktop focused the blocked window and Qt passed the focus on
    // to the modal one just before it closed.
    auto* elsewhere = new QWidget();
    elsewhere->show();
    elsewhere->activateWindow();
    QCoreApplication::processEvents();
    elsewhere->hide();
    QCoreApplication::processEvents();
    ASSERT_FALSE(lower->is_key_window());

    upper->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(lower->is_key_window());
    lower->close();
    upper->dispose();
    lower->dispose();
    delete elsewhere;
}

namespace
{

// The focus changes a view wrapper is told, as 1 (focused) or 0.
struct FocusRecorder
{
    std::vector<std::int64_t> focused;

    static bool callback(NativeEvent* event, void* data)
    {
        if (event->get_event_id() == EC_EVENT_CONTROL_FOCUS_CHANGED)
            static_cast<FocusRecorder*>(data)->focused.push_back(event->get_long(EC_PARAM_FOCUSED));
        return false;
    }
};

} // namespace

TEST_F(WindowTest, EachWindowKeepsItsFocusedViewWhileAnotherIsActive)
{
    WindowRecorder first_recorder;
    WindowRecorder second_recorder;
    auto* first = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &first_recorder);
    auto* second = new NSWindow_Wrapper(0, {30, 30, 100, 100}, NWS_TITLED, WindowRecorder::callback, &second_recorder);
    FocusRecorder a_recorder;
    FocusRecorder b_recorder;
    FocusRecorder c_recorder;
    NSView_Wrapper* a = NSView_Wrapper::create_custom_view({0, 0, 20, 20}, false, false);
    NSView_Wrapper* b = NSView_Wrapper::create_custom_view({0, 0, 20, 20}, false, false);
    NSView_Wrapper* c = NSView_Wrapper::create_custom_view({30, 0, 20, 20}, false, false);
    for (auto [view, recorder] : {std::pair{a, &a_recorder}, std::pair{b, &b_recorder}, std::pair{c, &c_recorder}})
    {
        view->set_accepts_first_responder(true);
        view->set_callback(FocusRecorder::callback, recorder);
    }
    first->get_content_view()->add_subview(*a);
    first->get_content_view()->add_subview(*c);
    second->get_content_view()->add_subview(*b);
    // A plain widget inside a framework view (as a field editor inside its field) is that view's focus.
    auto* inner = new QWidget(c->get_native_view());
    inner->setFocusPolicy(Qt::StrongFocus);

    first->show(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(first->make_first_responder(*a));
    QCoreApplication::processEvents();
    EXPECT_EQ(a_recorder.focused, std::vector<std::int64_t>{1});

    // Another window becoming active leaves the first window's focused view focused.
    second->show(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(second->is_key_window());
    ASSERT_TRUE(second->make_first_responder(*b));
    QCoreApplication::processEvents();
    EXPECT_EQ(b_recorder.focused, std::vector<std::int64_t>{1});
    EXPECT_EQ(a_recorder.focused, std::vector<std::int64_t>{1});
    EXPECT_EQ(first->get_focused_view().get(), a);

    // Back in the first window, a move from a to the widget inside c tells a, then c; one from c's inner widget
    // to c itself tells nothing.
    first->get_native_window()->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(first->is_key_window());
    EXPECT_EQ(a_recorder.focused, std::vector<std::int64_t>{1});
    EXPECT_EQ(b_recorder.focused, std::vector<std::int64_t>{1});
    inner->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(a_recorder.focused, (std::vector<std::int64_t>{1, 0}));
    EXPECT_EQ(c_recorder.focused, std::vector<std::int64_t>{1});
    EXPECT_TRUE(first->make_first_responder(*c));
    c->get_native_view()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(c_recorder.focused, std::vector<std::int64_t>{1});
    EXPECT_EQ(b_recorder.focused, std::vector<std::int64_t>{1});

    first->close();
    second->close();
    for (NSView_Wrapper* view : {a, b, c})
        view->dispose();
    first->dispose();
    second->dispose();
}

// Asking the window makes a view its first responder whether or not the view accepts first responder: that flag
// decides only whether a click focuses the view by itself. A custom-drawn list that its control focuses on a
// press then gets the keys.
TEST_F(WindowTest, AnAskedForViewBecomesFirstResponderWhetherOrNotItAcceptsIt)
{
    for (const bool accepts : {false, true})
    {
        SCOPED_TRACE(accepts ? "accepts first responder" : "does not accept first responder");
        WindowRecorder window_recorder;
        auto* window =
            new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &window_recorder);
        FocusRecorder old_recorder;
        FocusRecorder asked_recorder;
        NSView_Wrapper* old_view = NSView_Wrapper::create_custom_view({0, 0, 20, 20}, false, false);
        NSView_Wrapper* asked = NSView_Wrapper::create_custom_view({30, 0, 20, 20}, false, false);
        old_view->set_accepts_first_responder(true);
        asked->set_accepts_first_responder(accepts);
        old_view->set_callback(FocusRecorder::callback, &old_recorder);
        asked->set_callback(FocusRecorder::callback, &asked_recorder);
        window->get_content_view()->add_subview(*old_view);
        window->get_content_view()->add_subview(*asked);
        window->show(true);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->make_first_responder(*old_view));
        QCoreApplication::processEvents();

        // A click on the asked-for view focuses it only when it accepts first responder.
        QTest::mouseClick(asked->get_native_view(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCoreApplication::processEvents();
        EXPECT_EQ(window->get_focused_view().get(), accepts ? asked : old_view);

        EXPECT_TRUE(window->make_first_responder(*asked));
        QCoreApplication::processEvents();
        EXPECT_EQ(window->get_focused_view().get(), asked);
        EXPECT_EQ(old_recorder.focused, (std::vector<std::int64_t>{1, 0}));
        EXPECT_EQ(asked_recorder.focused, std::vector<std::int64_t>{1});

        window->close();
        old_view->dispose();
        asked->dispose();
        window->dispose();
    }
}

TEST_F(WindowTest, ForeignWindowsGetTemporaryWrappers)
{
    QWidget foreign;
    {
        ScopedWindowWrapper temporary = NSWindow_Wrapper::from_native(&foreign);
        EXPECT_TRUE(temporary.is_owned());
        EXPECT_TRUE(NSWindow_Wrapper::is_window(temporary.get()));
        EXPECT_FALSE(temporary->has_callback());
    }
    auto* own = new NSWindow_Wrapper(0, {0, 0, 10, 10}, NWS_BORDERLESS);
    {
        ScopedWindowWrapper found = NSWindow_Wrapper::from_native(own->get_native_window());
        EXPECT_EQ(found.get(), own);
        EXPECT_FALSE(found.is_owned());
    }
    EXPECT_TRUE(own->get_native_window()->testAttribute(Qt::WA_TranslucentBackground));
    own->dispose();
}

// A window without a frame is clear outside what it paints and can still become key: a window of its own that
// asks for no decoration, not a pop-up. (The offscreen platform activates every window it shows, so whether one
// shown without activating leaves the keyboard where it is shows under a window manager: the input editor's
// session.)
TEST_F(WindowTest, ABorderlessWindowIsClearAndCanBecomeKey)
{
    auto* borderless = new NSWindow_Wrapper(0, {20, 20, 60, 40}, NWS_BORDERLESS);
    QWidget* native = borderless->get_native_window();
    EXPECT_TRUE(native->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(native->windowType(), Qt::Window);
    EXPECT_TRUE(native->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(native->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    borderless->dispose();
}

TEST_F(WindowTest, AMovedWrapperTakesTheWindowAndItsEvents)
{
    WindowRecorder recorder;
    auto* source = new NSWindow_Wrapper(0, {0, 0, 40, 30}, NWS_TITLED, &WindowRecorder::callback, &recorder);
    source->set_disabled(1);
    source->set_drop_extensions({L".png"});
    ASSERT_TRUE(source->accept_dragged_files({L"/a/b.png"}));
    QWidget* window = source->get_native_window();
    auto* moved = new NSWindow_Wrapper(std::move(*source));
    EXPECT_EQ(source->get_native_window(), nullptr);
    EXPECT_FALSE(source->has_callback());
    EXPECT_EQ(moved->get_native_window(), window);
    EXPECT_EQ(moved->is_disabled(), 1);
    EXPECT_FALSE(moved->has_accepted_files());
    EXPECT_TRUE(moved->accept_dragged_files({L"/a/c.png"}));
    EXPECT_EQ(NSWindow_Wrapper::from_native(window).get(), moved);
    // Another wrapper around the same window, moved and ended, leaves the window's events with its owner.
    auto* stray = new NSWindow_Wrapper(window);
    auto* stray_moved = new NSWindow_Wrapper(std::move(*stray));
    stray->dispose();
    stray_moved->dispose();
    EXPECT_EQ(NSWindow_Wrapper::from_native(window).get(), moved);
    // The window's close request reaches the owner through the new wrapper.
    recorder.ids.clear();
    QCloseEvent close;
    QCoreApplication::sendEvent(window, &close);
    EXPECT_EQ(recorder.ids, std::vector<std::int32_t>{EC_EVENT_FORM_CLOSE_QUERY});
    source->dispose();
    moved->dispose();
}

namespace
{

struct ApplicationRecorder
{
    std::vector<std::int32_t> ids;
    std::vector<std::u16string> texts;
    std::vector<void*> active_windows;

    static bool callback(NativeEvent* event, void* data)
    {
        auto* self = static_cast<ApplicationRecorder*>(data);
        self->ids.push_back(event->get_event_id());
        if (event->get_event_id() == EC_EVENT_APPLICATION_ACTIVE_WINDOW_CHANGED)
            self->active_windows.push_back(event->get_pointer(EC_PARAM_WINDOW));
        if (event->get_event_id() == EC_EVENT_APPLICATION_OPEN_URL)
            self->texts.push_back(event->get_string(EC_PARAM_URL)->get_units());
        if (event->get_event_id() == EC_EVENT_APPLICATION_OPEN_DOCUMENTS)
            for (const auto& path : *event->get_array(EC_PARAM_FILES))
                self->texts.push_back(path);
        return false;
    }
};

// Binds the application wrapper for one test and unbinds it after.
struct BoundApplication
{
    explicit BoundApplication(ApplicationRecorder& recorder)
    {
        NSApplication_Wrapper::instance().set_callback(ApplicationRecorder::callback, &recorder);
    }
    ~BoundApplication() { NSApplication_Wrapper::instance().set_callback(nullptr, nullptr); }
};

} // namespace

TEST_F(WindowTest, RequestsBeforeStartUpAreDeliveredOnceAfterIt)
{
    ApplicationRecorder recorder;
    BoundApplication bound(recorder);
    {
        ZelkApplicationDelegate delegate;
        delegate.open_url(u"parvane://open-first");
        delegate.open_url(u"parvane://open-second");
        EXPECT_TRUE(recorder.ids.empty());
        delegate.application_did_finish_launching();
        EXPECT_EQ(recorder.texts, (std::vector<std::u16string>{u"parvane://open-second"}));
        delegate.open_url(u""); // nothing for an empty URL
        EXPECT_EQ(recorder.ids.size(), 1u);
    }
    recorder.ids.clear();
    recorder.texts.clear();
    {
        ZelkApplicationDelegate delegate;
        delegate.open_url(u"parvane://open-x");
        delegate.open_documents({u"/tmp/a.pvxml", u"/tmp/b.pvproj"});
        delegate.application_did_finish_launching();
        EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_APPLICATION_OPEN_DOCUMENTS}));
        EXPECT_EQ(recorder.texts, (std::vector<std::u16string>{u"/tmp/a.pvxml", u"/tmp/b.pvproj"}));
    }
}

TEST_F(WindowTest, QtsOpenFileAndQuitEventsAndTheActiveWindowReachTheApplicationCallback)
{
    ApplicationRecorder recorder;
    BoundApplication bound(recorder);
    ZelkApplicationDelegate delegate;
    // Qt hands the files of one request over one by one; before start-up they are kept as one list.
    QFileOpenEvent first(QString("/tmp/a.pvxml"));
    QFileOpenEvent second(QUrl("file:///tmp/b%20c.pvproj"));
    QFileOpenEvent link(QUrl("parvane://filter/12"));
    for (QFileOpenEvent* event : {&first, &second, &link})
        QCoreApplication::sendEvent(QCoreApplication::instance(), event);
    EXPECT_TRUE(recorder.ids.empty());
    delegate.application_did_finish_launching();
    EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_APPLICATION_OPEN_DOCUMENTS}));
    EXPECT_EQ(recorder.texts, (std::vector<std::u16string>{u"/tmp/a.pvxml", u"/tmp/b c.pvproj"}));
    recorder.texts.clear();
    QCoreApplication::sendEvent(QCoreApplication::instance(), &link);
    EXPECT_EQ(recorder.texts, (std::vector<std::u16string>{u"parvane://filter/12"}));

    // The quit request is asked of the program and refused to Qt.
    recorder.ids.clear();
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_EQ(recorder.ids, (std::vector<std::int32_t>{EC_EVENT_APPLICATION_TERMINATE_QUERY}));
    EXPECT_FALSE(quit.isAccepted());
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

    WindowRecorder window_recorder;
    auto* window = new NSWindow_Wrapper(0, {0, 0, 100, 100}, NWS_TITLED, WindowRecorder::callback, &window_recorder);
    window->show(true);
    window->get_native_window()->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->is_key_window());
    ASSERT_FALSE(recorder.active_windows.empty());
    EXPECT_EQ(recorder.active_windows.back(), window->get_native_window());
    window->close();
    window->dispose();
}

TEST(ScreensQueryTest, OffscreenDisplayIsListedPrimaryFirst)
{
    const std::vector<Zelk::NativeRect> frames = Zelk::get_screens_visible_frames();
    ASSERT_FALSE(frames.empty());
    const Zelk::NativeRect primary = Zelk::NSWindow_Wrapper::get_main_screen_visible_frame();
    EXPECT_EQ(frames.front().x, primary.x);
    EXPECT_EQ(frames.front().y, primary.y);
    EXPECT_EQ(frames.front().width, primary.width);
    EXPECT_EQ(frames.front().height, primary.height);
    EXPECT_GT(primary.width, 0);
}
