// The pair of named FIFOs between the host plug-in (master end) and the
// application (slave end). The parent pipe carries requests from the slave to
// the master, the child pipe replies from the master to the slave. Byte layer
// only: no framing. Writes never raise SIGPIPE: when the other end has gone
// they fail with EPIPE, and the process's signal handling stays as it was.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Zelk::IO
{

// Where the FIFOs live: "<folder>/HostParvanePipeRead<uid><suffix>" and
// "<folder>/HostParvanePipeWrite<uid><suffix>". By default the folder is the
// user's private runtime folder of the product (no access for others); tests
// choose their own folder or suffix.
struct PipeLocation
{
    // Empty: the user's private runtime folder.
    std::string folder;
    std::string suffix;
    // Longest wait in milliseconds for the other end to open its side.
    int open_timeout_ms = 60000;
    // Asked between the attempts while waiting for the other end; false gives
    // up at once (ECANCELED). None: wait until the time-out.
    std::function<bool()> keep_waiting;
};

// The folder of the FIFOs: the location's own, or the private runtime folder
// (created when missing; OSCallError when the user has none).
std::string get_pipe_folder(const PipeLocation& location);
// Path of the parent (slave to master) or child (master to slave) FIFO.
std::string get_pipe_path(const PipeLocation& location, bool parent);
// Creates both FIFOs (mode 0600) unless they exist as this user's own FIFOs;
// anything else at their paths is refused. The master does it itself; a
// caller that starts the slave first creates them before.
void create_pipes(const PipeLocation& location);

class MasterPipe : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Results of `poll`.
    static constexpr unsigned poll_read = 0;   // all bytes read (or size 0)
    static constexpr unsigned poll_empty = 1;  // nothing waiting; nothing read
    static constexpr unsigned poll_closed = 2; // the slave closed its end

    // Creates the FIFOs (mode 0600) and returns once the slave opened both.
    MasterPipe();
    explicit MasterPipe(const PipeLocation& location);
    ~MasterPipe() override;

    // Reads until `size` bytes arrived or the slave closed its end; false when the end came first.
    bool read(std::uint64_t size, void* buffer);
    // Never waits when no byte is waiting.
    unsigned poll(std::uint64_t size, void* buffer);
    void write(std::uint64_t size, const void* data);
    // Bounds every later wait of `read`, `poll` and `write` for the slave: the wait polls in slices of at
    // most 50 ms and asks `keep_waiting` after each (false gives up: OSCallError ECANCELED); when no byte
    // moves for `stall_timeout_ms` it gives up with OSCallError ETIMEDOUT. Without a guard a wait has no end.
    void set_wait_guard(int stall_timeout_ms, std::function<bool()> keep_waiting);
    // The exchange name under which the slave end is addressed.
    std::wstring get_name() const;
    static std::wstring get_exchange_name();

    void release() override;
    void dispose() override;

    class Implementation;

private:
    Implementation* m_implementation = nullptr;
};

class SlavePipe : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Opens the FIFOs the master created; the exchange name does not enter the paths.
    explicit SlavePipe(const std::wstring& exchange_name);
    SlavePipe(const std::wstring& exchange_name, const PipeLocation& location);
    ~SlavePipe() override;

    // Reads until `size` bytes arrived or the master closed its end; false when the end came first.
    bool read(std::uint64_t size, void* buffer);
    void write(std::uint64_t size, const void* data);

    void release() override;
    void dispose() override;

    class Implementation;

private:
    Implementation* m_implementation = nullptr;
};

} // namespace Zelk::IO
