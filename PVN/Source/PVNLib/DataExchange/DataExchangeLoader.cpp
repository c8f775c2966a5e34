#include "PVNLib/DataExchange/DataExchangeLoader.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/Pasteboard.h"
#include "Zelk_IO/Stream.h"

namespace PVNLib
{

using Guard = Zelk::Threading::RecursiveMutex::Guard;
using Zelk::OS::MethodEventHandler;

class DataExchangeLoader::LoadingStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(LoadingStartEvent)
public:
    LoadingStartEvent(Zelk::OS::Environment* reply, DataExchangeLoader* loader, const LoadingData& data,
                      bool error_ends)
        : m_reply_environment(reply), m_loader(loader), m_data(data), m_error_ends(error_ends)
    {
    }
    LoadingStartEvent(const LoadingStartEvent& other) = default;

    Zelk::OS::Environment* m_reply_environment;
    DataExchangeLoader* m_loader;
    LoadingData m_data;
    bool m_error_ends;
};

class DataExchangeLoader::WaitLoadingEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(WaitLoadingEvent)
public:
    WaitLoadingEvent() = default;
    WaitLoadingEvent(const WaitLoadingEvent&) : Zelk::OS::Event(), Zelk::Features::NonAssignable() {}
};

class DataExchangeLoader::LoadingProcessEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(LoadingProcessEvent)
public:
    LoadingProcessEvent(std::int32_t done, std::int32_t total, const std::wstring& path)
        : m_done(done), m_total(total), m_path(path)
    {
    }
    LoadingProcessEvent(const LoadingProcessEvent& other) = default;

    std::int32_t m_done;
    std::int32_t m_total;
    std::wstring m_path;
};

class DataExchangeLoader::LoadingCompleteEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(LoadingCompleteEvent)
public:
    LoadingCompleteEvent() = default;
    LoadingCompleteEvent(const LoadingCompleteEvent&) : Zelk::OS::Event(), Zelk::Features::NonAssignable() {}
};

class DataExchangeLoader::LoadingCancelledEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(LoadingCancelledEvent)
public:
    LoadingCancelledEvent() = default;
    LoadingCancelledEvent(const LoadingCancelledEvent&) : Zelk::OS::Event(), Zelk::Features::NonAssignable() {}
};

class DataExchangeLoader::LoadingErrorEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(LoadingErrorEvent)
public:
    LoadingErrorEvent(const Zelk::Exception& exception, const std::wstring& source)
        : m_exception(exception.clone()), m_source(source)
    {
    }
    LoadingErrorEvent(const LoadingErrorEvent& other) = default;

    std::shared_ptr<Zelk::Exception> m_exception;
    std::wstring m_source;
};

class DataExchangeLoader::LoadingExceptionEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(LoadingExceptionEvent)
public:
    explicit LoadingExceptionEvent(const Zelk::Exception& exception) : m_exception(exception.clone()) {}
    LoadingExceptionEvent(const LoadingExceptionEvent& other) = default;

    std::shared_ptr<Zelk::Exception> m_exception;
};

// Reads one loading on the loader's thread; any other loading task is its equal, so that only one is queued.
class DataExchangeLoadingTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    explicit DataExchangeLoadingTask(const DataExchangeLoader::LoadingStartEvent& event) : m_event(event) {}
    DataExchangeLoadingTask(const DataExchangeLoadingTask& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_event(other.m_event)
    {
    }

    bool equals(const Zelk::OS::Task& other) const override
    {
        return dynamic_cast<const DataExchangeLoadingTask*>(&other) != nullptr;
    }
    DataExchangeLoadingTask* clone() const override { return new DataExchangeLoadingTask(*this); }

    bool process(Zelk::OS::Environment& environment) override
    {
        struct Call
        {
            const DataExchangeLoader::LoadingStartEvent* event;
            static void run(void* argument)
            {
                const auto* call = static_cast<Call*>(argument);
                call->event->m_loader->run_loading(*call->event);
            }
        } call{&m_event};
        Zelk::Exception* error = nullptr;
        if (!Zelk::Kernel::guarded_call(&Call::run, &call, &error) && error != nullptr)
        {
            std::unique_ptr<Zelk::Exception> kept(error);
            m_event.m_reply_environment->post_event(DataExchangeLoader::LoadingExceptionEvent(*kept));
        }
        environment.remove_task(*this);
        return true;
    }

private:
    DataExchangeLoader::LoadingStartEvent m_event;
};

