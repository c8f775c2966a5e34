// Block temporary file with a free-slot list.
#include "Zelk_IO/ScratchFile.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_IO/Internal.h"
#include "Zelk_IO/ScratchBufferPool.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace Zelk::IO
{

using Zelk::Strings::format;

namespace
{
// The place that the check of a slot given back names in its message.
constexpr const char* FREE_BLOCK_CHECK_SOURCE = "Zelk/Source/Zelk_IO/ScratchFile";
constexpr unsigned FREE_BLOCK_CHECK_LINE = 199;
} // namespace

// Does the system calls and the buffer allocation for ScratchFile and takes no lock itself.
// ScratchFile holds the block's lock around a slot transfer and the file lock around truncate.
class ScratchFile::Implementation : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    Implementation(const std::wstring& path, int block_size, int data_offset);
    ~Implementation() override { prepare_destruction(); }

    void release() override;
    void dispose() override;

    // A buffer for the block; all zeros when `zeroed`, else to be overwritten whole by the caller.
    std::uint8_t* allocate_buffer(bool zeroed) const;
    void free_buffer(std::uint8_t* buffer) const;
    std::uint8_t* read_slot(std::uint32_t slot);
    // Writes the buffer to the slot and frees it (kept on failure).
    void write_slot(std::uint32_t slot, std::uint8_t* buffer);
    void truncate(std::uint32_t slot_count);
    std::uint64_t get_slot_offset(std::uint32_t slot) const
    {
        // Widened before multiplying: slot 40000 of 131072-byte blocks starts at 5242880000, which
        // 32 bits cannot hold.
        return static_cast<std::uint64_t>(slot) * static_cast<std::uint64_t>(m_block_size);
    }

    // Blocks from this size up get buffers of mapped pages.
    static constexpr std::size_t mapped_buffer_size = std::size_t(128) << 10;

    std::wstring m_path;
    int m_block_size = 0;
    // Bytes allocated before each buffer, so that the buffer's data offset falls on the alignment.
    std::size_t m_padding = 0;
    int m_descriptor = -1;

private:
    int get_descriptor() const;
};

ScratchFile::Implementation::Implementation(const std::wstring& path, int block_size, int data_offset)
    : m_path(path), m_block_size(block_size)
{
    if (block_size <= 0)
        throw Zelk::ArgumentError(format(L"Zero block size for scratch file '%ls'.", path.c_str()));
    if (data_offset < 0 || data_offset >= block_size)
        throw Zelk::ArgumentError(
            format(L"Data offset %i outside the blocks of scratch file '%ls'.", data_offset, path.c_str()));
    constexpr auto alignment = static_cast<std::size_t>(__STDCPP_DEFAULT_NEW_ALIGNMENT__);
    // With an alignment of 16 and a data offset of 20, the padding is 12: the data then lies 32
    // bytes into the allocation, a multiple of 16. The outer remainder turns 16 into 0 when the
    // offset is aligned already.
    m_padding = (alignment - static_cast<std::size_t>(data_offset) % alignment) % alignment;
    // While SIGXFSZ is ignored, a write beyond the process's file size limit fails with an error
    // that write_slot can report, where the signal's default action would end the process.
    Zelk::OS::ignore_write_signal(SIGXFSZ);
    const std::string native = to_native_path(path);
    // O_EXCL refuses an entry that already exists, links included, so the file is new and mode
    // 0600 applies to it.
    const int descriptor = Detail::retry_on_interrupt(
        [&] { return ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_SYNC | O_CLOEXEC, 0600); });
    if (descriptor == -1)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::open(scratch file '%ls')", path.c_str());
    m_descriptor = descriptor;
    // The name goes at once and the descriptor alone keeps the file alive, so the system reclaims
    // its space when the process ends, however it ends.
    if (::unlink(native.c_str()) != 0)
    {
        // The code is saved because release may change errno. Releasing here is needed since a
        // constructor that throws never reaches its own destructor, and the descriptor would stay
        // open.
        const int code = errno;
        try
        {
            release();
        }
        catch (const Zelk::Exception&)
        {
        }
        throw Zelk::SystemCallError(format(L"::unlink(scratch file '%ls')", path.c_str()), code);
    }
}

