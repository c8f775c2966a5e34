#include "Controls/ControlTestSupport.h"
#include "Controls/NativeApplication.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI/Screens.h"
#include "Zelk_UI_Qt/NSApplication_Wrapper.h"
#include "Zelk_UI_Qt/NSButton_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "support/ThreadWaits.h"

#include <algorithm>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace Controls;
using namespace ControlsTests;

namespace
{

struct CloseVeto
{
    int vetoes_left = 0;
    int queries = 0;
    void on_close_query(CloseQueryEventArgs& arguments)
    {
        ++queries;
        if (vetoes_left > 0)
        {
            --vetoes_left;
            arguments.can_close = false;
        }
    }
};

// Takes every key that goes down, as a window's own key handler takes its shortcuts.
struct KeyTaker
{
    int taken = 0;
    void on_key_down(const KeyboardEventArgs& arguments)
    {
        ++taken;
        arguments.event.set_handled();
    }
};

class EndRunEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(EndRunEvent)
};

struct RunEnder
{
    Form* form = nullptr;
    std::chrono::steady_clock::time_point arrived;
    // Counted from the post on: the time the form's thread stayed asleep before it handled the event.
    std::optional<ParvaneTest::ThreadWaits> since_post;
    double blocked_after_post = -1.0;
    bool on_end(Zelk::OS::Environment&, const EndRunEvent&)
    {
        arrived = std::chrono::steady_clock::now();
        blocked_after_post = since_post->blocked_seconds();
        form->set_modal_result(3);
        return true;
    }
};

// A task that asks for no notification: counts its steps and ends its form's modal run after a number of them.
class StepCounter : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    StepCounter(Form* form, int* steps, int last) : m_form(form), m_steps(steps), m_last(last) {}
    StepCounter(const StepCounter& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_form(other.m_form), m_steps(other.m_steps),
          m_last(other.m_last)
    {
    }
    bool equals(const Zelk::OS::Task& other) const override
    {
        const auto* task = dynamic_cast<const StepCounter*>(&other);
        return task != nullptr && task->m_steps == m_steps;
    }
    bool process(Zelk::OS::Environment&) override
    {
        if (++*m_steps == m_last)
            m_form->set_modal_result(3);
        return false;
    }
    StepCounter* clone() const override { return new StepCounter(*this); }

private:
    Form* m_form;
    int* m_steps;
    int m_last;
};

} // namespace

TEST_F(ControlFixture, AnIdleModalFormHandlesAnEventPostedFromAnotherThreadAtOnce)
{
    Form dialog(&environment, FORM_CLOSABLE);
    RunEnder ender{&dialog, {}, {}};
    const long form_thread = static_cast<long>(::syscall(SYS_gettid));
    environment.add_handler(Zelk::OS::MethodEventHandler<EndRunEvent, RunEnder>(&RunEnder::on_end, &ender));
    std::chrono::steady_clock::time_point posted;
    std::thread poster;
    QTimer::singleShot(0, [&] {
        poster = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ender.since_post.emplace(form_thread);
            posted = std::chrono::steady_clock::now();
            environment.post_event(EndRunEvent());
        });
    });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 3);
    // The run can end while the poster is still waking the environment: it finishes before the environment goes.
    poster.join();
    // The post wakes the thread: it sleeps no longer, however long a busy machine keeps it from a processor
    // (the wall clock only guards against a hang).
    EXPECT_GE(ender.blocked_after_post, 0.0);
    EXPECT_LT(ender.blocked_after_post, 0.1);
    EXPECT_LT(std::chrono::duration<double>(ender.arrived - posted).count(), 5.0);
    environment.remove_handler(Zelk::OS::MethodEventHandler<EndRunEvent, RunEnder>(&RunEnder::on_end, &ender));
    dialog.release();
}

