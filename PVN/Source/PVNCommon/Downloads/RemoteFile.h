// One file downloaded over HTTP or HTTPS: the constructor learns the body's length ("Content-Length") from a
// first request and opens a second that carries the body; the owner reads it in chunks. Every wait has a
// deadline on the reading thread: a first request that brings no body within 30 s is closed and the download
// goes on without a length; a read that gets nothing within 40 s closes the transfer and fails. A raised
// TransferAbort ends any wait at once the same way, with "Download of remote file '%ls' was cancelled.". A
// request that fails in the network layer (no connection, a broken TLS handshake, too many redirections)
// raises CarbonINetError with the library's error code. Certificates are always verified; redirections stay on
// http and https, at most five, never from https to http; the final status must be 200.
#pragma once

#include "Zelk_Core/CallErrors.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace PVNCommon
{

class TransferAbort;

// How long the first request and each read may wait for the server.
struct RemoteFileDeadlines
{
    int probe_ms = 30000;
    int read_ms = 40000;
};

class RemoteFile : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    class HTTPStatusError : public Zelk::Exception
    {
    public:
        HTTPStatusError(uint32_t status, const std::wstring& url);
        uint32_t get_status() const { return m_status; }
        const std::wstring& get_url() const { return m_url; }
        HTTPStatusError* clone() const override { return new HTTPStatusError(*this); }
        [[noreturn]] void raise() const override { throw HTTPStatusError(*this); }

    private:
        uint32_t m_status;
        std::wstring m_url;
    };

    // A network call of the transfer failed: the source text says what failed (the HTTP library's own words,
    // possibly empty), the status is the library's error code.
    class CarbonINetError : public Zelk::CarbonCallError
    {
    public:
        // Keeps the call text, the status and the message of the failed call.
        explicit CarbonINetError(const Zelk::CarbonCallError& error);
        const std::wstring& get_source() const { return get_call(); }
        CarbonINetError* clone() const override { return new CarbonINetError(*this); }
        [[noreturn]] void raise() const override { throw CarbonINetError(*this); }
    };

    using Deadlines = RemoteFileDeadlines;

    // An empty proxy host requests without a proxy, whatever the environment names; otherwise host (and the
    // port unless -1) serve plain and secure requests alike. The abort, when given, must outlive the object.
    RemoteFile(const std::wstring& url, const wchar_t* name, const std::wstring& proxy_host, int32_t proxy_port,
               const Deadlines& deadlines = Deadlines(), TransferAbort* abort = nullptr);
    ~RemoteFile() override;
    void release() override;
    void dispose() override;

    // Stores up to n bytes; 0 once at the end of the body (the transfer is then closed; a later call fails
    // with "Internal file handle was released for remote file '%ls'.").
    uint32_t read(uint32_t n, void* buffer);
    uint32_t get_content_length() const { return m_content_length; }
    const std::wstring& get_url() const { return m_url; }

    // The URL as requested: characters a URL may not hold are percent-escaped (as UTF-8), valid escapes are
    // kept as they are, and a "%" that starts no escape is escaped itself.
    static std::string normalize_url(const std::wstring& url);
    // Certificate authorities to trust instead of the system's (tests); empty restores the system's, or those that
    // SSL_CERT_FILE and SSL_CERT_DIR name, as for the library client.
    static void set_certificate_authorities(const std::string& file);

    struct Transfer;

private:
    // Starts the request; its reader drives it. Without `want_body` the request ends at the body's first byte.
    std::unique_ptr<Transfer> open_request(bool want_body);
    // A response that came: a failed transfer raises CarbonINetError, a status other than 200 HTTPStatusError.
    void check_response(Transfer& transfer) const;
    void close_stream();
    [[noreturn]] void throw_cancelled() const;

    std::wstring m_url;
    std::wstring m_name;
    std::string m_request_url;
    std::string m_proxy_host;
    int32_t m_proxy_port;
    Deadlines m_deadlines;
    TransferAbort* m_abort;
    std::unique_ptr<Transfer> m_stream;
    uint32_t m_content_length = 0;
    // The first request brought a body and its length: the transfer's response must announce the same.
    bool m_length_announced = false;
};

} // namespace PVNCommon
