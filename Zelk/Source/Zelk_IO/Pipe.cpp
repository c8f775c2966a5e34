// Named FIFO pair between the plug-in (master) and the application (slave).
#include "Zelk_IO/Pipe.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Internal.h"
#include "Zelk_Platform/Processes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Zelk::IO
{

using Zelk::Strings::format;

std::string get_pipe_folder(const PipeLocation& location)
{
    if (!location.folder.empty())
        return location.folder;
    // Other users can neither plant nor open anything in there.
    std::string error;
    const std::string folder = Zelk::Platform::private_runtime_folder("parvane", error);
    if (folder.empty())
        throw Zelk::OSCallError(Zelk::Strings::from_utf8("No private folder for the pipes: " + error));
    return folder;
}

std::string get_pipe_path(const PipeLocation& location, bool parent)
{
    // Named after the numeric user id, which (unlike USER) the user cannot change.
    const std::string user = std::to_string(static_cast<unsigned long>(::geteuid())) + location.suffix;
    const std::string folder = get_pipe_folder(location);
    return format(parent ? "%hs/HostParvanePipeRead%hs" : "%hs/HostParvanePipeWrite%hs", folder.c_str(), user.c_str());
}

namespace
{

constexpr std::uint64_t max_block = 4294967295u;
constexpr auto open_retry_interval = std::chrono::milliseconds(2);
// The longest slice of a guarded wait between two questions to the guard.
constexpr int wait_slice_ms = 50;

// Blocks SIGPIPE for the calling thread while it lives, so that a write to a pipe whose reader has gone fails
// with EPIPE; a SIGPIPE that such a write left pending is taken before the thread's mask comes back. Nothing of
// the process changes (the master end runs inside a host program, whose signal handling is its own).
class BrokenPipeSignalBlock
{
public:
    BrokenPipeSignalBlock()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &set, &m_previous_mask);
        m_was_pending = is_pending();
    }
    ~BrokenPipeSignalBlock()
    {
        if (!m_was_pending && is_pending())
        {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGPIPE);
            const struct timespec no_wait
            {
            };
            const int saved_errno = errno;
            while (::sigtimedwait(&set, nullptr, &no_wait) == -1 && errno == EINTR)
            {
            }
            errno = saved_errno;
        }
        ::pthread_sigmask(SIG_SETMASK, &m_previous_mask, nullptr);
    }
    BrokenPipeSignalBlock(const BrokenPipeSignalBlock&) = delete;
    BrokenPipeSignalBlock& operator=(const BrokenPipeSignalBlock&) = delete;

private:
    static bool is_pending()
    {
        sigset_t pending;
        return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    sigset_t m_previous_mask;
    bool m_was_pending = false;
};

// True for a FIFO that belongs to the user of this process.
bool is_own_fifo(const struct stat& status)
{
    return S_ISFIFO(status.st_mode) && status.st_uid == ::geteuid();
}

// Creates a private FIFO, or accepts an existing one that is the user's own FIFO.
void create_fifo(const std::string& path, const wchar_t* failure_message)
{
    if (::mkfifo(path.c_str(), 0600) == 0)
        return;
    if (errno == EEXIST)
    {
        struct stat status;
        if (::lstat(path.c_str(), &status) == 0 && is_own_fifo(status))
        {
            if ((status.st_mode & 077) != 0 && ::chmod(path.c_str(), 0600) != 0)
                Detail::raise_call_error<Zelk::OSCallError>(errno, failure_message, path.c_str());
            return;
        }
        errno = EEXIST; // something else stands at the path: refuse it
    }
    Detail::raise_call_error<Zelk::OSCallError>(errno, failure_message, path.c_str());
}

void check_opened_fifo(int descriptor)
{
    struct stat status;
    int code = 0;
    if (::fstat(descriptor, &status) != 0)
        code = errno;
    else if (!is_own_fifo(status))
        code = EPERM; // not a FIFO of this user: never talk to it
    if (code != 0)
    {
        ::close(descriptor);
        throw Zelk::OSCallError(L"::open", code);
    }
}

// Between two attempts to meet the other end: fails once the deadline passed or the caller gives up.
void wait_before_retry(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& keep_waiting)
{
    if (std::chrono::steady_clock::now() >= deadline)
        throw Zelk::OSCallError(L"::open", ETIMEDOUT);
    if (keep_waiting && !keep_waiting())
        throw Zelk::OSCallError(L"::open", ECANCELED);
    std::this_thread::sleep_for(open_retry_interval);
}

