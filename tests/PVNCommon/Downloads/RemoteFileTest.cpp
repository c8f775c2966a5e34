// Downloading one file over HTTP and HTTPS from loopback servers: lengths, statuses, redirections, escaping, the end
// of the body and a stalled server.
#include "PVNCommon/Downloads/RemoteFile.h"
#include "support/LoopbackSocket.h"
#include "PVNCommon/Downloads/TransferAbort.h"

#include "Zelk_Core/Strings.h"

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
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(line);
                const std::size_t seen = m_counts[path]++;
                const auto found = m_answers.find(path);
                if (found != m_answers.end())
                {
                    response = found->second.responses[std::min(seen, found->second.responses.size() - 1)];
                    pause = found->second.pause_ms;
                }
            }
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
        {"/loop", {{"HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"}}},
        {"/ftp", {{"HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n"}}},
    });
    const auto open = [&](const std::string& path) {
        return failure_of([&] {
            RemoteFile file(server.url(path), L"Parvane", L"", -1);
            file.release();
        });
    };
    EXPECT_EQ(open("/nolength"), L"Unexpected Content-Length.");
    // curl itself refuses a negative length; either way the download does not start.
    EXPECT_NE(open("/negative"), L"<no failure>");
    EXPECT_EQ(open("/changing"), L"Unexpected Content-Length.");
    EXPECT_EQ(open("/missing"), L"Unexpected HTTP status code 404 (URL '" + server.url("/missing") + L"').");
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
            EXPECT_EQ(error.get_message(),
                      L"Download of remote file '" + row.url + L"' failed: " + error.get_source() + L".");
            // A copy keeps its class, as the download thread hands it over.
            const std::unique_ptr<Zelk::Exception> copy(error.clone());
            EXPECT_NE(dynamic_cast<const RemoteFile::CarbonINetError*>(copy.get()), nullptr);
        }
    }
}

TEST(RemoteFile, EscapesKeepValidOnes)
{
    EXPECT_EQ(RemoteFile::normalize_url(L"http://h/a b%20c"), "http://h/a%20b%20c");
    EXPECT_EQ(RemoteFile::normalize_url(L"http://h/%2F%zz%"), "http://h/%2F%25zz%25");
    EXPECT_EQ(RemoteFile::normalize_url(L"http://h/\u00e9?q=1&r=\"x\""), "http://h/%C3%A9?q=1&r=%22x%22");
    LoopbackServer server({{"/a%20b%20c", {{ok("x")}}}});
    RemoteFile file(server.url("/a b%20c"), L"Parvane", L"", -1);
    Zelk::ReleaseGuard guard(file);
    EXPECT_EQ(read_all(file), "x");
    file.release();
    EXPECT_EQ(server.requests().front(), "GET /a%20b%20c HTTP/1.1");
}

TEST(RemoteFile, AStalledServerFailsTheReadAtTheDeadline)
{
    LoopbackServer server(
        {{"/stall", {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nabc"}, 1500}}});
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
