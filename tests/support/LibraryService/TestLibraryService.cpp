/*
 * Runs an HTTPS SOAP service on a loopback port, in one background thread that handles one
 * connection after another. After the TLS handshake a connection goes either to gSOAP's
 * dispatcher, which calls the __ns1__ functions at the end, or to serve_raw(), which writes
 * deliberately broken HTTP by hand. The test's thread sets behaviours and answers and reads the
 * recorded requests under m_mutex, while the gSOAP context and the captured bytes are used by the
 * service thread alone once it runs. Memory taken from the context for an answer lasts until the
 * connection is cleaned up.
 */
#include "TestLibraryService.h"

#include <openssl/ssl.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace LibraryServiceTest
{

namespace
{

// The map key repeats the first member of each entry, and the list operations report the key.
// GetUserFilters names family 205 and version 7 in its own code, so it does not follow a change
// made here.
std::map<int, LibraryFamily> library_content()
{
    return {{100, {100, 3, 5, "<Filter Name=\"Glow\"/>"}},
            {101, {101, 1, 5, "<Filter Name=\"Blur\"/>"}},
            {205, {205, 7, 9, "<Filter Name=\"Bricks\"/>"}}};
}

// Reads a whole HTTP request (head and Content-Length body) from the TLS connection.
std::string read_request(SSL* ssl)
{
    std::string text;
    char buffer[16384];
    for (;;)
    {
        // Completeness is tested before each read, since a read after the last byte would block on
        // a client that is waiting for its answer.
        const auto end_of_head = text.find("\r\n\r\n");
        if (end_of_head != std::string::npos)
        {
            const auto length = text.find("Content-Length: ");
            // The 16 skipped characters are "Content-Length: ". A match beyond the head is
            // ignored, as it would be text of the body; without the header the body counts as
            // empty.
            const std::size_t body =
                length != std::string::npos && length < end_of_head ? std::stoul(text.substr(length + 16)) : 0;
            // The 4 is the blank line that ends the head: with the head ending at 100 and a length
            // of 20, the request is complete at 124 bytes.
            if (text.size() - end_of_head - 4 >= body)
                return text;
        }
        const int got = SSL_read(ssl, buffer, sizeof buffer);
        // The client closed or the read failed; what has arrived so far is still returned and
        // recorded.
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Parts that are absent stay empty in the result, so a truncated request can be recorded too.
CapturedRequest split_request(const std::string& raw)
{
    CapturedRequest request;
    const auto end_of_line = raw.find("\r\n");
    const std::string line = raw.substr(0, end_of_line);
    // The path lies between the first and the last blank: "POST /a HTTP/1.1" has them at 4 and 7,
    // which gives the two characters "/a". With a single blank both positions are equal and the
    // path stays empty.
    const auto path_start = line.find(' ');
    const auto path_end = line.rfind(' ');
    if (path_start != std::string::npos && path_end > path_start)
        request.path = line.substr(path_start + 1, path_end - path_start - 1);
    const auto action = raw.find("SOAPAction: ");
    const auto end_of_head = raw.find("\r\n\r\n");
    if (action != std::string::npos && action < end_of_head)
    {
        // 12 is the length of "SOAPAction: ". The value runs to the end of its line, and a quoted
        // one loses its first and last character below.
        const auto start = action + 12;
        request.action = raw.substr(start, raw.find("\r\n", start) - start);
        if (request.action.size() >= 2 && request.action.front() == '"')
            request.action = request.action.substr(1, request.action.size() - 2);
    }
    if (end_of_head != std::string::npos)
        request.body = raw.substr(end_of_head + 4);
    return request;
}

// A failed write ends the sending without an error, so a client that hangs up early does not stop
// the service thread.
void write_all(SSL* ssl, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size())
    {
        const int put = SSL_write(ssl, text.data() + sent, static_cast<int>(text.size() - sent));
        if (put <= 0)
            return;
        sent += static_cast<std::size_t>(put);
    }
}

} // namespace

// The handlers of the generated dispatcher reach the service through this.
struct ServiceAccess
{
    // Relies on the constructor having put the service into soap->user; the static callbacks have
    // no other way to it.
    static TestLibraryService& of(struct soap* soap) { return *static_cast<TestLibraryService*>(soap->user); }
    // Records the request that the dispatcher has read in full; true when the service is to fail it.
    static bool faulting(struct soap* soap)
    {
        TestLibraryService& service = of(soap);
        // The body comes from the raw bytes kept by capture_recv(); path and action are then
        // replaced by what gSOAP parsed. The action pointer may be null, which is recorded as
        // empty text.
        CapturedRequest request = split_request(service.m_received);
        request.path = soap->path;
        request.action = soap->action ? soap->action : "";
        // record() locks m_mutex itself, so the lock below may only be taken after it returns.
        service.record(std::move(request));
        std::lock_guard lock(service.m_mutex);
        return service.m_behaviour == ServiceBehaviour::Fault;
    }
    // Runs the answer set for the operation; false when there is none.
    static bool answered(struct soap* soap, const char* operation, const void* request, void* response)
    {
        TestLibraryService& service = of(soap);
        TestLibraryService::Answer answer;
        {
            std::lock_guard lock(service.m_mutex);
            const auto found = service.m_answers.find(operation);
            // An empty function counts as no answer, so setting one brings the built-in answer
            // back.
            if (found == service.m_answers.end() || !found->second)
                return false;
            answer = found->second;
        }
        // Called on a copy and without the lock: the answer may itself call set_answer() or
        // requests() without a deadlock, and a slow one does not block the test's thread.
        answer(soap, request, response);
        return true;
    }
};

// Everything is set up before the thread starts, because from then on the context belongs to that
// thread until the destructor has joined it. The port is known when the constructor returns, so
// url() can be used at once.
TestLibraryService::TestLibraryService(const TestCertificates& certificates, ServerCertificate certificate)
    : m_families(library_content())
{
    soap_ssl_init();
    LibraryService::ignore_broken_pipe_signal();
    m_soap = soap_new();
    LibraryService::apply_message_limits(m_soap);
    m_soap->user = this;
    m_soap->bind_flags = SO_REUSEADDR;
    m_soap->accept_timeout = -100000; // 100 ms, so that the loop sees the stop request
    m_soap->recv_timeout = 10;
    m_soap->send_timeout = 10;
    const std::string key_file = certificates.server_key_file(certificate);
    // Clients need no certificate of their own. Port 0 lets the system pick a free one, so several
    // services can run side by side. A throwing constructor gets no destructor call, hence the
    // soap_free in the failure branch.
    if (soap_ssl_server_context(m_soap, SOAP_SSL_NO_AUTHENTICATION | SOAP_TLSv1_2 | SOAP_TLSv1_3, key_file.c_str(),
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ||
        !soap_valid_socket(soap_bind(m_soap, "127.0.0.1", 0, 8)))
    {
        soap_free(m_soap);
        throw std::runtime_error("test library service: cannot listen on 127.0.0.1");
    }
    // Asks the socket which port the system picked; it arrives in network byte order.
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(m_soap->master, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    // Must be saved while gSOAP's own receive function is still installed: capture_recv() forwards
    // to it, and would call itself without end if it were saved later.
    m_runtime_recv = m_soap->frecv;
    // gSOAP hands GET requests to this hook instead of looking for a SOAP operation.
    m_soap->fget = &TestLibraryService::serve_get;
    m_thread = std::thread([this] { serve(); });
}

// The flag is set under the lock and then announced, so a stalled or trickling answer wakes at
// once instead of running out its time. A thread waiting in accept sees the flag after at most
// about 100 ms. The context may be freed only after the join, since the thread uses it until then.
TestLibraryService::~TestLibraryService()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopping.notify_all();
    m_thread.join();
    soap_destroy(m_soap);
    soap_end(m_soap);
    soap_free(m_soap);
}

std::string TestLibraryService::url(const char* host) const
{
    return std::string("https://") + host + ":" + std::to_string(m_port);
}

// The thread picks its branch once per connection, after the handshake, so a raw behaviour takes
// effect with the next connection. Fault is looked up again for each SOAP operation.
void TestLibraryService::set_behaviour(ServiceBehaviour behaviour)
{
    std::lock_guard lock(m_mutex);
    m_behaviour = behaviour;
}

// Returns a copy, which the caller can go through while the thread records more.
std::vector<CapturedRequest> TestLibraryService::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// True from the moment the opening of a trickled answer has been sent until its loop ends, so a
// test can wait for a client that is in the middle of reading.
bool TestLibraryService::trickling() const
{
    std::lock_guard lock(m_mutex);
    return m_trickling;
}

int TestLibraryService::failed_handshakes() const
{
    std::lock_guard lock(m_mutex);
    return m_failed_handshakes;
}

// Both blocks belong to the context and are released with it, so callers free nothing. The extra
// byte keeps the allocation above zero for empty text and is not part of the size: "abc" takes 4
// bytes and sends 3.
xsd__base64Binary* bytes_of(struct soap* soap, const std::string& text)
{
    auto* blob = soap_new_xsd__base64Binary(soap);
    blob->__ptr = static_cast<unsigned char*>(soap_malloc(soap, text.size() + 1));
    std::memcpy(blob->__ptr, text.data(), text.size());
    blob->__size = static_cast<int>(text.size());
    return blob;
}

// The key is the bare operation name as SERVE spells it, for example "GetFilterXml", without the
// __ns1__ prefix. A second call for the same name replaces the first.
void TestLibraryService::set_answer(const std::string& operation, Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers[operation] = std::move(answer);
}

void TestLibraryService::set_get_answer(GetAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_get_answer = std::move(answer);
}

// Answers a plain download on the TLS connection directly, past gSOAP's own output. A missing
// answer function, or one that returns false, gives a 404.
int TestLibraryService::serve_get(struct soap* soap)
{
    TestLibraryService& self = ServiceAccess::of(soap);
    const std::string path = soap->path;
    // There is no SOAP message here, so the record holds the path, the word GET and an empty text.
    self.record({path, "GET", std::string()});
    GetAnswer answer;
    {
        std::lock_guard lock(self.m_mutex);
        // Copied so that the function runs without the lock, as in answered().
        answer = self.m_get_answer;
    }
    std::string body;
    if (answer && answer(path, body))
        write_all(soap->ssl, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    else
        write_all(soap->ssl, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // The answer is complete: the dispatcher sends nothing more on this connection.
    soap->keep_alive = 0;
    return SOAP_STOP;
}

void TestLibraryService::record(CapturedRequest request)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(request));
}

// Stands in for gSOAP's receive function during soap_serve and keeps a copy of the decrypted
// bytes. The count is passed on unchanged, so gSOAP sees the same end of data as without it; 0
// appends nothing.
std::size_t TestLibraryService::capture_recv(struct soap* soap, char* buffer, std::size_t length)
{
    TestLibraryService& self = ServiceAccess::of(soap);
    const std::size_t got = self.m_runtime_recv(soap, buffer, length);
    self.m_received.append(buffer, got);
    return got;
}

void TestLibraryService::serve()
{
    // The service never outlives its test by much: it stops on request, or after five minutes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (;;)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop || std::chrono::steady_clock::now() > deadline)
                return;
        }
        // An invalid socket with no error number is only the accept timeout, and the loop goes
        // round to look at the stop flag. Any other failure ends the thread.
        if (!soap_valid_socket(soap_accept(m_soap)))
        {
            if (m_soap->errnum == 0)
                continue; // accept timed out
            return;
        }
        // A failed handshake is counted and cleaned up, and the loop goes on, so a client that
        // refuses the certificate does not prevent later connections.
        if (soap_ssl_accept(m_soap))
        {
            {
                std::lock_guard lock(m_mutex);
                ++m_failed_handshakes;
            }
            soap_force_closesock(m_soap);
            soap_destroy(m_soap);
            soap_end(m_soap);
            continue;
        }
        ServiceBehaviour behaviour;
        {
            std::lock_guard lock(m_mutex);
            // Copied so that the lock is not held during the exchange, which may take seconds and
            // takes the lock itself when it records.
            behaviour = m_behaviour;
        }
        if (behaviour == ServiceBehaviour::Answer || behaviour == ServiceBehaviour::Fault)
        {
            // Starts each connection with an empty capture, so that the body taken from it is not
            // that of an earlier client. The receive hook is installed for the dispatcher only;
            // the raw branch reads through SSL_read.
            m_received.clear();
            m_soap->frecv = &TestLibraryService::capture_recv;
            soap_serve(m_soap);
            m_soap->frecv = m_runtime_recv;
        }
        else
        {
            serve_raw(m_soap, behaviour);
        }
        // Closes the connection even when the answer announced keep-alive, then releases what the
        // answer allocated, which would otherwise pile up until the service ends.
        soap_force_closesock(m_soap);
        soap_destroy(m_soap);
        soap_end(m_soap);
    }
}

void TestLibraryService::serve_raw(struct soap* soap, ServiceBehaviour behaviour)
{
    // The handshake has succeeded, but nothing is read, recorded or sent; the caller then closes
    // the socket.
    if (behaviour == ServiceBehaviour::CloseAtOnce)
        return;
    // The request is read to its end before any answer, because closing a socket with unread data
    // can reset the connection and cost the client the answer.
    record(split_request(read_request(soap->ssl)));
    switch (behaviour)
    {
    // An HTTP error without a SOAP fault in it, unlike what ServiceBehaviour::Fault produces.
    case ServiceBehaviour::BareHttp500:
        write_all(soap->ssl, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
    // Points back at this service, so a client that follows the redirect shows up as a further
    // recorded request.
    case ServiceBehaviour::Redirect:
        write_all(soap->ssl,
                  "HTTP/1.1 302 Found\r\nLocation: " + url() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
    // Promises 4000 bytes and sends only the opening tags; the caller then closes the connection,
    // so the body ends early.
    case ServiceBehaviour::CloseMidResponse:
        write_all(soap->ssl, "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 4000\r\n"
                             "Connection: close\r\n\r\n<SOAP-ENV:Envelope xmlns:SOAP-ENV="
                             "\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>");
        break;
    case ServiceBehaviour::Stall:
    {
        std::unique_lock lock(m_mutex);
        // Sends nothing and holds the connection for 30 seconds or until the destructor asks to
        // stop. The wait gives up the lock meanwhile, so the test can still call requests().
        m_stopping.wait_for(lock, std::chrono::seconds(30), [this] { return m_stop; });
        break;
    }
    // The head is ordinary and announces XML, so it is the parsing of the body that has to fail.
    case ServiceBehaviour::Garbage:
        write_all(soap->ssl, "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 24\r\n"
                             "Connection: close\r\n\r\n\x01\x02<<not an envelope>>\xff\xfe&;");
        break;
    case ServiceBehaviour::TooDeep:
    case ServiceBehaviour::TooDeepKeptAlive:
    {
        std::string body =
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
        // 20000 opening tags of 3 bytes add only 60000 bytes, and the announced length is true:
        // the nesting is what a client must refuse, not the size.
        for (int level = 0; level < 20000; ++level)
            body += "<a>";
        // The two variants differ only in what the header says; the caller closes the connection
        // after both.
        const char* connection = behaviour == ServiceBehaviour::TooDeep ? "close" : "keep-alive";
        write_all(soap->ssl, "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: " + connection + "\r\n\r\n" + body);
        break;
    }
    // Announces about a terabyte but sends only the opening tags, so a client can refuse it from
    // the header without receiving much.
    case ServiceBehaviour::TooLarge:
        write_all(soap->ssl,
                  "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 999999999999\r\n"
                  "Connection: close\r\n\r\n<SOAP-ENV:Envelope xmlns:SOAP-ENV="
                  "\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>");
        break;
    case ServiceBehaviour::Trickle:
    {
        write_all(soap->ssl, "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: 4000\r\n"
                             "Connection: keep-alive\r\n\r\n<SOAP-ENV:Envelope xmlns:SOAP-ENV="
                             "\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>");
        std::unique_lock lock(m_mutex);
        // Set only after the opening has been sent, and under the lock that trickling() takes.
        m_trickling = true;
        // A blank at a time, never the whole body, until the client closes or the service stops.
        for (int sent = 0; sent < 600 && !m_stop; ++sent)
        {
            // The write can block, so it runs without the lock; otherwise the test could neither
            // call trickling() nor stop the service meanwhile.
            lock.unlock();
            const bool written = SSL_write(soap->ssl, " ", 1) == 1;
            lock.lock();
            if (!written)
                break;
            // Serves as the pause between blanks, but ends at once when the destructor sets the
            // stop flag.
            m_stopping.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; });
        }
        m_trickling = false;
        break;
    }
    // A behaviour without a case gets its request recorded and the connection closed with no
    // answer.
    default:
        break;
    }
}

} // namespace LibraryServiceTest

