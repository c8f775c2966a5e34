// The long-operation protocol of the main window with a fake clock and a worker that runs when the test says:
// completion comes with the report of the last step (or from work that has no step), the worker's failure after
// that report still fails the operation, the progress window only for slow work, events of other sources ignored,
// a cancel stops the worker at its next report and leaves the target file as it was.
#include "Application/Services/FileProcessingFormShowEvent.h"
#include "Application/Browser/FileProcessingOperation.h"

#include "Application/Documents/Model/SafeFileReplace.h"

#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{

using Operation = PVN::FileProcessingOperation;

class FakeHost : public Operation::Host
{
public:
    double now() override { return clock; }
    void post(const Zelk::OS::Event& event) override
    {
        forms_requested += dynamic_cast<const PVN::FileProcessingFormShowEvent*>(&event) != nullptr ? 1 : 0;
        queue.emplace_back(event.clone());
    }
    void start_worker(const std::string& name, int priority, std::function<void()> body) override
    {
        thread_name = name;
        thread_priority = priority;
        worker = std::move(body);
    }
    void join_worker() override { ++joins; }
    void subscribe(Operation&) override { ++subscribed; }
    void unsubscribe(Operation&) override { --subscribed; }
    void set_window_enabled(bool enabled) override { window_enabled = enabled; }
    void set_progress(std::uint32_t done, std::uint32_t total) override { bar.emplace_back(done, total); }
    // The progress window's run ends completed, which clears its cancelled flag.
    void end_progress_form() override
    {
        ++forms_ended;
        form_cancelled = false;
    }
    bool is_cancelled() const override { return form_cancelled.load(); }
    void process_pending_requests() override { ++pending_processed; }

    void run_worker()
    {
        auto body = std::move(worker);
        worker = nullptr;
        body();
    }
    // Dispatches the queued events in order, as the user-interface environment would.
    void dispatch(Operation& operation)
    {
        while (!queue.empty())
        {
            std::unique_ptr<Zelk::OS::Event> event = std::move(queue.front());
            queue.pop_front();
            if (auto* progress = dynamic_cast<PVNLib::FileProcessingProcessEvent*>(event.get()))
                operation.on_progress(*progress);
            else if (auto* complete = dynamic_cast<PVNLib::FileProcessingCompleteEvent*>(event.get()))
                operation.on_complete(*complete);
            else if (auto* error = dynamic_cast<PVNLib::FileProcessingErrorEvent*>(event.get()))
                operation.on_error(*error);
            else if (auto* canceled = dynamic_cast<PVNLib::FileProcessingCanceledEvent*>(event.get()))
                operation.on_canceled(*canceled);
            else if (auto* show = dynamic_cast<PVN::FileProcessingFormShowEvent*>(event.get()))
                forms_shown += operation.should_show_form(show->m_operation) ? 1 : 0;
        }
    }

    // Handles the queued progress events only, as the user-interface thread does while the work goes on; the
    // other events stay queued in their order.
    void dispatch_progress(Operation& operation)
    {
        std::deque<std::unique_ptr<Zelk::OS::Event>> others;
        while (!queue.empty())
        {
            std::unique_ptr<Zelk::OS::Event> event = std::move(queue.front());
            queue.pop_front();
            if (auto* progress = dynamic_cast<PVNLib::FileProcessingProcessEvent*>(event.get()))
                operation.on_progress(*progress);
            else
                others.push_back(std::move(event));
        }
        queue = std::move(others);
    }

    double clock = 0;
    std::deque<std::unique_ptr<Zelk::OS::Event>> queue;
    std::function<void()> worker;
    std::string thread_name;
    int thread_priority = -1;
    int joins = 0;
    int subscribed = 0;
    bool window_enabled = true;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bar;
    int forms_ended = 0;
    int forms_requested = 0;
    int forms_shown = 0;
    int pending_processed = 0;
    std::atomic<bool> form_cancelled{false};
};

