// A window's handlers under the one guard: a failure of any class from a command, a control's event, a timer, a
// posted event or a worker's completion is told once over the window, logged with its class, and the window goes
// on; running out of memory still reaches the last handler.
#include "Application/Services/HandlerFailureReport.h"

#include "Application/DialogTestSupport.h"

#include "Controls/Menu.h"
#include "Controls/TimerWrapper.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/HandlerGuard.h"
#include "Zelk_Core/Log.h"
#include "Zelk_UI/MainThread.h"
#include "Zelk_UI_Qt/NSMenu_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include "support/ControlEvents.h"
#include "support/QtTestApplication.h"

#include <QAction>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace ParvaneApplicationTest
{
namespace
{

struct ProbeEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(ProbeEvent)
};

// A class of its own outside the standard ones.
struct OddThrow
{
    int code = 7;
};

enum class Kind
{
    State,
    Logic,
    Standard,
    NonStandard,
    OutOfMemory,
};

[[noreturn]] void raise(Kind kind)
{
    switch (kind)
    {
    case Kind::State:
        throw Zelk::StateError(L"No filter was selected to be edited.");
    case Kind::Logic:
        throw std::logic_error("The list lost its order.");
    case Kind::Standard:
        throw std::out_of_range("map::at");
    case Kind::NonStandard:
        throw OddThrow();
    case Kind::OutOfMemory:
        throw std::bad_alloc();
    }
    throw OddThrow();
}

// Every handler of the window: each fails once with the kind it is given, then works.
class Handlers
{
public:
    bool on_probe(Zelk::OS::Environment&, const ProbeEvent&)
    {
        run();
        return true;
    }
    void on_click(const Controls::ControlNotificationEventArgs&) { run(); }
    void on_tick(const Controls::TimerEventArgs&) { run(); }

    void arm(Kind kind)
    {
        m_kind = kind;
        m_armed = true;
    }
    int calls = 0;

private:
    void run()
    {
        ++calls;
        if (m_armed)
        {
            m_armed = false;
            raise(m_kind);
        }
    }
    Kind m_kind = Kind::State;
    bool m_armed = false;
};

std::string read_file(const std::wstring& path)
{
    std::ifstream in(Zelk::Strings::to_utf8(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HandlerGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        m_previous_reporter = Zelk::OS::install_handler_reporter(&PVN::report_handler_failure);
        m_previous_stops = Zelk::OS::set_handler_fault_stops(false);
        form = std::make_unique<Controls::Form>(&environment);
        form->set_bounds({20, 20, 320, 220});
        button = new Controls::PushButton(form.get(), false);
        button->set_bounds({10, 10, 100, 21});
        button->click_event.set_handler(Zelk::Events::make_invoke_adapter(&handlers, &Handlers::on_click));
        Controls::MenuItem* file = form->get_main_menu().add_item(L"File", 1);
        command = file->add_item(L"Fail", L"", 2);
        command->click_event.set_handler(Zelk::Events::make_invoke_adapter(&handlers, &Handlers::on_click));
        command_action = file->get_handle()->find_item(2).get_native_item();
        form->show(Controls::SHOW_NORMAL);
        environment.add_handler(Zelk::OS::MethodEventHandler<ProbeEvent, Handlers>(&Handlers::on_probe, &handlers));
    }
    void TearDown() override
    {
        form->show(Controls::SHOW_HIDE);
        form->release();
        form.reset();
        Zelk::OS::set_handler_fault_stops(m_previous_stops);
        Zelk::OS::install_handler_reporter(m_previous_reporter);
    }

    // The log's text from here on: the log file when the process has one, standard error otherwise.
    void start_log()
    {
        m_log_path = Zelk::Kernel::get_log_file_path();
        m_log_start = m_log_path.empty() ? 0 : read_file(m_log_path).size();
        if (m_log_path.empty())
            ::testing::internal::CaptureStderr();
    }
    std::string end_log()
    {
        std::string text = m_log_path.empty() ? ::testing::internal::GetCapturedStderr() : std::string();
        // The log file may have been opened by the first text since.
        const std::wstring path = Zelk::Kernel::get_log_file_path();
        if (!path.empty())
            text += read_file(path).substr(path == m_log_path ? m_log_start : 0);
        return text;
    }

public:
    void pump() { ParvaneTest::run_environment(environment, 0.05, true); }

    Zelk::OS::Environment environment;
    std::unique_ptr<Controls::Form> form;
    Controls::PushButton* button = nullptr;
    Controls::MenuItem* command = nullptr;
    QAction* command_action = nullptr;
    Handlers handlers;

private:
    Zelk::OS::HandlerReporter m_previous_reporter = nullptr;
    bool m_previous_stops = true;
    std::wstring m_log_path;
    std::size_t m_log_start = 0;
};

struct Path
{
    const char* name;
    std::function<void(HandlerGuardTest&)> fire;
};

const std::vector<Path>& paths()
{
    static const std::vector<Path> all = {
        {"command", [](HandlerGuardTest& test) { test.command_action->trigger(); }},
        {"control event", [](HandlerGuardTest& test) { click_native(*test.button); }},
        {"timer",
         [](HandlerGuardTest& test) {
             Controls::TimerWrapper timer(Controls::NativeHandle(), 5, 1);
             Zelk::ReleaseGuard release(timer);
             timer.timer_event.set_handler(Zelk::Events::make_invoke_adapter(&test.handlers, &Handlers::on_tick));
             // One pass of the event loop at a time: a pass fires the timer once at most, where a pass of a
             // few milliseconds fired it twice when the process waited for a processor between its ticks.
             const int before = test.handlers.calls;
             while (test.handlers.calls == before)
                 QCoreApplication::processEvents(QEventLoop::AllEvents);
         }},
        {"posted event",
         [](HandlerGuardTest& test) {
             test.environment.post_event(ProbeEvent());
             test.pump();
         }},
        {"worker completion",
         [](HandlerGuardTest& test) {
             std::thread worker([&] { test.environment.post_event(ProbeEvent()); });
             worker.join();
             test.pump();
         }},
        {"main-thread call",
         [](HandlerGuardTest& test) {
             Zelk::post_to_main_thread(
                 [&test] { test.handlers.on_probe(test.environment, *std::make_unique<ProbeEvent>()); });
             test.pump();
         }},
    };
    return all;
}

TEST_F(HandlerGuardTest, AFailureOfAnyClassIsToldOnceOverTheWindowAndLoggedWithItsClass)
{
    struct Case
    {
        Kind kind;
        const char* logged_class;
        const wchar_t* told;
    };
    const Case cases[] = {
        {Kind::State, "<Zelk::StateError> No filter was selected to be edited.",
         L"No filter was selected to be edited."},
        {Kind::Logic, "<std::logic_error> The list lost its order.", L"The list lost its order."},
        {Kind::Standard, "<std::out_of_range> map::at", L"map::at"},
        {Kind::NonStandard, "<non-standard exception>", L"An unexpected error occurred: Unknown exception."},
    };
    for (const Path& path : paths())
    {
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(std::string(path.name) + ": " + entry.logged_class);
            ScriptedAlerts alerts;
            handlers.arm(entry.kind);
            start_log();
            ASSERT_NO_THROW(path.fire(*this));
            const std::string log = end_log();
            EXPECT_FALSE(Zelk::QtPlatform::EventGuard::has_pending());
            EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{entry.told});
            EXPECT_NE(log.find(std::string("The window's action failed: ") + entry.logged_class), std::string::npos)
                << log;
            EXPECT_NE(log.find("Call stack:"), std::string::npos);
            // The window goes on: the same handler runs again and nothing more is told.
            const int calls = handlers.calls;
            ASSERT_NO_THROW(path.fire(*this));
            EXPECT_EQ(handlers.calls, calls + 1);
            EXPECT_EQ(alerts.messages().size(), 1u);
            EXPECT_TRUE(form->is_visible());
        }
    }
}