DataExchangeLoader::DataExchangeLoader(Zelk::OS::Environment* owner_environment)
    : m_owner_environment(owner_environment), m_reply_environment(owner_environment)
{
    try
    {
        m_reply_environment.add_handler(MethodEventHandler<LoadingExceptionEvent, DataExchangeLoader>(
            &DataExchangeLoader::on_loading_exception, this));
        m_reply_environment.add_handler(
            MethodEventHandler<LoadingProcessEvent, DataExchangeLoader>(&DataExchangeLoader::on_process, this));
        m_reply_environment.add_handler(MethodEventHandler<LoadingCompleteEvent, DataExchangeLoader>(
            &DataExchangeLoader::on_loading_complete, this));
        m_reply_environment.add_handler(MethodEventHandler<LoadingCancelledEvent, DataExchangeLoader>(
            &DataExchangeLoader::on_loading_cancelled, this));
        m_reply_environment.add_handler(
            MethodEventHandler<LoadingErrorEvent, DataExchangeLoader>(&DataExchangeLoader::on_loading_error, this));
        m_loader_environment.add_handler(
            MethodEventHandler<LoadingStartEvent, DataExchangeLoader>(&DataExchangeLoader::on_start, this));
        m_loader_environment.add_handler(
            MethodEventHandler<WaitLoadingEvent, DataExchangeLoader>(&DataExchangeLoader::on_wait, this));
        m_loader_environment.start(2, Zelk::Strings::format("DataExchangeLoader %p", static_cast<const void*>(this)));
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        deferred.run([this] { release(); });
        throw;
    }
}

DataExchangeLoader::~DataExchangeLoader()
{
    prepare_destruction();
}

void DataExchangeLoader::dispose()
{
    on_progress = nullptr;
    on_exception = nullptr;
    on_complete = nullptr;
    on_error = nullptr;
    on_cancelled = nullptr;
}

void DataExchangeLoader::release()
{
    Zelk::DeferredException deferred;
    dispose();
    deferred.run([this] { m_loader_environment.stop(); });
    // Each handler only when it is registered: a construction that failed part-way registered only some.
    const auto remove = [&deferred](Zelk::OS::Environment& environment, const Zelk::OS::EventHandler& handler) {
        deferred.run([&] {
            if (environment.has_handler(handler))
                environment.remove_handler(handler);
        });
    };
    remove(m_reply_environment, MethodEventHandler<LoadingExceptionEvent, DataExchangeLoader>(
                                    &DataExchangeLoader::on_loading_exception, this));
    remove(m_reply_environment,
           MethodEventHandler<LoadingProcessEvent, DataExchangeLoader>(&DataExchangeLoader::on_process, this));
    remove(m_reply_environment, MethodEventHandler<LoadingCompleteEvent, DataExchangeLoader>(
                                    &DataExchangeLoader::on_loading_complete, this));
    remove(m_reply_environment, MethodEventHandler<LoadingCancelledEvent, DataExchangeLoader>(
                                    &DataExchangeLoader::on_loading_cancelled, this));
    remove(m_reply_environment,
           MethodEventHandler<LoadingErrorEvent, DataExchangeLoader>(&DataExchangeLoader::on_loading_error, this));
    remove(m_loader_environment,
           MethodEventHandler<LoadingStartEvent, DataExchangeLoader>(&DataExchangeLoader::on_start, this));
    remove(m_loader_environment,
           MethodEventHandler<WaitLoadingEvent, DataExchangeLoader>(&DataExchangeLoader::on_wait, this));
    Zelk::Object::release();
    deferred.raise_if_any();
}

void DataExchangeLoader::start_loading(const LoadingData& data, bool error_ends)
{
    Guard guard(m_lock);
    if (m_current_loading)
        throw Zelk::StateError(L"Unable to start loading as the previous loading is not completed yet");
    m_current_loading = std::make_unique<CurrentLoading>(CurrentLoading{data, &m_reply_environment, error_ends});
    m_cancel_requested = false;
    m_loader_environment.post_event(LoadingStartEvent(&m_reply_environment, this, data, error_ends));
}

bool DataExchangeLoader::is_loading()
{
    Guard guard(m_lock);
    return static_cast<bool>(m_current_loading);
}

const DataExchangeLoader::LoadingData& DataExchangeLoader::get_current_loading()
{
    Guard guard(m_lock);
    if (!m_current_loading)
        throw Zelk::StateError(L"Unable to get current loading datas: there is no active loading");
    return m_current_loading->data;
}

void DataExchangeLoader::cancel_loading()
{
    Guard guard(m_lock);
    if (!m_current_loading)
        throw Zelk::StateError(L"Unable to cancel loading as loading was not started");
    m_cancel_requested = true;
}

bool DataExchangeLoader::is_cancel_requested()
{
    Guard guard(m_lock);
    return m_cancel_requested;
}

void DataExchangeLoader::wait_loading()
{
    if (!is_loading())
        return;
    // The loader dispatches events between task steps, so the send returns once the loading has run.
    WaitLoadingEvent event;
    m_loader_environment.send_event(event);
    m_reply_environment.process_slave_pass(m_owner_environment);
}

void DataExchangeLoader::clear_current_loading()
{
    Guard guard(m_lock);
    m_current_loading.reset();
}

