// Streams over owned or lent memory and over system data objects.
#include "Zelk_IO/MemoryStream.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Internal.h"
#include "Zelk_IO/NSDataWrapper.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace Zelk::IO
{

using Zelk::Strings::format;

namespace
{

// Implements two seekable byte streams that share one seek calculation. One works on a raw block,
// where a nonzero capacity marks storage that it owns and may grow; the other works on a data
// object held through a small heap record. Reads and writes check their range first, then copy,
// then advance the position, so a refused call leaves the position where it was. Positions may
// stand beyond the end: reading there fails, while a write that can grow the data fills the gap
// with zeros.
constexpr std::int64_t max_offset = std::numeric_limits<std::int64_t>::max();

std::int64_t page_size()
{
    return static_cast<std::int64_t>(Zelk::OS::get_page_size());
}

// New position of a memory seek; method 1 counts back from the end.
bool compute_seek(std::int64_t offset, int method, std::int64_t position, std::int64_t size, std::int64_t& result)
{
    switch (method)
    {
    case 0:
        result = offset;
        return true;
    case 1:
        // Size 10 and offset 3 give 7; offset -5 gives 15, beyond the end. An overflow returns
        // false, which the callers report as a SeekError.
        return !__builtin_sub_overflow(size, offset, &result);
    case 2:
        return !__builtin_add_overflow(position, offset, &result);
    default:
        return false;
    }
}

} // namespace

// ---- MemoryStream ----

MemoryStream::MemoryStream() : m_capacity(page_size())
{
    // The block is left uninitialized. That is harmless while the size is 0, since reads stop at
    // the size and not at the capacity.
    m_storage = new std::uint8_t[static_cast<std::size_t>(m_capacity)];
}

MemoryStream::MemoryStream(void* memory, std::int64_t size)
    : m_size(size), m_capacity(0), m_storage(static_cast<std::uint8_t*>(memory))
{
    if (size < 1)
    {
        const std::wstring message =
            format(L"Invalid storage size %llu (storage %p).", static_cast<unsigned long long>(size), memory);
        // A destructor does not run for an object whose constructor throws, so the shutdown steps
        // are made here. Capacity is 0, so the caller's memory is not freed by them.
        release();
        dispose();
        throw Zelk::ArgumentError(message);
    }
}

MemoryStream::~MemoryStream()
{
    prepare_destruction();
}

std::wstring MemoryStream::get_description() const
{
    return format(L"memory stream %p/%p", static_cast<const void*>(this), static_cast<const void*>(m_storage));
}

void MemoryStream::read(std::uint64_t size, void* buffer)
{
    // An empty read succeeds before any check, even after the storage was released.
    if (size == 0)
        return;
    if (size > static_cast<std::uint64_t>(max_offset))
        throw Zelk::ArgumentError(format(L"Invalid read data size %llu for memory stream %p/%p.",
                                         static_cast<unsigned long long>(size), static_cast<const void*>(this),
                                         static_cast<const void*>(m_storage)));
    const auto count = static_cast<std::int64_t>(size);
    get_data(); // freed storage: "Internal storage was released ..."
    // Positions may stand beyond the data; compare without overflowing.
    if (m_position > m_size || count > m_size - m_position)
    {
        Detail::raise_call_error<IOError>(0, L"Failed to read data from memory stream %p/%p (size %llu)",
                                          static_cast<const void*>(this), static_cast<const void*>(m_storage),
                                          static_cast<unsigned long long>(size));
    }
    // The check above bounds the copy: with size 10 and position 8, a count of 2 passes and a
    // count of 3 fails.
    std::memcpy(buffer, m_storage + m_position, static_cast<std::size_t>(size));
    m_position += count;
}

void MemoryStream::write(std::uint64_t size, const void* data)
{
    if (size == 0)
        return;
    if (size > static_cast<std::uint64_t>(max_offset))
        throw Zelk::ArgumentError(format(L"Invalid write data size %llu for memory stream %p/%p.",
                                         static_cast<unsigned long long>(size), static_cast<const void*>(this),
                                         static_cast<const void*>(m_storage)));
    const auto count = static_cast<std::int64_t>(size);
    auto fail = [&] {
        Detail::raise_call_error<IOError>(0, L"Failed to write data to memory stream %p/%p (size %llu)",
                                          static_cast<const void*>(this), static_cast<const void*>(m_storage),
                                          static_cast<unsigned long long>(size));
    };
    get_data(); // freed storage: "Internal storage was released ..."
    std::int64_t end = 0;
    if (__builtin_add_overflow(m_position, count, &end))
        fail();

    // A write that ends within the current size skips this block and overwrites in place, which is
    // the only kind of write a view accepts.
    if (end > m_size)
    {
        if (m_capacity == 0)
            fail(); // a view never grows
        if (end > m_capacity)
        {
            const std::int64_t page = page_size();
            std::int64_t capacity = 0;
            // Rounds up to whole pages. With 4096-byte pages, an end of 5000 becomes 9095, less
            // the remainder 903, so 8192; an end of exactly 4096 stays 4096.
            if (__builtin_add_overflow(end, page - 1, &capacity))
                fail();
            capacity -= capacity % page;
            if (static_cast<std::uint64_t>(capacity) > std::numeric_limits<std::size_t>::max())
                fail();
            auto* storage = new std::uint8_t[static_cast<std::size_t>(capacity)]; // failure leaves the old block
            // Only the bytes in use are copied; the rest of the new block holds no defined values
            // until it is written or zeroed below.
            std::memcpy(storage, m_storage, static_cast<std::size_t>(m_size));
            delete[] m_storage;
            m_storage = storage;
            m_capacity = capacity;
        }
        // Bytes between the old end and a position beyond it read as zero.
        if (m_position > m_size)
            std::memset(m_storage + m_size, 0, static_cast<std::size_t>(m_position - m_size));
    }
    std::memcpy(m_storage + m_position, data, static_cast<std::size_t>(size));
    m_position = end;
    // The size only ever rises here: overwriting the middle of the data must not cut off what
    // follows.
    if (end > m_size)
        m_size = end;
}

std::uint64_t MemoryStream::get_size() const
{
    return static_cast<std::uint64_t>(m_size);
}

std::int64_t MemoryStream::get_position() const
{
    return m_position;
}

std::int64_t MemoryStream::seek(std::int64_t offset, int method)
{
    // The cast turns a negative method into a large unsigned number, so one comparison rejects
    // both -1 and 3.
    if (static_cast<unsigned>(method) >= 3)
        throw Zelk::ArgumentError(format(L"Invalid seek method %i for memory stream %p (storage %p).", method,
                                         static_cast<const void*>(this), static_cast<const void*>(m_storage)));
    std::int64_t position = 0;
    // Positions below 0 are refused, those past the end are not. The member changes only after
    // this test, so a failed seek keeps the old position.
    if (!compute_seek(offset, method, m_position, m_size, position) || position < 0)
    {
        Detail::raise_call_error<SeekError>(0, L"Failed to set pointer in memory stream %p/%p (offset %lli, method %i)",
                                            static_cast<const void*>(this), static_cast<const void*>(m_storage),
                                            static_cast<long long>(offset), method);
    }
    m_position = position;
    return m_position;
}

std::uint8_t* MemoryStream::get_data() const
{
    if (m_storage == nullptr)
        throw Zelk::StateError(
            format(L"Internal storage was released for memory stream %p.", static_cast<const void*>(this)));
    return m_storage;
}

bool MemoryStream::is_empty() const
{
    return m_size == 0;
}

void MemoryStream::clear()
{
    // A view (capacity 0) keeps the caller's memory: a fresh block would be owned by nobody, since a view never
    // frees its storage.
    if (m_capacity != 0)
    {
        // Freeing also nulls the pointer. If the allocation below throws, the destructor has
        // nothing to free twice and `get_data` reports the missing storage.
        free_storage();
        m_storage = new std::uint8_t[static_cast<std::size_t>(m_capacity)];
    }
    m_size = 0;
    m_position = 0;
}

void MemoryStream::free_storage()
{
    // Capacity doubles as the ownership flag, so lent memory is never deleted. Nulling the pointer
    // lets release and disposal both call this, in either order.
    if (m_capacity != 0)
    {
        delete[] m_storage;
        m_storage = nullptr;
    }
}

void MemoryStream::release()
{
    free_storage();
    Stream::release();
}

void MemoryStream::dispose()
{
    free_storage();
}

// ---- GlobalMemoryStream ----

GlobalMemoryStream::GlobalMemoryStream(std::uint64_t initial_length) : m_storage(new Storage)
{
    // The record already exists when this allocation can throw, and the destructor would not run,
    // so the handler frees the record through `dispose`.
    try
    {
        m_storage->data = new Zelk::NSMutableData_Wrapper(initial_length);
    }
    catch (...)
    {
        release();
        dispose();
        throw;
    }
}

GlobalMemoryStream::GlobalMemoryStream(Zelk::NSDataWrapper_Interface* data) : m_storage(new Storage)
{
    m_storage->data = data;
    // Shared fixes the length but not the ownership: release and disposal delete an adopted object
    // just like one created here.
    m_storage->shared = true;
}

GlobalMemoryStream::~GlobalMemoryStream()
{
    prepare_destruction();
}

std::wstring GlobalMemoryStream::get_description() const
{
    return format(L"memory stream %p/%p", static_cast<const void*>(this), static_cast<const void*>(m_storage));
}

void GlobalMemoryStream::read(std::uint64_t size, void* buffer)
{
    // Without a data object the call returns quietly and leaves the buffer untouched, unlike the
    // raw-block stream, which throws.
    if (size == 0 || m_storage == nullptr || m_storage->data == nullptr)
        return;
    if (size > static_cast<std::uint64_t>(max_offset))
        throw Zelk::ArgumentError(format(L"Invalid read data size %llu for memory stream %p/%p.",
                                         static_cast<unsigned long long>(size), static_cast<const void*>(m_storage),
                                         static_cast<const void*>(m_storage->data)));
    const std::uint64_t length = m_storage->data->get_length();
    const auto position = static_cast<std::uint64_t>(m_storage->position);
    // The subtraction is evaluated only when the position is within the length, so the unsigned
    // difference cannot wrap.
    if (position > length || size > length - position)
    {
        Detail::raise_call_error<IOError>(
            0, L"Failed to read data from memory stream %p/%p (size %llu)", static_cast<const void*>(m_storage),
            static_cast<const void*>(m_storage->data), static_cast<unsigned long long>(size));
    }
    std::memcpy(buffer, static_cast<const std::uint8_t*>(m_storage->data->get_bytes()) + position,
                static_cast<std::size_t>(size));
    m_storage->position += static_cast<std::int64_t>(size);
}

void GlobalMemoryStream::write(std::uint64_t size, const void* data)
{
    if (size == 0 || m_storage == nullptr || m_storage->data == nullptr)
        return;
    if (size > static_cast<std::uint64_t>(max_offset))
        throw Zelk::ArgumentError(format(L"Invalid write data size %llu for memory stream %p/%p.",
                                         static_cast<unsigned long long>(size), static_cast<const void*>(m_storage),
                                         static_cast<const void*>(m_storage->data)));
    std::int64_t end = 0;
    if (__builtin_add_overflow(m_storage->position, static_cast<std::int64_t>(size), &end))
    {
        Detail::raise_call_error<IOError>(
            0, L"Failed to write data to memory stream %p/%p (size %llu)", static_cast<const void*>(m_storage),
            static_cast<const void*>(m_storage->data), static_cast<unsigned long long>(size));
    }
    const std::uint64_t length = m_storage->data->get_length();
    if (static_cast<std::uint64_t>(end) > length)
    {
        // Raised before anything is appended, so the shared object and the position stay
        // unchanged.
        if (m_storage->shared)
            Detail::raise_call_error<IOError>(errno, L"Cannot change size for shared memory stream %p/%p.",
                                              static_cast<const void*>(m_storage),
                                              static_cast<const void*>(m_storage->data));
        // Extends the object to the end of the write, gap included. With length 10, position 12
        // and size 4, the end is 16: six zeros are appended, then bytes 12 to 15 are replaced, and
        // 10 and 11 stay zero.
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(static_cast<std::uint64_t>(end) - length), 0);
        m_storage->data->append_bytes(zeros.data(), zeros.size());
    }
    m_storage->data->replace_bytes(static_cast<std::uint64_t>(m_storage->position), size, data);
    m_storage->position = end;
}

