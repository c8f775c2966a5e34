// A long operation of the main window for real: the worker on its thread, the events through the application's
// environment, the progress window only for slow work, and its Cancel stopping the worker at its next report.
#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/ProgressOperationTexts.h"
#include "Application/Services/SettingsBackupManager.h"

#include "Application/DialogTestSupport.h"
#include "ProgressCancelClick.h"

#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "support/ControlEvents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <chrono>
#include <thread>

namespace
{

using namespace ParvaneApplicationTest;
using Operation = PVN::FileProcessingOperation;

class BrowserOperationTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        window = std::make_unique<Controls::Form>(&application->get_environment());
        form = std::make_unique<PVN::FileProcessingForm>(window.get());
        host = std::make_unique<PVN::BrowserOperationHost>(application->get_environment(), *window, *form,
                                                           [this] { ++pending_runs; });
    }
    void TearDown() override
    {
        host.reset();
        form->release();
        form.reset();
        window->release();
        window.reset();
        ApplicationFixture::TearDown();
    }
    void run_until_ended(Operation& operation)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (operation.get_state() != Operation::State::ended && std::chrono::steady_clock::now() < deadline)
            ParvaneTest::run_environment(application->get_environment(), 0.05, true);
    }

    std::unique_ptr<Controls::Form> window;
    std::unique_ptr<PVN::FileProcessingForm> form;
    std::unique_ptr<PVN::BrowserOperationHost> host;
    int pending_runs = 0;
};

TEST_F(BrowserOperationTest, QuickWorkEndsWithoutTheProgressWindow)
{
    Operation operation(Operation::Kind::backup, this, *host);
    Operation::Outcome outcome = Operation::Outcome::none;
    bool disabled_while_running = false;
    operation.start([](const Operation::Progress& progress) { progress(0, 1, 0, 0); },
                    [&](Operation::Outcome result, const Zelk::Exception*) { outcome = result; });
    disabled_while_running = !window->is_enabled();
    run_until_ended(operation);
    EXPECT_TRUE(disabled_while_running);
    EXPECT_EQ(outcome, Operation::Outcome::completed);
    EXPECT_TRUE(window->is_enabled());
    EXPECT_FALSE(form->get_form().is_visible());
    EXPECT_EQ(pending_runs, 1);
}

TEST_F(BrowserOperationTest, SlowWorkShowsTheProgressWindowAndItsCancelStopsTheWorker)
{
    Operation operation(Operation::Kind::save_image, this, *host);
    Operation::Outcome outcome = Operation::Outcome::none;
    std::atomic<int> reports{0};
    std::atomic<bool> shown{false};
    // Cancel as soon as the progress window is up (again on the next tick while it stays up).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form->get_form().is_visible())
        {
            shown = true;
            click_native(form->get_cancel_button());
            // The click is handled slowly, as on a loaded machine: the time slice of the loop around the window
            // runs out in the same pass in which the window closes, and that loop must still end.
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
    });
    poll.start(20);
    // The work would take a minute, so that a busy machine still shows the window long before it ends.
    constexpr std::uint32_t steps = 600;
    operation.start(
        [&](const Operation::Progress& progress) {
            for (std::uint32_t step = 0; step < steps; ++step)
            {
                progress(step, steps, 0, 0);
                ++reports;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        },
        [&](Operation::Outcome result, const Zelk::Exception*) { outcome = result; });
    run_until_ended(operation);
    poll.stop();
    EXPECT_TRUE(shown.load());
    EXPECT_EQ(outcome, Operation::Outcome::cancelled);
    EXPECT_LT(reports.load(), static_cast<int>(steps));
    EXPECT_TRUE(window->is_enabled());

    // The next operation, quick enough never to show the window, is not stopped by the earlier Cancel.
    EXPECT_FALSE(form->is_cancelled());
    Operation next(Operation::Kind::save_image, this, *host);
    Operation::Outcome next_outcome = Operation::Outcome::none;
    next.start([](const Operation::Progress& progress) { progress(0, 1, 0, 0); },
               [&](Operation::Outcome result, const Zelk::Exception*) { next_outcome = result; });
    run_until_ended(next);
    EXPECT_EQ(next_outcome, Operation::Outcome::completed);
}