// Opens one end of a FIFO without blocking; a write end waits (bounded) for a reader.
int open_fifo(const std::string& path, bool for_writing, std::chrono::steady_clock::time_point deadline,
              const std::function<bool()>& keep_waiting)
{
    const int flags = (for_writing ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    // Look before opening: opening some other kind of node may have effects of its own.
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        throw Zelk::OSCallError(L"::open");
    if (!is_own_fifo(status))
        throw Zelk::OSCallError(L"::open", EPERM);
    for (;;)
    {
        const int descriptor = Detail::retry_on_interrupt([&] { return ::open(path.c_str(), flags); });
        if (descriptor != -1)
        {
            check_opened_fifo(descriptor);
            return descriptor;
        }
        if (errno != ENXIO) // ENXIO: no reader yet
            throw Zelk::OSCallError(L"::open");
        wait_before_retry(deadline, keep_waiting);
    }
}

void set_blocking(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1)
        throw Zelk::OSCallError(L"::fcntl");
}

std::chrono::steady_clock::time_point deadline_of(const PipeLocation& location)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, location.open_timeout_ms));
}

} // namespace

void create_pipes(const PipeLocation& location)
{
    create_fifo(get_pipe_path(location, true), L"Unexpected parent read pipe '%hs' creation.");
    create_fifo(get_pipe_path(location, false), L"Unexpected parent write pipe '%hs' creation.");
}

namespace Detail
{

// Both ends: two descriptors (-1 when closed) and the transfer loops.
class PipeEnds : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    ~PipeEnds() override { prepare_destruction(); }

    // A failing close is kept: the other descriptor stays open for `dispose`, the base release runs, and the
    // failure is raised after it.
    void release() override
    {
        Zelk::DeferredException deferred;
        deferred.run([&] {
            close_descriptor(m_parent_descriptor);
            close_descriptor(m_child_descriptor);
        });
        Zelk::Object::release();
        deferred.raise_if_any();
    }

    void dispose() override
    {
        for (int* descriptor : {&m_parent_descriptor, &m_child_descriptor})
        {
            if (*descriptor != -1)
            {
                ::close(*descriptor);
                *descriptor = -1;
            }
        }
    }

    // After a failed construction step: what was opened is released and disposed, and the step's own error
    // is the one that leaves the constructor.
    void abandon() noexcept
    {
        try
        {
            release();
        }
        catch (const Zelk::Exception&)
        {
        }
        dispose();
    }

    void set_wait_guard(int stall_timeout_ms, std::function<bool()> keep_waiting)
    {
        m_stall_timeout = std::chrono::milliseconds(std::max(0, stall_timeout_ms));
        m_keep_waiting = std::move(keep_waiting);
        m_guarded = true;
    }

protected:
    struct Texts
    {
        const wchar_t* read_failed;
        const wchar_t* read_too_much;
        const wchar_t* write_failed;
        const wchar_t* wrote_nothing;
    };

    static void close_descriptor(int& descriptor)
    {
        if (descriptor == -1)
            return;
        const int closing = descriptor;
        descriptor = -1;
        if (::close(closing) != 0)
            throw Zelk::OSCallError(L"::close");
    }

