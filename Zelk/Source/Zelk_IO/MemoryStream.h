// Streams over memory: an owned, page-wise growing block or a view of lent
// memory, and a stream over a system data object (pasteboard data).
#pragma once

#include "Zelk_IO/Stream.h"

#include <cstdint>
#include <string>

namespace Zelk
{
class NSDataWrapper_Interface;
}

namespace Zelk::IO
{

class MemoryStream : public Stream
{
public:
    // An empty stream owning one page of storage.
    MemoryStream();
    // A view over `size` bytes of the caller's memory, which the stream never
    // frees or grows; the caller keeps it alive for the stream's life.
    MemoryStream(void* memory, std::int64_t size);
    ~MemoryStream() override;

    std::wstring get_description() const override;
    void read(std::uint64_t size, void* buffer) override;
    void write(std::uint64_t size, const void* data) override;
    std::uint64_t get_size() const override;
    std::int64_t get_position() const override;
    // Method 1 positions at size - offset.
    std::int64_t seek(std::int64_t offset, int method) override;

    // The storage; StateError once owned storage was released.
    std::uint8_t* get_data() const;
    bool is_empty() const;
    // Drops the data: a fresh block of the current capacity, size and position 0.
    void clear();

    void release() override;
    void dispose() override;

private:
    void free_storage();

    std::int64_t m_size = 0;
    std::int64_t m_capacity = 0; // 0 marks a view of lent memory
    std::int64_t m_position = 0;
    std::uint8_t* m_storage = nullptr;
};

// Stream over a system data object; the stream owns the data object unless it
// was detached. A handed-in (shared) data object never changes its size.
class GlobalMemoryStream : public Stream
{
public:
    // A new data object of `initial_length` zero bytes.
    explicit GlobalMemoryStream(std::uint64_t initial_length);
    // Adopts the caller's data object (shared).
    explicit GlobalMemoryStream(Zelk::NSDataWrapper_Interface* data);
    ~GlobalMemoryStream() override;

    std::wstring get_description() const override;
    void read(std::uint64_t size, void* buffer) override;
    void write(std::uint64_t size, const void* data) override;
    std::uint64_t get_size() const override;
    std::int64_t get_position() const override;
    // Method 1 positions at length - offset.
    std::int64_t seek(std::int64_t offset, int method) override;

    // Hands the data object to the caller; the stream is then empty.
    Zelk::NSDataWrapper_Interface* detach_data();

    void release() override;
    void dispose() override;

    struct Storage
    {
        std::int64_t position = 0;
        Zelk::NSDataWrapper_Interface* data = nullptr;
        bool shared = false;
    };

private:
    Storage* m_storage = nullptr;
};

} // namespace Zelk::IO