// A step of a modal dialog waits for its operation with the progress window up from the start.
TEST_F(BrowserOperationTest, AWaitingRunAnswersTheOutcomeAndItsFailure)
{
    std::atomic<int> reports{0};
    const PVN::BrowserOperationHost::Result done = PVN::BrowserOperationHost::run_and_wait(
        application->get_environment(), window.get(), Operation::Kind::add_location,
        [&](const Operation::Progress& progress) {
            for (std::uint32_t step = 0; step < 3; ++step)
            {
                progress(step, 3, 0, 0);
                ++reports;
            }
        });
    EXPECT_EQ(done.outcome, Operation::Outcome::completed);
    EXPECT_EQ(done.error, nullptr);
    EXPECT_EQ(reports.load(), 3);
    EXPECT_TRUE(window->is_enabled());

    const PVN::BrowserOperationHost::Result failed = PVN::BrowserOperationHost::run_and_wait(
        application->get_environment(), nullptr, Operation::Kind::download_update,
        [](const Operation::Progress&) { throw Zelk::RuntimeError(L"The server went away."); });
    EXPECT_EQ(failed.outcome, Operation::Outcome::failed);
    ASSERT_NE(failed.error, nullptr);
    EXPECT_EQ(failed.error->get_message(), L"The server went away.");
}