    // Reads until `size` bytes arrived; the writer closing ends the read early
    // and closes the descriptor. Answers false in that case.
    bool read_from(int& descriptor, std::uint64_t size, void* buffer, const Texts& texts)
    {
        auto* place = static_cast<std::uint8_t*>(buffer);
        auto last_progress = std::chrono::steady_clock::now();
        while (size > 0)
        {
            const std::uint64_t block = std::min(size, max_block);
            const ssize_t result = Detail::retry_on_interrupt([&] { return ::read(descriptor, place, block); });
            if (result == -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
            {
                wait_ready(descriptor, POLLIN, last_progress);
                continue;
            }
            if (result == -1)
                Detail::raise_call_error<Zelk::OSCallError>(errno, texts.read_failed, static_cast<unsigned>(block),
                                                            Detail::descriptor_as_pointer(descriptor),
                                                            static_cast<const void*>(this));
            if (static_cast<std::uint64_t>(result) > block)
                Detail::raise_call_error<Zelk::OSCallError>(
                    errno, texts.read_too_much, static_cast<unsigned>(block), static_cast<unsigned>(result),
                    Detail::descriptor_as_pointer(descriptor), static_cast<const void*>(this));
            if (result == 0)
            {
                close_descriptor(descriptor);
                return false;
            }
            place += result;
            size -= static_cast<std::uint64_t>(result);
            last_progress = std::chrono::steady_clock::now();
        }
        return true;
    }

    void write_to(int descriptor, std::uint64_t size, const void* data, const Texts& texts)
    {
        const auto* place = static_cast<const std::uint8_t*>(data);
        auto last_progress = std::chrono::steady_clock::now();
        while (size > 0)
        {
            const std::uint64_t block = std::min(size, max_block);
            const ssize_t result = Detail::retry_on_interrupt([&] { return ::write(descriptor, place, block); });
            if (result == -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
            {
                wait_ready(descriptor, POLLOUT, last_progress);
                continue;
            }
            if (result == -1)
                Detail::raise_call_error<Zelk::OSCallError>(errno, texts.write_failed, static_cast<unsigned>(block),
                                                            Detail::descriptor_as_pointer(descriptor),
                                                            static_cast<const void*>(this));
            if (result == 0 || static_cast<std::uint64_t>(result) > block)
                Detail::raise_call_error<Zelk::OSCallError>(
                    errno, texts.wrote_nothing, static_cast<unsigned>(block), static_cast<unsigned>(result),
                    Detail::descriptor_as_pointer(descriptor), static_cast<const void*>(this));
            place += result;
            size -= static_cast<std::uint64_t>(result);
            last_progress = std::chrono::steady_clock::now();
        }
    }

    // Waits until a descriptor that would block is ready for `events` (or hung up: the next call tells).
    // Unguarded the wait has no end; guarded it asks the guard every slice and ends at the stall time-out.
    void wait_ready(int descriptor, short events, std::chrono::steady_clock::time_point last_progress)
    {
        struct pollfd entry
        {
        };
        entry.fd = descriptor;
        entry.events = events;
        for (;;)
        {
            const int slice = m_guarded ? wait_slice_ms : -1;
            const int ready = Detail::retry_on_interrupt([&] { return ::poll(&entry, 1, slice); });
            if (ready == -1)
                throw Zelk::OSCallError(L"::poll");
            if (ready > 0)
                return;
            if (m_keep_waiting && !m_keep_waiting())
                throw Zelk::OSCallError(L"::poll", ECANCELED);
            if (std::chrono::steady_clock::now() - last_progress >= m_stall_timeout)
                throw Zelk::OSCallError(L"::poll", ETIMEDOUT);
        }
    }

    int m_parent_descriptor = -1; // slave to master
    int m_child_descriptor = -1;  // master to slave

private:
    bool m_guarded = false;
    std::chrono::steady_clock::duration m_stall_timeout{};
    std::function<bool()> m_keep_waiting;
};

} // namespace Detail

// ---- Master end ----

class MasterPipe::Implementation : public Detail::PipeEnds
{
public:
    explicit Implementation(const PipeLocation& location)
    {
        try
        {
            create_pipes(location);
            const std::string parent_path = get_pipe_path(location, true);
            const std::string child_path = get_pipe_path(location, false);
            const auto deadline = deadline_of(location);
            m_parent_descriptor = open_fifo(parent_path, false, deadline, location.keep_waiting);
            // Succeeds once the slave holds the child's read end, which it opens after the parent's write end.
            // Both stay non-blocking: a transfer that would block waits in `wait_ready`, bounded when guarded.
            m_child_descriptor = open_fifo(child_path, true, deadline, location.keep_waiting);
        }
        catch (...)
        {
            abandon();
            throw;
        }
    }

    bool read(std::uint64_t size, void* buffer) { return read_parent(size, buffer); }

    unsigned poll(std::uint64_t size, void* buffer)
    {
        if (size == 0)
            return MasterPipe::poll_read;
        if (m_parent_descriptor == -1)
            return MasterPipe::poll_closed;
        struct pollfd entry
        {
        };
        entry.fd = m_parent_descriptor;
        entry.events = POLLIN;
        const int ready = Detail::retry_on_interrupt([&] { return ::poll(&entry, 1, 0); });
        if (ready == -1)
            throw Zelk::OSCallError(L"::poll(parent pipe)");
        if (ready == 0)
            return MasterPipe::poll_empty;
        if ((entry.revents & POLLNVAL) != 0)
        {
            errno = EBADF;
            throw Zelk::OSCallError(L"::poll(parent pipe)");
        }
        return read_parent(size, buffer) ? MasterPipe::poll_read : MasterPipe::poll_closed;
    }