// Nothing is posted and no input comes: the running form's task asks for notification, so the idle loop waits at
// most 5 ms and steps the environment's other tasks again and again.
TEST_F(ControlFixture, AnIdleModalFormKeepsSteppingTheEnvironmentsTasks)
{
    Form dialog(&environment, FORM_CLOSABLE);
    int steps = 0;
    constexpr int last_step = 40;
    environment.add_task(StepCounter(&dialog, &steps, last_step));
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 3);
    EXPECT_GE(steps, last_step);
    environment.remove_task(StepCounter(&dialog, &steps, last_step));
    dialog.release();
}

TEST_F(ControlFixture, AModalRunEndsWithANonZeroResultOrTheCloseBoxUnlessVetoed)
{
    Form dialog(&environment, FORM_CLOSABLE);
    QTimer::singleShot(0, [&] {
        dialog.set_modal_result(0); // stored, the run goes on
        QTimer::singleShot(0, [&] { dialog.set_modal_result(5); });
    });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 5);
    EXPECT_FALSE(dialog.is_modal());
    EXPECT_FALSE(dialog.is_visible());
    EXPECT_FALSE(environment.has_named_task(L"form_processing_task"));

    // The close box: refused once by the close query, then accepted with result 0.
    CloseVeto veto{1};
    dialog.m_close_query_event.set_handler(Zelk::Events::make_invoke_adapter(&veto, &CloseVeto::on_close_query));
    Zelk::NSWindow_Wrapper& window = *window_of(dialog);
    QTimer::singleShot(0, [&] {
        window.send_close_query();
        EXPECT_TRUE(dialog.is_modal());
        QTimer::singleShot(0, [&] { window.send_close_query(); });
    });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 0);
    EXPECT_EQ(veto.queries, 2);

    // Command-W in a modal form cancels it with result 2.
    QTimer::singleShot(0, [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "w");
        QCoreApplication::sendEvent(window.get_native_window(), &key);
    });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 2);

    // One that the form's key handler takes (a tab closed with it) leaves the run going.
    KeyTaker taker;
    dialog.m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(&taker, &KeyTaker::on_key_down));
    QTimer::singleShot(0, [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "w");
        QCoreApplication::sendEvent(window.get_native_window(), &key);
        QTimer::singleShot(0, [&] { dialog.set_modal_result(3); });
    });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 3);
    EXPECT_EQ(taker.taken, 1);
    EXPECT_THROW(dialog.show_modal(SHOW_HIDE), Zelk::ArgumentError);
    dialog.release();
}

// A message over a modal window that is not its parent (one without a parent, or one over the window the modal one
// covers) runs inside the modal run: the running window's task is set aside for it and comes back after it.
TEST_F(ControlFixture, AModalFormShownOverAnotherWindowsRunRunsAndTheRunGoesOn)
{
    Form main_window(&environment, FORM_CLOSABLE);
    Form dialog(&environment, FORM_CLOSABLE, &main_window);
    Form orphan(&environment, FORM_CLOSABLE);
    Form over_main(&environment, FORM_CLOSABLE, &main_window);
    std::vector<int> results;
    QTimer::singleShot(0, [&] {
        for (Form* message : {&orphan, &over_main})
        {
            QTimer::singleShot(0, [message] { message->set_modal_result(7); });
            try
            {
                results.push_back(message->show_modal(SHOW_NORMAL));
            }
            catch (const Zelk::Exception& error)
            {
                ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
            }
            EXPECT_EQ(Form::get_running_form(environment), &dialog);
        }
        QTimer::singleShot(0, [&] { dialog.set_modal_result(4); });
    });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 4);
    EXPECT_EQ(results, (std::vector<int>{7, 7}));
    EXPECT_FALSE(environment.has_named_task(L"form_processing_task"));
    for (Form* form : {&over_main, &orphan, &dialog, &main_window})
        form->release();
}

TEST_F(ControlFixture, FormsCountTheirEnvironmentInTheRegistry)
{
    Zelk::OS::Environment other;
    EXPECT_EQ(Form::get_environment_count(&other), 0);
    auto* first = new Form(&other);
    auto* second = new Form(&other);
    EXPECT_EQ(Form::get_environment_count(&other), 2);
    first->release();
    delete first;
    EXPECT_EQ(Form::get_environment_count(&other), 1);
    second->release();
    delete second;
    EXPECT_EQ(Form::get_environment_count(&other), 0);
}

