// The filter editor's image operations (saving the result, copying it, opening a picture or a selection): the
// progress window, the host that runs the one operation at a time on its worker, and what the operations leave
// for the window. Owned by the form; UI thread only.
#pragma once

#include "Application/Browser/FileProcessingOperation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Zelk::OS
{
class Environment;
} // namespace Zelk::OS

namespace PVNLib
{
class FileProcessingCanceledEvent;
class FileProcessingCompleteEvent;
class FileProcessingErrorEvent;
class FileProcessingProcessEvent;
} // namespace PVNLib

namespace Controls
{
class Control;
class MessageEventArgs;
}

namespace PVN
{

class BrowserOperationHost;
class FileProcessingForm;
class FileProcessingFormShowEvent;
class NotifyManager;
class OperationHandlerSet;

class EditorImageState
{
public:
    // The progress window's operations and the notices run in the environment's event loop.
    explicit EditorImageState(Zelk::OS::Environment& environment);
    ~EditorImageState();
    EditorImageState(const EditorImageState&) = delete;
    EditorImageState& operator=(const EditorImageState&) = delete;

    // The message a cancelled run of the editor stops with, whether it loads, saves or copies.
    static constexpr const wchar_t* CANCEL_TEXT = L"Loading has been cancelled";

    // Runs the work as the window's operation: the window is disabled, the worker runs on its own thread, and
    // the finish runs on this thread once the handlers are removed and the window is enabled again. StateError
    // "The operation is already running." while one runs. Without show_progress the work shows no progress at all.
    void start(Controls::Control& window, FileProcessingOperation::Kind kind, FileProcessingOperation::Work work,
               FileProcessingOperation::Finish finish, bool show_progress = true);
    bool is_running() const;
    // The progress window of the operations (none before the first).
    FileProcessingForm* get_progress_form() const { return m_progress_form.get(); }
    // Seconds of another clock for the operations' progress window delay (tests give their own).
    void set_clock(std::function<double()> clock);
    // The handlers registered while an operation of the kind runs: the saving's five, the loading's five (a source
    // picture's and a selection's), none of the editor's own for another kind.
    const OperationHandlerSet* handlers_of(FileProcessingOperation::Kind kind) const;
    // Stops a running operation (its worker ends at its next report) and gives up the progress window and the
    // notices, in this order.
    void release();
    // The steps of release, for an owner that gives them up among its other parts.
    void release_operation();
    void release_progress_form();
    void release_notices();
    // The progress window over the window and the notices over the parent (the workspace's holder), made as the
    // window is built.
    void create(Controls::Control& window, Controls::Control& notice_parent);

    // The notices of the window over the parent (made on the first unless create made them), each replacing one
    // of its id; timeout -1 keeps a notice until it is closed. They start NOTICE_MARGIN from the parent's top left
    // corner, lower by the shift (the bar a group's view shows over the workspace).
    static constexpr double NOTICE_MARGIN = 12;
    void show_notice(Controls::Control& parent, const std::wstring& markup, const std::wstring& id,
                     std::int32_t timeout);
    void set_notice_shift(double shift);
    void remove_notice(const std::wstring& id);
    // The first notice shown starts closing; nothing without one.
    void close_first_notice();
    bool has_notice(const std::wstring& id) const;

    // The rendering size's ratio to the output's shorter side taken before a new or pasted picture replaces the
    // source (0: none taken), and the source picture's full size then.
    double remembered_size_ratio = 0;
    std::int32_t remembered_width = 0;
    std::int32_t remembered_height = 0;
    // The source picture is being reloaded in place (its selection dropped): the preview keeps its storage and
    // its size.
    bool reloading = false;
    // The last save or copy wrote linear values (the gamma notice tells about them).
    bool hdr_output = false;
    // A link of a notice was chosen (its id).
    std::function<void(const std::wstring& link)> on_link;

private:
    void make_notices(Controls::Control& parent);
    void on_action(const Controls::MessageEventArgs& arguments);

    // The saving's handlers: each takes the event of the running save (the shared steps of the operation), and the
    // request to show the progress window ("Saving...").
    bool on_file_processing_progress(Zelk::OS::Environment& environment,
                                     const PVNLib::FileProcessingProcessEvent& event);
    bool on_file_processing_error(Zelk::OS::Environment& environment, const PVNLib::FileProcessingErrorEvent& event);
    bool on_file_processing_complete(Zelk::OS::Environment& environment,
                                     const PVNLib::FileProcessingCompleteEvent& event);
    bool on_file_processing_form_show(Zelk::OS::Environment& environment, const FileProcessingFormShowEvent& event);
    bool on_file_processing_canceled(Zelk::OS::Environment& environment,
                                     const PVNLib::FileProcessingCanceledEvent& event);
    // The loading's handlers, likewise ("Loading...").
    bool on_image_loading_process(Zelk::OS::Environment& environment, const PVNLib::FileProcessingProcessEvent& event);
    bool on_image_loading_error(Zelk::OS::Environment& environment, const PVNLib::FileProcessingErrorEvent& event);
    bool on_image_loading_complete(Zelk::OS::Environment& environment,
                                   const PVNLib::FileProcessingCompleteEvent& event);
    bool on_image_loading_show_form(Zelk::OS::Environment& environment, const FileProcessingFormShowEvent& event);
    bool on_image_loading_canceled(Zelk::OS::Environment& environment,
                                   const PVNLib::FileProcessingCanceledEvent& event);
    // The shared steps of those handlers.
    bool take_progress(const PVNLib::FileProcessingProcessEvent& event);
    bool take_error(const PVNLib::FileProcessingErrorEvent& event);
    bool take_complete(const PVNLib::FileProcessingCompleteEvent& event);
    bool take_form_show(const FileProcessingFormShowEvent& event);
    bool take_canceled(const PVNLib::FileProcessingCanceledEvent& event);

    Zelk::OS::Environment& m_environment;
    std::unique_ptr<FileProcessingForm> m_progress_form;
    std::unique_ptr<BrowserOperationHost> m_host;
    std::unique_ptr<FileProcessingOperation> m_operation;
    std::unique_ptr<NotifyManager> m_notices;
    std::unique_ptr<OperationHandlerSet> m_save_handlers;
    std::unique_ptr<OperationHandlerSet> m_loading_handlers;
    double m_notice_shift = 0;
    std::function<double()> m_clock;
};

} // namespace PVN
