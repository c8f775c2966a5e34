// A server on the loopback interface that accepts every connection, reads what comes and never answers: a stalled
// server as a client meets it, in the middle of its TLS handshake or of its request. Counts the connections and
// the bytes received, and notes when a client closed its side.
#pragma once

#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ParvaneTests
{

class SilentServer
{
public:
    using Clock = std::chrono::steady_clock;

    SilentServer()
    {
        m_listener = listen_on_loopback(16, m_port);
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        m_thread = std::thread([this] { serve(); });
    }
    ~SilentServer()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t woken = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        for (const Connection& connection : m_connections)
            ::close(connection.socket);
        ::close(m_listener);
        ::close(m_stop);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return m_port; }
    std::string https_url() const { return "https://127.0.0.1:" + std::to_string(m_port); }

    std::size_t connections() const
    {
        std::lock_guard lock(m_mutex);
        return m_connections.size();
    }
    // Bytes received on the connection of that number (0 for the first).
    std::size_t received(std::size_t connection) const
    {
        std::lock_guard lock(m_mutex);
        return connection < m_connections.size() ? m_connections[connection].received : 0;
    }
    // When the client closed that connection; false while it is open.
    bool closed_at(std::size_t connection, Clock::time_point& when) const
    {
        std::lock_guard lock(m_mutex);
        if (connection >= m_connections.size() || !m_connections[connection].closed)
            return false;
        when = m_connections[connection].closed_at;
        return true;
    }

private:
    struct Connection
    {
        int socket;
        std::size_t received = 0;
        bool closed = false;
        Clock::time_point closed_at;
    };

    void serve()
    {
        for (;;)
        {
            std::vector<pollfd> waits{{m_stop, POLLIN, 0}, {m_listener, POLLIN, 0}};
            {
                std::lock_guard lock(m_mutex);
                for (const Connection& connection : m_connections)
                    waits.push_back({connection.closed ? -1 : connection.socket, POLLIN, 0});
            }
            if (::poll(waits.data(), waits.size(), -1) < 0 || waits[0].revents != 0)
                return;
            if (waits[1].revents != 0)
            {
                const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (socket < 0)
                    return;
                std::lock_guard lock(m_mutex);
                Connection accepted{};
                accepted.socket = socket;
                m_connections.push_back(accepted);
            }
            for (std::size_t index = 2; index < waits.size(); ++index)
            {
                if (waits[index].revents == 0)
                    continue;
                char buffer[4096];
                const ssize_t n = ::recv(waits[index].fd, buffer, sizeof buffer, 0);
                std::lock_guard lock(m_mutex);
                Connection& connection = m_connections[index - 2];
                if (n > 0)
                    connection.received += static_cast<std::size_t>(n);
                else
                {
                    connection.closed = true;
                    connection.closed_at = Clock::now();
                }
            }
        }
    }

    int m_listener = -1;
    int m_stop = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Connection> m_connections;
    std::thread m_thread;
};

} // namespace ParvaneTests
