#include "Zelk_Platform/LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Zelk::Platform
{

namespace
{

std::string system_error(const char* what, int code)
{
    return std::string(what) + ": " + std::strerror(code);
}

bool make_address(const std::string& path, sockaddr_un& address, std::string& error)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
    {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool same_user(int descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::geteuid();
}

// Waits for the descriptor to become ready for `events`; false on time-out or failure.
bool wait_ready(int descriptor, short events, int timeout_ms, std::string& error)
{
    pollfd entry{descriptor, events, 0};
    for (;;)
    {
        const int result = ::poll(&entry, 1, timeout_ms);
        if (result > 0)
            return true;
        if (result == 0)
        {
            error = "timed out";
            return false;
        }
        if (errno != EINTR)
        {
            error = system_error("poll", errno);
            return false;
        }
    }
}

} // namespace

LocalConnection::LocalConnection(LocalConnection&& other) noexcept : m_descriptor(other.m_descriptor)
{
    other.m_descriptor = -1;
}

LocalConnection& LocalConnection::operator=(LocalConnection&& other) noexcept
{
    if (this != &other)
    {
        close();
        m_descriptor = other.m_descriptor;
        other.m_descriptor = -1;
    }
    return *this;
}

LocalConnection::~LocalConnection()
{
    close();
}

bool LocalConnection::read(void* buffer, std::size_t size, int timeout_ms, std::string& error)
{
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0)
    {
        if (!wait_ready(m_descriptor, POLLIN, timeout_ms, error))
            return false;
        const ssize_t received = ::recv(m_descriptor, bytes, size, 0);
        if (received == 0)
        {
            error = "connection closed";
            return false;
        }
        if (received < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            error = system_error("recv", errno);
            return false;
        }
        bytes += received;
        size -= static_cast<std::size_t>(received);
    }
    return true;
}

bool LocalConnection::read(void* buffer, std::size_t size, std::chrono::steady_clock::time_point deadline,
                           std::string& error)
{
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            error = "timed out";
            return false;
        }
        if (!read(bytes, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1 << 30)), error))
            return false;
        ++bytes;
        --size;
        // What has arrived already is taken at once, up to the rest of the request.
        if (size > 0)
        {
            const ssize_t received = ::recv(m_descriptor, bytes, size, MSG_DONTWAIT);
            if (received > 0)
            {
                bytes += received;
                size -= static_cast<std::size_t>(received);
            }
            else if (received == 0)
            {
                error = "connection closed";
                return false;
            }
        }
    }
    return true;
}

bool LocalConnection::write(const void* data, std::size_t size, int timeout_ms, std::string& error)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        if (!wait_ready(m_descriptor, POLLOUT, timeout_ms, error))
            return false;
        const ssize_t sent = ::send(m_descriptor, bytes, size, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            error = system_error("send", errno);
            return false;
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void LocalConnection::close()
{
    if (m_descriptor != -1)
    {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

LocalListener::~LocalListener()
{
    close();
}

bool LocalListener::open(const std::string& path, std::string& error)
{
    close();
    sockaddr_un address;
    if (!make_address(path, address, error))
        return false;
    if (::pipe2(m_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        error = system_error("pipe2", errno);
        return false;
    }
    m_descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_descriptor == -1)
    {
        error = system_error("socket", errno);
        close();
        return false;
    }
    ::unlink(path.c_str());
    if (::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_descriptor, 8) != 0)
    {
        error = system_error("bind/listen", errno);
        close();
        return false;
    }
    m_path = path;
    return true;
}

bool LocalListener::accept(LocalConnection& connection, std::string& error)
{
    for (;;)
    {
        pollfd entries[2] = {{m_descriptor, POLLIN, 0}, {m_wake_pipe[0], POLLIN, 0}};
        const int result = ::poll(entries, 2, -1);
        if (result < 0)
        {
            if (errno == EINTR)
                continue;
            error = system_error("poll", errno);
            return false;
        }
        if (entries[1].revents != 0)
            return false;
        const int client = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (client == -1)
        {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
                continue;
            error = system_error("accept", errno);
            return false;
        }
        if (!same_user(client))
        {
            ::close(client);
            continue;
        }
        connection = LocalConnection(client);
        return true;
    }
}

void LocalListener::wake()
{
    if (m_wake_pipe[1] != -1)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake_pipe[1], &byte, 1);
    }
}

void LocalListener::close()
{
    if (m_descriptor != -1)
    {
        ::close(m_descriptor);
        m_descriptor = -1;
        ::unlink(m_path.c_str());
        m_path.clear();
    }
    for (int& end : m_wake_pipe)
        if (end != -1)
        {
            ::close(end);
            end = -1;
        }
}

bool connect_local(const std::string& path, LocalConnection& connection, std::string& error)
{
    sockaddr_un address;
    if (!make_address(path, address, error))
        return false;
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor == -1)
    {
        error = system_error("socket", errno);
        return false;
    }
    int result;
    do
        result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        error = system_error("connect", errno);
        ::close(descriptor);
        return false;
    }
    if (!same_user(descriptor))
    {
        error = "the listener runs as another user";
        ::close(descriptor);
        return false;
    }
    connection = LocalConnection(descriptor);
    return true;
}

} // namespace Zelk::Platform