// Each form hands itself to the application object as the user data of its callback; a form that goes takes itself
// back, so that no later application event reaches a form that is gone.
TEST_F(ControlFixture, AFormThatGoesLeavesNoPointerToItselfWithTheApplicationObject)
{
    Zelk::NSApplication_Wrapper& application = Zelk::NSApplication_Wrapper::instance();
    auto* dialog = new Form(&environment, FORM_CLOSABLE, form.get());
    EXPECT_EQ(application.get_user_data(), dialog);
    dialog->release();
    delete dialog;
    EXPECT_EQ(application.get_user_data(), nullptr);
}

// The registry is ordered by the environments' addresses, whatever the order the forms were built in.
TEST_F(ControlFixture, TheRegistryListsEnvironmentsByAddress)
{
    Zelk::OS::Environment environments[2];
    Form later(&environments[1]);
    Form earlier(&environments[0]);
    const std::vector<Zelk::OS::Environment*> listed = Form::get_environments();
    const auto at = [&](const Zelk::OS::Environment* wanted) {
        return std::find(listed.begin(), listed.end(), wanted) - listed.begin();
    };
    ASSERT_LT(at(&environments[1]), static_cast<std::ptrdiff_t>(listed.size()));
    EXPECT_LT(at(&environments[0]), at(&environments[1]));
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), std::less<>()));
    earlier.release();
    later.release();
}

// A release that finds its environment gone from the registry still lets go of it, and reports it.
TEST_F(ControlFixture, AReleaseWithItsEnvironmentMissingClearsItAndReportsIt)
{
    Zelk::OS::Environment other;
    Form form(&other);
    form.dispose();
    EXPECT_EQ(Form::get_environment_count(&other), 0);
    EXPECT_EQ(form.get_environment(), &other);
    EXPECT_THROW(form.release(), Zelk::RuntimeError);
    EXPECT_EQ(form.get_environment(), nullptr);

    // A released form has no environment to run: showing it modally is refused before anything is shown.
    try
    {
        form.show_modal(0);
        ADD_FAILURE() << "a form without an environment ran modally";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(),
                  Zelk::Strings::format(L"Missing environment for form %p.", static_cast<void*>(&form)));
    }
}

// The quit request of every form, made directly or by the application's terminate request (the application menu's
// Quit), whose terminate query reaches the application handler.
TEST_F(ControlFixture, AQuitRequestCancelsTheModalFormOfEveryEnvironment)
{
    const std::pair<const char*, void (*)()> requests[] = {
        {"request_quit_all", [] { Form::request_quit_all(); }},
        {"terminate", [] { NativeApplication::terminate(); }},
    };
    for (const auto& [name, request] : requests)
    {
        Form dialog(&environment, FORM_CLOSABLE);
        QTimer::singleShot(0, request);
        EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 2) << name;
        dialog.release();
    }
}

namespace
{

// A child control over a native push button.
// Counts the clicks of a push button.
struct ClickCounter
{
    int presses = 0;
    void on_click(const ControlNotificationEventArgs&) { ++presses; }
};

// A control whose keys go on to its parents even when it takes them, as the script editor's do.
class PassThroughChild : public RecordingChild
{
public:
    using RecordingChild::RecordingChild;
    ControlStyle get_style() const override
    {
        ControlStyle style = RecordingChild::get_style();
        style.keys_pass_through = 1;
        return style;
    }
};

} // namespace

