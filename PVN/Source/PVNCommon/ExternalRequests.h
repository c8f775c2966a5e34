// Requests from outside the running instance: "parvane://open-<id>" links, command documents (".pvcmd"),
// filter files (".pvxml") and project files (".pvproj") given as start arguments or opened with the program.
// The dispatch operations turn them into events on an environment; the manager keeps what the events ask
// for until the main windows can act on it. Everything here is outside input (a web page can launch a link):
// numbers are range-checked, lengths and file sizes are capped.
#pragma once

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zelk::IO
{
class Stream;
} // namespace Zelk::IO

namespace PVNCommon
{

class ServerPipe;
class ExternalRequestTaskExceptionEvent;
class ExternalRequestTaskTerminateEvent;

// Filter family ids to open from the library, in request order (possibly none).
class ExternalCommandEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ExternalCommandEvent)
public:
    ExternalCommandEvent() = default;
    explicit ExternalCommandEvent(std::vector<int32_t> ids) : family_ids(std::move(ids)) {}
    std::vector<int32_t> family_ids;
};

// A filter file to open: its path unchanged and its whole content.
class ExternalFilterLoadEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ExternalFilterLoadEvent)
public:
    ExternalFilterLoadEvent(std::wstring file_path, std::vector<uint8_t> content)
        : path(std::move(file_path)), data(std::move(content))
    {
    }
    std::wstring path;
    std::vector<uint8_t> data;
};

// A project file to open, by path.
class ExternalProjectLoadEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(ExternalProjectLoadEvent)
public:
    explicit ExternalProjectLoadEvent(std::wstring file_path) : path(std::move(file_path)) {}
    std::wstring path;
};

class ExternalRequestsManager : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Largest file that read_whole_file reads, and largest content or link that the request channel takes from a
    // peer: larger ones fail with "File is too long.". The content is held in memory and copied into its event (and
    // a posted event's clone); a filter, even with its pictures inside, is a few megabytes.
    static constexpr uint64_t MAX_FILE_SIZE = 256ull << 20;
    static constexpr std::size_t MAX_URL_LENGTH = 4096;
    // A filter file given to dispatch_arguments is read whole when its size fits in 32 bits: from this size on it
    // fails with "File is too long.".
    static constexpr uint64_t FILTER_FILE_SIZE_LIMIT = 1ull << 32;

    struct PendingFilterLoad
    {
        std::wstring path;
        std::vector<uint8_t> data;
    };

    // The channel is the user's request channel (get_request_channel_name) unless one is given.
    explicit ExternalRequestsManager(Zelk::OS::Environment& environment);
    ExternalRequestsManager(Zelk::OS::Environment& environment, const std::wstring& channel);
    ~ExternalRequestsManager() override;
    // Stops the request channel (waking its reader and waiting for it) and releases the server end.
    void release() override;
    void dispose() override;

    // Serves the request channel on the manager's own thread; the instance calls it once its windows can
    // take requests. A channel that cannot be opened (its socket path too long for the system, say) leaves the
    // program without one: the reason goes to the process log once and the result is false; later starts then
    // cannot hand their requests over.
    bool start_request_channel();
    bool is_channel_started() const { return m_channel_started; }
    bool is_stop_requested() const { return m_stop_requested.load(); }
    Zelk::OS::Environment& get_application_environment() const { return *m_environment; }
    // Handlers of the reader's events: a failed connection is logged and shown to the user as a caught exception;
    // the terminate event stops the channel's environment.
    bool on_task_exception(Zelk::OS::Environment& environment, const ExternalRequestTaskExceptionEvent& event);
    bool on_task_terminate(Zelk::OS::Environment& environment, const ExternalRequestTaskTerminateEvent& event);

    // Dispatches the process's start arguments to the application environment (sending); the first failure
    // ends the dispatch and reaches the caller.
    void process_start_arguments();

    using FamilyIdIterator = std::vector<int32_t>::const_iterator;
    using FilterLoadIterator = std::vector<std::unique_ptr<PendingFilterLoad>>::const_iterator;
    using ProjectIterator = std::vector<std::wstring>::const_iterator;

    // The pending lists, each read through its range in arrival order and emptied by its clear operation.
    void add_family_ids(const std::vector<int32_t>& ids);
    FamilyIdIterator family_ids_begin() const { return m_family_ids.cbegin(); }
    FamilyIdIterator family_ids_end() const { return m_family_ids.cend(); }
    void clear_family_ids() { m_family_ids.clear(); }
    void add_filter_load(const ExternalFilterLoadEvent& event);
    FilterLoadIterator filter_loads_begin() const { return m_filter_loads.cbegin(); }
    FilterLoadIterator filter_loads_end() const { return m_filter_loads.cend(); }
    void clear_filter_loads() { m_filter_loads.clear(); }
    void add_project(const ExternalProjectLoadEvent& event);
    ProjectIterator projects_begin() const { return m_projects.cbegin(); }
    ProjectIterator projects_end() const { return m_projects.cend(); }
    void clear_projects() { m_projects.clear(); }

    // The link among the process's arguments (the last one), then the command documents, filter files and
    // project files among `paths`, each group in list order; always sends. True when anything was dispatched.
    static bool dispatch_arguments(Zelk::OS::Environment& environment, const std::vector<std::wstring>& paths);
    // As above with the argument list to search for the link given (the desktop's open-documents event passes
    // none, so that the start link is not dispatched again with every document opened later). The first error
    // ends the dispatch: what was sent before it stays delivered.
    static bool dispatch_arguments(Zelk::OS::Environment& environment, const std::vector<std::wstring>& arguments,
                                   const std::vector<std::wstring>& paths);
    // "parvane://open-" and a number in C notation (decimal, 0x hexadecimal, 0 octal; leading blanks and a sign
    // allowed, text after it ignored). RuntimeError "Unexpected URL '%ls'." for any other link, a missing
    // number or one beyond the 32-bit range. Sends or posts an ExternalCommandEvent; true.
    static bool dispatch_url(Zelk::OS::Environment& environment, const std::wstring& url, bool send);
    // Reads a "ParvaneCommands" document and sends or posts the filter ids of its "OpenFilters" list.
    static void dispatch_command_document(Zelk::OS::Environment& environment, Zelk::IO::Stream& stream, bool send);
    // Appends to `selected` each path that ends with the extension (compared exactly) and names a regular file.
    static void select_files(const std::vector<std::wstring>& paths, const std::wstring& extension,
                             std::vector<std::wstring>& selected);
    // The whole content of a file; StateError "File is too long." beyond MAX_FILE_SIZE.
    static std::vector<uint8_t> read_whole_file(const std::wstring& path);

private:
    Zelk::OS::MethodEventHandler<ExternalRequestTaskExceptionEvent, ExternalRequestsManager> exception_handler();

    // Destroyed in reverse: the server pipe, the pending projects, filter loads and family ids, then the own
    // environment.
    Zelk::OS::Environment* m_environment;
    std::unique_ptr<Zelk::OS::Environment> m_own_environment;
    std::vector<int32_t> m_family_ids;
    std::vector<std::unique_ptr<PendingFilterLoad>> m_filter_loads;
    std::vector<std::wstring> m_projects;
    std::unique_ptr<ServerPipe> m_server_pipe;
    std::atomic<bool> m_stop_requested{false};
    bool m_channel_started = false;
    bool m_channel_failed = false;
};

} // namespace PVNCommon