using LibraryServiceTest::ServiceAccess;

using LibraryServiceTest::bytes_of;

namespace
{

// Builds a fault that puts the blame on the server side; returning its code makes the dispatcher
// send it instead of a response.
int library_fault(struct soap* soap)
{
    return soap_receiver_fault(soap, "Library database offline", nullptr);
}

// The stored filter file of a family and version, or null when the library has none.
const LibraryServiceTest::LibraryFamily* find_family(struct soap* soap, int family, int version)
{
    // The version must match exactly: a known family asked for in another version gives null, just
    // like an unknown family.
    const auto& families = ServiceAccess::of(soap).families();
    const auto found = families.find(family);
    return found != families.end() && found->second.version == version ? &found->second : nullptr;
}

// A template because the two list operations have separate response types; their result members
// also differ in name, so the caller passes that one by reference.
template <class Response>
int categories(struct soap* soap, Response* response, bool& result)
{
    result = true;
    response->families = soap_new_ns1__ArrayOfFamilyInfo(soap);
    for (const auto& [id, family] : ServiceAccess::of(soap).families())
    {
        auto* info = soap_new_ns1__FamilyInfo(soap);
        info->id = id;
        info->category = family.category;
        response->families->FamilyInfo.push_back(info);
    }
    // Differs from the 41 that GetCategoriesListEx puts into serverContentRevision, so a client
    // that mixes up the two fields gets a visibly wrong number.
    response->serverRevision = 13;
    return SOAP_OK;
}

} // namespace

