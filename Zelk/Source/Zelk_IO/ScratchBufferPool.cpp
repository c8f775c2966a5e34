/*
 * Recycles page-mapped buffers of equal size, with one mutex over the free list, the byte counts
 * and the peaks. take raises the bytes in use, looks for a free buffer and maps pages only when
 * none fits; give lowers them and either keeps the buffer or unmaps it. Both measure against
 * bound(), and settle lowers the peaks that bound() reads. The size passed to give must be the one
 * passed to take, as the counts and munmap rely on it.
 */
#include "Zelk_IO/ScratchBufferPool.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace Zelk::IO
{

// The cap is raised to the floor if it is smaller, and a window of 0 becomes 1.
ScratchBufferPool::ScratchBufferPool(std::size_t floor, std::size_t most_free, unsigned window)
    : m_floor(floor), m_most_free(std::max(floor, most_free)), m_window(std::max(window, 1u))
{
}

ScratchBufferPool::~ScratchBufferPool()
{
    unmap(m_free);
}

ScratchBufferPool& ScratchBufferPool::get_instance()
{
    static ScratchBufferPool* const pool = new ScratchBufferPool;
    return *pool;
}

std::size_t ScratchBufferPool::bound() const
{
    const std::size_t peak = std::max(m_window_peak, m_previous_peak);
    // With 20 MiB in use, a peak of 60, a cap of 80 and a floor of 4, the bound is 60, leaving 40
    // for free buffers. Once both peaks fall to 20 it is 24, the floor alone.
    return std::max(std::min(peak, m_used_bytes + m_most_free), m_used_bytes + m_floor);
}

void ScratchBufferPool::collect_excess(std::vector<Entry>& excess)
{
    // Reserving first means that the only allocation happens before any change: if it throws, the
    // list and the counts are still intact.
    excess.reserve(m_free.size());
    const std::size_t limit = bound();
    std::size_t kept = 0;
    while (kept < m_free.size() && m_used_bytes + m_free_bytes > limit)
    {
        excess.push_back(m_free[kept]);
        m_free_bytes -= m_free[kept].size;
        ++kept;
    }
    m_free.erase(m_free.begin(), m_free.begin() + static_cast<std::ptrdiff_t>(kept));
}

void ScratchBufferPool::unmap(const std::vector<Entry>& buffers) noexcept
{
    for (const Entry& entry : buffers)
        ::munmap(entry.buffer, entry.size);
}

std::uint8_t* ScratchBufferPool::take(std::size_t size, bool zeroed)
{
    if (size == 0)
        throw std::bad_alloc();
    std::uint8_t* buffer = nullptr;
    std::vector<Entry> excess;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto found =
            std::find_if(m_free.rbegin(), m_free.rend(), [size](const Entry& entry) { return entry.size == size; });
        if (found != m_free.rend())
        {
            buffer = found->buffer;
            m_free_bytes -= size;
            // A reverse iterator's base() points one element further on, so next() is needed to
            // erase the entry found.
            m_free.erase(std::next(found).base());
        }
        // Counted before the mapping exists, so that the bound already includes this buffer; a
        // failed mmap takes it back below.
        m_used_bytes += size;
        m_window_peak = std::max(m_window_peak, m_used_bytes);
        if (++m_takes >= m_window)
        {
            m_takes = 0;
            m_previous_peak = m_window_peak;
            // The new window starts from what is still in use, not from 0, since those buffers
            // count towards its peak too.
            m_window_peak = m_used_bytes;
        }
        try
        {
            collect_excess(excess);
        }
        catch (const std::bad_alloc&)
        {
            // Nothing trimmed this time.
        }
    }
    // Unmapping waits until the lock is released, so other threads need not queue behind the
    // system calls.
    unmap(excess);
    if (buffer != nullptr)
    {
        if (zeroed)
            std::memset(buffer, 0, size);
        return buffer;
    }
    // Fresh pages are populated by the mapping call itself: the block is written whole right after, and
    // faulting them in one by one makes the threads that fill cells queue on the process's address-space lock.
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_used_bytes -= size;
        throw std::bad_alloc();
    }
    return static_cast<std::uint8_t*>(pages);
}

void ScratchBufferPool::give(std::uint8_t* buffer, std::size_t size) noexcept
{
    if (buffer == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_used_bytes -= std::min(m_used_bytes, size);
        // The size has already left the used bytes, so keeping the buffer moves it from used to
        // free and must fit the bound as lowered by that.
        if (m_used_bytes + m_free_bytes + size <= bound())
        {
            try
            {
                m_free.push_back({buffer, size});
                m_free_bytes += size;
                return;
            }
            catch (const std::bad_alloc&)
            {
            }
        }
    }
    ::munmap(buffer, size);
}

void ScratchBufferPool::settle() noexcept
{
    std::vector<Entry> excess;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_window_peak = m_used_bytes;
        m_previous_peak = m_used_bytes;
        m_takes = 0;
        try
        {
            collect_excess(excess);
        }
        catch (const std::bad_alloc&)
        {
            // Left for the next take.
        }
    }
    unmap(excess);
}

std::size_t ScratchBufferPool::get_free_bytes() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_free_bytes;
}

std::size_t ScratchBufferPool::get_used_bytes() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_used_bytes;
}

std::size_t ScratchBufferPool::get_bound() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return bound();
}

} // namespace Zelk::IO