TEST_F(ControlFixture, ReturnThatNoControlTakesPressesTheDefaultButton)
{
    form->show(SHOW_NORMAL);
    auto* button = new PushButton(form.get(), false);
    button->set_bounds({10, 10, 90, 32});
    auto* native = qobject_cast<QPushButton*>(button->get_handle().get_view()->get_native_view());
    ASSERT_NE(native, nullptr);
    ClickCounter counter;
    button->click_event.set_handler(Zelk::Events::make_invoke_adapter(&counter, &ClickCounter::on_click));
    int& presses = counter.presses;
    Zelk::NSWindow_Wrapper& window = *window_of(*form);

    Zelk::NativeEvent unused = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    window.send_event(unused);
    EXPECT_EQ(presses, 0);

    form->set_default_button(button);
    EXPECT_EQ(form->get_current_default_button(), button);
    EXPECT_TRUE(native->isDefault());
    Zelk::NativeEvent enter = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    EXPECT_TRUE(window.send_event(enter));
    EXPECT_EQ(presses, 1);

    // A focused control that takes Return keeps it from the default button, also when its keys go on to its
    // parents; one that leaves it untaken does not.
    auto* edit = new PassThroughChild(form.get(), {100, 10, 200, 40});
    ASSERT_TRUE(edit->set_focus());
    edit->handle_keys = true;
    Zelk::NativeEvent taken = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    EXPECT_TRUE(window.send_event(taken));
    EXPECT_EQ(edit->keys, std::vector<std::int32_t>{13});
    EXPECT_EQ(presses, 1);
    edit->handle_keys = false;
    Zelk::NativeEvent left = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    window.send_event(left);
    EXPECT_EQ(presses, 2);

    button->set_enabled(false);
    Zelk::NativeEvent disabled = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    window.send_event(disabled);
    EXPECT_EQ(presses, 2);

    Form other(&environment);
    Zelk::ReleaseGuard guard(other);
    EXPECT_THROW(other.set_default_button(button), Zelk::ArgumentError);
    form->set_default_button(nullptr);
    EXPECT_FALSE(native->isDefault());
    form->set_default_button(button);
    button->release();
    delete button;
    EXPECT_EQ(form->get_default_button(), nullptr);
}

TEST_F(ControlFixture, AHiddenFormsClientAreaFollowsItsBounds)
{
    Form hidden(&environment);
    Zelk::ReleaseGuard guard(hidden);
    EXPECT_EQ(hidden.get_client_rect(), (ControlRect{0, 0, 100, 100}));
    hidden.set_bounds({50, 60, 450, 360});
    EXPECT_EQ(hidden.get_client_rect(), (ControlRect{0, 0, 400, 300}));
    hidden.set_client_rect({100, 100, 300, 250});
    const ControlRect client =
        rect_from_frame(window_of(hidden)->convert_rect_to_screen(window_of(hidden)->get_content_frame()));
    EXPECT_EQ(client, (ControlRect{100, 100, 300, 250}));
}

TEST_F(ControlFixture, TheClientRectIsTheOneAskedForWithOrWithoutAMenuBar)
{
    enum MenuTime
    {
        NO_MENU,
        MENU_BEFORE,
        MENU_AFTER
    };
    for (MenuTime menu : {NO_MENU, MENU_BEFORE, MENU_AFTER})
    {
        Form shown(&environment);
        Zelk::ReleaseGuard guard(shown);
        const auto add_menu = [&] { shown.get_main_menu().add_item(L"File", 1)->add_item(L"Open", 2); };
        if (menu == MENU_BEFORE)
        {
            add_menu();
            QCoreApplication::processEvents(); // the bar takes its entries
        }
        shown.set_client_rect({40, 60, 440, 360});
        if (menu == MENU_AFTER)
            add_menu();
        shown.show(SHOW_NORMAL);
        QCoreApplication::processEvents();
        // The content keeps the asked size and place; the window grows by the bar.
        const ControlRect client = shown.get_client_rect();
        EXPECT_EQ(client.width(), 400) << menu;
        EXPECT_EQ(client.height(), 300) << menu;
        const Zelk::NativePoint origin = shown.client_to_screen({client.left, client.top});
        EXPECT_TRUE(origin.x == 40 && origin.y == 60) << menu << ": " << origin.x << ", " << origin.y;
        EXPECT_EQ(client.top > 0, menu != NO_MENU) << menu;
        shown.show(SHOW_HIDE);
    }
}