void ScratchFile::Implementation::release()
{
    const int descriptor = m_descriptor;
    if (const int code = Detail::close_descriptor(m_descriptor); code != 0)
    {
        // The base release runs on this path too, so a failed close still leaves the object
        // released.
        Zelk::Object::release();
        throw Zelk::SystemCallError(format(L"::close(handle %p, scratch file '%ls')",
                                           Detail::descriptor_as_pointer(descriptor), m_path.c_str()),
                                    code);
    }
    Zelk::Object::release();
}

void ScratchFile::Implementation::dispose()
{
    Detail::close_descriptor_silently(m_descriptor);
}

// Large buffers are mapped pages of their own, handed back to the system when the block is unloaded (but for
// those the buffer pool keeps for the next blocks): from the allocator's heaps, buffers freed on one thread and
// allocated on another stay with the process, and a cache that keeps within its limit would still grow in
// resident memory.
std::uint8_t* ScratchFile::Implementation::allocate_buffer(bool zeroed) const
{
    // The padding counts towards the threshold: a block of 131060 bytes with 12 of padding reaches
    // 131072 and is mapped. free_buffer repeats this sum to choose the matching way of freeing.
    const std::size_t size = static_cast<std::size_t>(m_block_size) + m_padding;
    std::uint8_t* start = nullptr;
    if (size >= mapped_buffer_size)
        start = ScratchBufferPool::get_instance().take(size, zeroed);
    else
        start = zeroed ? new std::uint8_t[size]() : new std::uint8_t[size];
    return start + m_padding;
}

void ScratchFile::Implementation::free_buffer(std::uint8_t* buffer) const
{
    if (buffer == nullptr)
        return;
    const std::size_t size = static_cast<std::size_t>(m_block_size) + m_padding;
    // Callers hold the pointer behind the padding; the allocator and the pool know only the start.
    std::uint8_t* const start = buffer - m_padding;
    if (size < mapped_buffer_size)
        delete[] start;
    else
        ScratchBufferPool::get_instance().give(start, size);
}

int ScratchFile::Implementation::get_descriptor() const
{
    return Detail::check_descriptor(m_descriptor, L"scratch file", m_path);
}

std::uint8_t* ScratchFile::Implementation::read_slot(std::uint32_t slot)
{
    const int descriptor = get_descriptor();
    std::uint8_t* buffer = allocate_buffer(false); // read whole below
    const auto size = static_cast<std::size_t>(m_block_size);
    // pread names its offset and leaves the shared file position alone, so several blocks can be
    // transferred through one descriptor at the same time.
    const ssize_t result = Detail::retry_on_interrupt(
        [&] { return ::pread(descriptor, buffer, size, static_cast<off_t>(get_slot_offset(slot))); });
    if (result != static_cast<ssize_t>(size))
    {
        // Taken before free_buffer, whose calls may overwrite errno.
        const int code = result < 0 ? errno : 0; // 0: end of file or a short read
        free_buffer(buffer);
        Detail::raise_call_error<Zelk::SystemCallError>(code, L"::pread(size %u, scratch file '%ls')",
                                                        static_cast<unsigned>(m_block_size), m_path.c_str());
    }
    return buffer;
}

void ScratchFile::Implementation::write_slot(std::uint32_t slot, std::uint8_t* buffer)
{
    const int descriptor = get_descriptor();
    const auto size = static_cast<std::size_t>(m_block_size);
    const ssize_t result = Detail::retry_on_interrupt(
        [&] { return ::pwrite(descriptor, buffer, size, static_cast<off_t>(get_slot_offset(slot))); });
    // A short write sets no errno, so E2BIG stands in for it. The throw comes before the buffer is
    // freed, which leaves the block's data in memory with the caller.
    if (result != static_cast<ssize_t>(size))
        Detail::raise_call_error<Zelk::SystemCallError>(result < 0 ? errno : E2BIG,
                                                        L"::pwrite(size %u, scratch file '%ls')",
                                                        static_cast<unsigned>(m_block_size), m_path.c_str());
    free_buffer(buffer);
}

void ScratchFile::Implementation::truncate(std::uint32_t slot_count)
{
    const int descriptor = get_descriptor();
    if (::ftruncate(descriptor, static_cast<off_t>(get_slot_offset(slot_count))) != 0)
        Detail::raise_call_error<Zelk::SystemCallError>(errno, L"::ftruncate(block count %u, scratch file '%ls')",
                                                        slot_count, m_path.c_str());
}