struct Finished
{
    int calls = 0;
    Operation::Outcome outcome = Operation::Outcome::none;
    std::wstring error;

    Operation::Finish record()
    {
        return [this](Operation::Outcome result, const Zelk::Exception* failure) {
            ++calls;
            outcome = result;
            error = failure != nullptr ? failure->get_message() : L"";
        };
    }
};

const int SOURCE = 0;

TEST(FileProcessingOperationTest, EveryStepCountEndsOnceWithTheWorkersOutcome)
{
    struct Case
    {
        std::uint32_t steps;
        bool fail_after_last;
        Operation::Outcome outcome;
    };
    const Case cases[] = {
        {0, false, Operation::Outcome::completed},
        {1, false, Operation::Outcome::completed},
        {3, false, Operation::Outcome::completed},
        // A failure after the last step (the file is closed or committed then) is reported, not taken for a
        // completion, although the completion that the last step's report brought comes first.
        {3, true, Operation::Outcome::failed},
    };
    for (const Case& test : cases)
    {
        FakeHost host;
        Operation operation(Operation::Kind::save_image, &SOURCE, host);
        Finished finished;
        bool completion_before_return = false;
        operation.start(
            [&](const Operation::Progress& progress) {
                for (std::uint32_t step = 0; step < test.steps; ++step)
                {
                    progress(step, test.steps, 0, 0);
                    host.dispatch_progress(operation);
                }
                completion_before_return = std::any_of(
                    host.queue.begin(), host.queue.end(), [](const std::unique_ptr<Zelk::OS::Event>& event) {
                        return dynamic_cast<const PVNLib::FileProcessingCompleteEvent*>(event.get()) != nullptr;
                    });
                if (test.fail_after_last)
                    throw Zelk::RuntimeError(L"The disk is full.");
            },
            finished.record());
        EXPECT_EQ(host.thread_name, "Save image");
        EXPECT_FALSE(host.window_enabled);
        EXPECT_EQ(host.subscribed, 1);
        EXPECT_EQ(operation.get_state(), Operation::State::pending);
        host.run_worker();
        host.dispatch(operation);

        EXPECT_EQ(finished.calls, 1) << test.steps;
        EXPECT_EQ(finished.outcome, test.outcome) << test.steps;
        EXPECT_EQ(finished.error, test.fail_after_last ? L"The disk is full." : L"");
        EXPECT_EQ(operation.get_state(), Operation::State::ended);
        EXPECT_TRUE(host.window_enabled);
        EXPECT_EQ(host.subscribed, 0);
        EXPECT_EQ(host.joins, 1);
        EXPECT_EQ(host.forms_ended, 1);
        EXPECT_EQ(host.pending_processed, 1);
        EXPECT_EQ(host.forms_requested, 0);
        // The handler of the last step's report posted the completion, and that report left the bar alone.
        EXPECT_EQ(completion_before_return, test.steps > 0) << test.steps;
        EXPECT_EQ(host.bar.size(), test.steps > 0 ? test.steps - 1 : 0) << test.steps;
    }
}

// An operation with a step after the window is enabled runs its own end while the window is still disabled;
// one without runs it once the window is enabled.
TEST(FileProcessingOperationTest, TheOwnEndRunsBeforeTheWindowIsEnabledWhenAStepFollows)
{
    for (const bool with_after : {true, false})
    {
        FakeHost host;
        Operation operation(Operation::Kind::export_channels, &SOURCE, host);
        std::vector<std::string> order;
        const auto note = [&](const char* step) {
            return [&order, &host, step](Operation::Outcome, const Zelk::Exception*) {
                order.push_back(std::string(step) + (host.window_enabled ? " enabled" : " disabled"));
            };
        };
        operation.start([](const Operation::Progress& progress) { progress(0, 1, 0, 0); }, note("finish"),
                        with_after ? note("after") : Operation::Finish());
        host.run_worker();
        host.dispatch(operation);
        const std::vector<std::string> expected = with_after
                                                      ? std::vector<std::string>{"finish disabled", "after enabled"}
                                                      : std::vector<std::string>{"finish enabled"};
        EXPECT_EQ(order, expected);
        EXPECT_TRUE(host.window_enabled);
        EXPECT_EQ(host.pending_processed, 1);
    }
}

