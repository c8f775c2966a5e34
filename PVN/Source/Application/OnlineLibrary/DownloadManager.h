// Downloads one remote file over HTTP or HTTPS into a local file while a modal progress window shows the bytes
// received; the transfer runs on an environment of the manager's own. The file is written under a new name
// beside its target and renamed over it only once every byte of the announced length has arrived, so that a
// failed or cancelled download leaves no partial file and an earlier file as it was. Every download ends in
// exactly one on_complete (completed or cancelled) or one on_exception. Nothing downloaded is ever run.
#pragma once

#include "Application/OnlineLibrary/DownloadManagerEvents.h"

#include "PVNCommon/Downloads/RemoteFile.h"
#include "PVNCommon/Downloads/TransferAbort.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_IO/ReplacementFile.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace Controls
{
class Control;
}

namespace PVN
{

class FileProcessingForm;

// "Downloading update: %i KB of %.1f MB" below 1,000,000 bytes received, "Downloading update: %.1f of %.1f MB"
// from there on.
std::wstring get_download_progress_text(std::uint64_t received, std::uint64_t total);
// The bar's position in percent of the whole length (0 while the length is 0), counted in 64 bits: a length
// the server announces above 4 GiB moves the bar as any other.
std::uint32_t get_download_progress_percent(std::uint64_t received, std::uint64_t total);

// How the remote file is reached: a proxy (empty host: the environment's settings) and the deadlines; and the
// check that a whole body must pass before it replaces the target (none when null), which throws to refuse it.
struct DownloadConnection
{
    std::wstring proxy_host;
    std::int32_t proxy_port = -1;
    PVNCommon::RemoteFileDeadlines deadlines;
    void (*content_check)(const std::wstring& path) = nullptr;
};

class DownloadManager : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    using Connection = DownloadConnection;

    // Results arrive in the environment (the application's); the progress window opens over the parent.
    DownloadManager(Zelk::OS::Environment& environment, Controls::Control* parent,
                    const Connection& connection = Connection());
    ~DownloadManager() override;
    void release() override;
    void dispose() override;

    // Runs one download to its end; on_complete or on_exception has been raised once when it returns.
    void download(const std::wstring& url, const std::wstring& path);
    Controls::Control* get_parent() const { return m_parent; }
    FileProcessingForm& get_progress_form() { return *m_progress_form; }

    PVNLib::UIEvent on_complete;  // DownloadCompleteEventArgs
    PVNLib::UIEvent on_exception; // DownloadExceptionEventArgs

    // Manager thread: the transfer of the task (public for the task only).
    void transfer(const DownloadStartEvent& start);
    // Manager thread: posts what left the transfer as its failure.
    void post_transfer_failure(const DownloadStartEvent& start, const std::exception_ptr& error);

private:
    bool on_download_start(Zelk::OS::Environment& environment, const DownloadStartEvent& event);
    bool on_download_terminate(Zelk::OS::Environment& environment, const DownloadTerminateEvent& event);
    bool on_download_progress(Zelk::OS::Environment& environment, const DownloadProgressEvent& event);
    bool on_download_complete(Zelk::OS::Environment& environment, const DownloadCompleteEvent& event);
    bool on_download_exception(Zelk::OS::Environment& environment, const DownloadExceptionEvent& event);
    // UI thread, once the task has stopped: closes the partial file, keeps it as the target when completed and
    // removes it otherwise; then raises the owner's event.
    void finish(std::int32_t status, const Zelk::Exception* exception);
    void close_partial();
    // Manager thread: throws the context's Aborted once the user cancelled or the context was aborted.
    void check_cancelled();
    void remove_result_handlers();

    Zelk::OS::Environment* m_environment;
    Zelk::OS::Environment m_own_environment;
    Connection m_connection;
    // Used by the manager's thread only between the start event and the task's final event.
    std::unique_ptr<PVNCommon::RemoteFile> m_remote_file;
    // The download beside the target ("<target>.XXXXXX", mode 0600), renamed over it once complete.
    std::unique_ptr<Zelk::IO::ReplacementFile> m_partial;
    std::wstring m_partial_path;
    std::wstring m_target_path;
    Zelk::Threading::ExecutionContext m_execution_context;
    // Raised when the window's run ended before the transfer (Cancel, Escape, a closed window): wakes the
    // transfer's wait for the server.
    PVNCommon::TransferAbort m_transfer_abort;
    std::unique_ptr<FileProcessingForm> m_progress_form;
    Controls::Control* m_parent;
    // The number of the running download (0: none); events of other numbers are stale.
    std::uint32_t m_running = 0;
    bool m_started = false;
};

} // namespace PVN
