// A plain HTTP server on the loopback interface for download tests: each path answers with a head and a body,
// optionally pausing after some bytes of the body and then closing or going on. A remote file asks twice (the
// length first, then the body): the pause is made on every second request of a path. A held answer stalls at
// its pause until the client closes the connection, and notes when it did. Counts the requests.
#pragma once

#include "Zelk_Core/Strings.h"
#include "support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace ParvaneApplicationTest
{

class LoopbackHttpServer
{
public:
    struct Answer
    {
        std::string head; // status line and headers, without the empty line
        std::string body;
        std::size_t pause_at = std::string::npos; // bytes of the body sent before the pause
        int pause_ms = 0;
        bool close_at_pause = false; // close after the pause instead of sending the rest
        bool hold = false;           // at the pause, wait for the client to close instead
    };

    // 200 with the body and its true length.
    static Answer ok(const std::string& body)
    {
        return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close", body};
    }

    explicit LoopbackHttpServer(std::map<std::string, Answer> answers) : m_answers(std::move(answers))
    {
        m_socket = ParvaneTests::listen_on_loopback(16, m_port);
        m_wake = ::eventfd(0, EFD_CLOEXEC);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer()
    {
        m_stop = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t woken = ::write(m_wake, &one, sizeof one);
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
        ::close(m_wake);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::wstring url(const std::string& path) const
    {
        return Zelk::Strings::from_utf8("http://127.0.0.1:" + std::to_string(m_port) + path);
    }
    std::size_t count(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts[path];
    }
    // When the client closed the connection of a held answer; false until it did.
    bool closed_at(std::chrono::steady_clock::time_point& when)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        when = m_closed_at;
        return m_closed;
    }

private:
    void serve()
    {
        while (!m_stop)
        {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            const std::string path = ParvaneTests::read_http_request_line(client).path;
            Answer answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close", ""};
            bool body_request = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                body_request = ++m_counts[path] % 2 == 0;
                const auto found = m_answers.find(path);
                if (found != m_answers.end())
                    answer = found->second;
            }
            const std::string head = answer.head + "\r\n\r\n";
            send_all(client, head);
            if (!body_request || answer.pause_at == std::string::npos || answer.pause_at >= answer.body.size())
                send_all(client, answer.body);
            else
            {
                send_all(client, answer.body.substr(0, answer.pause_at));
                if (answer.hold)
                {
                    wait_for_close(client);
                    ::close(client);
                    continue;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(answer.pause_ms));
                if (!answer.close_at_pause)
                    send_all(client, answer.body.substr(answer.pause_at));
            }
            ::close(client);
        }
    }
    // Reads until the client closes (or the server stops), then notes the time.
    void wait_for_close(int client)
    {
        char buffer[1024];
        for (;;)
        {
            pollfd waits[] = {{client, POLLIN, 0}, {m_wake, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 || waits[1].revents != 0)
                return;
            if (::recv(client, buffer, sizeof buffer, 0) <= 0)
                break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_closed_at = std::chrono::steady_clock::now();
    }
    static void send_all(int client, const std::string& data)
    {
        for (std::size_t sent = 0; sent < data.size();)
        {
            const ssize_t n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::map<std::string, Answer> m_answers;
    std::map<std::string, std::size_t> m_counts;
    std::mutex m_mutex;
    int m_socket = -1;
    int m_wake = -1;
    int m_port = 0;
    bool m_closed = false;
    std::chrono::steady_clock::time_point m_closed_at;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace ParvaneApplicationTest