TEST(FileProcessingOperationTest, OnlySlowWorkShowsTheProgressWindowOnce)
{
    struct Case
    {
        std::uint32_t step_at_2_5_seconds; // of 10
        int forms;
    };
    for (const Case& test : {Case{7, 0}, Case{4, 1}, Case{0, 1}})
    {
        FakeHost host;
        Operation operation(Operation::Kind::backup, &SOURCE, host);
        Finished finished;
        // Reports before 2 seconds decide nothing; the first one after decides for good.
        std::vector<Operation::State> states;
        operation.start(
            [&](const Operation::Progress& progress) {
                for (std::uint32_t step = 0; step < 10; ++step)
                {
                    host.clock = step < test.step_at_2_5_seconds ? 1.0 : 2.5;
                    progress(step, 10, 0, 0);
                    host.dispatch_progress(operation);
                    states.push_back(operation.get_state());
                }
            },
            finished.record());
        host.run_worker();
        EXPECT_EQ(states.at(test.step_at_2_5_seconds > 0 ? test.step_at_2_5_seconds - 1 : 0),
                  test.step_at_2_5_seconds > 0 ? Operation::State::pending : Operation::State::running);
        // The request to show the window reaches the event loop only after the work's end.
        std::stable_partition(host.queue.begin(), host.queue.end(), [](const std::unique_ptr<Zelk::OS::Event>& event) {
            return dynamic_cast<const PVN::FileProcessingFormShowEvent*>(event.get()) == nullptr;
        });
        host.dispatch(operation);
        EXPECT_EQ(host.forms_requested, test.forms) << test.step_at_2_5_seconds;
        // The work ended before the request reached the event loop: the window is not opened after the end.
        EXPECT_EQ(host.forms_shown, 0);
        EXPECT_EQ(finished.outcome, Operation::Outcome::completed);
    }
}

// A staged copy decides on the progress window by how far its current stage is, once: late in its first of three
// stages at the first report after 2 seconds it never shows the window, not even when the next stage starts again
// from its first step; early in a stage it shows it. The bar still runs over the whole copy.
TEST(FileProcessingOperationTest, AStagedCopyDecidesOnTheProgressWindowByItsCurrentStage)
{
    struct Case
    {
        std::uint32_t step;  // of 10, at 2.5 seconds
        std::uint64_t stage; // of 3
        int forms;
        std::uint32_t bar; // of 600
    };
    for (const Case& test : {Case{8, 0, 0, 180}, Case{5, 2, 1, 520}, Case{0, 1, 1, 220}})
    {
        FakeHost host;
        Operation operation(Operation::Kind::copy_image, &SOURCE, host);
        operation.start(
            [&](const Operation::Progress& progress) {
                host.clock = 2.5;
                progress(test.step, 10, test.stage, 3);
                host.dispatch_progress(operation);
                // The next stage starts from its first step: the decision stands.
                host.clock = 3.0;
                if (test.stage + 1 < 3)
                    progress(0, 10, test.stage + 1, 3);
                host.dispatch_progress(operation);
            },
            nullptr);
        host.run_worker();
        EXPECT_EQ(host.forms_requested, test.forms) << test.stage << " " << test.step;
        EXPECT_EQ(operation.get_state(), Operation::State::running);
        ASSERT_FALSE(host.bar.empty());
        EXPECT_EQ(host.bar.front(), std::make_pair(test.bar, 600u));
    }
}

