#include "PVNCommon/ExternalRequests.h"

#include "PVNCommon/RequestChannel.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>

namespace PVNCommon
{

namespace Ser = PVNLib::Serialization;

namespace
{

const std::wstring URL_SCHEME = L"parvane://";
const std::wstring URL_OPEN = L"parvane://open-";

void deliver(Zelk::OS::Environment& environment, Zelk::OS::Event& event, bool send)
{
    if (send)
        environment.send_event(event);
    else
        environment.post_event(event);
}

bool starts_with(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The whole content of a file whose size is below `limit`; StateError "File is too long." otherwise.
std::vector<uint8_t> read_file_below(const std::wstring& path, uint64_t limit)
{
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    const uint64_t size = file.get_size();
    if (size >= limit)
        throw Zelk::StateError(L"File is too long.");
    std::vector<uint8_t> content(static_cast<std::size_t>(size));
    if (size > 0)
        file.read(size, content.data());
    closer.close();
    return content;
}

} // namespace

ExternalRequestsManager::ExternalRequestsManager(Zelk::OS::Environment& environment)
    : ExternalRequestsManager(environment, get_request_channel_name())
{
}

ExternalRequestsManager::ExternalRequestsManager(Zelk::OS::Environment& environment, const std::wstring& channel)
    : m_environment(&environment), m_own_environment(std::make_unique<Zelk::OS::Environment>()),
      m_server_pipe(std::make_unique<ServerPipe>(channel))
{
}

ExternalRequestsManager::~ExternalRequestsManager()
{
    prepare_destruction();
}

Zelk::OS::MethodEventHandler<ExternalRequestTaskExceptionEvent, ExternalRequestsManager>
ExternalRequestsManager::exception_handler()
{
    return {&ExternalRequestsManager::on_task_exception, this};
}

bool ExternalRequestsManager::start_request_channel()
{
    if (m_channel_started)
        return true;
    if (m_channel_failed)
        return false;
    try
    {
        m_server_pipe->open();
    }
    catch (const Zelk::RuntimeError& error)
    {
        m_channel_failed = true;
        Zelk::Kernel::log_message(L"[PVN::ExternalRequestsManager] The program runs without its request channel: " +
                                  error.get_message() + L"\n");
        return false;
    }
    m_own_environment->add_task(ExternalRequestsTask(this, m_server_pipe.get(), m_environment),
                                ExternalRequestsTask::NAME);
    m_environment->add_handler(exception_handler());
    m_own_environment->start(3, "external requests");
    m_channel_started = true;
    return true;
}

void ExternalRequestsManager::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] {
        m_stop_requested = true;
        m_server_pipe->wake();
        if (m_channel_started)
        {
            m_own_environment->stop();
            m_environment->remove_handler(exception_handler());
        }
        m_channel_started = false;
    });
    deferred.run([&] { m_server_pipe->release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

bool ExternalRequestsManager::on_task_exception(Zelk::OS::Environment&, const ExternalRequestTaskExceptionEvent& event)
{
    // Logged and shown to the user.
    Zelk::Kernel::handle_caught_exception(event.get_exception());
    return false;
}

bool ExternalRequestsManager::on_task_terminate(Zelk::OS::Environment& environment,
                                                const ExternalRequestTaskTerminateEvent&)
{
    const Zelk::OS::MethodEventHandler<ExternalRequestTaskTerminateEvent, ExternalRequestsManager> handler(
        &ExternalRequestsManager::on_task_terminate, this);
    if (environment.has_handler(handler))
        environment.remove_handler(handler);
    if (environment.has_named_task(ExternalRequestsTask::NAME))
        environment.remove_named_task(ExternalRequestsTask::NAME);
    environment.stop();
    return false;
}

void ExternalRequestsManager::dispose()
{
}

void ExternalRequestsManager::process_start_arguments()
{
    const std::vector<std::wstring>& arguments = Zelk::Kernel::get_arguments();
    dispatch_arguments(*m_environment, arguments, arguments);
}

void ExternalRequestsManager::add_family_ids(const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
        if (std::find(m_family_ids.begin(), m_family_ids.end(), id) == m_family_ids.end())
            m_family_ids.push_back(id);
}

void ExternalRequestsManager::add_filter_load(const ExternalFilterLoadEvent& event)
{
    for (const auto& pending : m_filter_loads)
        if (pending->path == event.path)
            return;
    m_filter_loads.push_back(std::make_unique<PendingFilterLoad>(PendingFilterLoad{event.path, event.data}));
}

void ExternalRequestsManager::add_project(const ExternalProjectLoadEvent& event)
{
    if (std::find(m_projects.begin(), m_projects.end(), event.path) == m_projects.end())
        m_projects.push_back(event.path);
}

bool ExternalRequestsManager::dispatch_arguments(Zelk::OS::Environment& environment,
                                                 const std::vector<std::wstring>& paths)
{
    return dispatch_arguments(environment, Zelk::Kernel::get_arguments(), paths);
}

bool ExternalRequestsManager::dispatch_arguments(Zelk::OS::Environment& environment,
                                                 const std::vector<std::wstring>& arguments,
                                                 const std::vector<std::wstring>& paths)
{
    bool dispatched = false;
    const std::wstring* url = nullptr;
    for (const std::wstring& argument : arguments)
        if (starts_with(argument, URL_SCHEME))
            url = &argument;
    if (url != nullptr)
    {
        dispatch_url(environment, *url, true);
        dispatched = true;
    }
    std::vector<std::wstring> selected;
    select_files(paths, L".pvcmd", selected);
    for (const std::wstring& path : selected)
    {
        dispatched = true;
        Zelk::IO::File file(path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        dispatch_command_document(environment, file, true);
        closer.close();
    }
    selected.clear();
    select_files(paths, L".pvxml", selected);
    for (const std::wstring& path : selected)
    {
        dispatched = true;
        ExternalFilterLoadEvent event(path, read_file_below(path, FILTER_FILE_SIZE_LIMIT));
        environment.send_event(event);
    }
    selected.clear();
    select_files(paths, L".pvproj", selected);
    for (const std::wstring& path : selected)
    {
        dispatched = true;
        if (!Zelk::IO::file_exists(path))
            continue;
        ExternalProjectLoadEvent event(path);
        environment.send_event(event);
    }
    return dispatched;
}

bool ExternalRequestsManager::dispatch_url(Zelk::OS::Environment& environment, const std::wstring& url, bool send)
{
    int32_t id = 0;
    if (!starts_with(url, URL_OPEN) || !PVNLib::parse_c_integer(url.substr(URL_OPEN.size()), id))
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Unexpected URL '%ls'.", url.c_str()));
    ExternalCommandEvent event({id});
    deliver(environment, event, send);
    return true;
}

void ExternalRequestsManager::dispatch_command_document(Zelk::OS::Environment& environment, Zelk::IO::Stream& stream,
                                                        bool send)
{
    std::unique_ptr<Ser::DataItem> root;
    try
    {
        Ser::Schema schema(L"ParvaneCommands", Ser::ITEM_REQUIRED_UNIQUE);
        schema.add_item(L"OpenFilters", Ser::ITEM_UNIQUE)
            .add_item(L"Filter", Ser::ITEM_NORMAL)
            .add_parameter(L"family_id", Ser::TYPE_INTEGER, Ser::PARAMETER_REQUIRED);
        Ser::XMLSerializer serializer(schema);
        root = serializer.read(stream, false);
    }
    catch (...)
    {
        try
        {
            const auto size = static_cast<uint32_t>(stream.get_size());
            std::string text(size, '\0');
            stream.seek(0, 0);
            if (size > 0)
                stream.read(size, text.data());
            Zelk::Kernel::log_message(
                Zelk::Strings::format(L"\n[PVN::ExternalRequestsManager] Failed pvcmd dump:\n%ls\n\n",
                                      Zelk::Strings::from_utf8(text).c_str()));
        }
        catch (...)
        {
            // The reading error is the one that matters.
        }
        throw;
    }
    const Ser::DataItem& list = root->get_item(L"OpenFilters");
    std::vector<int32_t> ids;
    for (const Ser::DataItem& item : list.get_items())
    {
        if (item.get_name() != L"Filter")
            throw Zelk::ArgumentError(Zelk::Strings::format(
                L"Unexpected serialization item '%ls' found. Expected 'Filter'.", item.get_name().c_str()));
        ids.push_back(item.get_parameter(L"family_id").get_integer());
    }
    ExternalCommandEvent event(std::move(ids));
    deliver(environment, event, send);
}

void ExternalRequestsManager::select_files(const std::vector<std::wstring>& paths, const std::wstring& extension,
                                           std::vector<std::wstring>& selected)
{
    for (const std::wstring& path : paths)
        if (path.size() >= extension.size() &&
            path.compare(path.size() - extension.size(), extension.size(), extension) == 0 &&
            Zelk::IO::file_exists(path))
            selected.push_back(path);
}

std::vector<uint8_t> ExternalRequestsManager::read_whole_file(const std::wstring& path)
{
    return read_file_below(path, MAX_FILE_SIZE + 1);
}

} // namespace PVNCommon
