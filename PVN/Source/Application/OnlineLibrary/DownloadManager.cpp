/*
 * Runs one file download at a time on a second environment while a modal progress window blocks
 * the caller. The download method creates the partial file, posts a start event to that
 * environment and enters the window; a task there reads the body in chunks and posts progress and
 * one final event back to the application's environment. Those events carry a serial that is
 * compared with m_running, so leftovers of an earlier download are ignored. The final event, or a
 * cancel noticed after the window returns, leads to finish, which commits or drops the partial
 * file before it raises the owner's event.
 */
#include "Application/OnlineLibrary/DownloadManager.h"

#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Services/BuildInfo.h"

#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace PVN
{

using Zelk::Strings::format;

namespace
{

// Upper bound of one read and size of the transfer buffer, and so also the pace of progress events
// and cancel checks.
constexpr std::uint32_t CHUNK = 4096;

// Removal builds a new handler from the same method and object as registration did, so both sides
// must name the same pair.
template <class E>
using Handler = Zelk::OS::MethodEventHandler<E, DownloadManager>;

} // namespace

std::wstring get_download_progress_text(std::uint64_t received, std::uint64_t total)
{
    // A megabyte is 1048576 bytes here, while the switch of units lies at 1,000,000: 512000 of
    // 5242880 bytes reads "500 KB of 5.0 MB", and 1,000,000 received bytes already read "1.0 of
    // 5.0 MB".
    const double total_mb = static_cast<double>(total) / 1048576.0;
    if (received < 1000000)
        return format(L"Downloading update: %i KB of %.1f MB",
                      Zelk::Math::round_to_int(static_cast<double>(received) / 1024.0), total_mb);
    return format(L"Downloading update: %.1f of %.1f MB", static_cast<double>(received) / 1048576.0, total_mb);
}

std::uint32_t get_download_progress_percent(std::uint64_t received, std::uint64_t total)
{
    if (total == 0)
        return 0;
    // Both counts become doubles before the division, since an integer quotient would stay 0 until
    // the end. 1 GiB of 5 GiB gives 20; the clamp keeps a received count above the total at 100.
    const std::int32_t percent =
        Zelk::Math::round_to_int(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    return static_cast<std::uint32_t>(std::clamp(percent, 0, 100));
}

// The one transfer of a download, stepped once on the manager's environment.
class DownloadTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    explicit DownloadTask(const DownloadStartEvent& start) : m_start(start) {}
    DownloadTask(const DownloadTask& other) : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_start(other.m_start)
    {
    }
    bool equals(const Zelk::OS::Task& other) const override
    {
        // Equality goes by type alone, so two tasks with different serials or URLs count as equal.
        return dynamic_cast<const DownloadTask*>(&other) != nullptr;
    }
    bool process(Zelk::OS::Environment& environment) override
    {
        // Whatever leaves the transfer (an abort of another context, a foreign exception) still ends the
        // download once, as a failure.
        try
        {
            m_start.m_manager->transfer(m_start);
        }
        catch (...)
        {
            m_start.m_manager->post_transfer_failure(m_start, std::current_exception());
        }
        // Reached after a normal transfer and after a posted failure alike, because the whole body
        // is fetched within the single call above.
        environment.remove_task(*this);
        return true;
    }
    // The heap copy carries the same start event, hence the same manager, serial and URL; the
    // caller owns it.
    DownloadTask* clone() const override { return new DownloadTask(*this); }

private:
    DownloadStartEvent m_start;
};

DownloadManager::DownloadManager(Zelk::OS::Environment& environment, Controls::Control* parent,
                                 const Connection& connection)
    : m_environment(&environment), m_connection(connection), m_parent(parent)
{
    m_environment->add_handler(Handler<DownloadExceptionEvent>(&DownloadManager::on_download_exception, this));
    m_environment->add_handler(Handler<DownloadCompleteEvent>(&DownloadManager::on_download_complete, this));
    m_environment->add_handler(Handler<DownloadProgressEvent>(&DownloadManager::on_download_progress, this));
    try
    {
        m_own_environment.add_handler(Handler<DownloadStartEvent>(&DownloadManager::on_download_start, this));
        m_own_environment.add_handler(Handler<DownloadTerminateEvent>(&DownloadManager::on_download_terminate, this));
        m_progress_form = std::make_unique<FileProcessingForm>(parent);
        m_own_environment.start(2, format("DownloadMgr %p", static_cast<void*>(this)));
        m_started = true;
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the result
        // handlers, which hold this object's address, have to be taken out of the longer-lived
        // application environment here.
        if (m_progress_form)
            m_progress_form->release();
        m_progress_form.reset();
        remove_result_handlers();
        throw;
    }
}

DownloadManager::~DownloadManager()
{
    prepare_destruction();
}

void DownloadManager::remove_result_handlers()
{
    // The check for presence lets this run again after the handlers are already gone.
    const auto remove = [this](const Zelk::OS::EventHandler& handler) {
        if (m_environment->has_handler(handler))
            m_environment->remove_handler(handler);
    };
    remove(Handler<DownloadExceptionEvent>(&DownloadManager::on_download_exception, this));
    remove(Handler<DownloadCompleteEvent>(&DownloadManager::on_download_complete, this));
    remove(Handler<DownloadProgressEvent>(&DownloadManager::on_download_progress, this));
}

void DownloadManager::release()
{
    std::unique_ptr<Zelk::Exception> kept;
    // Each cleanup step runs even if an earlier one threw a Zelk exception; the first such error
    // is kept and raised at the end. If both the terminate event and the closing of the partial
    // file fail, the caller sees the terminate error.
    const auto step = [&kept](const auto& action) {
        try
        {
            action();
        }
        catch (const Zelk::Exception& error)
        {
            if (!kept)
                kept.reset(error.clone());
        }
    };
    step([this] {
        if (m_started)
        {
            DownloadTerminateEvent terminate;
            m_own_environment.send_event(terminate);
            // Cleared so that a second release does not send the terminate event again.
            m_started = false;
        }
    });
    step([this] { remove_result_handlers(); });
    step([this] { close_partial(); });
    step([this] {
        on_complete.subscribe(nullptr);
        on_exception.subscribe(nullptr);
    });
    step([this] {
        if (m_progress_form)
            m_progress_form->release();
    });
    step([this] { Zelk::Object::release(); });
    if (kept)
        kept->raise();
}

void DownloadManager::dispose()
{
    // Only detaches the owner's callbacks; stopping the environment and dropping the partial file
    // are left to release.
    on_complete.subscribe(nullptr);
    on_exception.subscribe(nullptr);
}

void DownloadManager::close_partial()
{
    // Without a commit, the release removes the partial file.
    if (m_partial)
    {
        // Moved out first, so the member is already empty if the release throws, and a repeated
        // call does nothing.
        std::unique_ptr<Zelk::IO::ReplacementFile> partial = std::move(m_partial);
        m_partial_path.clear();
        partial->release();
    }
}

void DownloadManager::download(const std::wstring& url, const std::wstring& path)
{
    close_partial();
    m_target_path = path;
    try
    {
        // A failure here is reported directly through on_exception: no serial has been assigned,
        // no window opens and no event is posted.
        m_partial = std::make_unique<Zelk::IO::ReplacementFile>(path);
    }
    catch (const Zelk::Exception& error)
    {
        DownloadExceptionEventArgs arguments(this, &error);
        on_exception.raise(arguments);
        return;
    }
    m_partial_path = m_partial->get_temporary_path();

    // Serials are unique in the program: the late final event of a download cancelled by another manager never
    // matches this one's.
    static std::atomic<std::uint32_t> serials{0};
    m_running = ++serials;
    // Both cancel signals may still be set from a previous cancelled download. They are reset
    // before the start event is posted, because the other thread can begin the transfer right
    // after that.
    m_transfer_abort.lower();
    m_execution_context.activate();
    m_progress_form->get_cancel_button().set_enabled(true);
    m_progress_form->set_progress(0, 0);
    m_own_environment.post_event(DownloadStartEvent(this, m_running, url));
    // Blocks until the window's run ends. Meanwhile the result handlers run on this side, and a
    // final event that matches sets m_running to 0, which the test below relies on.
    m_progress_form->execute_downloading_update();
    if (m_running != 0)
    {
        // The run ended without the task's final event (the user's Cancel or Escape, or its window was closed):
        // the read in progress is woken and fails, the abort waits until the task has stopped using the partial
        // file, then the download ends as a cancel. Its late event is stale.
        m_transfer_abort.raise();
        m_execution_context.abort();
        // Cleared before finish, because the owner's handler runs inside it and may start another
        // download, whose serial a later reset would wipe out.
        m_running = 0;
        finish(DownloadCompleteEvent::CANCELLED, nullptr);
    }
}

bool DownloadManager::on_download_start(Zelk::OS::Environment& environment, const DownloadStartEvent& event)
{
    // A start that fails still ends the download once.
    try
    {
        environment.add_task(DownloadTask(event), L"downloadfile");
    }
    catch (const Zelk::Exception& error)
    {
        m_environment->post_event(DownloadExceptionEvent(event.m_serial, error));
    }
    return true;
}

bool DownloadManager::on_download_terminate(Zelk::OS::Environment& environment, const DownloadTerminateEvent&)
{
    const auto remove = [&environment](const Zelk::OS::EventHandler& handler) {
        if (environment.has_handler(handler))
            environment.remove_handler(handler);
    };
    // Takes out the constructor's two registrations, including the handler now running, before the
    // environment is stopped.
    remove(Handler<DownloadStartEvent>(&DownloadManager::on_download_start, this));
    remove(Handler<DownloadTerminateEvent>(&DownloadManager::on_download_terminate, this));
    environment.stop();
    return true;
}

void DownloadManager::check_cancelled()
{
    m_execution_context.check_aborted();
}

void DownloadManager::transfer(const DownloadStartEvent& start)
{
    std::int32_t status = DownloadCompleteEvent::COMPLETED;
    std::unique_ptr<Zelk::Exception> failure;
    try
    {
        // Held for the whole transfer: a window closed meanwhile waits until the partial file is no longer used.
        Zelk::Threading::ExecutionContext::Level level(m_execution_context);
        check_cancelled();
        PVNCommon::RemoteFile remote(start.m_url, get_product_name().c_str(), m_connection.proxy_host,
                                     m_connection.proxy_port, m_connection.deadlines, &m_transfer_abort);
        Zelk::ReleaseGuard remote_guard(remote);
        check_cancelled();
        const std::uint64_t total = remote.get_content_length();
        std::uint64_t received = 0;
        // Announces the total before the first chunk, so the window can show the length while the
        // server is still being waited for.
        m_environment->post_event(DownloadProgressEvent(start.m_serial, total, 0));
        std::vector<std::uint8_t> buffer(CHUNK);
        while (received < total)
        {
            // The minimum is taken in 64 bits before the narrowing, so a remainder above 4 GiB is
            // not truncated. A body of 10000 bytes is requested as 4096, 4096 and 1808; a shorter
            // read only leads to another round.
            const std::uint32_t wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(CHUNK, total - received));
            const std::uint32_t count = remote.read(wanted, buffer.data());
            // Checked before the count is judged, so a cancel during the read is not reported as a
            // connection closed early, and nothing more is written after it.
            check_cancelled();
            if (count == 0)
                throw Zelk::StateError(format(L"The server closed the connection after %llu of %llu bytes of '%ls'.",
                                              static_cast<unsigned long long>(received),
                                              static_cast<unsigned long long>(total), start.m_url.c_str()));
            m_partial->write(count, buffer.data());
            received += count;
            m_environment->post_event(DownloadProgressEvent(start.m_serial, total, received));
        }
        // Asks for one byte past the announced length, which must not exist. With a length of 0
        // the loop is skipped and this read alone decides whether the empty body is accepted.
        if (remote.read(1, buffer.data()) != 0)
            throw Zelk::StateError(format(L"The server sent more than the %llu bytes it announced for '%ls'.",
                                          static_cast<unsigned long long>(total), start.m_url.c_str()));
        // Runs before the completion event is posted, so a throw becomes the download's failure
        // and finish never reaches the commit.
        if (m_connection.content_check != nullptr)
            m_connection.content_check(m_partial_path);
        remote_guard.release();
    }
    catch (const Zelk::Threading::ExecutionContext::Aborted& aborted)
    {
        // The rethrow bypasses the sibling handlers below and leaves this method without a final
        // event; DownloadTask::process catches it and posts the failure instead.
        if (aborted.get_context() != &m_execution_context)
            throw;
        status = DownloadCompleteEvent::CANCELLED;
    }
    catch (const Zelk::Exception& error)
    {
        // Cloned because the caught object ends with this handler, while the event is built after
        // it.
        failure.reset(error.clone());
    }
    catch (const std::exception& error)
    {
        failure = std::make_unique<Zelk::RuntimeError>(Zelk::Strings::from_utf8(error.what()));
    }
    // Exactly one final event, posted once the partial file is no longer in use here.
    if (failure)
        m_environment->post_event(DownloadExceptionEvent(start.m_serial, *failure));
    else
        m_environment->post_event(DownloadCompleteEvent(start.m_serial, status));
}

