#include "PVNCommon/Downloads/RemoteFile.h"

#include "PVNCommon/Downloads/TransferAbort.h"

#include "Zelk_Core/Strings.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <mutex>

namespace PVNCommon
{

namespace
{

std::mutex g_settings_mutex;
std::string g_certificate_authorities;

void initialize_curl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters a URL may hold as they are (RFC 2396): letters, digits, the marks, the reserved characters and "#",
// which delimits the fragment of a URL reference.
bool is_url_character(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("-_.!~*'();/?:@&=+$,#", c) != nullptr && c != '\0';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_utf8(const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size();)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        uint32_t value = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF)
            length = 2, value = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3, value = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, value = c & 0x07;
        else
            return false;
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// A strict decimal "Content-Length": digits only, at most 4294967295.
bool parse_length(const std::string& text, uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t number = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

std::string trim(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

} // namespace

struct RemoteFile::Transfer
{
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string body;       // received and not yet read
    std::size_t offset = 0; // read position in body
    bool done = false;
    CURLcode result = CURLE_OK;
    std::string length_field;              // "Content-Length" of the latest response
    char error_text[CURL_ERROR_SIZE] = {}; // the library's words for a failed transfer
    bool has_length = false;
    bool stop_at_body = false;
    bool body_started = false;
    bool checked = false; // the response's status and length were checked
    TransferAbort* abort = nullptr;

    ~Transfer()
    {
        if (multi != nullptr && easy != nullptr)
            curl_multi_remove_handle(multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (multi != nullptr)
            curl_multi_cleanup(multi);
    }

    static size_t on_header(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<Transfer*>(user);
        const std::string line(data, size * count);
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            // A new response (after a redirection): its own headers count.
            transfer->length_field.clear();
            transfer->has_length = false;
        }
        else if (line.size() > 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
        {
            transfer->length_field = trim(line.substr(15));
            transfer->has_length = true;
        }
        return size * count;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<Transfer*>(user);
        transfer->body_started = true;
        if (transfer->stop_at_body)
            return 0;
        if (transfer->offset == transfer->body.size())
        {
            transfer->body.clear();
            transfer->offset = 0;
        }
        transfer->body.append(data, size * count);
        return size * count;
    }

    // Called by libcurl while it works: non-zero stops the transfer once the abort is raised.
    static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const auto* transfer = static_cast<const Transfer*>(user);
        return transfer->abort != nullptr && transfer->abort->is_raised() ? 1 : 0;
    }

    bool has_data() const { return offset < body.size(); }
    bool is_aborted() const { return abort != nullptr && abort->is_raised(); }

    enum class Wait
    {
        ended,    // `ready` holds or the transfer ended
        deadline, // the deadline passed
        aborted,  // the abort was raised
    };

    // Drives the transfer until `ready` holds, it ends, the deadline passes or the abort is raised. The abort
    // wakes the wait for the socket.
    template <class Ready>
    Wait pump(int deadline_ms, Ready ready)
    {
        struct Attached
        {
            TransferAbort* abort;
            CURLM* multi;
            Attached(TransferAbort* a, CURLM* m) : abort(a), multi(m)
            {
                if (abort != nullptr)
                    abort->attach(multi);
            }
            ~Attached()
            {
                if (abort != nullptr)
                    abort->detach(multi);
            }
            Attached(const Attached&) = delete;
            Attached& operator=(const Attached&) = delete;
        } attached(abort, multi);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
        while (!done && !ready())
        {
            if (is_aborted())
                return Wait::aborted;
            int running = 0;
            curl_multi_perform(multi, &running);
            int messages = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &messages))
                if (message->msg == CURLMSG_DONE)
                {
                    done = true;
                    result = message->data.result;
                }
            if (is_aborted())
                return Wait::aborted;
            if (done || ready())
                break;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return Wait::deadline;
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<int64_t>(left.count(), 1000)), nullptr);
        }
        return Wait::ended;
    }
};

RemoteFile::HTTPStatusError::HTTPStatusError(uint32_t status, const std::wstring& url)
    : Zelk::Exception(Zelk::Strings::format(L"Unexpected HTTP status code %u (URL '%ls').", status, url.c_str())),
      m_status(status), m_url(url)
{
}