// ---- ScratchFile ----

ScratchFile::ScratchFile(const std::wstring& path, int block_size, int data_offset)
    : m_implementation(new Implementation(path, block_size, data_offset)), m_block_size(block_size)
{
}

ScratchFile::~ScratchFile()
{
    prepare_destruction();
}

const std::wstring& ScratchFile::get_path() const
{
    return m_implementation->m_path;
}

int ScratchFile::get_block_size() const
{
    return m_block_size;
}

// The caller must hold m_lock, which guards the block list. An unknown id throws and never creates
// a block.
ScratchFile::Block& ScratchFile::find_block(std::uint32_t id)
{
    const auto found = m_blocks.find(id);
    if (found == m_blocks.end())
        throw ScratchBlockNotFound(
            format(L"Scratch block %u not found in scratch file '%ls'.", id, get_path().c_str()));
    return found->second;
}

std::uint32_t ScratchFile::create_block()
{
    Zelk::Threading::Mutex::Guard guard(m_lock);
    const std::uint32_t id = m_next_block_id;
    Block block;
    // The lock lives on the heap, so its address stays the same while the Block is moved into the
    // list.
    block.lock = std::make_unique<Zelk::Threading::Mutex>();
    if (!m_blocks.emplace(id, std::move(block)).second)
        throw Zelk::RuntimeError(format(L"Block list damaged for scratch file '%ls'.", get_path().c_str()));
    // Advanced only after the insertion succeeded, so a failed call uses up no id.
    ++m_next_block_id;
    return id;
}

void ScratchFile::delete_block(std::uint32_t id)
{
    Zelk::Threading::Mutex::Guard guard(m_lock);
    // The data must go before the entry: erasing alone would leak the buffer and leave the slot
    // unlisted. The block's lock is released again by the time erase destroys it.
    drop_block_data(find_block(id));
    m_blocks.erase(id);
    // Ids are reused from the top. With blocks 0, 1 and 2, deleting 2 makes the next id 2 again,
    // while deleting 1 leaves it at 3.
    m_next_block_id = m_blocks.empty() ? 0 : m_blocks.rbegin()->first + 1;
}

bool ScratchFile::has_block_data(std::uint32_t id)
{
    Zelk::Threading::Mutex::Guard guard(m_lock);
    Block& block = find_block(id);
    // Waits for a running transfer of this block, so buffer and slot are read in a settled state.
    Zelk::Threading::Mutex::Guard block_guard(*block.lock);
    return block.buffer != nullptr || block.slot != -1;
}

// Returns the buffer already in memory, or fills one from the slot. The block keeps ownership, and
// the pointer is valid until the block is unloaded, discarded or deleted.
std::uint8_t* ScratchFile::load_block(std::uint32_t id)
{
    Zelk::Threading::Mutex::Lock file_lock(m_lock);
    Block& block = find_block(id);
    // Locks are taken in the order file, then block, and no method waits for the file lock while
    // holding a block's; reversing that could deadlock.
    Zelk::Threading::Mutex::Guard block_guard(*block.lock);
    if (block.buffer != nullptr)
        return block.buffer;
    // The transfer runs under the block's lock only, so other blocks move in parallel.
    file_lock.unlock();
    // A block without a slot was never stored or has been discarded, and reads as zeros. If the
    // read throws, the buffer stays null and a later load tries again.
    block.buffer = block.slot == -1 ? m_implementation->allocate_buffer(true)
                                    : m_implementation->read_slot(static_cast<std::uint32_t>(block.slot));
    return block.buffer;
}

void ScratchFile::unload_block(std::uint32_t id, bool store)
{
    Zelk::Threading::Mutex::Lock file_lock(m_lock);
    Block& block = find_block(id);
    Zelk::Threading::Mutex::Guard block_guard(*block.lock);
    if (block.buffer == nullptr)
        return;
    // Without storing, changes made in memory are lost: the next load brings back the slot's
    // earlier content, or zeros if there is no slot.
    if (!store)
    {
        file_lock.unlock();
        m_implementation->free_buffer(block.buffer);
        block.buffer = nullptr;
        return;
    }
    // A block keeps its slot through later loads and stores. A new one takes the lowest free slot,
    // which helps the file stay short: with slots 2 and 5 free it gets 2, with none free and a
    // count of 8 it gets 8. The list and the count are shared, hence still the file lock.
    if (block.slot == -1)
    {
        if (!m_free_slots.empty())
        {
            block.slot = static_cast<std::int32_t>(*m_free_slots.begin());
            m_free_slots.erase(m_free_slots.begin());
        }
        else
        {
            block.slot = static_cast<std::int32_t>(m_slot_count);
            ++m_slot_count;
        }
    }
    file_lock.unlock();
    m_implementation->write_slot(static_cast<std::uint32_t>(block.slot), block.buffer); // frees on success
    // Reached only when the write succeeded. After a failure the block still has both buffer and
    // slot, and another unload writes to the same place.
    block.buffer = nullptr;
}