TEST_F(ControlFixture, APlacementComesBackAsItWasStoredOnTheScreenAndOutlivesMaximizing)
{
    Form shown(&environment);
    Zelk::ReleaseGuard guard(shown);
    shown.get_main_menu().add_item(L"File", 1)->add_item(L"Open", 2);
    QCoreApplication::processEvents();
    shown.set_size_limits(300, 200, 0, 0);
    const ControlRect stored{50, 40, 450, 340};
    shown.set_placement(stored);
    shown.show(SHOW_NORMAL);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.get_placement(), stored);
    const ControlRect client = shown.get_client_rect();
    EXPECT_EQ(client.width(), 400);
    EXPECT_EQ(client.height(), 300);
    // The minimum is the client's, the menu bar above it added.
    QWidget* window = window_of(shown)->get_native_window();
    ASSERT_GT(client.top, 0);
    EXPECT_EQ(window->minimumWidth(), 300);
    EXPECT_EQ(window->minimumHeight(), 200 + client.top);

    // Places no display shows come back on the screen whole.
    const Zelk::NativeRect screen = Zelk::get_screens_visible_frames().at(0);
    for (const ControlRect& away :
         {ControlRect{5000, -300, 5400, 0}, ControlRect{-200, -41, 200, 259}, ControlRect{0, 0, 5000, 4000}})
    {
        shown.set_placement(away);
        QCoreApplication::processEvents();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(frame.left() >= screen.x && frame.top() >= screen.y &&
                    frame.left() + frame.width() <= screen.x + screen.width &&
                    frame.top() + frame.height() <= screen.y + screen.height)
            << away.left << ", " << away.top << ": " << frame.left() << ", " << frame.top() << " " << frame.width()
            << " x " << frame.height();
    }

    // Maximized, the window keeps the place it returns to.
    shown.show(SHOW_HIDE);
    shown.set_placement(stored);
    shown.show(SHOW_MAXIMIZED);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.is_maximized());
    EXPECT_EQ(shown.get_placement(), stored);
    shown.show(SHOW_HIDE);
}

namespace
{

// Records the form's events; takes its handlers away again when it goes.
struct FormEventLog
{
    explicit FormEventLog(Form& observed) : form(observed) {}
    FormEventLog(const FormEventLog&) = delete;
    FormEventLog& operator=(const FormEventLog&) = delete;
    ~FormEventLog()
    {
        for (ControlEvent* event :
             {&form.m_key_down_event, &form.m_key_up_event, &form.m_alt_key_down_event, &form.m_alt_key_up_event,
              &form.m_bounds_changed_event, &form.m_layout_changed_event, &form.m_scale_changed_event,
              &form.m_deactivated_event})
            event->delete_handler();
    }
    Form& form;
    std::vector<std::string> names;
    void key_down(const KeyboardEventArgs& arguments)
    {
        names.push_back("down " + std::to_string(arguments.event.key));
    }
    void key_up(const KeyboardEventArgs&) { names.push_back("up"); }
    void alt_down(const KeyboardEventArgs&) { names.push_back("alt down"); }
    void alt_up(const KeyboardEventArgs&) { names.push_back("alt up"); }
    void bounds(const ControlNotificationEventArgs&) { names.push_back("bounds"); }
    void layout(const ControlNotificationEventArgs&) { names.push_back("layout"); }
    void scale(const ControlNotificationEventArgs&) { names.push_back("scale"); }
    void deactivated(const ControlNotificationEventArgs&) { names.push_back("deactivated"); }
};

} // namespace