RemoteFile::CarbonINetError::CarbonINetError(const Zelk::CarbonCallError& error) : Zelk::CarbonCallError(error)
{
}


std::string RemoteFile::normalize_url(const std::wstring& url)
{
    const std::string bytes = Zelk::Strings::to_utf8(url);
    // Every escape is decoded first; a "%" that starts no escape, or escapes that decode to no UTF-8 text, cannot
    // be decoded.
    std::string decoded;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != '%')
        {
            decoded += bytes[i];
            continue;
        }
        if (i + 2 >= bytes.size() || !is_hex(bytes[i + 1]) || !is_hex(bytes[i + 2]))
            throw Zelk::OSCallError(L"CFURLCreateStringByReplacingPercentEscapes", 0);
        decoded += static_cast<char>(hex_value(bytes[i + 1]) * 16 + hex_value(bytes[i + 2]));
        i += 2;
    }
    if (!is_utf8(decoded))
        throw Zelk::OSCallError(L"CFURLCreateStringByReplacingPercentEscapes", 0);
    // Then every byte that a URL may not hold is escaped. The brackets of an IPv6 host stay: escaped, the host
    // could not be reached.
    const std::size_t scheme = decoded.find("://");
    const std::size_t host_begin = scheme == std::string::npos ? std::string::npos : scheme + 3;
    const std::size_t host_end =
        host_begin == std::string::npos ? std::string::npos : decoded.find_first_of("/?#", host_begin);
    std::string result;
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < decoded.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(decoded[i]);
        const bool in_host = host_begin != std::string::npos && i >= host_begin && i < host_end;
        if (is_url_character(c) || (in_host && (c == '[' || c == ']')))
            result += static_cast<char>(c);
        else
        {
            result += '%';
            result += digits[c >> 4];
            result += digits[c & 15];
        }
    }
    return result;
}

void RemoteFile::set_certificate_authorities(const std::string& file)
{
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    g_certificate_authorities = file;
}

RemoteFile::RemoteFile(const std::wstring& url, const wchar_t* name, const std::wstring& proxy_host, int32_t proxy_port,
                       const Deadlines& deadlines, TransferAbort* abort)
    : m_url(url), m_name(name != nullptr ? name : L""), m_proxy_host(Zelk::Strings::to_utf8(proxy_host)),
      m_proxy_port(proxy_port), m_deadlines(deadlines), m_abort(abort)
{
    initialize_curl();
    try
    {
        m_request_url = normalize_url(url);
        {
            // The first request only learns the length, from the response of a body's first byte; an empty body
            // leaves the length at 0 and asks for no header. A first request that brings nothing in time is
            // closed and the transfer goes on without a length.
            std::unique_ptr<Transfer> probe = open_request(false);
            Transfer* raw = probe.get();
            const Transfer::Wait wait = probe->pump(m_deadlines.probe_ms, [raw] { return raw->body_started; });
            if (wait == Transfer::Wait::aborted)
                throw_cancelled();
            if (wait == Transfer::Wait::ended)
            {
                check_response(*probe);
                if (probe->body_started)
                {
                    if (!probe->has_length || !parse_length(probe->length_field, m_content_length))
                        throw Zelk::StateError(L"Unexpected Content-Length.");
                    m_length_announced = true;
                }
            }
        }
        // The second request carries the transfer; the reads wait for its body.
        m_stream = open_request(true);
    }
    catch (...)
    {
        release();
        throw;
    }
}

RemoteFile::~RemoteFile()
{
    prepare_destruction();
}

void RemoteFile::release()
{
    close_stream();
    Zelk::Object::release();
}

void RemoteFile::dispose()
{
    close_stream();
}

