// Abstract byte stream and the file and stream errors of the framework.
#pragma once

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Zelk::IO
{

// Failed reads and writes of files and memory streams.
ZELK_DECLARE_EXCEPTION(IOError, OSCallError);
// Failed seeks.
ZELK_DECLARE_EXCEPTION(SeekError, OSCallError);
// Writing to a file that was opened for reading.
ZELK_DECLARE_EXCEPTION(InvalidFileAccessMode, LogicError);
// A file that does not exist.
ZELK_DECLARE_EXCEPTION(FileNotFound, RuntimeError);
// A folder that does not exist.
ZELK_DECLARE_EXCEPTION(DirectoryNotFound, RuntimeError);
// A path that names something other than a regular file (a device, a FIFO, a socket, a folder) where a
// regular file is read or replaced.
ZELK_DECLARE_EXCEPTION(NotRegularFile, RuntimeError);
// A folder that could not be deleted after its content moved elsewhere.
ZELK_DECLARE_EXCEPTION(DirectoryCannotBeDeleted, RuntimeError);
// An unknown block of a scratch file.
ZELK_DECLARE_EXCEPTION(ScratchBlockNotFound, RuntimeError);

// Base of all byte streams. Every operation does all of its work or throws:
// a read delivers exactly the requested bytes, a write stores all of them.
class Stream : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // Seek methods.
    static constexpr int seek_from_start = 0;
    static constexpr int seek_from_end = 1; // arithmetic differs per class
    static constexpr int seek_from_current = 2;

    Stream() = default;
    ~Stream() override;

    // Text naming the stream in messages.
    virtual std::wstring get_description() const = 0;

    // Reads exactly `size` bytes into `buffer`, or throws.
    virtual void read(std::uint64_t size, void* buffer) = 0;
    // Writes all `size` bytes of `data`, or throws.
    virtual void write(std::uint64_t size, const void* data) = 0;
    // Number of bytes in the stream.
    virtual std::uint64_t get_size() const = 0;
    // Current position, a byte offset from the start.
    virtual std::int64_t get_position() const = 0;
    // Moves the position; the result is the new position.
    virtual std::int64_t seek(std::int64_t offset, int method) = 0;
};

// Releases a stream that the caller opened, also while an exception unwinds (see `Zelk::ReleaseGuard`);
// `close` releases at once and lets a failure through.
class StreamCloser : public Zelk::ReleaseGuard
{
public:
    explicit StreamCloser(Stream& stream) : Zelk::ReleaseGuard(stream) {}
    void close() { release(); }
};

// Text up to the next line feed (a carriage return before it is dropped);
// the stream stands after the delimiter. `max_length` 0 means no maximum.
std::string read_line(Stream& stream, std::size_t max_length = 0);
// Text up to the next line feed or blank; otherwise as `read_line`.
std::string read_token(Stream& stream, std::size_t max_length = 0);

} // namespace Zelk::IO
