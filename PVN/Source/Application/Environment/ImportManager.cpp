#include "Application/Environment/ImportManager.h"

#include "Application/Environment/EnvironmentLevels.h"
#include "Application/Environment/ImportTask.h"

#include "PVNLib/DataExchange/MainEnvironmentStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <vector>

namespace PVN
{

namespace
{

template <class E>
using Handler = Zelk::OS::MethodEventHandler<E, ImportManager>;

constexpr std::int32_t PREVIEW_WIDTH = 200;
constexpr std::int32_t PREVIEW_HEIGHT = 100;

} // namespace

ImportManager::ImportManager(Zelk::OS::Environment* application_environment, PVNLib::MainEnvironmentStorage& storage)
    : m_application_environment(application_environment), m_storage(&storage)
{
    try
    {
        m_application_environment->add_handler(Handler<ImportExceptionEvent>(&ImportManager::on_exception_event, this));
        m_application_environment->add_handler(Handler<ImportCompleteEvent>(&ImportManager::on_complete_event, this));
        m_application_environment->add_handler(Handler<ImportProgressEvent>(&ImportManager::on_progress_event, this));
        m_worker_environment.add_handler(Handler<ImportStartEvent>(&ImportManager::on_start_event, this));
        m_worker_environment.add_handler(Handler<ImportTerminateEvent>(&ImportManager::on_terminate_event, this));
        // The system cuts a thread's name at 15 bytes; the log keeps the whole one.
        const std::string name =
            Zelk::Strings::narrow(Zelk::Strings::format(L"ImportMgr %p", static_cast<void*>(this)));
        Zelk::Kernel::log_message(Zelk::Strings::widen("Starting the environment import thread " + name + "\n"));
        m_worker_environment.start(2, name);
        m_worker_thread = m_worker_environment.get_owner_thread();
    }
    catch (...)
    {
        remove_application_handlers();
        throw;
    }
}

ImportManager::~ImportManager()
{
    prepare_destruction();
}

void ImportManager::remove_application_handlers()
{
    const Handler<ImportExceptionEvent> exception(&ImportManager::on_exception_event, this);
    const Handler<ImportCompleteEvent> complete(&ImportManager::on_complete_event, this);
    const Handler<ImportProgressEvent> progress(&ImportManager::on_progress_event, this);
    if (m_application_environment->has_handler(exception))
        m_application_environment->remove_handler(exception);
    if (m_application_environment->has_handler(complete))
        m_application_environment->remove_handler(complete);
    if (m_application_environment->has_handler(progress))
        m_application_environment->remove_handler(progress);
}

void ImportManager::release()
{
    Zelk::DeferredException deferred;
    // The worker answers once a running import has ended: the owner aborts the import first to end it early.
    deferred.run([&] {
        if (!m_worker_stopped)
        {
            ImportTerminateEvent terminate;
            m_worker_environment.send_event(terminate);
        }
        // The worker stopped itself. Once its loop has ended it hands its environment back to this thread, and
        // stopping it no longer waits: its thread is joined by its handle.
        m_worker_environment.stop();
        Zelk::Threading::wait_thread(m_worker_thread);
    });
    deferred.run([&] { remove_application_handlers(); });
    m_target.reset();
    dispose();
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void ImportManager::dispose()
{
    m_on_exception.delete_handler();
    m_on_complete.delete_handler();
    m_on_progress.delete_handler();
}

void ImportManager::start(const Zelk::Graphics::BitmapRGB_F32* source, const Zelk::LocalizedString& names)
{
    try
    {
        m_execution_context.activate();
        m_source = source;
        m_names = names;
        if (source == nullptr)
            throw Zelk::StateError(L"Cannot get source bitmap.");
        auto target = std::make_unique<Zelk::Graphics::BitmapRGB_F32>();
        target->set_dimensions(source->get_width(),
                               source->get_height() * static_cast<std::int32_t>(ENVIRONMENT_EXPONENTS.size()));
        target = std::make_unique<Zelk::Graphics::BitmapRGB_F32>(target->get_width(), target->get_height());
        target->set_display_scale(source->get_display_scale());
        m_target = std::move(target);
        m_worker_environment.post_event(ImportStartEvent(m_application_environment, this));
    }
    catch (const Zelk::Exception& error)
    {
        ImportExceptionEventArgs arguments(error);
        m_on_exception.raise(arguments);
    }
    catch (const Zelk::Threading::ExecutionContext::Aborted& aborted)
    {
        if (aborted.get_context() != &m_execution_context)
            throw;
        ImportCompleteEventArgs arguments(this, true);
        m_on_complete.raise(arguments);
    }
}

const Zelk::Graphics::BitmapRGB_F32& ImportManager::get_source_bitmap() const
{
    if (m_source == nullptr)
        throw Zelk::StateError(L"Cannot get source bitmap.");
    return *m_source;
}

Zelk::Graphics::BitmapRGB_F32& ImportManager::get_target_bitmap()
{
    if (!m_target)
        throw Zelk::StateError(L"Cannot get target bitmap.");
    return *m_target;
}

void ImportManager::run_import(const ImportStartEvent& start)
{
    try
    {
        const Zelk::Graphics::BitmapRGB_F32& source = get_source_bitmap();
        Zelk::Graphics::BitmapRGB_F32& target = get_target_bitmap();
        Zelk::OS::Environment* application = start.m_application_environment;
        compute_environment_levels(source, target, &m_execution_context,
                                   [application](std::uint32_t done, std::uint32_t total) {
                                       application->post_event(ImportProgressEvent(total, done));
                                   });
        finish_import();
        application->post_event(ImportCompleteEvent(start, 0));
    }
    catch (const Zelk::Threading::ExecutionContext::Aborted& aborted)
    {
        if (aborted.get_context() != &m_execution_context)
            throw;
        start.m_application_environment->post_event(ImportCompleteEvent(start, 1));
    }
}

void ImportManager::finish_import()
{
    Zelk::Graphics::BitmapRGB_F32& target = get_target_bitmap();
    const std::int32_t level_height = target.get_height() / static_cast<std::int32_t>(ENVIRONMENT_EXPONENTS.size());
    rotate_environment_rows(target, choose_environment_first_column(target, level_height));
    const std::vector<std::uint32_t> exponents(ENVIRONMENT_EXPONENTS.begin(), ENVIRONMENT_EXPONENTS.end());
    m_environment_id = m_storage->add_environment(false, m_names, target, exponents, PREVIEW_WIDTH, PREVIEW_HEIGHT,
                                                  &m_execution_context);
}

bool ImportManager::on_progress_event(Zelk::OS::Environment&, const ImportProgressEvent& event)
{
    ImportProgressEventArgs arguments(event);
    m_on_progress.raise(arguments);
    return true;
}

bool ImportManager::on_complete_event(Zelk::OS::Environment&, const ImportCompleteEvent& event)
{
    ImportCompleteEventArgs arguments(this, event.m_cancelled != 0);
    m_on_complete.raise(arguments);
    return true;
}

bool ImportManager::on_exception_event(Zelk::OS::Environment&, const ImportExceptionEvent& event)
{
    // The worker builds the event from the exception it caught, so the event always holds its copy.
    ImportExceptionEventArgs arguments(*event.m_exception.get());
    m_on_exception.raise(arguments);
    return true;
}

bool ImportManager::on_start_event(Zelk::OS::Environment& environment, const ImportStartEvent& event)
{
    environment.add_task(ImportTask(event), L"hdriimport");
    return false;
}

bool ImportManager::on_terminate_event(Zelk::OS::Environment& environment, const ImportTerminateEvent&)
{
    const Handler<ImportStartEvent> start(&ImportManager::on_start_event, this);
    const Handler<ImportTerminateEvent> terminate(&ImportManager::on_terminate_event, this);
    if (environment.has_handler(start))
        environment.remove_handler(start);
    if (environment.has_handler(terminate))
        environment.remove_handler(terminate);
    m_worker_stopped = true;
    environment.stop();
    return false;
}

} // namespace PVN