// The editor's saving and loading of pictures start their worker at priority 2; other file work at 1.
TEST(FileProcessingOperationTest, TheWorkerStartsWithItsKindsNameAndPriority)
{
    struct Case
    {
        Operation::Kind kind;
        std::string name;
        int priority;
    };
    const Case cases[] = {
        {Operation::Kind::save_image, "Save image", 2},
        {Operation::Kind::open_image, "Open image", 2},
        {Operation::Kind::open_selection, "Open selection", 2},
        {Operation::Kind::copy_image, "Copy image", 1},
        {Operation::Kind::backup, Operation::thread_name(Operation::Kind::backup), 1},
    };
    for (const Case& test : cases)
    {
        FakeHost host;
        Operation operation(test.kind, &SOURCE, host);
        Finished finished;
        operation.start([](const Operation::Progress&) {}, finished.record());
        EXPECT_EQ(host.thread_name, test.name);
        EXPECT_EQ(host.thread_priority, test.priority) << test.name;
        host.run_worker();
        host.dispatch(operation);
        EXPECT_EQ(finished.calls, 1) << test.name;
    }
}

// Work that asks for no progress (the editor's own reloads of its picture) moves no bar and never shows the
// window, however slow; its last step still ends it.
TEST(FileProcessingOperationTest, WorkWithoutProgressShowsNoneAndStillEnds)
{
    FakeHost host;
    Operation operation(Operation::Kind::open_image, &SOURCE, host);
    operation.set_show_progress(false);
    Finished finished;
    operation.start(
        [&](const Operation::Progress& progress) {
            for (std::uint32_t step = 0; step < 10; ++step)
            {
                host.clock = 2.5 * (step + 1);
                progress(step, 10, 0, 0);
                host.dispatch_progress(operation);
            }
        },
        finished.record());
    host.run_worker();
    host.dispatch(operation);
    EXPECT_TRUE(host.bar.empty());
    EXPECT_EQ(host.forms_requested, 0);
    EXPECT_EQ(finished.calls, 1);
    EXPECT_EQ(finished.outcome, Operation::Outcome::completed);
    EXPECT_TRUE(host.window_enabled);
    EXPECT_EQ(host.subscribed, 0);
}

// Every report of the work is posted, in its order, however fast it comes; each moves the bar.
TEST(FileProcessingOperationTest, EveryReportIsPostedInItsOrder)
{
    FakeHost host;
    Operation operation(Operation::Kind::save_image, &SOURCE, host);
    Finished finished;
    std::size_t waiting_after_burst = 0;
    operation.start(
        [&](const Operation::Progress& progress) {
            for (std::uint32_t step = 0; step < 1000; ++step)
                progress(step, 2000, 0, 0);
            waiting_after_burst = host.queue.size();
            host.dispatch_progress(operation);
            progress(1500, 2000, 0, 0);
            operation.cancel();
            progress(1501, 2000, 0, 0);
        },
        finished.record());
    host.run_worker();
    EXPECT_EQ(waiting_after_burst, 1000u);
    ASSERT_EQ(host.bar.size(), 1000u);
    EXPECT_EQ(host.bar.front(), std::make_pair(1u, 2000u));
    EXPECT_EQ(host.bar.back(), std::make_pair(1000u, 2000u));
    ASSERT_EQ(host.queue.size(), 2u);
    host.dispatch(operation);
    EXPECT_EQ(host.bar.back(), std::make_pair(1501u, 2000u));
    EXPECT_EQ(host.bar.size(), 1001u);
    EXPECT_EQ(finished.outcome, Operation::Outcome::cancelled);
}