TEST_F(HandlerGuardTest, ARefusalFromOutsideIsToldWithoutAStackAndAFailedCallAsWhatFailed)
{
    ScriptedAlerts alerts;
    const std::wstring what = L"Cannot save the image";
    start_log();
    EXPECT_FALSE(Zelk::OS::guard_handler([] { throw Zelk::RuntimeError(L"File is too long."); }));
    EXPECT_FALSE(Zelk::OS::guard_handler([] { throw Zelk::OSCallError(L"open", 13); },
                                         Zelk::OS::HandlerContext{nullptr, &what}));
    const std::string log = end_log();
    EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{L"File is too long.", what + L": Permission denied."}));
    EXPECT_NE(log.find("<Zelk::RuntimeError> File is too long."), std::string::npos) << log;
    EXPECT_EQ(log.find("Call stack:"), std::string::npos);
}

// A worker's failure that its completion event hands to the window (a render, a fetch, a thumbnail) is a caught
// exception like any other: logged with its thread and shown through the program (here on standard error, under
// the title that names the thread), never as a failure of the window's own handler.
TEST_F(HandlerGuardTest, AWorkersFailureHandedToTheWindowIsShownAsACaughtException)
{
    ScriptedAlerts alerts;
    start_log();
    // Without a log file the log's texts and the shown text both reach standard error, which start_log captures.
    const bool log_in_file = !Zelk::Kernel::get_log_file_path().empty();
    if (log_in_file)
        ::testing::internal::CaptureStderr();
    ASSERT_NO_THROW(Zelk::Kernel::handle_caught_exception(Zelk::RuntimeError(L"Cannot read the picture.")));
    const std::string shown = log_in_file ? ::testing::internal::GetCapturedStderr() : std::string();
    const std::string log = end_log();
    const std::string both = shown + log;
    EXPECT_TRUE(alerts.messages().empty());
    const std::string record = "':\n<Zelk::RuntimeError> Cannot read the picture.\n";
    const std::size_t first = both.find(record);
    ASSERT_NE(first, std::string::npos) << both;
    EXPECT_NE(both.find(record, first + 1), std::string::npos) << both; // logged, and shown
    EXPECT_NE(both.find("Exception caught at thread "), std::string::npos) << both;
    EXPECT_EQ(both.find("The window's action failed"), std::string::npos) << both;
}