TEST_F(BrowserOperationTest, CancelInAWaitingRunStopsTheWorkerBeforeTheRunReturns)
{
    std::atomic<int> reports{0};
    std::atomic<bool> worker_ended{false};
    std::atomic<bool> clicked{false};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The run's own progress form: the visible window with a progress bar; its one button is Cancel.
        for (QWidget* top : QApplication::topLevelWidgets())
        {
            QAbstractButton* cancel = top->findChild<QAbstractButton*>();
            if (top->isVisible() && top->findChild<QProgressBar*>() != nullptr && cancel != nullptr)
            {
                clicked = true;
                cancel->click();
            }
        }
    });
    poll.start(20);
    constexpr std::uint32_t steps = 600;
    const PVN::BrowserOperationHost::Result result = PVN::BrowserOperationHost::run_and_wait(
        application->get_environment(), window.get(), Operation::Kind::change_location,
        [&](const Operation::Progress& progress) {
            struct End
            {
                std::atomic<bool>& ended;
                ~End() { ended = true; }
            } end{worker_ended};
            for (std::uint32_t step = 0; step < steps; ++step)
            {
                progress(step, steps, 0, 0);
                ++reports;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    poll.stop();
    EXPECT_TRUE(clicked.load());
    EXPECT_TRUE(worker_ended.load());
    EXPECT_EQ(result.outcome, Operation::Outcome::cancelled);
    EXPECT_LT(reports.load(), static_cast<int>(steps));
    EXPECT_TRUE(window->is_enabled());
}

// A backup and a restore of a real data folder, cancelled through the progress window's own button once the
// work is under way, over many small files: the click does not wait for the worker, the work ends at its next
// report, an earlier backup is kept
// whole and no half-written backup or half-unpacked data folder is left.
TEST_F(BrowserOperationTest, ACancelledBackupOrRestoreEndsAtOnceAndLeavesNothingHalfWritten)
{
    namespace fs = std::filesystem;
    using Manager = PVN::SettingsBackupManager;
    struct Case
    {
        const char* name;
        int files;
        std::size_t bytes;
        // The one large file is cancelled within itself: the work holds at its first block, not after it.
        bool within_the_file;
        std::chrono::milliseconds block_time;
    };
    const Case cases[] = {
        {"200 small files", 200, 4000, false, std::chrono::milliseconds(0)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const fs::path root = home.root() / (test.within_the_file ? "large" : "small");
        const fs::path data = root / "data" / "Parvane 10";
        fs::create_directories(data / "My Filters");
        for (int index = 0; index < test.files; ++index)
            std::ofstream(data / "My Filters" / ("f" + std::to_string(index) + ".pvxml"))
                << std::string(test.bytes, static_cast<char>('a' + index % 26));
        const fs::path backups = root / "backups";
        fs::create_directories(backups);
        const fs::path whole = backups / "whole.pvbak";
        Manager(wide(data)).perform_operation(wide(whole), Manager::OperationType::Backup, {});
        const fs::path earlier = backups / "earlier.pvbak";
        std::ofstream(earlier) << "earlier backup";
        const auto backup_files = [&] {
            std::set<fs::path> files;
            for (const auto& entry : fs::directory_iterator(backups))
                files.insert(entry.path());
            return files;
        };

        for (const bool restore : {false, true})
        {
            SCOPED_TRACE(restore ? "restore" : "backup");
            Operation operation(restore ? Operation::Kind::restore : Operation::Kind::backup, this, *host);
            Operation::Outcome outcome = Operation::Outcome::none;
            ProgressCancelClick cancel(*form);
            operation.start(
                [&](const Operation::Progress& progress) {
                    Manager(wide(data))
                        .perform_operation(
                            wide(restore ? whole : earlier),
                            restore ? Manager::OperationType::Restore : Manager::OperationType::Backup,
                            [&](unsigned done, unsigned total) {
                                if (!test.within_the_file && done == 1)
                                    cancel.hold(progress, 0, total);
                                cancel.report();
                                progress(done, total, 0, 0);
                            },
                            // Work that reports within a file as well.
                            [&](unsigned current, unsigned total, std::uint64_t done, std::uint64_t size) {
                                const std::uint64_t percent = Manager::percent_of(done, size);
                                if (test.within_the_file)
                                    cancel.hold(progress, current - 1, total, percent, 100);
                                std::this_thread::sleep_for(test.block_time);
                                cancel.report();
                                progress(current - 1, total, percent, 100);
                            });
                },
                [&](Operation::Outcome result, const Zelk::Exception*) { outcome = result; });
            run_until_ended(operation);
            cancel.stop();
            ASSERT_TRUE(cancel.clicked());
            // The click did not wait for the worker, and the report after it ended the work (a hang would end
            // the run's 90 s wait without an outcome).
            EXPECT_GE(cancel.click_blocked_seconds(), 0.0);
            EXPECT_LT(cancel.click_blocked_seconds(), 0.5) << "the window's thread waited in Cancel";
            EXPECT_LE(cancel.reports_after_click(), 1);
            EXPECT_EQ(outcome, Operation::Outcome::cancelled);
            EXPECT_EQ(backup_files(), (std::set<fs::path>{whole, earlier}));
            std::ifstream kept(earlier);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier backup");
            EXPECT_FALSE(fs::exists(fs::path(Manager(wide(data)).get_restore_folder())));
            EXPECT_TRUE(window->is_enabled());
        }
    }
}

// A host that counts the progress reports posted by the worker and those that reached the window's bar.
class CountingHost : public PVN::BrowserOperationHost
{
public:
    using PVN::BrowserOperationHost::BrowserOperationHost;
    void post(const Zelk::OS::Event& event) override
    {
        if (dynamic_cast<const PVNLib::FileProcessingProcessEvent*>(&event) != nullptr)
            ++posted;
        PVN::BrowserOperationHost::post(event);
    }
    void set_progress(std::uint32_t done, std::uint32_t total) override
    {
        ++shown;
        PVN::BrowserOperationHost::set_progress(done, total);
    }
    std::atomic<int> posted{0};
    std::atomic<int> shown{0};
};

// Work that reports a new position as fast as it can: every report is posted and reaches the window's bar, in
// its order, and a Cancel clicked afterwards still ends the operation, for every kind of long operation.
TEST_F(BrowserOperationTest, EveryReportReachesTheBarAndACancelStillEnds)
{
    using Kind = Operation::Kind;
    const Kind kinds[] = {Kind::save_image, Kind::export_channels, Kind::backup,
                          Kind::restore,    Kind::import_images,   Kind::download_update};
    for (const Kind kind : kinds)
    {
        SCOPED_TRACE(PVN::ProgressOperationTexts::of(kind).thread_name);
        CountingHost counting(application->get_environment(), *window, *form, nullptr);
        Operation operation(kind, this, counting);
        Operation::Outcome outcome = Operation::Outcome::none;
        ProgressCancelClick cancel(*form);
        operation.start(
            [&](const Operation::Progress& progress) {
                cancel.wait_until_shown(progress, 0, 1000);
                for (std::uint32_t report = 1; report <= 20000; ++report)
                    progress(report / 1000, 1000, report % 1000, 1000);
                cancel.hold(progress, 30, 1000);
                progress(31, 1000, 0, 0);
            },
            [&](Operation::Outcome result, const Zelk::Exception*) { outcome = result; });
        run_until_ended(operation);
        cancel.stop();
        ASSERT_TRUE(cancel.clicked());
        EXPECT_EQ(outcome, Operation::Outcome::cancelled);
        EXPECT_EQ(counting.shown.load(), counting.posted.load());
        EXPECT_GE(counting.posted.load(), 20000);
        EXPECT_TRUE(window->is_enabled());
        EXPECT_FALSE(form->get_form().is_visible());
    }
}

// An owner's handlers of one kind of operation, counting what reaches them.
struct CountingHandlers
{
    Operation* operation = nullptr;
    std::map<std::string, int> calls;
    bool on_progress(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent& event)
    {
        ++calls["progress"];
        return operation->on_progress(event);
    }
    bool on_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
    {
        ++calls["error"];
        return operation->on_error(event);
    }
    bool on_complete(Zelk::OS::Environment&, const PVNLib::FileProcessingCompleteEvent& event)
    {
        ++calls["complete"];
        return operation->on_complete(event);
    }
    bool on_show(Zelk::OS::Environment&, const PVN::FileProcessingFormShowEvent&)
    {
        ++calls["show"];
        return true;
    }
    bool on_cancelled(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent& event)
    {
        ++calls["cancelled"];
        return operation->on_canceled(event);
    }
};

// A kind with a handler set of its own runs through that set alone, whichever way it ends, and the set leaves the
// environment with the operation's end; a kind without one runs through the host's own handlers.
TEST_F(BrowserOperationTest, AnOperationWithItsOwnHandlerSetEndsThroughItAndRemovesIt)
{
    CountingHandlers owner;
    const PVN::OperationHandlerSet set(&owner, PVN::OperationHandlerSet::Methods<CountingHandlers>{
                                                   &CountingHandlers::on_progress, &CountingHandlers::on_error,
                                                   &CountingHandlers::on_complete, &CountingHandlers::on_show,
                                                   &CountingHandlers::on_cancelled});
    host->set_handler_sets([&](Operation::Kind kind) -> const PVN::OperationHandlerSet* {
        return kind == Operation::Kind::copy_image ? &set : nullptr;
    });
    struct Case
    {
        const char* name;
        Operation::Kind kind;
        // 0 completes in three steps, 1 fails after one, 2 is cancelled at its second.
        int ending;
        Operation::Outcome outcome;
        std::map<std::string, int> calls;
    };
    const Case cases[] = {
        {"completed",
         Operation::Kind::copy_image,
         0,
         Operation::Outcome::completed,
         {{"progress", 3}, {"complete", 1}}},
        {"failed", Operation::Kind::copy_image, 1, Operation::Outcome::failed, {{"progress", 1}, {"error", 1}}},
        {"cancelled",
         Operation::Kind::copy_image,
         2,
         Operation::Outcome::cancelled,
         {{"progress", 1}, {"cancelled", 1}}},
        {"a kind without a set", Operation::Kind::save_image, 1, Operation::Outcome::failed, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Operation operation(test.kind, this, *host);
        owner.operation = &operation;
        owner.calls.clear();
        Operation::Outcome outcome = Operation::Outcome::none;
        std::wstring failure;
        operation.start(
            [&](const Operation::Progress& progress) {
                for (std::uint32_t step = 0; step < 3; ++step)
                {
                    if (test.ending == 2 && step == 1)
                        operation.cancel();
                    progress(step, 3, 0, 1);
                    if (test.ending == 1)
                        throw Zelk::RuntimeError(L"The disk is full.");
                }
            },
            [&](Operation::Outcome result, const Zelk::Exception* error) {
                outcome = result;
                if (error != nullptr)
                    failure = error->get_message();
            });
        EXPECT_EQ(set.is_subscribed(application->get_environment()), test.kind == Operation::Kind::copy_image);
        run_until_ended(operation);
        EXPECT_EQ(outcome, test.outcome);
        EXPECT_EQ(failure, test.ending == 1 ? L"The disk is full." : L"");
        EXPECT_EQ(owner.calls, test.calls);
        EXPECT_FALSE(set.is_subscribed(application->get_environment()));
        EXPECT_TRUE(window->is_enabled());
    }
}

TEST(ProgressOperationTextsTest, EveryKindHasOneRowThatTheOperationAndTheFormShow)
{
    using Kind = PVN::ProgressKind;
    std::set<Kind> kinds;
    for (const auto& row : PVN::ProgressOperationTexts::rows())
    {
        EXPECT_TRUE(kinds.insert(row.kind).second) << static_cast<int>(row.kind);
        EXPECT_NE(std::string(row.thread_name), "");
        EXPECT_NE(std::wstring(row.status), L"");
        EXPECT_NE(std::wstring(row.cancelled), L"");
        EXPECT_EQ(Operation::form_text(row.kind), row.status);
        EXPECT_EQ(Operation::cancel_message(row.kind), row.cancelled);
    }
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(Kind::open_selection) + 1);
    EXPECT_EQ(PVN::ProgressOperationTexts::of(Kind::restore).status,
              std::wstring(L"Unpacking your filters and settings..."));
}

} // namespace
