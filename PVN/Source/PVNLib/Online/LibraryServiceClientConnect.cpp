// The library client's own connect. The runtime's connect waits inside itself until the host or the proxy
// answers or its deadline passes, out of an abort's reach while they never answer; here the host name is resolved
// on a thread of its own, the socket connects without blocking, the proxy is asked for its tunnel and the TLS handshake runs, all waiting on the socket
// together with a wake-up descriptor that an abort writes to. The connected socket and its TLS session are then the
// runtime's, as if its own connect had made them, with the certificate verified against the context's
// authorities and the host.
#include "PVNLib/Online/LibraryServiceClient.h"

#include "LibraryService/LibraryService.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace PVNLib
{

namespace
{

using Clock = std::chrono::steady_clock;

enum class Wait
{
    Ready,
    WokenUp,
    TimedOut,
    Failed
};

// Waits until the socket has one of the events, the wake-up descriptor is written to, or the deadline passes.
Wait wait_for(int socket, short events, int wake_up, Clock::time_point deadline)
{
    for (;;)
    {
        int timeout = -1;
        if (deadline != Clock::time_point::max())
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return Wait::TimedOut;
            timeout = static_cast<int>(std::min<long long>(left + 1, INT_MAX));
        }
        pollfd descriptors[2] = {{socket, events, 0}, {wake_up, POLLIN, 0}};
        const int ready = ::poll(descriptors, 2, timeout);
        if (ready < 0 && errno != EINTR)
            return Wait::Failed;
        if (ready <= 0)
            continue;
        if (descriptors[1].revents != 0)
            return Wait::WokenUp;
        if (descriptors[0].revents != 0)
            return Wait::Ready;
    }
}

int fail(struct soap* soap, const char* reason, int code)
{
    soap_set_sender_error(soap, "Connection", reason, code);
    return SOAP_INVALID_SOCKET;
}

const char* reason_of(Wait wait, const char* failed)
{
    switch (wait)
    {
    case Wait::WokenUp:
        return "The connection was aborted.";
    case Wait::TimedOut:
        return "The connection timed out.";
    default:
        return failed;
    }
}

// One resolution of a host name, shared by the connecting call and the thread that resolves: whichever lets go of
// it last frees it, so a call that an abort ended leaves the thread nothing freed to touch.
struct Resolution
{
    std::string host;
    std::string service;
    LibraryServiceClient::NameResolver resolver = nullptr;
    // Written once the answer is in.
    int answered = -1;
    std::mutex mutex;
    bool finished = false;
    int status = 0;
    addrinfo* addresses = nullptr;

    ~Resolution()
    {
        if (addresses != nullptr)
            ::freeaddrinfo(addresses);
        if (answered >= 0)
            ::close(answered);
    }

    void run()
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int result = resolver(host.c_str(), service.c_str(), &hints, &found);
        std::lock_guard lock(mutex);
        status = result;
        addresses = found;
        finished = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(answered, &one, sizeof one);
    }
};

// The addresses of the host, owned by the caller; null with the context's error set when the name cannot be
// resolved or the wait ends first. The resolver's own timeouts are out of an abort's reach, so the call waits for
// its answer together with the wake-up descriptor and, woken up, leaves the resolution to end by itself.
addrinfo* resolve(struct soap* soap, const char* host, int port, int wake_up, Clock::time_point deadline,
                  LibraryServiceClient::NameResolver resolver)
{
    auto resolution = std::make_shared<Resolution>();
    resolution->host = host;
    resolution->service = std::to_string(port);
    resolution->resolver = resolver != nullptr ? resolver : &::getaddrinfo;
    resolution->answered = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (resolution->answered < 0)
    {
        fail(soap, "No wake-up descriptor.", SOAP_TCP_ERROR);
        return nullptr;
    }
    Wait wait = Wait::Ready;
    try
    {
        std::thread([resolution] { resolution->run(); }).detach();
        wait = wait_for(resolution->answered, POLLIN, wake_up, deadline);
    }
    catch (const std::system_error&)
    {
        // No thread to spare: the resolution runs here, out of an abort's reach.
        resolution->run();
    }
    std::lock_guard lock(resolution->mutex);
    if (!resolution->finished || resolution->status != 0 || resolution->addresses == nullptr)
    {
        fail(soap, reason_of(resolution->finished ? Wait::Failed : wait, "The host name cannot be resolved."),
             SOAP_TCP_ERROR);
        return nullptr;
    }
    return std::exchange(resolution->addresses, nullptr);
}

