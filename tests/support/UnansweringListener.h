// A listener on the loopback interface that never answers a connection attempt, as a host that drops it does:
// its queue of connections is full and nobody accepts.
#pragma once

#include "LoopbackSocket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace ParvaneTests
{

class UnansweringListener
{
public:
    UnansweringListener()
    {
        sockaddr_in address{};
        m_listener = listen_on_loopback(0, address);
        m_port = ntohs(address.sin_port);
        // A queue of length 0 holds one connection that nobody accepts; once it is there, the system drops
        // the next connection attempts.
        ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd connected{m_filler, POLLOUT, 0};
        ::poll(&connected, 1, 5000);
    }
    ~UnansweringListener()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    UnansweringListener(const UnansweringListener&) = delete;
    UnansweringListener& operator=(const UnansweringListener&) = delete;

    int port() const { return m_port; }

    // True while a connection attempt to the listener waits for its answer.
    bool is_attempted() const
    {
        char remote[32];
        std::snprintf(remote, sizeof remote, "0100007F:%04X 02", m_port);
        std::ifstream table("/proc/net/tcp");
        for (std::string line; std::getline(table, line);)
            if (line.find(remote) != std::string::npos)
                return true;
        return false;
    }

private:
    int m_listener = -1;
    int m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int m_port = 0;
};

} // namespace ParvaneTests
