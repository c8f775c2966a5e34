// Unbuffered stream over an operating-system file descriptor.
#pragma once

#include "Zelk_IO/Stream.h"

#include <cstdint>
#include <string>

namespace Zelk::IO
{

class File : public Stream
{
public:
    // Access modes.
    static constexpr int mode_read = 0;   // an existing file, read only
    static constexpr int mode_create = 1; // created or truncated, read and write, permissions 0600
    static constexpr int mode_update = 2; // an existing file, read and write

    // Opens the file; FileNotFound when it (or a folder on the way) is missing. Reading needs a regular
    // file: anything else (a FIFO, a device, a folder) fails at once with the error of `get_size`.
    File(const std::wstring& path, int mode);
    ~File() override;

    std::wstring get_description() const override;
    void read(std::uint64_t size, void* buffer) override;
    void write(std::uint64_t size, const void* data) override;
    std::uint64_t get_size() const override;
    std::int64_t get_position() const override;
    // Method 1 positions at size + offset.
    std::int64_t seek(std::int64_t offset, int method) override;

    const std::wstring& get_path() const;
    bool is_writable() const;
    // Last modification time in 100-nanosecond units since 1601-01-01.
    std::uint64_t get_modification_time() const;

    // Closes the descriptor.
    void release() override;
    void dispose() override;

    class Implementation;

protected:
    // A descriptor open for reading and writing, taken over by the file (`path` names it in messages).
    struct OpenDescriptor
    {
        int descriptor;
    };
    File(const std::wstring& path, OpenDescriptor open);
    int get_descriptor() const;

private:
    Implementation* m_implementation = nullptr;
};

} // namespace Zelk::IO
