#include "Application/Browser/FileProcessingOperation.h"

#include "Application/Services/FileProcessingFormShowEvent.h"

#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"

#include <limits>

namespace PVN
{

namespace
{

// The bar's units where the work reports fractions of its steps.
constexpr std::uint32_t BAR_UNITS = 600;

} // namespace

FileProcessingOperation::FileProcessingOperation(Kind kind, const void* source, Host& host, std::wstring cancel_text)
    : m_kind(kind), m_cancel_text(cancel_text.empty() ? cancel_message(kind) : std::move(cancel_text)),
      m_source(source), m_host(host)
{
}

FileProcessingOperation::~FileProcessingOperation()
{
    if (m_state == State::pending || m_state == State::running)
    {
        // The window goes while the work runs: stop the worker before its record goes.
        m_cancelled.store(true);
        m_host.join_worker();
        m_host.unsubscribe(*this);
    }
}

std::string FileProcessingOperation::thread_name(Kind kind)
{
    return ProgressOperationTexts::of(kind).thread_name;
}

int FileProcessingOperation::thread_priority(Kind kind)
{
    // The editor's image saving and loading run above the other file work.
    switch (kind)
    {
    case Kind::save_image:
    case Kind::open_image:
    case Kind::open_selection:
        return 2;
    default:
        return 1;
    }
}

std::wstring FileProcessingOperation::form_text(Kind kind)
{
    return ProgressOperationTexts::of(kind).status;
}

std::wstring FileProcessingOperation::cancel_message(Kind kind)
{
    return ProgressOperationTexts::of(kind).cancelled;
}

void FileProcessingOperation::start(Work work, Finish finish, Finish after_enabled)
{
    if (m_state == State::pending || m_state == State::running)
        throw Zelk::StateError(L"The operation is already running.");
    m_work = std::move(work);
    m_finish = std::move(finish);
    m_after_enabled = std::move(after_enabled);
    m_cancelled.store(false);
    m_last_step_reported.store(false);
    m_worker_failure.reset();
    m_worker_cancelled = false;
    m_outcome = Outcome::none;
    m_host.subscribe(*this);
    m_start_time = m_host.now();
    m_state = State::pending;
    m_host.set_window_enabled(false);
    try
    {
        m_host.start_worker(thread_name(m_kind), thread_priority(m_kind), [this] { worker_body(); });
    }
    catch (...)
    {
        m_state = State::idle;
        m_host.unsubscribe(*this);
        m_host.set_window_enabled(true);
        throw;
    }
}

void FileProcessingOperation::worker_body()
{
    const Progress progress = [this](std::uint32_t step, std::uint32_t step_count, std::uint64_t stage,
                                     std::uint64_t stage_count) {
        if (m_host.is_cancelled() || m_cancelled.load())
            throw Zelk::FileProcessingCanceled(m_cancel_text);
        if (is_last_step(m_kind, Report{step, step_count, stage, stage_count}))
            m_last_step_reported.store(true);
        m_host.post(PVNLib::FileProcessingProcessEvent(m_source, 0, 0, step, step_count, L"", L"", stage, stage_count));
    };
    try
    {
        m_work(progress);
        // Work that never reached its last step (nothing to write) would otherwise leave the window disabled.
        if (!m_last_step_reported.load())
            m_host.post(PVNLib::FileProcessingCompleteEvent(m_source, 0, 0, true, {}));
    }
    catch (const Zelk::FileProcessingCanceled&)
    {
        m_worker_cancelled = true;
        m_host.post(PVNLib::FileProcessingCanceledEvent());
    }
    catch (const Zelk::Exception& error)
    {
        m_worker_failure.reset(error.clone());
        m_host.post(PVNLib::FileProcessingErrorEvent(m_source, 0, 0, error, L"", L""));
    }
    catch (const std::exception& error)
    {
        const Zelk::RuntimeError failure(Zelk::Strings::from_utf8(error.what()));
        m_worker_failure.reset(failure.clone());
        m_host.post(PVNLib::FileProcessingErrorEvent(m_source, 0, 0, failure, L"", L""));
    }
}

bool FileProcessingOperation::is_last_step(Kind kind, const Report& report)
{
    if (report.step_count == 0 || report.step + 1 != report.step_count)
        return false;
    return kind != Kind::copy_image || report.stage + 1 == report.stage_count;
}

bool FileProcessingOperation::is_mine(const void* source) const
{
    return source == m_source && is_running();
}

bool FileProcessingOperation::on_progress(const PVNLib::FileProcessingProcessEvent& event)
{
    if (!is_mine(event.m_source))
        return true;
    show_report(Report{event.m_step, event.m_step_count, event.m_stage, event.m_stage_count});
    return true;
}

void FileProcessingOperation::show_report(const Report& report)
{
    // No steps, or a step whose next one cannot be counted, is no progress.
    if (report.step_count == 0 || report.step == std::numeric_limits<std::uint32_t>::max())
        return;
    // The last step ends the work: the completion is posted and the bar is left where it stands.
    if (is_last_step(m_kind, report))
    {
        if (m_state == State::pending)
            m_state = State::running;
        m_host.post(PVNLib::FileProcessingCompleteEvent(m_source, 0, 0, true, {}));
        return;
    }
    if (!m_show_progress)
        return;
    const std::uint32_t step = report.step;
    const std::uint32_t count = report.step_count;
    // How far the current part is: what decides on the progress window, for staged work too.
    const double fraction = static_cast<double>(step + 1) / count;
    switch (m_kind)
    {
    case Kind::save_image:
    case Kind::load_images:
    case Kind::open_image:
    case Kind::open_selection:
    case Kind::import_images:
    case Kind::rendering:
    case Kind::hdri_import:
        m_host.set_progress(std::min(step + 1, count), count);
        break;
    case Kind::backup:
    case Kind::restore:
    case Kind::export_channels:
    case Kind::change_location:
    case Kind::add_location:
    case Kind::download_update:
        m_host.set_progress(std::min(step, count), count);
        break;
    case Kind::copy_image:
    {
        const double stages = report.stage_count == 0 ? 1.0 : static_cast<double>(report.stage_count);
        const double whole = (static_cast<double>(report.stage) + fraction) / stages;
        m_host.set_progress(static_cast<std::uint32_t>(std::clamp(Zelk::Math::round_to_int(whole * BAR_UNITS), 0,
                                                                  static_cast<std::int32_t>(BAR_UNITS))),
                            BAR_UNITS);
        break;
    }
    }
    if (m_state == State::pending && m_host.now() - m_start_time > FORM_DELAY)
    {
        m_state = State::running;
        if (fraction < FORM_FRACTION)
            m_host.post(FileProcessingFormShowEvent(this));
    }
}

bool FileProcessingOperation::on_complete(const PVNLib::FileProcessingCompleteEvent& event)
{
    if (!is_mine(event.m_source))
        return true;
    end(Outcome::completed, nullptr);
    return true;
}

bool FileProcessingOperation::on_error(const PVNLib::FileProcessingErrorEvent& event)
{
    if (!is_mine(event.m_source))
        return true;
    end(Outcome::failed, event.m_exception.get());
    return true;
}

bool FileProcessingOperation::on_canceled(const PVNLib::FileProcessingCanceledEvent&)
{
    // The event names no source: only one operation runs at a time.
    if (is_running())
        end(Outcome::cancelled, nullptr);
    return true;
}

void FileProcessingOperation::end_after_worker()
{
    if (!is_running())
        return;
    m_host.join_worker();
    // The worker's failure or cancel, when it had one, becomes the outcome.
    end(Outcome::completed, nullptr);
}

void FileProcessingOperation::end(Outcome outcome, const Zelk::Exception* error)
{
    m_state = State::ended;
    Zelk::DeferredException deferred;
    deferred.run([&] { m_host.end_progress_form(); });
    deferred.run([&] { m_host.join_worker(); });
    // A completion came with the last step's report: the worker may still have failed or been cancelled as it
    // finished its output, and that outcome is the operation's.
    if (outcome == Outcome::completed && m_worker_failure)
    {
        outcome = Outcome::failed;
        error = m_worker_failure.get();
    }
    else if (outcome == Outcome::completed && m_worker_cancelled)
        outcome = Outcome::cancelled;
    m_outcome = outcome;
    deferred.run([&] { m_host.unsubscribe(*this); });
    const auto finish = [&] {
        if (m_finish)
            m_finish(outcome, error);
    };
    if (m_after_enabled)
    {
        // The operation's own end runs while the window is still disabled; what follows it, once it is enabled.
        deferred.run(finish);
        deferred.run([&] { m_host.set_window_enabled(true); });
        deferred.run([&] { m_after_enabled(outcome, error); });
    }
    else
    {
        deferred.run([&] { m_host.set_window_enabled(true); });
        deferred.run(finish);
    }
    deferred.run([&] { m_host.process_pending_requests(); });
    deferred.raise_if_any();
}

} // namespace PVN
