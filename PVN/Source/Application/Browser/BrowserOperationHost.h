// Runs the main window's long file operations for real: the worker on its own thread, the events through the
// user-interface environment, the window disabled while the work runs and the progress window opened from the
// event loop when the work is slow. A Cancel in the progress window asks the operation to stop; the worker then
// stops at its next progress report.
#pragma once

#include "Application/Browser/FileProcessingOperation.h"

#include "Zelk_Core/Threading.h"

#include <functional>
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
class FileProcessingCompleteEvent;
class FileProcessingErrorEvent;
class FileProcessingProcessEvent;
} // namespace PVNLib

namespace PVN
{

class FileProcessingForm;
class FileProcessingFormShowEvent;

class BrowserOperationHost : public FileProcessingOperation::Host
{
public:
    // The window is disabled while an operation runs; `pending` runs the window's waiting requests.
    BrowserOperationHost(Zelk::OS::Environment& environment, Controls::Control& window, FileProcessingForm& form,
                         std::function<void()> pending);
    ~BrowserOperationHost() override;
    BrowserOperationHost(const BrowserOperationHost&) = delete;
    BrowserOperationHost& operator=(const BrowserOperationHost&) = delete;

    double now() override;
    void post(const Zelk::OS::Event& event) override;
    void start_worker(const std::string& name, std::function<void()> body) override;
    void join_worker() override;
    void subscribe(FileProcessingOperation& operation) override;
    void unsubscribe(FileProcessingOperation& operation) override;
    void set_window_enabled(bool enabled) override;
    void set_progress(std::uint32_t done, std::uint32_t total) override;
    void end_progress_form() override;
    void process_pending_requests() override;

private:
    static void run_worker(void* host);
    bool on_progress(Zelk::OS::Environment& environment, PVNLib::FileProcessingProcessEvent& event);
    bool on_complete(Zelk::OS::Environment& environment, PVNLib::FileProcessingCompleteEvent& event);
    bool on_error(Zelk::OS::Environment& environment, PVNLib::FileProcessingErrorEvent& event);
    bool on_form_show(Zelk::OS::Environment& environment, FileProcessingFormShowEvent& event);

    Zelk::OS::Environment& m_environment;
    Controls::Control& m_window;
    FileProcessingForm& m_form;
    std::function<void()> m_pending;
    FileProcessingOperation* m_operation = nullptr;
    std::function<void()> m_body;
    Zelk::Threading::ThreadHandle m_thread{};
    bool m_has_thread = false;
    bool m_form_running = false;
};

} // namespace PVN
