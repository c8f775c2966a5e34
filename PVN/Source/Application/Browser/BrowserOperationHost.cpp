#include "Application/Browser/BrowserOperationHost.h"

#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Services/FileProcessingFormShowEvent.h"
#include "Application/Dialogs/FileProcessingForm.h"

#include "Controls/Control.h"
#include "Controls/ModalResult.h"

#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"

#include <chrono>

namespace PVN
{

namespace
{

template <class Event>
using Handler = Zelk::OS::MethodEventHandler<Event, BrowserOperationHost>;

} // namespace

BrowserOperationHost::BrowserOperationHost(Zelk::OS::Environment& environment, Controls::Control& window,
                                           FileProcessingForm& form, std::function<void()> pending)
    : m_environment(environment), m_window(&window), m_form(form), m_pending(std::move(pending))
{
}

BrowserOperationHost::BrowserOperationHost(Zelk::OS::Environment& environment, FileProcessingForm& form)
    : m_environment(environment), m_window(nullptr), m_form(form)
{
}

BrowserOperationHost::Result BrowserOperationHost::run_and_wait(Zelk::OS::Environment& environment,
                                                                Controls::Control* window,
                                                                FileProcessingOperation::Kind kind,
                                                                FileProcessingOperation::Work work)
{
    FileProcessingForm form(window);
    Zelk::ReleaseGuard form_guard(form);
    Result result;
    {
        std::unique_ptr<BrowserOperationHost> host =
            window != nullptr ? std::make_unique<BrowserOperationHost>(environment, *window, form, nullptr)
                              : std::make_unique<BrowserOperationHost>(environment, form);
        FileProcessingOperation operation(kind, &form, *host);
        operation.start(std::move(work),
                        [&result](FileProcessingOperation::Outcome outcome, const Zelk::Exception* error) {
                            result.outcome = outcome;
                            if (error != nullptr)
                                result.error.reset(error->clone());
                        });
        host->wait(operation);
    }
    form_guard.release();
    return result;
}

void BrowserOperationHost::wait(FileProcessingOperation& operation)
{
    using State = FileProcessingOperation::State;
    if (operation.get_state() != State::pending && operation.get_state() != State::running)
        return;
    // The form's modal run is the wait: the operation's end completes it.
    m_form_running = true;
    try
    {
        m_form.execute(FileProcessingOperation::form_text(operation.get_kind()));
    }
    catch (...)
    {
        m_form_running = false;
        throw;
    }
    m_form_running = false;
    // Cancel or Escape ended the run while the work goes on: the worker stops at its next report, and the wait
    // ends with the worker.
    if (operation.get_state() == State::pending || operation.get_state() == State::running)
    {
        operation.cancel();
        operation.end_after_worker();
    }
}

BrowserOperationHost::~BrowserOperationHost()
{
    if (m_operation != nullptr)
        unsubscribe(*m_operation);
    join_worker();
}

double BrowserOperationHost::now()
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BrowserOperationHost::post(const Zelk::OS::Event& event)
{
    m_environment.post_event(event);
}

void BrowserOperationHost::run_worker(void* host)
{
    static_cast<BrowserOperationHost*>(host)->m_body();
}

void BrowserOperationHost::start_worker(const std::string& name, int priority, std::function<void()> body)
{
    join_worker();
    m_body = std::move(body);
    m_thread = Zelk::Threading::create_thread(&BrowserOperationHost::run_worker, this, priority, name);
    m_has_thread = true;
}

void BrowserOperationHost::join_worker()
{
    if (!m_has_thread)
        return;
    m_has_thread = false;
    Zelk::Threading::wait_thread(m_thread);
}

void BrowserOperationHost::subscribe(FileProcessingOperation& operation)
{
    m_operation = &operation;
    m_subscribed_set = m_handler_sets ? m_handler_sets(operation.get_kind()) : nullptr;
    if (m_subscribed_set != nullptr)
    {
        m_subscribed_set->subscribe(m_environment);
        return;
    }
    m_environment.add_handler(Handler<PVNLib::FileProcessingProcessEvent>(&BrowserOperationHost::on_progress, this));
    m_environment.add_handler(Handler<PVNLib::FileProcessingCompleteEvent>(&BrowserOperationHost::on_complete, this));
    m_environment.add_handler(Handler<PVNLib::FileProcessingErrorEvent>(&BrowserOperationHost::on_error, this));
    m_environment.add_handler(Handler<PVNLib::FileProcessingCanceledEvent>(&BrowserOperationHost::on_canceled, this));
    m_environment.add_handler(Handler<FileProcessingFormShowEvent>(&BrowserOperationHost::on_form_show, this));
}

void BrowserOperationHost::unsubscribe(FileProcessingOperation&)
{
    if (m_subscribed_set != nullptr)
        m_subscribed_set->unsubscribe(m_environment);
    m_subscribed_set = nullptr;
    const auto remove = [&](const Zelk::OS::EventHandler& handler) {
        if (m_environment.has_handler(handler))
            m_environment.remove_handler(handler);
    };
    remove(Handler<PVNLib::FileProcessingProcessEvent>(&BrowserOperationHost::on_progress, this));
    remove(Handler<PVNLib::FileProcessingCompleteEvent>(&BrowserOperationHost::on_complete, this));
    remove(Handler<PVNLib::FileProcessingErrorEvent>(&BrowserOperationHost::on_error, this));
    remove(Handler<PVNLib::FileProcessingCanceledEvent>(&BrowserOperationHost::on_canceled, this));
    remove(Handler<FileProcessingFormShowEvent>(&BrowserOperationHost::on_form_show, this));
    m_operation = nullptr;
}

void BrowserOperationHost::set_window_enabled(bool enabled)
{
    if (m_window != nullptr)
        m_window->set_enabled(enabled);
}

void BrowserOperationHost::set_progress(std::uint32_t done, std::uint32_t total)
{
    m_form.set_progress(done, total);
}

void BrowserOperationHost::end_progress_form()
{
    // Also without a run: the cancelled flag of a run the user cancelled goes with the operation it stopped.
    m_form.complete();
}

bool BrowserOperationHost::is_cancelled() const
{
    return m_form.is_cancelled();
}

void BrowserOperationHost::process_pending_requests()
{
    if (m_pending)
        m_pending();
}

bool BrowserOperationHost::on_progress(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent& event)
{
    if (m_operation != nullptr)
        m_operation->on_progress(event);
    return true;
}

bool BrowserOperationHost::on_complete(Zelk::OS::Environment&, const PVNLib::FileProcessingCompleteEvent& event)
{
    if (m_operation != nullptr)
        m_operation->on_complete(event);
    return true;
}

bool BrowserOperationHost::on_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    if (m_operation != nullptr)
        m_operation->on_error(event);
    return true;
}

bool BrowserOperationHost::on_canceled(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent& event)
{
    if (m_operation != nullptr)
        m_operation->on_canceled(event);
    return true;
}

bool BrowserOperationHost::on_form_show(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    return show_form(event);
}

bool BrowserOperationHost::show_form(const FileProcessingFormShowEvent& event)
{
    FileProcessingOperation* operation = m_operation;
    // A form already up (a waiting run) stays the one form.
    if (operation == nullptr || m_form_running || !operation->should_show_form(event.m_operation))
        return true;
    m_form_running = true;
    try
    {
        m_form.execute(FileProcessingOperation::form_text(operation->get_kind()));
    }
    catch (...)
    {
        m_form_running = false;
        throw;
    }
    m_form_running = false;
    // A run that ended other than by the operation's end is the user's Cancel: the form's cancelled flag stops the
    // worker at its next report.
    return true;
}

} // namespace PVN