// Empties the block but keeps its id, so the next load gives zeros.
void ScratchFile::discard_block(std::uint32_t id)
{
    Zelk::Threading::Mutex::Guard guard(m_lock);
    drop_block_data(find_block(id));
}

// The caller holds the file lock, because free_block changes the slot list and may shorten the
// file.
void ScratchFile::drop_block_data(Block& block)
{
    Zelk::Threading::Mutex::Guard block_guard(*block.lock);
    if (block.buffer != nullptr)
    {
        m_implementation->free_buffer(block.buffer);
        block.buffer = nullptr;
    }
    if (block.slot != -1)
    {
        const auto slot = static_cast<std::uint32_t>(block.slot);
        // Cleared before free_block, which can throw: the block must not go on claiming a slot
        // that may already be listed as free.
        block.slot = -1;
        free_block(slot);
    }
}

// Gives a slot back; runs under the file lock. Trailing free slots are cut off the file.
void ScratchFile::free_block(std::uint32_t offset)
{
    if (!(offset < m_slot_count))
        Zelk::Helpers::raise_check_failed("offset < m_last_offset", L"free block offset too large", "free_block",
                                          FREE_BLOCK_CHECK_SOURCE, FREE_BLOCK_CHECK_LINE);
    m_free_slots.insert(offset);
    if (offset + 1 != m_slot_count)
        return;
    // With a count of 6 and slots 2 and 4 free, giving back 5 lowers the count to 5, then to 4,
    // and stops at 2. Slot 2 stays listed and the file is cut to four slots.
    while (!m_free_slots.empty() && *m_free_slots.rbegin() + 1 == m_slot_count)
    {
        m_slot_count = *m_free_slots.rbegin();
        m_free_slots.erase(std::prev(m_free_slots.end()));
    }
    m_implementation->truncate(m_slot_count);
}

void ScratchFile::release()
{
    // Errors are collected so that each step still runs; they are raised at the very end.
    Zelk::DeferredException deferred;
    {
        Zelk::Threading::Mutex::Guard guard(m_lock);
        // Once the blocks are gone, their slots have been given back and trimmed from the end, so
        // the free list should be empty too. A remaining entry means that the slot accounting went
        // wrong.
        if (!m_blocks.empty())
            deferred.keep(
                Zelk::StateError(format(L"Blocks still present in scratch file '%ls' (count %llu).", get_path().c_str(),
                                        static_cast<unsigned long long>(m_blocks.size()))));
        else if (!m_free_slots.empty())
            deferred.keep(
                Zelk::LogicError(format(L"Non-empty free block list in scratch file '%ls' (count %llu).",
                                        get_path().c_str(), static_cast<unsigned long long>(m_free_slots.size()))));
    }
    // The count keeps a repeated release from releasing the implementation twice.
    if (m_implementation != nullptr && m_implementation->get_release_count() == 0)
        deferred.run([&] { m_implementation->release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void ScratchFile::dispose()
{
    if (m_implementation != nullptr)
    {
        // Blocks may still be present here. Their buffers are freed while the implementation
        // exists, since it knows the padding and the way of freeing; null ones are skipped by
        // free_buffer.
        for (auto& entry : m_blocks)
        {
            m_implementation->free_buffer(entry.second.buffer);
            entry.second.buffer = nullptr;
        }
        // This file's work has ended: the pool keeps no more than the floor above what other files still use.
        if (static_cast<std::size_t>(m_block_size) >= Implementation::mapped_buffer_size)
            ScratchBufferPool::get_instance().settle();
    }
    Detail::destroy_implementation(m_implementation);
}

} // namespace Zelk::IO