TEST_F(ControlFixture, FormEventsReportKeysBoundsScaleAndTheShownState)
{
    using Zelk::Events::make_invoke_adapter;
    form->show(SHOW_NORMAL);
    auto* child = new RecordingChild(form.get());
    ASSERT_TRUE(child->set_focus());
    FormEventLog log(*form);
    form->m_key_down_event.set_handler(make_invoke_adapter(&log, &FormEventLog::key_down));
    form->m_key_up_event.set_handler(make_invoke_adapter(&log, &FormEventLog::key_up));
    form->m_alt_key_down_event.set_handler(make_invoke_adapter(&log, &FormEventLog::alt_down));
    form->m_alt_key_up_event.set_handler(make_invoke_adapter(&log, &FormEventLog::alt_up));
    form->m_bounds_changed_event.set_handler(make_invoke_adapter(&log, &FormEventLog::bounds));
    form->m_layout_changed_event.set_handler(make_invoke_adapter(&log, &FormEventLog::layout));
    form->m_scale_changed_event.set_handler(make_invoke_adapter(&log, &FormEventLog::scale));
    form->m_deactivated_event.set_handler(make_invoke_adapter(&log, &FormEventLog::deactivated));
    Zelk::NSWindow_Wrapper& window = *window_of(*form);
    const auto send = [&](Zelk::NativeEvent record) { return window.send_event(record); };

    // Keys the focused child passes on reach the form.
    send(key_record(Zelk::EC_EVENT_KEYBOARD_FLAGS_CHANGED, 0, 0));
    log.names.clear();
    send(key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, u'q'));
    send(key_record(Zelk::EC_EVENT_KEYBOARD_KEY_UP, u'q'));
    send(key_record(Zelk::EC_EVENT_KEYBOARD_FLAGS_CHANGED, 0, Zelk::PMF_OPTION));
    send(key_record(Zelk::EC_EVENT_KEYBOARD_FLAGS_CHANGED, 0, 0));
    EXPECT_EQ(log.names, (std::vector<std::string>{"down 81", "up", "alt down", "alt up"}));

    // A resize is told as a move or resize and then as a new layout, which a move alone is not.
    log.names.clear();
    form->set_bounds({30, 30, 330, 250});
    ASSERT_FALSE(log.names.empty());
    EXPECT_EQ(log.names.front(), "bounds");
    const auto layouts = [&] { return std::count(log.names.begin(), log.names.end(), "layout"); };
    EXPECT_GE(layouts(), 1);
    EXPECT_LT(std::find(log.names.begin(), log.names.end(), "bounds"),
              std::find(log.names.begin(), log.names.end(), "layout"));
    log.names.clear();
    form->set_bounds({60, 50, 360, 270});
    QCoreApplication::processEvents();
    EXPECT_NE(std::find(log.names.begin(), log.names.end(), "bounds"), log.names.end());
    EXPECT_EQ(layouts(), 0);

    // Scale and appearance changes are consumed by the form.
    log.names.clear();
    QEvent screen_change(QEvent::ScreenChangeInternal);
    QCoreApplication::sendEvent(window.get_native_window(), &screen_change);
    EXPECT_TRUE(send(Zelk::NativeEvent(Zelk::EC_EVENT_CLASS_WINDOW, Zelk::EC_EVENT_WINDOW_BACKING_CHANGED)));
    EXPECT_TRUE(send(Zelk::NativeEvent(Zelk::EC_EVENT_CLASS_WINDOW, Zelk::EC_EVENT_WINDOW_APPEARANCE_CHANGED)));
    EXPECT_EQ(log.names, (std::vector<std::string>{"scale", "scale"}));

    // A deactivated form hides its children's shown state: the focus leaves the child.
    log.names.clear();
    Zelk::NativeEvent deactivated(Zelk::EC_EVENT_CLASS_WINDOW, Zelk::EC_EVENT_WINDOW_DEACTIVATED);
    deactivated.set_pointer(Zelk::EC_PARAM_SOURCE, &window);
    send(std::move(deactivated));
    EXPECT_EQ(log.names, (std::vector<std::string>{"deactivated"}));
    EXPECT_EQ(form->get_focused_control(false), nullptr);

    // The title bar shows the mark after the title, which reads back unchanged.
    form->set_text(L"Notes [*]");
    form->set_modified(true);
    EXPECT_TRUE(window.is_document_edited());
    EXPECT_EQ(window.get_title(), u"Notes [*]");
    ASSERT_NE(window.get_native_window()->windowHandle(), nullptr);
    EXPECT_EQ(window.get_native_window()->windowHandle()->title(), QStringLiteral("Notes [*]*"));
    form->set_modified(false);
    EXPECT_FALSE(window.is_document_edited());
    EXPECT_FALSE(form->is_minimized());
}
