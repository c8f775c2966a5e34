// A TCP socket listening on 127.0.0.1 at a port the system chooses, for the tests' servers, proxies and listeners,
// and the head of an HTTP request that such a server reads.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace ParvaneTests
{

// The listening socket (closed on exec); `address` receives where it listens, the port included. Raises when the
// system refuses the socket.
inline int listen_on_loopback(int backlog, sockaddr_in& address)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket, backlog) != 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        if (socket >= 0)
            ::close(socket);
        throw std::runtime_error("no listening socket on the loopback interface");
    }
    return socket;
}

// The port of a new listening socket on 127.0.0.1 (see above).
inline int listen_on_loopback(int backlog, int& port)
{
    sockaddr_in address{};
    const int socket = listen_on_loopback(backlog, address);
    port = ntohs(address.sin_port);
    return socket;
}

// The request line ("GET /path HTTP/1.1") and the path it names.
struct HttpRequestLine
{
    std::string line;
    std::string path;
};

// Reads from the client up to the blank line that ends the request's head (or until the client stops sending)
// and answers its first line.
inline HttpRequestLine read_http_request_line(int client)
{
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos)
    {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    HttpRequestLine head;
    head.line = request.substr(0, request.find("\r\n"));
    const std::size_t space = head.line.find(' ');
    head.path = head.line.substr(space + 1, head.line.rfind(' ') - space - 1);
    return head;
}

} // namespace ParvaneTests