TEST(FileProcessingOperationTest, BarPositionsPerKind)
{
    struct Case
    {
        Operation::Kind kind;
        std::uint32_t step, count;
        std::uint64_t stage, stages;
        std::pair<std::uint32_t, std::uint32_t> bar;
    };
    const Case cases[] = {
        {Operation::Kind::save_image, 1, 4, 0, 0, {2, 4}},
        {Operation::Kind::backup, 1, 4, 0, 0, {1, 4}}, // one step behind
        {Operation::Kind::restore, 1, 4, 0, 0, {1, 4}},
        // A stage within a file does not move the bar of a backup or a restore.
        {Operation::Kind::backup, 1, 4, 50, 100, {1, 4}},
        {Operation::Kind::restore, 0, 2, 100, 100, {0, 2}},
        {Operation::Kind::copy_image, 0, 2, 0, 3, {100, 600}},
        {Operation::Kind::copy_image, 1, 2, 0, 3, {200, 600}},
        {Operation::Kind::copy_image, 0, 2, 2, 3, {500, 600}},
    };
    for (const Case& test : cases)
    {
        FakeHost host;
        Operation operation(test.kind, &SOURCE, host);
        operation.start(
            [&](const Operation::Progress& progress) { progress(test.step, test.count, test.stage, test.stages); },
            nullptr);
        host.run_worker();
        host.dispatch(operation);
        ASSERT_EQ(host.bar.size(), 1u);
        EXPECT_EQ(host.bar[0], test.bar) << Operation::thread_name(test.kind) << " " << test.step;
    }
    // The report of the last step (for staged work, in the last stage) ends the operation and leaves the bar;
    // the worker that made it posts no completion of its own.
    const Case last_steps[] = {
        {Operation::Kind::save_image, 3, 4, 0, 0, {}},
        {Operation::Kind::backup, 0, 1, 0, 0, {}},
        {Operation::Kind::copy_image, 1, 2, 2, 3, {}},
    };
    for (const Case& test : last_steps)
    {
        FakeHost host;
        Operation operation(test.kind, &SOURCE, host);
        Finished finished;
        operation.start(
            [&](const Operation::Progress& progress) { progress(test.step, test.count, test.stage, test.stages); },
            finished.record());
        host.run_worker();
        ASSERT_EQ(host.queue.size(), 1u);
        host.dispatch(operation);
        EXPECT_TRUE(host.bar.empty()) << Operation::thread_name(test.kind);
        EXPECT_EQ(finished.calls, 1) << Operation::thread_name(test.kind);
        EXPECT_EQ(finished.outcome, Operation::Outcome::completed) << Operation::thread_name(test.kind);
    }
}

TEST(FileProcessingOperationTest, EventsOfOtherSourcesAreIgnored)
{
    FakeHost host;
    Operation operation(Operation::Kind::backup, &SOURCE, host);
    Finished finished;
    // A cancel that comes before the operation runs ends nothing.
    operation.on_canceled(PVNLib::FileProcessingCanceledEvent());
    operation.start([](const Operation::Progress&) {}, finished.record());
    const int stranger = 0;
    operation.on_error(PVNLib::FileProcessingErrorEvent(&stranger, 0, 0, Zelk::RuntimeError(L"not mine"), L"", L""));
    operation.on_complete(PVNLib::FileProcessingCompleteEvent(&stranger, 0, 0, true, {}));
    operation.on_progress(PVNLib::FileProcessingProcessEvent(&stranger, 0, 0, 0, 1, L"", L""));
    EXPECT_EQ(finished.calls, 0);
    EXPECT_TRUE(host.bar.empty());
    EXPECT_EQ(operation.get_state(), Operation::State::pending);

    host.run_worker();
    host.dispatch(operation);
    // A second terminal event of the ended operation finds nothing to end.
    operation.on_error(PVNLib::FileProcessingErrorEvent(&SOURCE, 0, 0, Zelk::RuntimeError(L"late"), L"", L""));
    operation.on_canceled(PVNLib::FileProcessingCanceledEvent());
    EXPECT_EQ(finished.calls, 1);
    EXPECT_EQ(finished.outcome, Operation::Outcome::completed);
}

