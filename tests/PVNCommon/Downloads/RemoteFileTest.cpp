// Downloading one file over HTTP and HTTPS from loopback servers: lengths, statuses, redirections, escaping, the end
// of the body and a stalled server.
#include "PVNCommon/Downloads/RemoteFile.h"
#include "support/LoopbackSocket.h"
#include "PVNCommon/Downloads/TransferAbort.h"

#include "Zelk_Core/Strings.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using PVNCommon::RemoteFile;

// Answers each request by its path from a table; each answer is the raw response, optionally followed by a
// pause with the connection open. Counts the requests per path.
class LoopbackServer
{
public:
    struct Answer
    {
        std::vector<std::string> responses; // one per request to that path; the last repeats
        int pause_ms = 0;
        // The requests to that path, counted from 0, that pause.
        std::size_t pause_first = 0;
        std::size_t pause_last = SIZE_MAX;
        // Runs with the request's number before the response is sent.
        std::function<void(std::size_t)> before_send = nullptr;
    };

    explicit LoopbackServer(std::map<std::string, Answer> answers) : m_answers(std::move(answers))
    {
        m_socket = ParvaneTests::listen_on_loopback(16, m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }
    std::wstring url(const std::string& path) const
    {
        return Zelk::Strings::from_utf8("http://127.0.0.1:" + std::to_string(m_port) + path);
    }
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        while (!m_stop)
        {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            const auto [line, path] = ParvaneTests::read_http_request_line(client);
            std::string response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            int pause = 0;
            std::function<void(std::size_t)> before_send = nullptr;
            std::size_t seen = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(line);
                seen = m_counts[path]++;
                const auto found = m_answers.find(path);
                if (found != m_answers.end())
                {
                    const Answer& answer = found->second;
                    response = answer.responses[std::min(seen, answer.responses.size() - 1)];
                    if (seen >= answer.pause_first && seen <= answer.pause_last)
                        pause = answer.pause_ms;
                    before_send = answer.before_send;
                }
            }
            if (before_send)
                before_send(seen);
            ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            if (pause > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            ::close(client);
        }
    }

