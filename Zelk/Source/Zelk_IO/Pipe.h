// The pair of named FIFOs between the host plug-in (master end) and the
// application (slave end). The parent pipe carries requests from the slave to
// the master, the child pipe replies from the master to the slave. Byte layer
// only: no framing.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>

namespace Zelk::IO
{

// Where the FIFOs live: "<folder>/HostParvanePipeRead<uid><suffix>" and
// "<folder>/HostParvanePipeWrite<uid><suffix>". The defaults are those of the
// product; tests choose their own folder or suffix.
struct PipeLocation {
    std::string folder = "/tmp";
    std::string suffix;
    // Longest wait in milliseconds for the other end to open its side.
    int open_timeout_ms = 60000;
};

// Path of the parent (slave to master) or child (master to slave) FIFO.
std::string get_pipe_path(const PipeLocation& location, bool parent);

class MasterPipe : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Results of `poll`.
    static constexpr unsigned poll_read = 0;    // all bytes read (or size 0)
    static constexpr unsigned poll_empty = 1;   // nothing waiting; nothing read
    static constexpr unsigned poll_closed = 2;  // the slave closed its end

    // Creates the FIFOs (mode 0600) and returns once the slave opened both.
    MasterPipe();
    explicit MasterPipe(const PipeLocation& location);
    ~MasterPipe() override;

    // Reads until `size` bytes arrived or the slave closed its end; false when the end came first.
    bool read(std::uint64_t size, void* buffer);
    // Never waits when no byte is waiting.
    unsigned poll(std::uint64_t size, void* buffer);
    void write(std::uint64_t size, const void* data);
    // The exchange name under which the slave end is addressed.
    std::wstring get_name() const;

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

}  // namespace Zelk::IO
