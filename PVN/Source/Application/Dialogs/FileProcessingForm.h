// Stand-in for the progress window of the import and export dialogs, which replaces this class: a modal window
// with a line of text, a progress bar and a Cancel button (Escape cancels too), which long work over a worker
// thread shows while the worker reports its progress and ends when it finishes.
#pragma once

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class Label;
class ProgressBar;
} // namespace Controls

namespace PVN
{

class FileProcessingForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    explicit FileProcessingForm(Controls::Control* parent);
    ~FileProcessingForm() override;
    void release() override;
    void dispose() override {}

    // Runs modally with the text until completed, aborted or cancelled.
    void run(const std::wstring& text);
    void run_backup() { run(L"Backup in progress..."); }
    void run_unpacking() { run(L"Unpacking your filters and settings..."); }
    void run_change_location() { run(L"Changing Custom Location..."); }
    void run_add_location() { run(L"Add New Custom Location"); }

    // End the run: finished (not cancelled) or aborted (cancelled).
    void complete();
    void abort();
    // True once the user cancelled or the run was aborted, until the next run; read by workers.
    bool is_cancelled() const { return m_cancelled.load(); }
    // Done of total, in thousandths; done itself when the total is 0.
    void set_progress(std::uint32_t done, std::uint32_t total);
    std::int32_t get_position() const { return m_position; }
    Controls::Form& get_form() { return *m_form; }

private:
    void on_cancel(Controls::ControlNotificationEventArgs& arguments);
    void on_key(Controls::KeyboardEventArgs& arguments);
    void cancel();

    std::unique_ptr<Controls::Form> m_form;
    Controls::Label* m_text = nullptr;
    Controls::ProgressBar* m_progress = nullptr;
    std::atomic<bool> m_cancelled{false};
    std::int32_t m_position = 0;
};

} // namespace PVN