TEST_F(HandlerGuardTest, OutOfMemoryAndAFailingReportStillReachTheLastHandler)
{
    ScriptedAlerts alerts;
    // A posted event's handler: out of the environment's run, where the same handler's state error is told.
    handlers.arm(Kind::OutOfMemory);
    environment.post_event(ProbeEvent());
    EXPECT_THROW(pump(), std::bad_alloc);
    handlers.arm(Kind::State);
    environment.post_event(ProbeEvent());
    EXPECT_NO_THROW(pump());
    // A control's event: kept past Qt's frames and raised where the events are pumped.
    handlers.arm(Kind::OutOfMemory);
    click_native(*button);
    ASSERT_TRUE(Zelk::QtPlatform::EventGuard::has_pending());
    EXPECT_THROW(Zelk::QtPlatform::EventGuard::rethrow_pending(), std::bad_alloc);
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{L"No filter was selected to be edited."});

    // A report that fails itself is not reported again by the guards it unwinds through: the reporter is asked
    // once, and its own failure leaves the run.
    static int reports = 0;
    reports = 0;
    Zelk::OS::install_handler_reporter([](const Zelk::OS::HandlerFailure&) {
        ++reports;
        throw Zelk::StateError(L"No parent.");
    });
    handlers.arm(Kind::Logic);
    environment.post_event(ProbeEvent());
    try
    {
        pump();
        ADD_FAILURE() << "the report's failure did not leave the run";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"No parent.");
    }
    EXPECT_EQ(reports, 1);
}

} // namespace
} // namespace ParvaneApplicationTest
