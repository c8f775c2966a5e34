#include "PVNCommon/RequestChannel.h"

#include "PVNCommon/ExternalRequests.h"

#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"
#include "Zelk_Platform/LocalSocket.h"
#include "Zelk_Platform/Processes.h"

#include <chrono>
#include <exception>

namespace PVNCommon
{

namespace
{

enum : uint32_t
{
    CODE_VERSION = 1,
    CODE_COMMAND = 2,
    CODE_FILTER = 3,
    CODE_NOTHING = 4,
    CODE_END = 5,
    CODE_SET_ACTIVE = 6,
    CODE_PROTOCOL = 7,
    CODE_URL = 8,
    CODE_PROJECT = 9,
};

constexpr uint32_t PROTOCOL_VERSION = 2;

[[noreturn]] void channel_error(const std::string& error)
{
    throw Zelk::RuntimeError(L"Request channel: " + Zelk::Strings::from_utf8(error) + L".");
}

[[noreturn]] void length_error(uint32_t length)
{
    throw Zelk::RuntimeError(Zelk::Strings::format(L"Unexpected request length %u.", length));
}

// Reads or writes all bytes of a connection within the channel's deadline; RuntimeError otherwise.
void read_exactly(Zelk::Platform::LocalConnection& connection, uint32_t size, void* buffer)
{
    std::string error;
    if (!connection.read(buffer, size, ServerPipe::TIMEOUT_MS, error))
        channel_error(error);
}

void write_all(Zelk::Platform::LocalConnection& connection, uint32_t size, const void* data)
{
    std::string error;
    if (!connection.write(data, size, ServerPipe::TIMEOUT_MS, error))
        channel_error(error);
}

// The text of a path or link as sent: its characters and the zero unit.
std::vector<uint32_t> code_units(const std::wstring& text)
{
    std::vector<uint32_t> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

bool starts_with(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::wstring get_request_channel_name()
{
    std::string error;
    const std::string folder = Zelk::Platform::private_runtime_folder("parvane", error);
    return folder.empty() ? std::wstring() : Zelk::IO::from_native_path(folder + "/ParvaneRequests");
}

// ---- Server pipe ----

struct ServerPipe::Implementation
{
    std::string path;
    Zelk::Platform::LocalListener listener;
};

namespace
{

// A connected client: each request's bytes must all arrive by its deadline.
class SocketSource : public RequestSource
{
public:
    explicit SocketSource(Zelk::Platform::LocalConnection connection) : m_connection(std::move(connection)) {}
    void begin_request() override
    {
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerPipe::TIMEOUT_MS);
    }
    void read(uint32_t size, void* buffer) override
    {
        std::string error;
        if (!m_connection.read(buffer, size, m_deadline, error))
            channel_error(error);
    }
    void write(uint32_t size, const void* data) override { write_all(m_connection, size, data); }

private:
    Zelk::Platform::LocalConnection m_connection;
    std::chrono::steady_clock::time_point m_deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerPipe::TIMEOUT_MS);
};

} // namespace

ServerPipe::ServerPipe(const std::wstring& name) : m_implementation(std::make_unique<Implementation>())
{
    m_implementation->path = Zelk::IO::to_native_path(name);
}

ServerPipe::~ServerPipe()
{
    prepare_destruction();
}

void ServerPipe::release()
{
    if (m_implementation)
        m_implementation->listener.close();
    Zelk::Object::release();
}

void ServerPipe::dispose()
{
    m_implementation.reset();
}

void ServerPipe::open()
{
    std::string error;
    if (m_implementation->path.empty())
        channel_error("no private folder for the channel");
    if (!m_implementation->listener.open(m_implementation->path, error))
        channel_error(error);
}

std::unique_ptr<RequestSource> ServerPipe::wait_for_client()
{
    std::string error;
    Zelk::Platform::LocalConnection connection;
    if (m_implementation->listener.accept(connection, error))
        return std::make_unique<SocketSource>(std::move(connection));
    if (!error.empty())
        Zelk::Kernel::log_message(L"[PVN::ExternalRequestsManager] The request channel stopped: " +
                                  Zelk::Strings::from_utf8(error) + L"\n");
    return nullptr;
}

void ServerPipe::wake()
{
    m_implementation->listener.wake();
}

// ---- Client pipe ----

struct ClientPipe::Implementation
{
    std::string path;
    Zelk::Platform::LocalConnection connection;
};

ClientPipe::ClientPipe(const std::wstring& name) : m_implementation(std::make_unique<Implementation>())
{
    m_implementation->path = Zelk::IO::to_native_path(name);
}

ClientPipe::~ClientPipe()
{
    prepare_destruction();
}

void ClientPipe::release()
{
    if (m_implementation)
        m_implementation->connection.close();
    Zelk::Object::release();
}

void ClientPipe::dispose()
{
    m_implementation.reset();
}

bool ClientPipe::connect(int /*mode*/)
{
    std::string error;
    if (m_implementation->path.empty())
        return false;
    if (Zelk::Platform::connect_local(m_implementation->path, m_implementation->connection, error))
        return true;
    Zelk::Kernel::log_message(L"No running instance answers: " + Zelk::Strings::from_utf8(error) + L"\n");
    return false;
}

void ClientPipe::read(uint32_t size, void* buffer)
{
    read_exactly(m_implementation->connection, size, buffer);
}

void ClientPipe::write(uint32_t size, const void* data)
{
    write_all(m_implementation->connection, size, data);
}

// ---- Server side ----

bool ExternalRequestsTask::equals(const Zelk::OS::Task& other) const
{
    return dynamic_cast<const ExternalRequestsTask*>(&other) != nullptr;
}

bool ExternalRequestsTask::process(Zelk::OS::Environment& environment)
{
    const Zelk::Kernel::GuardedFunction serve = [](void* task) {
        static_cast<ExternalRequestsTask*>(task)->read_requests();
    };
    for (;;)
    {
        // The guarded call reports whatever ended the serving and hands it over as a framework exception.
        Zelk::Exception* caught = nullptr;
        if (Zelk::Kernel::guarded_call(serve, this, &caught))
            break;
        const std::unique_ptr<Zelk::Exception> failure(caught);
        if (failure != nullptr)
            m_target->post_event(ExternalRequestTaskExceptionEvent(*failure));
    }
    environment.remove_task(*this);
    return true;
}

void ExternalRequestsTask::read_requests()
{
    Zelk::Threading::set_thread_priority(Zelk::Threading::get_current_thread(), REQUEST_THREAD_PRIORITY);
    // One connection at a time, in the order they came: a client that stalls is cut at its request's deadline.
    while (std::unique_ptr<RequestSource> source = m_pipe->wait_for_client())
    {
        if (m_manager->is_stop_requested())
            return;
        try
        {
            serve_requests(*source, m_manager->get_application_environment(), *m_target,
                           [this] { return m_manager->is_stop_requested(); });
        }
        catch (...)
        {
            // The connection ends before the failure goes on to the task.
            source.reset();
            throw;
        }
    }
}

namespace
{

std::wstring read_path(RequestSource& source, uint32_t byte_length)
{
    if (byte_length == 0)
        throw Zelk::StateError(L"Unexpected empty filename.");
    if (byte_length / 4 > ExternalRequestsTask::MAX_PATH_LENGTH + 1)
        length_error(byte_length);
    // The bytes land in zeroed code units, the last one partly filled when the length is no multiple of 4;
    // the path ends at the first zero unit.
    std::vector<uint32_t> units(byte_length / 4 + 2, 0);
    source.read(byte_length, units.data());
    std::wstring path;
    for (uint32_t unit : units)
    {
        if (unit == 0)
            break;
        path.push_back(static_cast<wchar_t>(unit));
    }
    return path;
}

} // namespace

void serve_requests(RequestSource& source, Zelk::OS::Environment& application, Zelk::OS::Environment& target,
                    const std::function<bool()>& stopped)
{
    const auto read_number = [&] {
        uint32_t value = 0;
        source.read(4, &value);
        return value;
    };
    const auto read_content = [&](uint32_t size) {
        if (size > ExternalRequestsManager::MAX_FILE_SIZE)
            length_error(size);
        std::vector<uint8_t> content(size);
        if (size > 0)
            source.read(size, content.data());
        return content;
    };
    while (!stopped || !stopped())
    {
        source.begin_request();
        const uint32_t code = read_number();
        switch (code)
        {
        case CODE_VERSION:
        {
            const PVNLib::Version& version = PVNLib::get_application_version();
            const uint32_t numbers[2] = {static_cast<uint32_t>(version.get_major()),
                                         static_cast<uint32_t>(version.get_minor())};
            source.write(8, numbers);
            break;
        }
        case CODE_COMMAND:
        {
            const uint32_t size = read_number();
            if (size == 0)
                throw Zelk::StateError(L"Unexpected empty command.");
            const std::vector<uint8_t> document = read_content(size);
            Zelk::IO::MemoryStream stream;
            Zelk::IO::StreamCloser closer(stream);
            stream.write(document.size(), document.data());
            stream.seek(0, 0);
            ExternalRequestsManager::dispatch_command_document(application, stream, false);
            closer.close();
            break;
        }
        case CODE_FILTER:
        {
            std::wstring path = read_path(source, read_number());
            std::vector<uint8_t> content = read_content(read_number());
            target.post_event(ExternalFilterLoadEvent(std::move(path), std::move(content)));
            break;
        }
        case CODE_NOTHING:
            break;
        case CODE_END:
            return;
        case CODE_SET_ACTIVE:
            target.post_event(ExternalSetActiveEvent());
            break;
        case CODE_PROTOCOL:
            source.write(4, &PROTOCOL_VERSION);
            break;
        case CODE_URL:
        {
            const uint32_t count = read_number();
            if (count == 0)
                throw Zelk::StateError(L"Unexpected empty URL.");
            if (count > ExternalRequestsManager::MAX_URL_LENGTH + 1)
                length_error(count);
            std::vector<uint32_t> units(count, 0);
            source.read(count * 4, units.data());
            std::wstring url;
            for (uint32_t unit : units)
            {
                if (unit == 0)
                    break;
                url.push_back(static_cast<wchar_t>(unit));
            }
            ExternalRequestsManager::dispatch_url(application, url, false);
            break;
        }
        case CODE_PROJECT:
            target.post_event(ExternalProjectLoadEvent(read_path(source, read_number())));
            break;
        default:
            throw Zelk::Exception(Zelk::Strings::format(L"Unexpected protocol command (%u).", code));
        }
    }
}

// ---- Client side ----

bool check_channel_versions(ClientPipe& pipe)
{
    pipe.write_number(CODE_VERSION);
    uint32_t numbers[2] = {0, 0};
    pipe.read(8, numbers);
    if (numbers[0] == 1 && numbers[1] <= 8)
    {
        pipe.write_number(CODE_END);
        PVNLib::Version server;
        server.set(static_cast<int32_t>(numbers[0]), static_cast<int32_t>(numbers[1]));
        Zelk::Kernel::log_message(Zelk::Strings::format(
            L"Cannot open filter: the component version (%ls) doesn't match the main program version (%ls). "
            L"Please reinstall Parvane.\n",
            PVNLib::get_application_version().to_string().c_str(), server.to_string().c_str()));
        return false;
    }
    pipe.write_number(CODE_PROTOCOL);
    uint32_t protocol = 0;
    pipe.read(4, &protocol);
    if (protocol > 1)
        return true;
    pipe.write_number(CODE_END);
    Zelk::Kernel::log_message(Zelk::Strings::format(
        L"Cannot open filter: the component protocol version (%u) doesn't match the main program version (%u). "
        L"Please reinstall Parvane.\n",
        protocol, PROTOCOL_VERSION));
    return false;
}

namespace
{

// One connection to the running instance for the life of the object; `ready` after a good handshake.
class Connection
{
public:
    explicit Connection(const std::wstring& channel) : m_pipe(channel), m_guard(m_pipe)
    {
        ready = m_pipe.connect(1) && check_channel_versions(m_pipe);
    }
    ~Connection() = default;
    ClientPipe& pipe() { return m_pipe; }
    void send_path(uint32_t code, const std::wstring& path)
    {
        const std::vector<uint32_t> units = code_units(Zelk::IO::get_absolute_path(path));
        m_pipe.write_number(code);
        m_pipe.write_number(static_cast<uint32_t>(units.size() * 4));
        m_pipe.write(static_cast<uint32_t>(units.size() * 4), units.data());
    }
    void send_bytes(const std::vector<uint8_t>& bytes)
    {
        m_pipe.write_number(static_cast<uint32_t>(bytes.size()));
        if (!bytes.empty())
            m_pipe.write(static_cast<uint32_t>(bytes.size()), bytes.data());
    }
    bool ready = false;

private:
    ClientPipe m_pipe;
    Zelk::ReleaseGuard m_guard;
};

} // namespace

bool forward_to_running_instance(bool& forwarded)
{
    return forward_to_running_instance(forwarded, Zelk::Kernel::get_arguments(), get_request_channel_name());
}

bool forward_to_running_instance(bool& forwarded, const std::vector<std::wstring>& arguments,
                                 const std::wstring& channel)
{
    forwarded = false;
    const std::wstring* url = nullptr;
    for (const std::wstring& argument : arguments)
        if (starts_with(argument, L"parvane://"))
            url = &argument;
    if (url != nullptr && url->size() > ExternalRequestsManager::MAX_URL_LENGTH)
    {
        forwarded = true;
        throw Zelk::RuntimeError(Zelk::Strings::format(
            L"Unexpected URL '%ls'.", url->substr(0, ExternalRequestsManager::MAX_URL_LENGTH).c_str()));
    }
    std::vector<std::wstring> commands;
    std::vector<std::wstring> filters;
    std::vector<std::wstring> projects;
    ExternalRequestsManager::select_files(arguments, L".pvcmd", commands);
    ExternalRequestsManager::select_files(arguments, L".pvxml", filters);
    ExternalRequestsManager::select_files(arguments, L".pvproj", projects);
    forwarded = url != nullptr || !commands.empty() || !filters.empty() || !projects.empty();
    if (!forwarded)
        return true;

    // The link, each command document and the filter files and the project files each go over a connection of
    // their own, one after the other; the running instance serves them in that order.
    if (url != nullptr)
    {
        Connection connection(channel);
        if (!connection.ready)
            return false;
        const std::vector<uint32_t> units = code_units(*url);
        connection.pipe().write_number(CODE_URL);
        connection.pipe().write_number(static_cast<uint32_t>(units.size()));
        connection.pipe().write(static_cast<uint32_t>(units.size() * 4), units.data());
        connection.pipe().write_number(CODE_END);
    }
    for (const std::wstring& path : commands)
    {
        const std::vector<uint8_t> document = ExternalRequestsManager::read_whole_file(path);
        Connection connection(channel);
        if (!connection.ready)
            return false;
        connection.pipe().write_number(CODE_COMMAND);
        connection.send_bytes(document);
        connection.pipe().write_number(CODE_END);
    }
    if (!filters.empty())
    {
        Connection connection(channel);
        if (!connection.ready)
            return false;
        for (const std::wstring& path : filters)
        {
            const std::vector<uint8_t> content = ExternalRequestsManager::read_whole_file(path);
            connection.send_path(CODE_FILTER, path);
            connection.send_bytes(content);
        }
        connection.pipe().write_number(CODE_END);
    }
    if (!projects.empty())
    {
        Connection connection(channel);
        if (!connection.ready)
            return false;
        for (const std::wstring& path : projects)
        {
            ExternalRequestsManager::read_whole_file(path);
            connection.send_path(CODE_PROJECT, path);
        }
        connection.pipe().write_number(CODE_END);
    }
    return true;
}

bool activate_running_instance()
{
    return activate_running_instance(get_request_channel_name());
}

bool activate_running_instance(const std::wstring& channel)
{
    Connection connection(channel);
    if (!connection.ready)
        return false;
    connection.pipe().write_number(CODE_SET_ACTIVE);
    connection.pipe().write_number(CODE_END);
    return true;
}

} // namespace PVNCommon
