// Connects a gSOAP context to one end of a socket pair in place of the network, so that a test sees
// the whole HTTP request that a call sends and answers it with a canned response.
#pragma once

#include "LibraryService/LibraryService.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

namespace LibraryServiceTest
{

class WireCapture
{
public:
    explicit WireCapture(struct soap* soap) : m_soap(soap)
    {
        soap->user = this;
        soap->fopen = &WireCapture::open;
    }
    ~WireCapture()
    {
        if (m_peer >= 0)
            ::shutdown(m_peer, SHUT_RDWR); // ends a write that nobody reads any more
        if (m_writer.joinable())
            m_writer.join();
        if (m_peer >= 0)
            ::close(m_peer);
    }
    WireCapture(const WireCapture&) = delete;
    WireCapture& operator=(const WireCapture&) = delete;

    // The endpoint that the call connected to.
    const std::string& endpoint() const { return m_endpoint; }

    // The HTTP request that the call sent: head and body (as long as its Content-Length says).
    std::string request()
    {
        std::string text;
        char buffer[65536];
        while (m_peer >= 0 && !complete(text))
        {
            pollfd ready{m_peer, POLLIN, 0};
            if (::poll(&ready, 1, 5000) <= 0)
                break;
            const ssize_t got = ::read(m_peer, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    // Sends the response text to the context, from a thread of its own so that a response larger than
    // the socket's buffer does not wait for the reader, and then closes the writing side.
    void respond(std::string response)
    {
        if (m_writer.joinable())
            m_writer.join();
        if (m_peer < 0)
            return;
        m_writer = std::thread([peer = m_peer, text = std::move(response)] {
            std::size_t sent = 0;
            while (sent < text.size())
            {
                const ssize_t put = ::send(peer, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += static_cast<std::size_t>(put);
            }
            ::shutdown(peer, SHUT_WR);
        });
    }

private:
    static bool complete(const std::string& text)
    {
        const auto end_of_head = text.find("\r\n\r\n");
        if (end_of_head == std::string::npos)
            return false;
        const auto length = text.find("Content-Length: ");
        if (length == std::string::npos || length > end_of_head)
            return false;
        return text.size() - end_of_head - 4 >= std::stoul(text.substr(length + 16));
    }

    static SOAP_SOCKET open(struct soap* soap, const char* endpoint, const char*, int)
    {
        auto* self = static_cast<WireCapture*>(soap->user);
        self->m_endpoint = endpoint;
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        {
            soap->error = SOAP_TCP_ERROR;
            return SOAP_INVALID_SOCKET;
        }
        if (self->m_writer.joinable())
            self->m_writer.join();
        if (self->m_peer >= 0)
            ::close(self->m_peer);
        self->m_peer = ends[1];
        return ends[0];
    }

    struct soap* m_soap;
    int m_peer = -1;
    std::string m_endpoint;
    std::thread m_writer;
};

// The value of an HTTP header in a request or response head, empty when missing.
inline std::string http_header(const std::string& message, const std::string& name)
{
    const std::string head = message.substr(0, message.find("\r\n\r\n"));
    std::size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos)
    {
        at += 2;
        if (strncasecmp(head.c_str() + at, (name + ":").c_str(), name.size() + 1) == 0)
        {
            std::size_t value = at + name.size() + 1;
            while (value < head.size() && head[value] == ' ')
                ++value;
            return head.substr(value, head.find("\r\n", value) - value);
        }
    }
    return {};
}

// The body of an HTTP message.
inline std::string http_body(const std::string& message)
{
    const auto end_of_head = message.find("\r\n\r\n");
    return end_of_head == std::string::npos ? std::string() : message.substr(end_of_head + 4);
}

// An HTTP 200 response carrying a SOAP 1.1 envelope with the given body content.
inline std::string soap_response(const std::string& body_content, const std::string& status = "200 OK")
{
    const std::string envelope = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                             "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
                                             " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:ns1=\"") +
                                 LibraryService::service_namespace() + "\"><soap:Body>" + body_content +
                                 "</soap:Body></soap:Envelope>";
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(envelope.size()) +
           "\r\nConnection: close\r\n\r\n" + envelope;
}

} // namespace LibraryServiceTest
