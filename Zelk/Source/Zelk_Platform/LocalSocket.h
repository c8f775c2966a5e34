// Local stream sockets between processes of one user: a listener on a path in a private folder and the
// connections it accepts or a client opens. Both ends check that the peer runs as the same user
// (SO_PEERCRED); every read and write waits at most a deadline, so that a stalled peer cannot block the
// other end for good; a listener's wait for the next client can be woken from another thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace Zelk::Platform
{

class LocalConnection
{
public:
    LocalConnection() = default;
    explicit LocalConnection(int descriptor) : m_descriptor(descriptor) {}
    LocalConnection(LocalConnection&& other) noexcept;
    LocalConnection& operator=(LocalConnection&& other) noexcept;
    LocalConnection(const LocalConnection&) = delete;
    LocalConnection& operator=(const LocalConnection&) = delete;
    ~LocalConnection();

    bool is_open() const { return m_descriptor != -1; }
    // Reads exactly `size` bytes; false (with `error` set) on end of stream, time-out or failure.
    bool read(void* buffer, std::size_t size, int timeout_ms, std::string& error);
    // The same, all bytes by a deadline however slowly they trickle in.
    bool read(void* buffer, std::size_t size, std::chrono::steady_clock::time_point deadline, std::string& error);
    // Writes all bytes; false (with `error` set) on time-out or failure.
    bool write(const void* data, std::size_t size, int timeout_ms, std::string& error);
    void close();

private:
    int m_descriptor = -1;
};

class LocalListener
{
public:
    LocalListener() = default;
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;
    ~LocalListener();

    // Binds and listens on `path` (a file left by an earlier instance is replaced; the caller holds the lock
    // that makes it the instance). False with `error` set on failure.
    bool open(const std::string& path, std::string& error);
    // Waits for a client of the same user; others are refused and the wait goes on. False when woken (or on
    // failure, with `error` set).
    bool accept(LocalConnection& connection, std::string& error);
    // Ends a wait in accept, now or when it comes; any thread.
    void wake();
    void close();

private:
    int m_descriptor = -1;
    int m_wake_pipe[2] = {-1, -1};
    std::string m_path;
};

// Connects to a listener of the same user; false with `error` set when there is none or the peer is another
// user's.
bool connect_local(const std::string& path, LocalConnection& connection, std::string& error);

} // namespace Zelk::Platform
