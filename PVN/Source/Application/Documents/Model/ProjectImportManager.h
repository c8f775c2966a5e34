// Brings picture files (or built-in preview pictures, by their ids) into the open project: for each entry its
// content checksum, the skipping of pictures the project or the same list already holds (same checksum, same
// size and same bytes), a copy in the project's "Images" folder named by the checksum and a PNG thumbnail of at
// most 128 x 128. A worker thread ("Import Images") does the file work on a snapshot of the project's images
// taken on the user-interface thread; the project itself changes only on that thread, after the worker has
// ended, and only when the whole list went through. A cancel, a failure of the whole import, a new start or a
// release removes every file the import copied and leaves the project as it was. The progress window shows
// when the import lasts more than 2 seconds; its Cancel stops the worker at the next entry.
//
// Threads: every public operation and the notification run on the user-interface thread; the worker reads
// only the entries and the snapshot, writes only the records and the list of files it made (read by the
// user-interface thread after it has joined the worker) and reads the cancel flag (atomic).
#pragma once

#include "Application/Services/ProgressWindow.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Control;
} // namespace Controls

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

namespace PVN
{

class FileProcessingFormShowEvent;
class XProject;

class ProjectImportManager : public Zelk::Object
{
public:
    // What became of one entry.
    struct ImportRecord
    {
        static constexpr std::int32_t NOT_PROCESSED = 0;
        static constexpr std::int32_t IMPORTED = 1;
        static constexpr std::int32_t ALREADY_IN_PROJECT = 2;
        static constexpr std::int32_t FAILED = 3;

        std::int32_t m_status = NOT_PROCESSED;
        // The same file, or one with the same content, came earlier in the list; nothing of it is imported.
        bool m_is_duplicate = false;
        std::int32_t m_width = -1;
        std::int32_t m_height = -1;
        std::uint32_t m_hash = 0;
        // The id the project image gets and its files are named by: the checksum, or the next free number
        // when another picture with that checksum but other bytes holds it.
        std::uint32_t m_id = 0;
        std::wstring m_path;
        std::wstring m_standard_image_id;
        std::wstring m_standard_image_name;
        std::wstring m_error;
        std::uint64_t m_file_size = 0;
    };
    using ImportResult = ImportRecord;

    // Posted by import_images so that the worker starts from the event loop.
    class ImportImagesStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
    {
        ZELK_DECLARE_EVENT(ImportImagesStartEvent)
    public:
        explicit ImportImagesStartEvent(ProjectImportManager* manager) : m_manager(manager) {}
        ImportImagesStartEvent(const ImportImagesStartEvent& other)
            : Zelk::OS::Event(), Zelk::Features::NonAssignable(), m_manager(other.m_manager)
        {
        }

        ProjectImportManager* m_manager;
    };

    struct ImportImagesCompleteEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
        ImportImagesCompleteEventArgs(ProjectImportManager& manager, const std::vector<ImportRecord>& results)
            : manager(manager), results(results)
        {
        }
        ProjectImportManager& manager;
        // Empty after a cancelled or failed import.
        const std::vector<ImportRecord>& results;
    };

    // The project stays the caller's and outlives the manager; events go through the application's environment.
    // Each import shows its progress in a window the factory makes.
    ProjectImportManager(XProject* project, ProgressWindow::Factory make_progress_window);
    ProjectImportManager(XProject* project, Zelk::OS::Environment& environment,
                         ProgressWindow::Factory make_progress_window);
    ~ProjectImportManager() override;

    // Stops and joins a running import (its files removed), then releases the progress window.
    void release() override;
    void dispose() override {}

    // Starts importing the entries (paths, or ids of built-in preview pictures) with the progress window over
    // the parent; returns at once. A running import is stopped and undone first.
    void import_images(const std::vector<std::wstring>& entries, Controls::Control* parent);
    void import_image(const std::wstring& entry, Controls::Control* parent) { import_images({entry}, parent); }
    // Asks a running import to stop (as the progress window's Cancel does); it ends undone.
    void cancel();
    bool is_running() const { return m_state.load() == State::running; }

    // Takes ownership; the one subscriber of the completion notification.
    void set_subscriber(Zelk::Events::BaseEventInvokeAdapter* subscriber) { m_subscriber.reset(subscriber); }
    void set_notifications_suppressed(bool suppressed) { m_notifications_suppressed = suppressed; }
    const std::vector<ImportRecord>& get_results() const { return m_results; }
    ProgressWindow* get_progress_form() const { return m_progress_form.get(); }

private:
    enum class State
    {
        idle,
        running,
        finished
    };
    // A project image as the worker may see it.
    struct KnownImage
    {
        std::uint32_t id;
        std::uint64_t file_size;
        std::wstring path;
    };
    struct Entry
    {
        std::wstring entry;
        std::wstring path;
        std::wstring standard_id;
        std::wstring standard_name;
        // A built-in picture's file size (high 32 bits) and checksum (low 32 bits) from its table.
        std::uint64_t standard_signature = 0;
    };

    static void run_thread(void* manager);
    void run_worker();
    ImportRecord import_file(const Entry& entry);
    bool is_cancelled() const;
    void check_cancel() const;
    // The id for the content: the checksum, or the next number no other picture with other bytes holds;
    // whether the picture is already there (in the project or earlier in the list).
    std::uint32_t place_content(const ImportRecord& record, bool& in_project, bool& earlier) const;

    bool on_process(Zelk::OS::Environment& environment, const PVNLib::FileProcessingProcessEvent& event);
    bool on_complete(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCompleteEvent& event);
    bool on_error(Zelk::OS::Environment& environment, const PVNLib::FileProcessingErrorEvent& event);
    bool on_canceled(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCanceledEvent& event);
    bool on_form_show(Zelk::OS::Environment& environment, const FileProcessingFormShowEvent& event);
    bool on_start(Zelk::OS::Environment& environment, const ImportImagesStartEvent& event);
    void register_handlers();
    void unregister_handlers();
    void join_worker();
    // Stops a running import and undoes it, without notifying.
    void stop_running();
    void end_progress_form();
    void commit();
    void roll_back();
    void notify();

    std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> m_subscriber;
    bool m_notifications_suppressed = false;
    XProject* m_project;
    std::unique_ptr<ProgressWindow> m_progress_form;
    double m_start_time = 0;
    bool m_show_pending = false;
    Zelk::Threading::ThreadHandle m_worker{};
    bool m_aborted = false;
    std::vector<ImportRecord> m_results;
    // The entries of the current import as given, and the control that parents its progress window.
    std::vector<std::wstring> m_paths;
    Controls::Control* m_parent = nullptr;
    Zelk::OS::Environment& m_environment;
    ProgressWindow::Factory m_make_progress_window;
    bool m_form_running = false;
    bool m_registered = false;
    bool m_has_worker = false;
    std::atomic<State> m_state{State::idle};
    std::atomic<bool> m_cancel{false};
    // The snapshot the worker reads, taken from the entries and the project on the user-interface thread.
    std::vector<Entry> m_entries;
    std::vector<KnownImage> m_known_images;
    std::wstring m_images_folder;
    std::wstring m_thumbnails_folder;
    std::wstring m_thumbnails_parent;
    // A copy of the project's thumbnail options, taken with the snapshot.
    PVNCommon::PNGOptionsType m_thumbnail_format;
};

} // namespace PVN
