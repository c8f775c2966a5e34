// The request channel between two starts of the program: the running instance serves a local socket in the
// user's private runtime folder; a second start hands it its link and files and ends. Only processes of the
// same user can connect, every length on the wire is capped, and every request must arrive whole within a
// deadline, so that a client that stalls holds the channel up no longer than that.
//
// Wire format: 32-bit numbers in machine order; paths and links in 32-bit code units ending with a zero unit.
// A connection runs: handshake (1 version, 7 protocol version), requests (2 command document, 3 filter,
// 4 nothing, 6 set active, 8 link, 9 project), 5 end.
#pragma once

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PVNCommon
{

class ExternalRequestsManager;

// The bytes of one client's requests.
class RequestSource
{
public:
    virtual ~RequestSource() = default;
    // The next request starts: its bytes, the code included, must arrive within the request deadline.
    virtual void begin_request() {}
    // RuntimeError "Request channel: ..." when the client goes away or is too slow.
    virtual void read(uint32_t size, void* buffer) = 0;
    virtual void write(uint32_t size, const void* data) = 0;
};

// Serves one client's requests until it ends them (code 5) or `stopped` answers true between two requests:
// command documents and links are dispatched on `application`, filters, projects and the activation posted
// to `target`. A broken or over-long request throws; nothing of it has been posted.
void serve_requests(RequestSource& source, Zelk::OS::Environment& application, Zelk::OS::Environment& target,
                    const std::function<bool()>& stopped);

// Socket path of the channel in the user's private runtime folder; empty when there is none.
std::wstring get_request_channel_name();

// The serving end: listens on the channel and hands out the clients.
class ServerPipe : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Most time a read or write waits for the peer, and a whole request may take.
    static constexpr int TIMEOUT_MS = 10000;

    explicit ServerPipe(const std::wstring& name);
    ~ServerPipe() override;
    void release() override;
    void dispose() override;

    // Starts listening; RuntimeError on failure.
    void open();
    // Waits for the next client of the same user, whose connection closes with the source; none when woken
    // by `wake` (or when listening failed).
    std::unique_ptr<RequestSource> wait_for_client();
    // Ends the current and every later wait for a client; any thread.
    void wake();

    struct Implementation;

private:
    std::unique_ptr<Implementation> m_implementation;
};

// The forwarding end.
class ClientPipe : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    explicit ClientPipe(const std::wstring& name);
    ~ClientPipe() override;
    void release() override;
    void dispose() override;

    // False when no instance listens (or it runs as another user); the mode is not used on this system.
    bool connect(int mode);
    void read(uint32_t size, void* buffer);
    void write(uint32_t size, const void* data);
    void write_number(uint32_t value) { write(4, &value); }

    struct Implementation;

private:
    std::unique_ptr<Implementation> m_implementation;
};

// Asks the running instance to make itself the active application.
class ExternalSetActiveEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ExternalSetActiveEvent)
};

// The failure that ended a connection of the request reader.
class ExternalRequestTaskExceptionEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ExternalRequestTaskExceptionEvent)
public:
    explicit ExternalRequestTaskExceptionEvent(const Zelk::Exception& error) : m_exception(error.clone()) {}
    ExternalRequestTaskExceptionEvent(const ExternalRequestTaskExceptionEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), m_exception(other.m_exception->clone())
    {
    }
    const Zelk::Exception& get_exception() const { return *m_exception; }

private:
    std::unique_ptr<Zelk::Exception> m_exception;
};

class ExternalRequestTaskTerminateEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ExternalRequestTaskTerminateEvent)
};

// Serves the channel on the manager's own environment and posts what clients ask for to the target.
class ExternalRequestsTask : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    static constexpr const wchar_t* NAME = L"external_requests_task";
    // Longest path accepted from a client, in characters.
    static constexpr uint32_t MAX_PATH_LENGTH = 4096;
    // The priority level of the thread that serves the channel.
    static constexpr int REQUEST_THREAD_PRIORITY = 3;

    ExternalRequestsTask(ExternalRequestsManager* manager, ServerPipe* pipe, Zelk::OS::Environment* target)
        : m_manager(manager), m_pipe(pipe), m_target(target)
    {
    }
    bool equals(const Zelk::OS::Task& other) const override;
    // Serves clients until the manager stops the channel; a failed connection is posted as an
    // ExternalRequestTaskExceptionEvent and the next client is served. Removes itself at the end.
    bool process(Zelk::OS::Environment& environment) override;
    ExternalRequestsTask* clone() const override { return new ExternalRequestsTask(*this); }

    // The server loop: serves one client after another until the channel is stopped; a failed request ends its
    // connection and raises.
    void read_requests();

private:

    ExternalRequestsManager* m_manager;
    ServerPipe* m_pipe;
    Zelk::OS::Environment* m_target;
};

// Client handshake: false (logged) when the running instance is too old to serve.
bool check_channel_versions(ClientPipe& pipe);
// Hands the process's link and files (from its arguments) to the running instance. `forwarded` tells
// whether there was anything to hand over; false when no instance answered the handshake.
bool forward_to_running_instance(bool& forwarded);
// The same for the given arguments and channel: the link, each command document, all filter files and all
// project files, each on a connection of its own, in that order.
bool forward_to_running_instance(bool& forwarded, const std::vector<std::wstring>& arguments,
                                 const std::wstring& channel);
bool activate_running_instance();
bool activate_running_instance(const std::wstring& channel);

} // namespace PVNCommon