    void write(std::uint64_t size, const void* data)
    {
        static const Texts texts = {nullptr, nullptr, L"(block %u, child pipe %p, master pipe %p)",
                                    L"::WriteFile(block %u/wrote %u, child pipe %p, master pipe %p)"};
        BrokenPipeSignalBlock no_signal;
        write_to(m_child_descriptor, size, data, texts);
    }

private:
    bool read_parent(std::uint64_t size, void* buffer)
    {
        static const Texts texts = {L"(block %u, parent pipe %p, master pipe %p)",
                                    L"::read(block %u/read %u, parent pipe %p, master pipe %p)", nullptr, nullptr};
        return read_from(m_parent_descriptor, size, buffer, texts);
    }
};

MasterPipe::MasterPipe() : MasterPipe(PipeLocation())
{
}

MasterPipe::MasterPipe(const PipeLocation& location) : m_implementation(new Implementation(location))
{
}

MasterPipe::~MasterPipe()
{
    prepare_destruction();
}

bool MasterPipe::read(std::uint64_t size, void* buffer)
{
    return size == 0 || m_implementation->read(size, buffer);
}

unsigned MasterPipe::poll(std::uint64_t size, void* buffer)
{
    return m_implementation->poll(size, buffer);
}

void MasterPipe::write(std::uint64_t size, const void* data)
{
    if (size != 0)
        m_implementation->write(size, data);
}

void MasterPipe::set_wait_guard(int stall_timeout_ms, std::function<bool()> keep_waiting)
{
    m_implementation->set_wait_guard(stall_timeout_ms, std::move(keep_waiting));
}

std::wstring MasterPipe::get_name() const
{
    return get_exchange_name();
}

std::wstring MasterPipe::get_exchange_name()
{
    return L"42/42";
}

void MasterPipe::release()
{
    Zelk::DeferredException deferred;
    if (m_implementation != nullptr && m_implementation->get_release_count() == 0)
        deferred.run([&] { m_implementation->release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void MasterPipe::dispose()
{
    Detail::destroy_implementation(m_implementation);
}

// ---- Slave end ----

class SlavePipe::Implementation : public Detail::PipeEnds
{
public:
    explicit Implementation(const PipeLocation& location)
    {
        try
        {
            const std::string parent_path = get_pipe_path(location, true);
            const std::string child_path = get_pipe_path(location, false);
            const auto deadline = deadline_of(location);
            // The slave never creates the FIFOs: missing ones fail at once.
            m_parent_descriptor = open_fifo(parent_path, true, deadline, location.keep_waiting);
            m_child_descriptor = open_fifo(child_path, false, deadline, location.keep_waiting);
            wait_for_writer(deadline, location.keep_waiting);
            set_blocking(m_parent_descriptor);
            set_blocking(m_child_descriptor);
        }
        catch (...)
        {
            abandon();
            throw;
        }
    }

    bool read(std::uint64_t size, void* buffer)
    {
        static const Texts texts = {L"(block %u, child pipe %p, slave pipe %p)",
                                    L"::read(block %u/read %u, child pipe %p, slave pipe %p)", nullptr, nullptr};
        if (size == 0)
            return true;
        auto* place = static_cast<std::uint8_t*>(buffer);
        if (m_pending_byte != -1)
        {
            *place++ = static_cast<std::uint8_t>(m_pending_byte);
            m_pending_byte = -1;
            --size;
        }
        return size == 0 || read_from(m_child_descriptor, size, place, texts);
    }

    void write(std::uint64_t size, const void* data)
    {
        static const Texts texts = {nullptr, nullptr, L"(block %u, parent pipe %p, slave pipe %p)",
                                    L"::write(block %u/wrote %u, parent pipe %p, slave pipe %p)"};
        BrokenPipeSignalBlock no_signal;
        write_to(m_parent_descriptor, size, data, texts);
    }

private:
    // Waits (bounded) until the master holds the child's write end. On an empty
    // non-blocking FIFO a read answers EAGAIN while a writer is present and end
    // of data while none is; a byte that already arrived is kept for the first read.
    void wait_for_writer(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& keep_waiting)
    {
        for (;;)
        {
            std::uint8_t byte = 0;
            const ssize_t result = Detail::retry_on_interrupt([&] { return ::read(m_child_descriptor, &byte, 1); });
            if (result == 1)
            {
                m_pending_byte = byte;
                return;
            }
            if (result == -1)
            {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return;
                throw Zelk::OSCallError(L"::open");
            }
            wait_before_retry(deadline, keep_waiting);
        }
    }

    int m_pending_byte = -1;
};

SlavePipe::SlavePipe(const std::wstring& exchange_name) : SlavePipe(exchange_name, PipeLocation())
{
}

SlavePipe::SlavePipe(const std::wstring&, const PipeLocation& location) : m_implementation(new Implementation(location))
{
}

SlavePipe::~SlavePipe()
{
    prepare_destruction();
}

bool SlavePipe::read(std::uint64_t size, void* buffer)
{
    return size == 0 || m_implementation->read(size, buffer);
}

void SlavePipe::write(std::uint64_t size, const void* data)
{
    if (size != 0)
        m_implementation->write(size, data);
}

void SlavePipe::release()
{
    Zelk::DeferredException deferred;
    if (m_implementation != nullptr && m_implementation->get_release_count() == 0)
        deferred.run([&] { m_implementation->release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void SlavePipe::dispose()
{
    Detail::destroy_implementation(m_implementation);
}

} // namespace Zelk::IO