std::unique_ptr<RemoteFile::Transfer> RemoteFile::open_request(bool want_body)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->stop_at_body = !want_body;
    transfer->abort = m_abort;
    transfer->easy = curl_easy_init();
    transfer->multi = curl_multi_init();
    if (transfer->easy == nullptr || transfer->multi == nullptr)
        throw Zelk::RuntimeError(L"The download could not be started.");
    CURL* easy = transfer->easy;
    const bool secure = m_request_url.compare(0, 8, "https://") == 0;
    curl_easy_setopt(easy, CURLOPT_URL, m_request_url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_text);
    // Without a proxy host no proxy serves the request: the empty text also turns off the proxies that the
    // environment names.
    curl_easy_setopt(easy, CURLOPT_PROXY, m_proxy_host.c_str());
    if (!m_proxy_host.empty() && m_proxy_port != -1)
        curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(m_proxy_port));
    {
        std::lock_guard<std::mutex> lock(g_settings_mutex);
        if (!g_certificate_authorities.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, g_certificate_authorities.c_str());
        else
        {
            // The locations OpenSSL's defaults take from the environment, which the library client trusts too;
            // unset, the system's bundle.
            if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0')
                curl_easy_setopt(easy, CURLOPT_CAINFO, file);
            if (const char* folder = std::getenv("SSL_CERT_DIR"); folder != nullptr && *folder != '\0')
                curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
        }
    }
    curl_multi_add_handle(transfer->multi, easy);
    return transfer;
}

void RemoteFile::check_response(Transfer& transfer) const
{
    if (transfer.done && transfer.result != CURLE_OK && !(transfer.stop_at_body && transfer.body_started))
    {
        // The detailed words name the host and the reason ("Failed to connect to ... Connection refused").
        const std::wstring source = Zelk::Strings::from_utf8(
            transfer.error_text[0] != '\0' ? transfer.error_text : curl_easy_strerror(transfer.result));
        throw CarbonINetError(Zelk::CarbonCallError(source, static_cast<int32_t>(transfer.result)));
    }
    long code = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
    if (code != 200)
        throw HTTPStatusError(static_cast<uint32_t>(code), m_url);
}

void RemoteFile::close_stream()
{
    m_stream.reset();
}

void RemoteFile::throw_cancelled() const
{
    throw Zelk::StateError(Zelk::Strings::format(L"Download of remote file '%ls' was cancelled.", m_url.c_str()));
}

uint32_t RemoteFile::read(uint32_t n, void* buffer)
{
    if (n == 0)
        return 0;
    if (!m_stream)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Internal file handle was released for remote file '%ls'.", m_url.c_str()));
    Transfer* transfer = m_stream.get();
    if (!transfer->has_data())
    {
        const Transfer::Wait wait = transfer->pump(m_deadlines.read_ms, [transfer] { return transfer->has_data(); });
        if (wait == Transfer::Wait::aborted)
        {
            close_stream();
            throw_cancelled();
        }
        if (wait == Transfer::Wait::deadline)
        {
            // The deadline passed: the transfer is closed, as a stalled server would leave it.
            close_stream();
            throw Zelk::StateError(Zelk::Strings::format(
                L"Internal file handle was unexpected released for remote file '%ls'.", m_url.c_str()));
        }
        if (!transfer->checked && (transfer->has_data() || transfer->result == CURLE_OK))
        {
            // The body that comes must be the one whose length was announced.
            try
            {
                transfer->checked = true;
                check_response(*transfer);
                uint32_t length = 0;
                if (m_length_announced && (!transfer->has_length || !parse_length(transfer->length_field, length) ||
                                           length != m_content_length))
                    throw Zelk::StateError(L"Unexpected Content-Length.");
            }
            catch (...)
            {
                close_stream();
                throw;
            }
        }
        if (!transfer->has_data())
        {
            const CURLcode result = transfer->result;
            close_stream();
            if (result != CURLE_OK)
                throw Zelk::StateError(
                    Zelk::Strings::format(L"Read error occured. Error code: %i.", static_cast<int>(result)));
            return 0;
        }
    }
    const std::size_t count = std::min<std::size_t>(n, transfer->body.size() - transfer->offset);
    std::memcpy(buffer, transfer->body.data() + transfer->offset, count);
    transfer->offset += count;
    return static_cast<uint32_t>(count);
}

} // namespace PVNCommon
