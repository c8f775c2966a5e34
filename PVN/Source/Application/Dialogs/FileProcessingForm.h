// The small modal window that long work shows while it runs in the background: a line of text, a progress bar
// and a Cancel button (Escape without modifiers cancels too). It does no work itself: the owner's handlers of the
// work's events move the bar and end the run with complete(); Cancel or Escape end it cancelled.
#pragma once

#include "Application/Dialogs/ProgressOperationTexts.h"
#include "Application/Services/ProgressWindow.h"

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
class PushButton;
} // namespace Controls

namespace PVN
{

class FileProcessingForm : public Zelk::Object, public ProgressWindow, public Zelk::Features::NonCopyable
{
public:
    explicit FileProcessingForm(Controls::Control* parent);
    // A window over the parent as the long work's progress window (a ProgressWindow::Factory).
    static std::unique_ptr<ProgressWindow> make_window(Controls::Control* parent);
    ~FileProcessingForm() override;
    void release() override;
    void dispose() override {}

    // Modal runs with their texts; those with a result answer the modal result (1 completed, 2 cancelled).
    std::int32_t execute_saving() { return execute_kind(ProgressKind::save_image); }
    std::int32_t execute_saving_export() { return execute_kind(ProgressKind::export_channels); }
    std::int32_t execute_importing() override { return execute_kind(ProgressKind::import_images); }
    std::int32_t execute_copying() { return execute_kind(ProgressKind::copy_image); }
    std::int32_t execute_backup() { return execute_kind(ProgressKind::backup); }
    std::int32_t execute_unpacking() { return execute_kind(ProgressKind::restore); }
    std::int32_t execute_loading() { return execute_kind(ProgressKind::load_images); }
    void execute_changing_location();
    void execute_adding_location();
    void execute_downloading_update() { execute_kind(ProgressKind::download_update); }
    void execute_rendering(std::uint32_t initial_percentage);
    // True only when the run ended by complete().
    bool execute_hdri_import();
    // A run with the owner's own text (the other runs are this with their texts).
    std::int32_t execute(const std::wstring& text);
    // A run with the status text of the kind of operation.
    std::int32_t execute_kind(ProgressKind kind) { return execute(ProgressOperationTexts::of(kind).status); }

    // Ends the run completed, or cancelled (as Cancel does).
    void complete() override;
    void cancel();
    // Whether the last run ended other than by complete(); read by workers.
    bool is_cancelled() const override { return m_cancelled.load(); }
    // Done of total in thousandths (halves to even), or done itself when the total is 0.
    void set_progress(std::uint32_t done, std::uint32_t total) override;
    // set_progress, then "Loading image: " and the file name as the text.
    void set_loading_progress(std::uint32_t done, std::uint32_t total, const std::wstring& file_name);
    void set_status_text(const std::wstring& text);

    std::int32_t get_position() const;
    std::wstring get_status_text() const;
    Controls::Form& get_form() { return *m_form; }
    Controls::ProgressBar& get_progress_bar() { return *m_progress; }
    Controls::PushButton& get_cancel_button() { return *m_cancel; }

private:
    std::int32_t run_modal(const std::wstring& title, const std::wstring& text);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    Controls::ProgressBar* m_progress = nullptr;
    Controls::Label* m_text = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    std::atomic<bool> m_cancelled{false};
};

} // namespace PVN
