// Runs long operations of a window for real: the worker on its own thread, the events through the user-interface
// environment, the window disabled while the work runs and the progress window opened from the event loop when the
// work is slow. A Cancel in the progress window asks the operation to stop; the worker then stops at its next
// progress report. This is the one way long work leaves a window: the main window's operations, and through
// run_and_wait the steps of modal dialogs that wait for their outcome. A window whose operations have handler sets
// of their own (one set per kind of operation) gives them to the host, which registers the operation's set in place
// of its own handlers; those handlers run the shared steps through the operation and show_form.
#pragma once

#include "Application/Browser/FileProcessingOperation.h"

#include "Zelk_Core/Threading.h"

#include <functional>
#include <memory>
#include <string>

namespace Zelk::OS
{
class Environment;
}

namespace Controls
{
class Control;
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

class FileProcessingForm;
class FileProcessingFormShowEvent;
class OperationHandlerSet;

class BrowserOperationHost : public FileProcessingOperation::Host
{
public:
    // The window is disabled while an operation runs; `pending` runs the window's waiting requests.
    BrowserOperationHost(Zelk::OS::Environment& environment, Controls::Control& window, FileProcessingForm& form,
                         std::function<void()> pending);
    // A host without a window to disable.
    BrowserOperationHost(Zelk::OS::Environment& environment, FileProcessingForm& form);
    ~BrowserOperationHost() override;
    BrowserOperationHost(const BrowserOperationHost&) = delete;
    BrowserOperationHost& operator=(const BrowserOperationHost&) = delete;

    // The end of an operation run by run_and_wait: its outcome and, when it failed, the failure.
    struct Result
    {
        FileProcessingOperation::Outcome outcome = FileProcessingOperation::Outcome::none;
        std::unique_ptr<Zelk::Exception> error;
    };
    // Runs the work as an operation of the window (which may be null) over the user-interface thread's
    // environment and returns at its end, the progress form up from the start: for a step of a modal dialog that
    // needs the outcome before it goes on. Cancel asks the worker to stop; the form stays until the worker has
    // ended.
    static Result run_and_wait(Zelk::OS::Environment& environment, Controls::Control* window,
                               FileProcessingOperation::Kind kind, FileProcessingOperation::Work work);
    // Shows the progress form until the started operation has ended.
    void wait(FileProcessingOperation& operation);
    // The window's own handler set of each kind of operation (null: the kind runs through the host's handlers).
    using HandlerSets = std::function<const OperationHandlerSet*(FileProcessingOperation::Kind kind)>;
    void set_handler_sets(HandlerSets sets) { m_handler_sets = std::move(sets); }
    // The shared step of every show handler: runs the progress form modally with the running operation's text,
    // unless the operation ended meanwhile or the form is up already. Answers true.
    bool show_form(const FileProcessingFormShowEvent& event);

    double now() override;
    // Seconds of another clock in place of the steady one (tests give their own).
    void set_clock(std::function<double()> clock) { m_clock = std::move(clock); }
    void post(const Zelk::OS::Event& event) override;
    void start_worker(const std::string& name, int priority, std::function<void()> body) override;
    void join_worker() override;
    void subscribe(FileProcessingOperation& operation) override;
    void unsubscribe(FileProcessingOperation& operation) override;
    void set_window_enabled(bool enabled) override;
    void set_progress(std::uint32_t done, std::uint32_t total) override;
    void end_progress_form() override;
    bool is_cancelled() const override;
    void process_pending_requests() override;

private:
    static void run_worker(void* host);
    bool on_progress(Zelk::OS::Environment& environment, const PVNLib::FileProcessingProcessEvent& event);
    bool on_complete(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCompleteEvent& event);
    bool on_error(Zelk::OS::Environment& environment, const PVNLib::FileProcessingErrorEvent& event);
    bool on_canceled(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCanceledEvent& event);
    bool on_form_show(Zelk::OS::Environment& environment, const FileProcessingFormShowEvent& event);

    Zelk::OS::Environment& m_environment;
    Controls::Control* m_window;
    FileProcessingForm& m_form;
    std::function<void()> m_pending;
    FileProcessingOperation* m_operation = nullptr;
    HandlerSets m_handler_sets;
    std::function<double()> m_clock;
    // The window's set registered for the running operation, when it has one.
    const OperationHandlerSet* m_subscribed_set = nullptr;
    std::function<void()> m_body;
    Zelk::Threading::ThreadHandle m_thread{};
    bool m_has_thread = false;
    bool m_form_running = false;
};

} // namespace PVN
