// One long file operation of the main window (saving or exporting images, copying, backing up, restoring,
// loading): the work runs on a worker thread and reports through events posted to the user-interface environment;
// the window stays responsive and shows the progress window only when the work is slow (its current part still
// under three quarters done at the first report after 2 seconds).
//
// The work's last step ends it: the progress handler that takes the report of the last step posts the
// completion, whose handler waits for the worker. A worker that fails or is cancelled after its last report (its
// file is closed or committed then) ends the operation with that outcome all the same, and work that returns
// without ever reporting its last step (nothing to write) posts the completion itself. Every report of the worker
// is posted; every event carries the window as its source, and the handlers take only the events of the running
// operation. The worker's progress callback reads the progress window's cancelled flag (and the operation's own
// stop request, made when the window goes while the work runs) and then throws Zelk::FileProcessingCanceled; the
// worker posts the canceled event and touches nothing else of the window. Every end of the operation clears the
// window's flag, so that the next operation does not start cancelled.
#pragma once

#include "Application/Dialogs/ProgressOperationTexts.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Zelk::OS
{
class Event;
}

namespace PVNLib
{
class FileProcessingCanceledEvent;
class FileProcessingCompleteEvent;
class FileProcessingErrorEvent;
class FileProcessingProcessEvent;
} // namespace PVNLib

namespace PVN
{

class FileProcessingOperation : public Zelk::Features::NonCopyable
{
public:
    // The kinds of operation; their texts are the rows of ProgressOperationTexts.
    using Kind = ProgressKind;

    enum class State
    {
        idle,
        // Running; whether to show the progress window is not decided yet.
        pending,
        // Running; the window was requested or will not be.
        running,
        ended,
    };

    enum class Outcome
    {
        none,
        completed,
        failed,
        cancelled,
    };

    // What the operation needs of the window and the program; the window implements it over its environment,
    // progress window and worker threads, tests over fakes.
    class Host
    {
    public:
        virtual ~Host() = default;
        // Seconds of a steady clock.
        virtual double now() = 0;
        // Posts the event to the user-interface environment (any thread).
        virtual void post(const Zelk::OS::Event& event) = 0;
        // Runs the body on a new worker thread of the name and scheduling priority (0 to 4); join_worker waits until
        // it has ended.
        virtual void start_worker(const std::string& name, int priority, std::function<void()> body) = 0;
        virtual void join_worker() = 0;
        // Registers and removes the operation's event handlers with the user-interface environment.
        virtual void subscribe(FileProcessingOperation& operation) = 0;
        virtual void unsubscribe(FileProcessingOperation& operation) = 0;
        virtual void set_window_enabled(bool enabled) = 0;
        // The progress window: its bar, and the end of its modal run.
        virtual void set_progress(std::uint32_t done, std::uint32_t total) = 0;
        // Ends the window's modal run, when there is one, and clears its cancelled flag.
        virtual void end_progress_form() = 0;
        // Whether the progress window's last run ended by the user's Cancel (any thread).
        virtual bool is_cancelled() const = 0;
        virtual void process_pending_requests() = 0;
    };

    // The worker's progress report: step of step_count (zero-based step), and for staged work the stage of
    // stage_count. Throws Zelk::FileProcessingCanceled once the operation was cancelled.
    using Progress = std::function<void(std::uint32_t step, std::uint32_t step_count, std::uint64_t stage,
                                        std::uint64_t stage_count)>;
    using Work = std::function<void(const Progress& progress)>;
    // Runs on the user-interface thread after the operation ended: the outcome and, when it failed, the failure.
    using Finish = std::function<void(Outcome outcome, const Zelk::Exception* error)>;

    // The source is the window whose events these are. A cancelled run stops with the given message, or with
    // the kind's own when it is empty.
    FileProcessingOperation(Kind kind, const void* source, Host& host, std::wstring cancel_text = {});
    ~FileProcessingOperation();

    // Registers the handlers, disables the window and starts the worker. StateError "The operation is already
    // running." while it runs. Without after_enabled the window is enabled before finish runs; with it, finish
    // runs while the window is still disabled and after_enabled once the window is enabled again.
    void start(Work work, Finish finish, Finish after_enabled = {});
    // Whether the work's reports move the bar and a slow work shows the progress window (the default); without,
    // only the last step's report counts: it ends the work. Set before the start.
    void set_show_progress(bool show) { m_show_progress = show; }
    // Asks the worker to stop at its next progress report (any thread), besides the progress window's Cancel.
    void cancel() { m_cancelled.store(true); }
    bool is_cancel_requested() const { return m_cancelled.load(); }
    // Waits for the worker on the calling (user-interface) thread and ends a running operation with the worker's
    // own outcome, without its terminal event (a wait outside the event loop).
    void end_after_worker();

    // The handlers of the operation's events (user-interface thread); each answers true.
    bool on_progress(const PVNLib::FileProcessingProcessEvent& event);
    bool on_complete(const PVNLib::FileProcessingCompleteEvent& event);
    bool on_error(const PVNLib::FileProcessingErrorEvent& event);
    bool on_canceled(const PVNLib::FileProcessingCanceledEvent& event);
    // The request to show the progress window reached the event loop: whether the window is to be shown (the
    // operation may have ended in between).
    bool should_show_form(const void* operation) const { return operation == this && m_state == State::running; }

    Kind get_kind() const { return m_kind; }
    State get_state() const { return m_state; }
    Outcome get_outcome() const { return m_outcome; }
    // The failure the worker reported after its last step (the outcome of a completion it turned into a failure).
    const Zelk::Exception* get_worker_failure() const { return m_worker_failure.get(); }
    const void* get_source() const { return m_source; }
    // The thread name and priority and the progress window's text of the operation.
    static std::string thread_name(Kind kind);
    static int thread_priority(Kind kind);
    static std::wstring form_text(Kind kind);
    static std::wstring cancel_message(Kind kind);

    // The seconds after which a slow operation shows its progress window, and how far it may be by then.
    static constexpr double FORM_DELAY = 2.0;
    static constexpr double FORM_FRACTION = 0.75;

private:
    struct Report
    {
        std::uint32_t step = 0;
        std::uint32_t step_count = 0;
        std::uint64_t stage = 0;
        std::uint64_t stage_count = 0;
    };

    // Whether the report is the work's last step: step + 1 = step_count, and for staged work also
    // stage + 1 = stage_count.
    static bool is_last_step(Kind kind, const Report& report);
    bool is_running() const { return m_state == State::pending || m_state == State::running; }
    bool is_mine(const void* source) const;
    void show_report(const Report& report);
    void worker_body();
    void end(Outcome outcome, const Zelk::Exception* error);

    const Kind m_kind;
    const std::wstring m_cancel_text;
    const void* const m_source;
    Host& m_host;
    State m_state = State::idle;
    Outcome m_outcome = Outcome::none;
    double m_start_time = 0;
    bool m_show_progress = true;
    std::atomic<bool> m_cancelled{false};
    // Set by the worker when it reported its last step.
    std::atomic<bool> m_last_step_reported{false};
    // How the worker ended when it did not complete; written by the worker, read after it was joined.
    std::unique_ptr<Zelk::Exception> m_worker_failure;
    bool m_worker_cancelled = false;
    Work m_work;
    Finish m_finish;
    Finish m_after_enabled;
};

} // namespace PVN