// A non-blocking TCP connection to the first address of the host that answers.
int connect_socket(struct soap* soap, const char* host, int port, int wake_up,
                   LibraryServiceClient::NameResolver resolver, Clock::time_point deadline)
{
    addrinfo* addresses = resolve(soap, host, port, wake_up, deadline, resolver);
    if (addresses == nullptr)
        return SOAP_INVALID_SOCKET;

    int connected = SOAP_INVALID_SOCKET;
    Wait wait = Wait::Failed;
    for (const addrinfo* address = addresses; address != nullptr; address = address->ai_next)
    {
        const int socket =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (socket < 0)
            continue;
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        wait = Wait::Failed;
        if (::connect(socket, address->ai_addr, address->ai_addrlen) == 0)
            wait = Wait::Ready;
        else if (errno == EINPROGRESS)
        {
            wait = wait_for(socket, POLLOUT, wake_up, deadline);
            int error = 0;
            socklen_t size = sizeof error;
            if (wait == Wait::Ready && (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0))
            {
                soap->errnum = error;
                wait = Wait::Failed;
            }
        }
        else
            soap->errnum = errno;
        if (wait == Wait::Ready)
        {
            connected = socket;
            break;
        }
        ::close(socket);
        if (wait == Wait::WokenUp || wait == Wait::TimedOut)
            break;
    }
    ::freeaddrinfo(addresses);
    if (connected < 0)
        return fail(soap, reason_of(wait, "The host refused the connection or cannot be reached."), SOAP_TCP_ERROR);
    return connected;
}

// Asks the proxy on the connected socket for a tunnel to the host; false with the context's error set when
// the proxy refuses it or the wait ends.
bool open_tunnel(struct soap* soap, int socket, const char* host, int port, int wake_up, Clock::time_point deadline)
{
    const std::string authority =
        (std::strchr(host, ':') != nullptr ? "[" + std::string(host) + "]" : std::string(host)) + ":" +
        std::to_string(port);
    const std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
    Wait wait = Wait::Ready;
    for (std::size_t sent = 0; sent < request.size() && wait == Wait::Ready;)
    {
        const ssize_t written = ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (written > 0)
            sent += static_cast<std::size_t>(written);
        else if (written < 0 && (errno == EAGAIN || errno == EINTR))
            wait = wait_for(socket, POLLOUT, wake_up, deadline);
        else
            wait = Wait::Failed;
    }
    // The answer's head, read a byte at a time so that nothing of the TLS session is taken with it.
    std::string answer;
    while (wait == Wait::Ready && answer.find("\r\n\r\n") == std::string::npos)
    {
        char byte;
        const ssize_t got = ::recv(socket, &byte, 1, 0);
        if (got == 1)
            answer += byte;
        else if (got < 0 && (errno == EAGAIN || errno == EINTR))
            wait = wait_for(socket, POLLIN, wake_up, deadline);
        else
            wait = Wait::Failed;
        if (answer.size() > 8192)
            wait = Wait::Failed;
    }
    const bool accepted = wait == Wait::Ready && answer.compare(0, 5, "HTTP/") == 0 &&
                          answer.find(' ') != std::string::npos && answer.compare(answer.find(' ') + 1, 3, "200") == 0;
    if (!accepted)
        fail(soap, reason_of(wait, "The proxy refused the tunnel."), SOAP_TCP_ERROR);
    return accepted;
}