    std::map<std::string, Answer> m_answers;
    std::map<std::string, std::size_t> m_counts;
    std::vector<std::string> m_requests;
    std::mutex m_mutex;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::string ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string read_all(RemoteFile& file, uint32_t chunk = 4)
{
    std::string text;
    char buffer[64];
    for (uint32_t n; (n = file.read(chunk, buffer)) > 0;)
        text.append(buffer, n);
    return text;
}

std::wstring failure_of(const std::function<void()>& step)
{
    try
    {
        step();
    }
    catch (const Zelk::Exception& error)
    {
        return error.get_message();
    }
    return L"<no failure>";
}

TEST(RemoteFile, DownloadsTheBodyInChunks)
{
    LoopbackServer server({{"/file", {{ok("hello world")}}},
                           {"/moved", {{"HTTP/1.1 302 Found\r\nLocation: /file\r\nContent-Length: 0\r\n\r\n"}}},
                           {"/empty", {{ok("")}}},
                           {"/unannounced", {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"}}}});
    for (const char* path : {"/file", "/moved"})
    {
        RemoteFile file(server.url(path), L"Parvane", L"", -1);
        Zelk::ReleaseGuard guard(file);
        EXPECT_EQ(file.get_content_length(), 11u);
        char buffer[4];
        EXPECT_EQ(file.read(0, buffer), 0u);
        EXPECT_EQ(read_all(file), "hello world");
        // The end was reported once; the transfer is gone.
        EXPECT_EQ(failure_of([&] { file.read(4, buffer); }),
                  L"Internal file handle was released for remote file '" + server.url(path) + L"'.");
        file.release();
    }
    // An empty body gives the length 0 and still a transfer, with or without a "Content-Length".
    for (const char* path : {"/empty", "/unannounced"})
    {
        RemoteFile empty(server.url(path), L"Parvane", L"", -1);
        Zelk::ReleaseGuard guard(empty);
        EXPECT_EQ(empty.get_content_length(), 0u) << path;
        EXPECT_EQ(read_all(empty), "") << path;
        empty.release();
    }
    // Two requests per file: the length, then the body.
    EXPECT_EQ(server.requests().size(), 2u + 4u + 2u + 2u);
}

TEST(RemoteFile, RefusesWhatItCannotTrust)
{
    const std::string no_length = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nbody";
    LoopbackServer server({
        {"/nolength", {{no_length}}},
        {"/negative", {{"HTTP/1.1 200 OK\r\nContent-Length: -1\r\nConnection: close\r\n\r\n"}}},
        {"/changing", {{ok("12345"), ok("123456")}}},
        {"/missing", {{"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone"}}},
        // The length is learnt from a good answer, and the transfer brings an error page of the same length.
        {"/failing",
         {{ok("12345"), "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\nerror"}}},
        {"/loop", {{"HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"}}},
        {"/ftp", {{"HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n"}}},
    });
    // Each either fails the construction or the first read of the transfer.
    const auto open = [&](const std::string& path) {
        return failure_of([&] {
            RemoteFile file(server.url(path), L"Parvane", L"", -1);
            Zelk::ReleaseGuard guard(file);
            read_all(file);
            file.release();
        });
    };
    EXPECT_EQ(open("/nolength"), L"Unexpected Content-Length.");
    // curl itself refuses a negative length; either way the download does not start.
    EXPECT_NE(open("/negative"), L"<no failure>");
    EXPECT_EQ(open("/changing"), L"Unexpected Content-Length.");
    // An error page is never delivered as the file.
    EXPECT_EQ(open("/missing"), L"Unexpected HTTP status code 404 (URL '" + server.url("/missing") + L"').");
    EXPECT_EQ(open("/failing"), L"Unexpected HTTP status code 500 (URL '" + server.url("/failing") + L"').");
    EXPECT_NE(open("/loop").find(L"failed"), std::wstring::npos);
    EXPECT_NE(open("/ftp").find(L"failed"), std::wstring::npos);
    // Six redirections at most: the first request and five more.
    std::size_t loops = 0;
    for (const std::string& line : server.requests())
        loops += line.find("/loop") != std::string::npos;
    EXPECT_EQ(loops, 6u);
    // A secure address is never served by a plain server.
    EXPECT_NE(failure_of([&] {
                  RemoteFile file(L"https" + server.url("/file").substr(4), L"Parvane", L"", -1,
                                  RemoteFile::Deadlines{1000, 1000});
                  Zelk::ReleaseGuard guard(file);
                  read_all(file);
                  file.release();
              }),
              L"<no failure>");
}

// A request the network layer could not carry out is a network error with the library's code and its words.
TEST(RemoteFile, AFailedNetworkCallIsANetworkErrorWithTheLibrarysCode)
{
    int refused_port = 0;
    ::close(ParvaneTests::listen_on_loopback(1, refused_port));
    LoopbackServer server({{"/loop", {{"HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"}}}});
    const struct
    {
        std::wstring url;
        int32_t code; // libcurl's
    } cases[] = {
        {L"http://127.0.0.1:" + std::to_wstring(refused_port) + L"/file", 7}, // could not connect
        {server.url("/loop"), 47},                                            // too many redirections
    };
    for (const auto& row : cases)
    {
        try
        {
            RemoteFile file(row.url, L"Parvane", L"", -1);
            file.release();
            ADD_FAILURE() << "no failure for " << Zelk::Strings::to_utf8(row.url);
        }
        catch (const RemoteFile::CarbonINetError& error)
        {
            EXPECT_EQ(error.get_status(), row.code);
            EXPECT_FALSE(error.get_source().empty());
            // The message is the failed call's, from its words and code.
            EXPECT_EQ(error.get_message(), Zelk::CarbonCallError(error.get_source(), row.code).get_message());
            // A copy keeps its class, as the download thread hands it over.
            const std::unique_ptr<Zelk::Exception> copy(error.clone());
            EXPECT_NE(dynamic_cast<const RemoteFile::CarbonINetError*>(copy.get()), nullptr);
        }
    }
}

// Escapes are decoded first, then every character a URL may not hold is escaped, each once.
TEST(RemoteFile, EscapesAreDecodedThenWhatAURLMayNotHoldIsEscaped)
{
    const struct
    {
        std::wstring url;
        std::string requested;
    } cases[] = {
        {L"http://h/a b%20c", "http://h/a%20b%20c"},
        {L"http://h/%2F%41%7e", "http://h//A~"},
        {L"http://h/100%25", "http://h/100%25"},
        {L"http://h/\u00e9?q=1&r=\"x\"#top", "http://h/%C3%A9?q=1&r=%22x%22#top"},
        // Brackets only delimit an IPv6 host.
        {L"http://[::1]:8080/a[b]?c={d}|e^", "http://[::1]:8080/a%5Bb%5D?c=%7Bd%7D%7Ce%5E"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(RemoteFile::normalize_url(row.url), row.requested) << Zelk::Strings::to_utf8(row.url);
    // A "%" that starts no escape, and escapes that decode to no text, cannot be decoded.
    for (const wchar_t* url : {L"http://h/%zz", L"http://h/50%", L"http://h/%4", L"http://h/%FF"})
    {
        try
        {
            RemoteFile::normalize_url(url);
            ADD_FAILURE() << "no failure for " << Zelk::Strings::to_utf8(url);
        }
        catch (const Zelk::OSCallError& error)
        {
            EXPECT_EQ(error.get_call_text(), L"CFURLCreateStringByReplacingPercentEscapes");
        }
    }

    LoopbackServer server({{"/a%20b%20c", {{ok("x")}}}});
    RemoteFile file(server.url("/a b%20c"), L"Parvane", L"", -1);
    Zelk::ReleaseGuard guard(file);
    EXPECT_EQ(read_all(file), "x");
    file.release();
    EXPECT_EQ(server.requests().front(), "GET /a%20b%20c HTTP/1.1");
    // Such a URL fails the construction before anything is asked of the server.
    EXPECT_THROW(RemoteFile(server.url("/50%"), L"Parvane", L"", -1), Zelk::OSCallError);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(RemoteFile, AStalledServerFailsTheReadAtTheDeadline)
{
    // The transfer (the second request) stalls.
    LoopbackServer server(
        {{"/stall", {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nabc"}, 1500, 1}}});
    RemoteFile file(server.url("/stall"), L"Parvane", L"", -1, RemoteFile::Deadlines{3000, 300});
    Zelk::ReleaseGuard guard(file);
    char buffer[16];
    EXPECT_EQ(file.read(16, buffer), 3u);
    // The read fails before the rest comes (1.5 s on), which its message shows; the wall clock only guards
    // against a hang.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure_of([&] { file.read(16, buffer); }),
              L"Internal file handle was unexpected released for remote file '" + server.url("/stall") + L"'.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    EXPECT_EQ(failure_of([&] { file.read(16, buffer); }),
              L"Internal file handle was released for remote file '" + server.url("/stall") + L"'.");
    file.release();
}

// A server that closes the connection before the announced body has come fails the read that waits for the rest:
// the file cut short is not taken for a whole one.
TEST(RemoteFile, ATransferCutShortFailsTheReadInsteadOfEndingTheFile)
{
    LoopbackServer server(
        {{"/cut", {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nabc"}, 300, 1}}});
    RemoteFile file(server.url("/cut"), L"Parvane", L"", -1, RemoteFile::Deadlines{5000, 20000});
    Zelk::ReleaseGuard guard(file);
    EXPECT_EQ(file.get_content_length(), 10u);
    char buffer[16];
    EXPECT_EQ(file.read(16, buffer), 3u);
    // The connection closes 0.3 s on, with 7 bytes missing (the library's code for a partial file).
    EXPECT_EQ(failure_of([&] { file.read(16, buffer); }),
              Zelk::Strings::format(L"Read error occured. Error code: %i.", static_cast<int>(CURLE_PARTIAL_FILE)));
    EXPECT_EQ(failure_of([&] { file.read(16, buffer); }),
              L"Internal file handle was released for remote file '" + server.url("/cut") + L"'.");
    file.release();
}

// A first request that brings nothing before its deadline is closed: the length stays unknown and the transfer
// goes on.
TEST(RemoteFile, AFirstRequestWithoutAnAnswerInTimeLeavesTheLengthUnknownAndTheTransferGoesOn)
{
    LoopbackServer server({{"/slow", {{"", ok("hello")}, 800, 0, 0}}});
    RemoteFile file(server.url("/slow"), L"Parvane", L"", -1, RemoteFile::Deadlines{200, 5000});
    Zelk::ReleaseGuard guard(file);
    EXPECT_EQ(file.get_content_length(), 0u);
    EXPECT_EQ(read_all(file), "hello");
    file.release();
    EXPECT_EQ(server.requests().size(), 2u);
}

// The constructor opens the transfer and returns; the reads wait for its body. The server sends the transfer's
// response only once the constructor has returned.
TEST(RemoteFile, TheTransferIsOpenedWithoutWaitingForItsBody)
{
    std::atomic<bool> constructed{false};
    LoopbackServer::Answer answer{{ok("body")}};
    answer.before_send = [&](std::size_t request) {
        // A generous guard against a hang only.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (request == 1 && !constructed.load() && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    LoopbackServer server({{"/file", answer}});
    RemoteFile file(server.url("/file"), L"Parvane", L"", -1, RemoteFile::Deadlines{2000, 30000});
    constructed = true;
    Zelk::ReleaseGuard guard(file);
    EXPECT_EQ(file.get_content_length(), 4u);
    EXPECT_EQ(read_all(file), "body");
    file.release();
}

// Without a proxy host no proxy serves the download, whatever proxy the environment names; a given host serves it.
TEST(RemoteFile, NoProxyHostMeansNoProxyWhateverTheEnvironmentNames)
{
    LoopbackServer server({{"/file", {{ok("direct")}}}});
    const std::string target = Zelk::Strings::to_utf8(server.url("/file"));
    std::map<std::string, LoopbackServer::Answer> proxied_answers;
    proxied_answers[target].responses = {ok("proxied")};
    LoopbackServer proxy(proxied_answers);
    const std::string proxy_url = Zelk::Strings::to_utf8(proxy.url(""));
    struct Environment
    {
        std::map<std::string, std::string> saved;
        std::vector<std::string> unset;
        void set(const char* name, const char* value)
        {
            if (const char* old = std::getenv(name))
                saved[name] = old;
            else
                unset.push_back(name);
            if (value != nullptr)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        ~Environment()
        {
            for (const auto& [name, value] : saved)
                ::setenv(name.c_str(), value.c_str(), 1);
            for (const std::string& name : unset)
                ::unsetenv(name.c_str());
        }
    } environment;
    environment.set("http_proxy", proxy_url.c_str());
    environment.set("HTTP_PROXY", proxy_url.c_str());
    environment.set("all_proxy", proxy_url.c_str());
    environment.set("no_proxy", nullptr);
    environment.set("NO_PROXY", nullptr);

    RemoteFile direct(server.url("/file"), L"Parvane", L"", -1);
    Zelk::ReleaseGuard direct_guard(direct);
    EXPECT_EQ(read_all(direct), "direct");
    direct.release();
    EXPECT_TRUE(proxy.requests().empty());
    EXPECT_EQ(server.requests().size(), 2u);

    RemoteFile proxied(server.url("/file"), L"Parvane", L"127.0.0.1",
                       std::stoi(proxy_url.substr(proxy_url.rfind(':') + 1)));
    Zelk::ReleaseGuard proxied_guard(proxied);
    EXPECT_EQ(read_all(proxied), "proxied");
    proxied.release();
    EXPECT_EQ(proxy.requests().size(), 2u);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(RemoteFile, ARaisedAbortFailsTheNextWaitAtOnceAndALoweredOneNoLonger)
{
    // Four of the ten bytes announced, then a pause.
    LoopbackServer server(
        {{"/file", {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n0123"}, 300}}});
    PVNCommon::TransferAbort abort;
    abort.raise();
    const std::wstring cancelled = L"Download of remote file '" + server.url("/file") + L"' was cancelled.";
    // Raised before the download: nothing is asked of the server.
    EXPECT_EQ(failure_of([&] { RemoteFile file(server.url("/file"), L"Parvane", L"", -1, {}, &abort); }), cancelled);
    EXPECT_TRUE(server.requests().empty());

    abort.lower();
    RemoteFile file(server.url("/file"), L"Parvane", L"", -1, RemoteFile::Deadlines{3000, 3000}, &abort);
    Zelk::ReleaseGuard guard(file);
    char buffer[16];
    EXPECT_EQ(file.read(16, buffer), 4u);
    // Raised during the body: the wait for the rest fails before the rest comes (its message says so) and the
    // transfer is closed.
    abort.raise();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure_of([&] { file.read(16, buffer); }), cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(failure_of([&] { file.read(16, buffer); }),
              L"Internal file handle was released for remote file '" + server.url("/file") + L"'.");
    file.release();
}

} // namespace

// ---- Secure downloads against a loopback TLS server with a certificate made for the test ----

namespace
{

struct TlsIdentity
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    std::string certificate_file;

    TlsIdentity()
    {
        key = EVP_RSA_gen(2048);
        certificate = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        for (const auto& [id, value] :
             {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}})
        {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        X509_sign(certificate, key, EVP_sha256());
        certificate_file =
            (std::filesystem::temp_directory_path() / ("pvn-tls-" + std::to_string(::getpid()) + ".pem")).string();
        FILE* file = std::fopen(certificate_file.c_str(), "w");
        PEM_write_X509(file, certificate);
        std::fclose(file);
    }
    ~TlsIdentity()
    {
        std::remove(certificate_file.c_str());
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

// Serves one response over TLS to every connection until destroyed.
class TlsServer
{
public:
    TlsServer(const TlsIdentity& identity, std::string response) : m_response(std::move(response))
    {
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, identity.certificate);
        SSL_CTX_use_PrivateKey(m_context, identity.key);
        m_socket = ParvaneTests::listen_on_loopback(8, m_port);
        m_thread = std::thread([this] {
            for (;;)
            {
                const int client = ::accept(m_socket, nullptr, nullptr);
                if (client < 0)
                    return;
                SSL* ssl = SSL_new(m_context);
                SSL_set_fd(ssl, client);
                if (SSL_accept(ssl) == 1)
                {
                    char buffer[2048];
                    std::string request;
                    while (request.find("\r\n\r\n") == std::string::npos)
                    {
                        const int n = SSL_read(ssl, buffer, sizeof buffer);
                        if (n <= 0)
                            break;
                        request.append(buffer, static_cast<std::size_t>(n));
                    }
                    SSL_write(ssl, m_response.data(), static_cast<int>(m_response.size()));
                    SSL_shutdown(ssl);
                }
                SSL_free(ssl);
                ::close(client);
            }
        });
    }
    ~TlsServer()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
        SSL_CTX_free(m_context);
    }
    std::wstring url() const { return Zelk::Strings::from_utf8("https://127.0.0.1:" + std::to_string(m_port) + "/f"); }

private:
    std::string m_response;
    SSL_CTX* m_context = nullptr;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST(RemoteFile, CertificatesAreAlwaysVerified)
{
    TlsIdentity identity;
    TlsServer server(identity, ok("secret"));
    // Not signed by a trusted authority: refused.
    EXPECT_NE(failure_of([&] {
                  RemoteFile file(server.url(), L"Parvane", L"", -1, RemoteFile::Deadlines{5000, 5000});
                  file.release();
              }).find(L"failed"),
              std::wstring::npos);
    // Trusted: served.
    RemoteFile::set_certificate_authorities(identity.certificate_file);
    {
        RemoteFile file(server.url(), L"Parvane", L"", -1, RemoteFile::Deadlines{5000, 5000});
        Zelk::ReleaseGuard guard(file);
        EXPECT_EQ(read_all(file), "secret");
        file.release();
    }
    RemoteFile::set_certificate_authorities("");
}

TEST(RemoteFile, TrustsTheAuthoritiesTheEnvironmentNamesAsTheLibraryClientDoes)
{
    TlsIdentity identity;
    TlsServer server(identity, ok("update"));
    const char* const kept = std::getenv("SSL_CERT_FILE");
    const std::string earlier = kept != nullptr ? kept : "";
    ::setenv("SSL_CERT_FILE", identity.certificate_file.c_str(), 1);
    std::string read;
    std::wstring failure = failure_of([&] {
        RemoteFile file(server.url(), L"Parvane", L"", -1, RemoteFile::Deadlines{5000, 5000});
        Zelk::ReleaseGuard guard(file);
        read = read_all(file);
        file.release();
    });
    if (kept != nullptr)
        ::setenv("SSL_CERT_FILE", earlier.c_str(), 1);
    else
        ::unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(failure, L"<no failure>");
    EXPECT_EQ(read, "update");
}

} // namespace