void DownloadManager::post_transfer_failure(const DownloadStartEvent& start, const std::exception_ptr& error)
{
    const std::unique_ptr<Zelk::Exception> failure(Zelk::Kernel::make_exception(error));
    m_environment->post_event(DownloadExceptionEvent(start.m_serial, *failure));
}

bool DownloadManager::on_download_progress(Zelk::OS::Environment&, const DownloadProgressEvent& event)
{
    // With serial 8 running, a late event of download 7 is dropped. The test for 0 drops every
    // event while no download runs.
    if (event.m_serial != m_running || m_running == 0)
        return true;
    m_progress_form->set_status_text(get_download_progress_text(event.m_received, event.m_total));
    m_progress_form->set_progress(get_download_progress_percent(event.m_received, event.m_total), 100);
    return true;
}

bool DownloadManager::on_download_complete(Zelk::OS::Environment&, const DownloadCompleteEvent& event)
{
    if (event.m_serial != m_running || m_running == 0)
        return true;
    m_running = 0;
    // Set explicitly because an empty body never moves the bar: its percentage is 0 throughout.
    m_progress_form->set_progress(100, 100);
    m_progress_form->complete();
    finish(event.m_status, nullptr);
    return true;
}

bool DownloadManager::on_download_exception(Zelk::OS::Environment&, const DownloadExceptionEvent& event)
{
    if (event.m_serial != m_running || m_running == 0)
        return true;
    m_running = 0;
    m_progress_form->complete();
    // The status has no effect here, since finish reports an exception in preference to it.
    finish(DownloadCompleteEvent::CANCELLED, event.m_exception.get());
    return true;
}

void DownloadManager::finish(std::int32_t status, const Zelk::Exception* exception)
{
    std::unique_ptr<Zelk::Exception> rename_failure;
    std::wstring path;
    if (exception == nullptr && status == DownloadCompleteEvent::COMPLETED)
    {
        // Flushed to disk, then renamed over the target; a failure leaves the target as it was.
        try
        {
            m_partial->commit();
            // Filled only after a successful commit, so a cancelled download hands the owner an
            // empty path.
            path = Zelk::IO::get_absolute_path(m_target_path);
        }
        catch (const Zelk::Exception& error)
        {
            rename_failure.reset(error.clone());
        }
        // A failed commit turns the completed download into an exception. The clone is declared at
        // function scope because this pointer is still used when the event is raised.
        exception = rename_failure.get();
    }
    // Done before either event, so the owner's handler finds the partial file closed and may start
    // the next download.
    close_partial();
    if (exception != nullptr)
    {
        DownloadExceptionEventArgs arguments(this, exception);
        on_exception.raise(arguments);
        return;
    }
    DownloadCompleteEventArgs arguments(this, status, path);
    on_complete.raise(arguments);
}

} // namespace PVN