// The operations of the test service, called by the generated dispatcher. Each records its request, then
// answers with the library's fault, with the answer set for the operation, or from the in-memory library.
#define SERVE(Op)                                              \
    if (ServiceAccess::faulting(soap))                         \
        return library_fault(soap);                            \
    if (ServiceAccess::answered(soap, #Op, request, response)) \
    return SOAP_OK

int __ns1__GetServiceVersionEx(struct soap* soap, _ns1__GetServiceVersionEx* request,
                               _ns1__GetServiceVersionExResponse* response)
{
    // Has to come first in each operation, since it records the request, even one that is about to
    // fail. It may return from the function, so the code below is just the default answer.
    SERVE(GetServiceVersionEx);
    response->GetServiceVersionExResult = true;
    response->major = 2;
    response->minor = 1;
    return SOAP_OK;
}

int __ns1__GetServiceVersion(struct soap* soap, _ns1__GetServiceVersion* request,
                             _ns1__GetServiceVersionResponse* response)
{
    SERVE(GetServiceVersion);
    response->GetServiceVersionResult = true;
    response->major = 2;
    response->minor = 1;
    return SOAP_OK;
}

int __ns1__IsFilterLibraryOnline(struct soap* soap, _ns1__IsFilterLibraryOnline* request,
                                 _ns1__IsFilterLibraryOnlineResponse* response)
{
    SERVE(IsFilterLibraryOnline);
    response->IsFilterLibraryOnlineResult = true;
    return SOAP_OK;
}

int __ns1__IsSubmissionAllowed(struct soap* soap, _ns1__IsSubmissionAllowed* request,
                               _ns1__IsSubmissionAllowedResponse* response)
{
    SERVE(IsSubmissionAllowed);
    response->IsSubmissionAllowedResult = true;
    response->submissionAllowed = true;
    return SOAP_OK;
}

int __ns1__GetCategoriesList(struct soap* soap, _ns1__GetCategoriesList* request,
                             _ns1__GetCategoriesListResponse* response)
{
    SERVE(GetCategoriesList);
    return categories(soap, response, response->GetCategoriesListResult);
}

int __ns1__GetCategoriesListEx(struct soap* soap, _ns1__GetCategoriesListEx* request,
                               _ns1__GetCategoriesListExResponse* response)
{
    SERVE(GetCategoriesListEx);
    // Only this field is peculiar to the Ex variant; the shared helper fills in the rest.
    response->serverContentRevision = 41;
    return categories(soap, response, response->GetCategoriesListExResult);
}

int __ns1__GetUserFilters(struct soap* soap, _ns1__GetUserFilters* request, _ns1__GetUserFiltersResponse* response)
{
    SERVE(GetUserFilters);
    // An unknown user is a normal answer with its own result value, not a SOAP fault. The filter
    // list is left unset in that case.
    if (request->login.empty())
    {
        response->GetUserFiltersResult = ns1__UserFiltersResult__UnknownUser;
        return SOAP_OK;
    }
    response->GetUserFiltersResult = ns1__UserFiltersResult__Ok;
    response->filters = soap_new_ns1__ArrayOfUserFilterInfo(soap);
    auto* info = soap_new_ns1__UserFilterInfo(soap);
    info->familyId = 205;
    info->version = 7;
    info->filterType = ns1__FilterType__Texture;
    info->clientMajorVersion = 2;
    info->clientMinorVersion = 1;
    info->updatePresent = true;
    response->filters->UserFilterInfo.push_back(info);
    return SOAP_OK;
}

int __ns1__SubmitFilter(struct soap* soap, _ns1__SubmitFilter* request, _ns1__SubmitFilterResponse* response)
{
    SERVE(SubmitFilter);
    // Only an empty login is refused. The submitted filter is not looked at or stored; a test
    // finds it in the recorded request body.
    response->SubmitFilterResult = request->login.empty() ? ns1__Result__UnknownUser : ns1__Result__Ok;
    return SOAP_OK;
}

int __ns1__SubmitFilterEx(struct soap* soap, _ns1__SubmitFilterEx* request, _ns1__SubmitFilterExResponse* response)
{
    SERVE(SubmitFilterEx);
    response->SubmitFilterExResult = request->login.empty() ? ns1__Result__UnknownUser : ns1__Result__Ok;
    return SOAP_OK;
}

int __ns1__GetFamiliesVersions(struct soap* soap, _ns1__GetFamiliesVersions* request,
                               _ns1__GetFamiliesVersionsResponse* response)
{
    SERVE(GetFamiliesVersions);
    response->GetFamiliesVersionsResult = true;
    // Built anew from the in-memory library for each call, so a submitted filter never appears in
    // it.
    response->filters = soap_new_ns1__ArrayOfFamilyVersion(soap);
    for (const auto& [id, family] : ServiceAccess::of(soap).families())
    {
        auto* version = soap_new_ns1__FamilyVersion(soap);
        version->id = id;
        version->version = family.version;
        response->filters->FamilyVersion.push_back(version);
    }
    return SOAP_OK;
}

int __ns1__GetRatingInfo(struct soap* soap, _ns1__GetRatingInfo* request, _ns1__GetRatingInfoResponse* response)
{
    SERVE(GetRatingInfo);
    // Reports success and leaves the other response fields as they came; a test that needs ratings
    // supplies them through set_answer().
    response->GetRatingInfoResult = true;
    return SOAP_OK;
}

int __ns1__GetFiltersShortInfo(struct soap* soap, _ns1__GetFiltersShortInfo* request,
                               _ns1__GetFiltersShortInfoResponse* response)
{
    SERVE(GetFiltersShortInfo);
    response->GetFiltersShortInfoResult = true;
    return SOAP_OK;
}

int __ns1__GetFilterPreview(struct soap* soap, _ns1__GetFilterPreview* request,
                            _ns1__GetFilterPreviewResponse* response)
{
    SERVE(GetFilterPreview);
    // Tells only whether the family exists in that version. No picture is attached even when it
    // does, and the two other preview operations work the same way.
    response->GetFilterPreviewResult = find_family(soap, request->family, request->version) != nullptr;
    return SOAP_OK;
}

int __ns1__GetFilterXml(struct soap* soap, _ns1__GetFilterXml* request, _ns1__GetFilterXmlResponse* response)
{
    SERVE(GetFilterXml);
    // When the pair is not found the response stays as the dispatcher prepared it and still goes
    // out as a normal answer, not as a fault.
    if (const auto* family = find_family(soap, request->family, request->version))
    {
        response->GetFilterXmlResult = true;
        response->filterXml = bytes_of(soap, family->filter_xml);
    }
    return SOAP_OK;
}

int __ns1__GetFilterSmallPreview(struct soap* soap, _ns1__GetFilterSmallPreview* request,
                                 _ns1__GetFilterSmallPreviewResponse* response)
{
    SERVE(GetFilterSmallPreview);
    response->GetFilterSmallPreviewResult = find_family(soap, request->family, request->version) != nullptr;
    return SOAP_OK;
}

int __ns1__GetFilterPresetPreview(struct soap* soap, _ns1__GetFilterPresetPreview* request,
                                  _ns1__GetFilterPresetPreviewResponse* response)
{
    SERVE(GetFilterPresetPreview);
    response->GetFilterPresetPreviewResult = find_family(soap, request->family, request->version) != nullptr;
    return SOAP_OK;
}

int __ns1__DownloadNotify(struct soap* soap, _ns1__DownloadNotify* request, _ns1__DownloadNotifyResponse* response)
{
    SERVE(DownloadNotify);
    // The three notifications change nothing in the library; their effect can be seen only in
    // requests().
    response->DownloadNotifyResult = true;
    return SOAP_OK;
}

int __ns1__SearchNotify(struct soap* soap, _ns1__SearchNotify* request, _ns1__SearchNotifyResponse* response)
{
    SERVE(SearchNotify);
    response->SearchNotifyResult = true;
    return SOAP_OK;
}

int __ns1__VoteNotify(struct soap* soap, _ns1__VoteNotify* request, _ns1__VoteNotifyResponse* response)
{
    SERVE(VoteNotify);
    response->VoteNotifyResult = true;
    return SOAP_OK;
}