void DataExchangeLoader::report_progress(void* loader, std::int32_t done, std::int32_t total)
{
    auto* self = static_cast<DataExchangeLoader*>(loader);
    Guard guard(self->m_lock);
    if (self->m_cancel_requested)
        throw Zelk::FileProcessingCanceled(L"Loading has been cancelled");
    if (self->m_current_loading)
        self->m_current_loading->reply_environment->post_event(
            LoadingProcessEvent(done, total, self->m_current_loading->data.path));
}

void DataExchangeLoader::run_loading(const LoadingStartEvent& event)
{
    Zelk::OS::set_fpu_double_precision();
    Zelk::OS::Environment* reply = event.m_reply_environment;
    if (is_cancel_requested())
    {
        reply->post_event(LoadingCancelledEvent());
        return;
    }
    std::unique_ptr<Zelk::IO::ProcessingStreamContext> context;
    std::wstring source;
    try
    {
        if (event.m_data.from_clipboard)
        {
            auto pasteboard = std::make_unique<Zelk::IO::NativeClipboardWrapper>();
            context = std::make_unique<Zelk::IO::ProcessingStreamContext>(pasteboard, event.m_data.clipboard_format);
        }
        else
            context = std::make_unique<Zelk::IO::ProcessingStreamContext>(event.m_data.path, 0);
        source = context->get_description();
        if (event.m_data.as_mask)
            event.m_data.target->set_mask(context->get_stream(), &DataExchangeLoader::report_progress, this);
        else
            event.m_data.target->set_image(context->get_stream(), &DataExchangeLoader::report_progress, this);
        context->release();
        context.reset();
    }
    catch (const Zelk::Exception& error)
    {
        if (context)
        {
            Zelk::DeferredException deferred;
            deferred.run([&] { context->release(); });
            context.reset();
        }
        if (dynamic_cast<const Zelk::FileProcessingCanceled*>(&error) != nullptr)
        {
            reply->post_event(LoadingCancelledEvent());
            return;
        }
        const bool per_source = dynamic_cast<const Zelk::IO::FileNotFound*>(&error) != nullptr ||
                                dynamic_cast<const Zelk::IO::IOError*>(&error) != nullptr ||
                                dynamic_cast<const Zelk::Graphics::UnknownBitmapStorageFormat*>(&error) != nullptr ||
                                dynamic_cast<const Zelk::Graphics::InvalidBitmapDimensions*>(&error) != nullptr ||
                                dynamic_cast<const Zelk::MaskBitmapSizeMismatch*>(&error) != nullptr;
        if (!per_source)
            throw;
        reply->post_event(LoadingErrorEvent(error, source));
        if (!event.m_error_ends)
            reply->post_event(LoadingCompleteEvent());
        return;
    }
    reply->post_event(LoadingCompleteEvent());
}

bool DataExchangeLoader::on_start(Zelk::OS::Environment& environment, const LoadingStartEvent& event)
{
    environment.add_task(DataExchangeLoadingTask(event), L"loading images");
    return false;
}

bool DataExchangeLoader::on_wait(Zelk::OS::Environment&, const WaitLoadingEvent&)
{
    return false;
}

bool DataExchangeLoader::on_process(Zelk::OS::Environment&, const LoadingProcessEvent& event)
{
    if (on_progress && !on_progress_suppressed)
        on_progress({this, event.m_path, event.m_done, event.m_total});
    return true;
}

bool DataExchangeLoader::on_loading_complete(Zelk::OS::Environment&, const LoadingCompleteEvent&)
{
    std::wstring path;
    {
        Guard guard(m_lock);
        if (m_current_loading)
            path = m_current_loading->data.path;
    }
    clear_current_loading();
    if (on_complete && !on_complete_suppressed)
        on_complete({this, path});
    return true;
}

bool DataExchangeLoader::on_loading_cancelled(Zelk::OS::Environment&, const LoadingCancelledEvent&)
{
    clear_current_loading();
    if (on_cancelled && !on_cancelled_suppressed)
        on_cancelled({this, std::wstring()});
    return true;
}

bool DataExchangeLoader::on_loading_error(Zelk::OS::Environment&, const LoadingErrorEvent& event)
{
    bool error_ends = true;
    {
        Guard guard(m_lock);
        if (m_current_loading)
            error_ends = m_current_loading->error_ends;
    }
    if (error_ends)
        clear_current_loading();
    if (on_error && !on_error_suppressed)
        on_error({event.m_exception.get(), event.m_source});
    return true;
}

bool DataExchangeLoader::on_loading_exception(Zelk::OS::Environment&, const LoadingExceptionEvent& event)
{
    clear_current_loading();
    if (on_exception && !on_exception_suppressed)
        on_exception({event.m_exception.get(), std::wstring()});
    return true;
}

} // namespace PVNLib