TEST(FileProcessingOperationTest, CancelStopsTheWorkerAndKeepsTheTargetWhole)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "parvane-operation-test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / "picture.png";
    std::ofstream(target) << "the earlier picture";

    FakeHost host;
    Operation operation(Operation::Kind::save_image, &SOURCE, host);
    Finished finished;
    int reports_after_cancel = 0;
    operation.start(
        [&](const Operation::Progress& progress) {
            PVN::SafeFileReplace output(Zelk::Strings::from_utf8(target.string()));
            std::ofstream(Zelk::Strings::to_utf8(output.get_temporary_path())) << "half a pic";
            progress(0, 4, 0, 0);
            host.form_cancelled = true; // the user pressed Cancel in the progress window
            progress(1, 4, 0, 0);
            ++reports_after_cancel;
            output.commit();
        },
        finished.record());
    host.run_worker();
    // The worker's last word is the canceled event.
    ASSERT_FALSE(host.queue.empty());
    EXPECT_NE(dynamic_cast<const PVNLib::FileProcessingCanceledEvent*>(host.queue.back().get()), nullptr);
    host.dispatch(operation);

    EXPECT_EQ(reports_after_cancel, 0);
    EXPECT_EQ(finished.outcome, Operation::Outcome::cancelled);
    std::ifstream kept(target);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "the earlier picture");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(folder);
}

// A cancelled run stops with the kind's message, or with the one its owner gave (the editor's runs all stop with
// the loading message).
TEST(FileProcessingOperationTest, ACancelledRunStopsWithItsOwnersMessage)
{
    const struct
    {
        Operation::Kind kind;
        std::wstring given;
        std::wstring expected;
    } cases[] = {
        {Operation::Kind::save_image, L"", L"Loading has been cancelled"},
        {Operation::Kind::export_channels, L"", L"Loading has been cancelled"},
        {Operation::Kind::copy_image, L"", L"Copying has been cancelled"},
        {Operation::Kind::save_image, L"Loading has been cancelled", L"Loading has been cancelled"},
        {Operation::Kind::copy_image, L"Loading has been cancelled", L"Loading has been cancelled"},
    };
    for (const auto& entry : cases)
    {
        FakeHost host;
        Operation operation(entry.kind, &SOURCE, host, entry.given);
        Finished finished;
        std::wstring message;
        operation.start(
            [&](const Operation::Progress& progress) {
                host.form_cancelled = true;
                try
                {
                    progress(0, 4, 0, 2);
                }
                catch (const Zelk::FileProcessingCanceled& cancelled)
                {
                    message = cancelled.get_message();
                    throw;
                }
            },
            finished.record());
        host.run_worker();
        host.dispatch(operation);
        EXPECT_EQ(message, entry.expected) << static_cast<int>(entry.kind);
        EXPECT_EQ(finished.outcome, Operation::Outcome::cancelled);
    }
}

// Work may report the same step again and again (each block of a large file): every report is posted and
// every one answers Cancel.
TEST(FileProcessingOperationTest, EveryRepeatedReportIsPostedAndAnswersCancel)
{
    FakeHost host;
    Operation operation(Operation::Kind::backup, &SOURCE, host);
    Finished finished;
    std::size_t posted_by_repeats = 0;
    int repeats_after_cancel = 0;
    operation.start(
        [&](const Operation::Progress& progress) {
            for (int block = 0; block < 1000; ++block)
                progress(3, 10, 0, 0);
            posted_by_repeats = host.queue.size();
            progress(4, 10, 0, 0);
            operation.cancel();
            progress(4, 10, 0, 0);
            ++repeats_after_cancel;
        },
        finished.record());
    host.run_worker();
    EXPECT_EQ(posted_by_repeats, 1000u);
    EXPECT_EQ(host.queue.size(), posted_by_repeats + 2);
    host.dispatch(operation);
    EXPECT_EQ(repeats_after_cancel, 0);
    EXPECT_EQ(finished.outcome, Operation::Outcome::cancelled);
    EXPECT_EQ(host.bar.back(), std::make_pair(4u, 10u));
}

} // namespace