std::uint64_t GlobalMemoryStream::get_size() const
{
    return (m_storage != nullptr && m_storage->data != nullptr) ? m_storage->data->get_length() : 0;
}

std::int64_t GlobalMemoryStream::get_position() const
{
    return m_storage != nullptr ? m_storage->position : 0;
}

std::int64_t GlobalMemoryStream::seek(std::int64_t offset, int method)
{
    // With no data object this returns the current position before the method is even checked, so
    // an invalid method does not throw here.
    if (m_storage == nullptr || m_storage->data == nullptr)
        return get_position();
    if (static_cast<unsigned>(method) >= 3)
        throw Zelk::ArgumentError(format(L"Invalid seek method %i for memory stream %p (storage %p).", method,
                                         static_cast<const void*>(m_storage),
                                         static_cast<const void*>(m_storage->data)));
    const auto length = static_cast<std::int64_t>(m_storage->data->get_length());
    std::int64_t position = 0;
    if (!compute_seek(offset, method, m_storage->position, length, position) || position < 0)
    {
        Detail::raise_call_error<SeekError>(0, L"Failed to set pointer in memory stream %p/%p (offset %lli, method %i)",
                                            static_cast<const void*>(m_storage),
                                            static_cast<const void*>(m_storage->data), static_cast<long long>(offset),
                                            method);
    }
    m_storage->position = position;
    return position;
}

Zelk::NSDataWrapper_Interface* GlobalMemoryStream::detach_data()
{
    if (m_storage == nullptr)
        return nullptr;
    Zelk::NSDataWrapper_Interface* data = m_storage->data;
    // Clearing the pointer passes ownership on: later release and disposal delete null, which does
    // nothing, and the caller must delete the object. The position is kept.
    m_storage->data = nullptr;
    m_storage->shared = false;
    return data;
}

void GlobalMemoryStream::release()
{
    // Release drops the data but keeps the record, so the position can still be read; `dispose`
    // deletes the record too.
    if (m_storage != nullptr)
    {
        delete m_storage->data;
        m_storage->data = nullptr;
        m_storage->shared = false;
    }
    Stream::release();
}

void GlobalMemoryStream::dispose()
{
    if (m_storage != nullptr)
    {
        // Null when the stream was released or detached before, so the object is not deleted
        // twice.
        delete m_storage->data;
        delete m_storage;
        m_storage = nullptr;
    }
}

} // namespace Zelk::IO