// The TLS session over the connected socket, its handshake done and the server's certificate verified; null
// with the context's error set otherwise.
SSL* secure(struct soap* soap, int socket, const char* host, int port, int wake_up, Clock::time_point deadline)
{
    if (soap->ctx == nullptr || LibraryService::check_host_of_connection(soap, host) != SOAP_OK)
    {
        if (soap->error == SOAP_OK)
            soap_set_sender_error(soap, "Connection", "TLS is not set up.", SOAP_SSL_ERROR);
        return nullptr;
    }
    SSL* ssl = SSL_new(soap->ctx);
    if (ssl == nullptr || SSL_set_fd(ssl, socket) != 1 ||
        (!LibraryService::is_ip_address(host) && SSL_set_tlsext_host_name(ssl, host) != 1))
    {
        SSL_free(ssl);
        fail(soap, "The TLS session cannot be made.", SOAP_SSL_ERROR);
        return nullptr;
    }
    if (soap->session != nullptr && soap->session_port == port && std::strcmp(soap->session_host, host) == 0)
        SSL_set_session(ssl, soap->session);

    for (;;)
    {
        const int done = SSL_connect(ssl);
        if (done == 1)
            break;
        const int error = SSL_get_error(ssl, done);
        const short events = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        const Wait wait = events != 0 ? wait_for(socket, events, wake_up, deadline) : Wait::Failed;
        if (wait != Wait::Ready)
        {
            const long verified = SSL_get_verify_result(ssl);
            const bool name_mismatch =
                verified == X509_V_ERR_HOSTNAME_MISMATCH || verified == X509_V_ERR_IP_ADDRESS_MISMATCH;
            SSL_free(ssl);
            fail(soap,
                 name_mismatch ? "The server's certificate does not match its name."
                               : reason_of(wait, "The TLS handshake failed."),
                 wait == Wait::Failed ? SOAP_SSL_ERROR : SOAP_TCP_ERROR);
            return nullptr;
        }
    }
    // The context asks for the peer's verification; a session without a verified certificate is never used.
    X509* certificate = SSL_get1_peer_certificate(ssl);
    const long result = SSL_get_verify_result(ssl);
    const bool verified = certificate != nullptr && result == X509_V_OK;
    X509_free(certificate);
    if (!verified)
    {
        const bool name_mismatch = result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH;
        SSL_free(ssl);
        fail(soap,
             name_mismatch ? "The server's certificate does not match its name."
                           : "The server's certificate is not verified.",
             SOAP_SSL_ERROR);
        return nullptr;
    }
    return ssl;
}

} // namespace

int LibraryServiceClient::connect_abortably(struct soap* soap, const char* endpoint, const char* host, int port)
{
    soap->imode &= ~SOAP_ENC_SSL;
    soap->omode &= ~SOAP_ENC_SSL;
    const int wake_up = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_up < 0)
        return fail(soap, "No wake-up descriptor.", SOAP_TCP_ERROR);
    {
        std::lock_guard lock(m_socket_mutex);
        m_wake_up = wake_up;
    }
    // An abort that came before the wake-up descriptor was known.
    const bool proxied = soap->proxy_host != nullptr && *soap->proxy_host != '\0';
    const bool secured = ::strncasecmp(endpoint, "https:", 6) == 0;
    NameResolver resolver;
    {
        std::lock_guard lock(m_settings_mutex);
        resolver = m_name_resolver;
    }
    // Every step of the connection waits within the call's deadline.
    const Clock::time_point deadline = m_call_deadline;
    int socket = is_aborted() ? fail(soap, "The connection was aborted.", SOAP_TCP_ERROR)
                 : proxied    ? connect_socket(soap, soap->proxy_host, soap->proxy_port, wake_up, resolver, deadline)
                              : connect_socket(soap, host, port, wake_up, resolver, deadline);
    // Over HTTP a proxy takes the requests themselves; over HTTPS it carries a tunnel to the host.
    if (soap_valid_socket(socket) && proxied && secured && !open_tunnel(soap, socket, host, port, wake_up, deadline))
    {
        ::close(socket);
        socket = SOAP_INVALID_SOCKET;
    }
    if (soap_valid_socket(socket) && secured)
    {
        SSL* ssl = secure(soap, socket, host, port, wake_up, deadline);
        if (ssl == nullptr)
        {
            ::close(socket);
            socket = SOAP_INVALID_SOCKET;
        }
        else
        {
            if (soap->ssl != nullptr)
                SSL_free(soap->ssl);
            soap->ssl = ssl;
            soap->bio = SSL_get_rbio(ssl);
            soap->imode |= SOAP_ENC_SSL;
            soap->omode |= SOAP_ENC_SSL;
        }
    }
    if (soap_valid_socket(socket))
        soap->error = SOAP_OK;

    std::lock_guard lock(m_socket_mutex);
    m_wake_up = -1;
    ::close(wake_up);
    if (soap_valid_socket(socket))
    {
        m_socket = socket;
        // An abort that came while the connection was being made.
        if (is_aborted())
            ::shutdown(socket, SHUT_RDWR);
    }
    return socket;
}

} // namespace PVNLib
