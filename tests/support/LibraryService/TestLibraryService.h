// A test service of the online filter library on 127.0.0.1 over TLS, served by the same generated
// bindings: an in-memory library, every request captured, and faults, bare HTTP errors, stalls and
// responses cut short on demand. It serves one connection at a time on a thread of its own and
// stops when the object is destroyed.
#pragma once

#include "TestCertificates.h"

#include "LibraryService/LibraryService.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace LibraryServiceTest
{

enum class ServiceBehaviour
{
    Answer,           // answer from the in-memory library
    Fault,            // a SOAP fault with the code "SOAP-ENV:Server"
    BareHttp500,      // HTTP 500 without a body
    Stall,            // read the request and never answer
    CloseMidResponse, // send half of a response and close the connection
    CloseAtOnce,      // close the connection right after the TLS handshake, reading nothing
    Garbage,          // a 200 whose body is not XML
    TooDeep,          // an envelope of elements nested deeper than any reader goes
    TooDeepKeptAlive, // the same, saying the connection stays open (it is closed once the answer is sent)
    TooLarge,         // a 200 that announces a body over the client's message cap
    Trickle,          // half of a response, then a blank a tenth of a second for a minute, the connection kept open
    Redirect          // an HTTP redirection to the service's own address, every time (a loop)
};

struct CapturedRequest
{
    std::string path;
    std::string action;
    std::string body;
};

// One filter family of the in-memory library.
struct LibraryFamily
{
    int id;
    int version;
    int category;
    std::string filter_xml;
};

// A byte block of the text, made in the context.
xsd__base64Binary* bytes_of(struct soap* soap, const std::string& text);

class TestLibraryService
{
public:
    TestLibraryService(const TestCertificates& certificates, ServerCertificate certificate = ServerCertificate::Good);
    ~TestLibraryService();
    TestLibraryService(const TestLibraryService&) = delete;
    TestLibraryService& operator=(const TestLibraryService&) = delete;

    // The library URL of the service, "https://<host>:<port>", for the host "localhost" or "127.0.0.1".
    std::string url(const char* host = "localhost") const;
    void set_behaviour(ServiceBehaviour behaviour);
    std::vector<CapturedRequest> requests() const;
    // The number of TLS handshakes that failed (a client refusing the certificate, for example).
    int failed_handshakes() const;
    // Whether a trickling answer is still being sent: its connection open and the service not stopped.
    bool trickling() const;

    // An answer of one operation in place of the in-memory library's: called with the request and the
    // response element of the operation, whose objects it makes in the given context.
    using Answer = std::function<void(struct soap* soap, const void* request, void* response)>;
    void set_answer(const std::string& operation, Answer answer);
    template <class Request, class Response>
    void answer(const std::string& operation, std::function<void(struct soap*, const Request&, Response&)> answer)
    {
        set_answer(operation, [answer](struct soap* soap, const void* request, void* response) {
            answer(soap, *static_cast<const Request*>(request), *static_cast<Response*>(response));
        });
    }

    // The body of a plain HTTP GET of the path (as the request line gives it, escapes kept), or false for a
    // "404 Not Found". Without it every GET is answered 404. Each GET is captured with the action "GET".
    using GetAnswer = std::function<bool(const std::string& path, std::string& body)>;
    void set_get_answer(GetAnswer answer);

    const std::map<int, LibraryFamily>& families() const { return m_families; }

private:
    void serve();
    void serve_raw(struct soap* soap, ServiceBehaviour behaviour);
    static std::size_t capture_recv(struct soap* soap, char* buffer, std::size_t length);
    static int serve_get(struct soap* soap);
    void record(CapturedRequest request);

    const std::map<int, LibraryFamily> m_families;
    struct soap* m_soap = nullptr;
    int m_port = 0;
    std::size_t (*m_runtime_recv)(struct soap*, char*, std::size_t) = nullptr;
    std::string m_received;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stop = false;
    ServiceBehaviour m_behaviour = ServiceBehaviour::Answer;
    std::vector<CapturedRequest> m_requests;
    std::map<std::string, Answer> m_answers;
    GetAnswer m_get_answer;
    int m_failed_handshakes = 0;
    bool m_trickling = false;
    std::thread m_thread;

    friend struct ServiceAccess;
};

} // namespace LibraryServiceTest
