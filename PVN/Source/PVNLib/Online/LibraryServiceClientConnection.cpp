// The library client's connection: the SOAP context made once with TLS, the connection of the running call made
// known to an abort, the transfers held to the call's deadline, and the fault log.
#include "PVNLib/Online/LibraryServiceClient.h"

#include "LibraryService/LibraryService.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace PVNLib
{

void LibraryServiceClient::set_aborted(bool aborted)
{
    if (aborted == m_aborted.load(std::memory_order_acquire))
        return;
    m_aborted.store(aborted, std::memory_order_release);
    if (aborted)
        m_execution_context.abort(&LibraryServiceClient::shut_connection_down, this);
    else
        m_execution_context.activate();
}

void LibraryServiceClient::shut_connection_down(Zelk::Threading::ExecutionContext*, void* client)
{
    auto* self = static_cast<LibraryServiceClient*>(client);
    std::lock_guard lock(self->m_socket_mutex);
    if (self->m_socket >= 0)
        ::shutdown(self->m_socket, SHUT_RDWR);
    if (self->m_wake_up >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(self->m_wake_up, &one, sizeof one);
    }
}

int LibraryServiceClient::open_connection(struct soap* soap, const char* endpoint, const char* host, int port)
{
    auto* self = static_cast<LibraryServiceClient*>(soap->user);
    if (self->is_aborted())
    {
        soap->error = SOAP_TCP_ERROR;
        return SOAP_INVALID_SOCKET;
    }
    return self->connect_abortably(soap, endpoint, host, port);
}

int LibraryServiceClient::close_connection(struct soap* soap, int socket)
{
    auto* self = static_cast<LibraryServiceClient*>(soap->user);
    std::lock_guard lock(self->m_socket_mutex);
    if (self->m_socket == socket)
        self->m_socket = -1;
    return self->m_runtime_close(soap, socket);
}

bool LibraryServiceClient::limit_wait(struct soap* soap)
{
    using namespace std::chrono;
    const auto left = duration_cast<microseconds>(m_call_deadline - steady_clock::now()).count();
    if (left <= 0)
        return false;
    // Negative: microseconds. A wait of the runtime never outlasts the call.
    const int wait = -static_cast<int>(std::min<long long>(left, 90LL * 1000 * 1000));
    soap->recv_timeout = wait;
    soap->send_timeout = wait;
    return true;
}

std::size_t LibraryServiceClient::receive_in_time(struct soap* soap, char* buffer, std::size_t length)
{
    auto* self = static_cast<LibraryServiceClient*>(soap->user);
    if (!self->limit_wait(soap))
        return 0;
    return self->m_runtime_receive(soap, buffer, length);
}

int LibraryServiceClient::send_in_time(struct soap* soap, const char* data, std::size_t length)
{
    auto* self = static_cast<LibraryServiceClient*>(soap->user);
    if (!self->limit_wait(soap))
        return soap->error = SOAP_EOF;
    return self->m_runtime_send(soap, data, length);
}

struct soap* LibraryServiceClient::get_soap(const std::wstring& failure)
{
    if (m_soap != nullptr)
        return m_soap;
    struct soap* soap = soap_new2(SOAP_IO_KEEPALIVE, SOAP_IO_KEEPALIVE);
    if (soap == nullptr)
        throw std::bad_alloc();
    LibraryService::apply_message_limits(soap);
    soap->recv_timeout = 90;
    soap->send_timeout = 90;
    soap->connect_timeout = 90;

    SoapCreatedCallback callback;
    void* argument;
    std::string ca_file;
    {
        std::lock_guard lock(m_settings_mutex);
        callback = m_soap_created_callback;
        argument = m_soap_created_argument;
        ca_file = m_ca_file;
    }
    try
    {
        if (callback != nullptr)
            callback(argument);
    }
    catch (...)
    {
        soap_free(soap);
        throw;
    }
    if (LibraryService::set_up_tls_client(soap, ca_file.empty() ? nullptr : ca_file.c_str()) != SOAP_OK)
    {
        log_fault(soap, true);
        soap_free(soap);
        throw DownloadStorageError(failure);
    }
    soap->user = this;
    soap->fopen = &LibraryServiceClient::open_connection;
    m_runtime_close = soap->fclosesocket;
    soap->fclosesocket = &LibraryServiceClient::close_connection;
    m_runtime_receive = soap->frecv;
    soap->frecv = &LibraryServiceClient::receive_in_time;
    m_runtime_send = soap->fsend;
    soap->fsend = &LibraryServiceClient::send_in_time;
    m_soap = soap;
    return soap;
}

void LibraryServiceClient::log_fault(struct soap* soap, bool with_location)
{
    if (m_soap_log == nullptr)
        return;
    soap_print_fault(soap, m_soap_log);
    if (with_location)
        soap_print_fault_location(soap, m_soap_log);
    std::fflush(m_soap_log);
}

} // namespace PVNLib
