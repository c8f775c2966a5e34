#include "PVNLib/Imaging/CellMemoryPool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include <sys/mman.h>

#include <unistd.h>

namespace PVNLib
{

namespace
{

std::size_t page_size()
{
    static const std::size_t size = [] {
        const long answer = ::sysconf(_SC_PAGESIZE);
        return answer > 0 ? static_cast<std::size_t>(answer) : std::size_t(4096);
    }();
    return size;
}

std::size_t page_rounded(std::size_t bytes)
{
    const std::size_t page = page_size();
    return (bytes + page - 1) / page * page;
}

// Packed buffers lie this many bytes apart at most, so that every one is aligned for any type and a cache line.
constexpr std::size_t packed_alignment = 64;

// Gives the whole pages inside a packed buffer back to the system; its first and last page may hold its
// neighbours' bytes and stay.
void release_pages(void* memory, std::size_t bytes) noexcept
{
    const std::size_t page = page_size();
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

} // namespace

std::vector<CellMemoryPool::Free>*& CellMemoryPool::deferred_unmaps()
{
    thread_local std::vector<Free>* buffers = nullptr;
    return buffers;
}

CellMemoryPool::DeferredUnmaps::DeferredUnmaps()
{
    if (deferred_unmaps() != nullptr)
        return;
    m_outer = true;
    deferred_unmaps() = &m_buffers;
}

CellMemoryPool::DeferredUnmaps::~DeferredUnmaps()
{
    if (!m_outer)
        return;
    deferred_unmaps() = nullptr;
    const std::size_t page = page_size();
    std::sort(m_buffers.begin(), m_buffers.end(), [](const Free& a, const Free& b) { return a.memory < b.memory; });
    // Mappings of their own side by side: one munmap.
    char* start = nullptr;
    std::size_t length = 0;
    for (const Free& buffer : m_buffers)
    {
        if (buffer.packed_in != nullptr)
            continue;
        auto* const begin = static_cast<char*>(buffer.memory);
        const std::size_t pages = (buffer.bytes + page - 1) / page * page;
        if (start != nullptr && begin == start + length)
        {
            length += pages;
            continue;
        }
        if (start != nullptr)
            ::munmap(start, length);
        start = begin;
        length = pages;
    }
    if (start != nullptr)
        ::munmap(start, length);
    // Packed buffers of one pool no more than their padding apart: the whole pages of the stretch they cover in
    // one call, then back among their runs' buffers not handed out.
    std::size_t first = 0;
    while (first < m_buffers.size())
    {
        if (m_buffers[first].packed_in == nullptr)
        {
            ++first;
            continue;
        }
        CellMemoryPool* const pool = m_buffers[first].packed_in;
        auto* const begin = static_cast<char*>(m_buffers[first].memory);
        char* end = begin + m_buffers[first].bytes;
        std::size_t last = first + 1;
        while (last < m_buffers.size() && m_buffers[last].packed_in == pool &&
               static_cast<char*>(m_buffers[last].memory) <= end + packed_alignment)
        {
            end = static_cast<char*>(m_buffers[last].memory) + m_buffers[last].bytes;
            ++last;
        }
        release_pages(begin, static_cast<std::size_t>(end - begin));
        pool->add_fresh(m_buffers.data() + first, last - first);
        first = last;
    }
}

bool CellMemoryPool::is_packed(std::size_t bytes)
{
    return page_rounded(bytes) <= run_bytes / 2;
}

void CellMemoryPool::unmap(void* memory, std::size_t bytes) noexcept
{
    if (is_packed(bytes))
    {
        if (deferred_unmaps() != nullptr)
        {
            try
            {
                deferred_unmaps()->push_back({memory, bytes, this});
                return;
            }
            catch (const std::bad_alloc&)
            {
            }
        }
        release_pages(memory, bytes);
        const Free buffer{memory, bytes};
        add_fresh(&buffer, 1);
        return;
    }
    if (deferred_unmaps() != nullptr)
    {
        try
        {
            deferred_unmaps()->push_back({memory, bytes});
            return;
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    ::munmap(memory, bytes);
}

namespace
{

// A few free buffers of the process's pool kept by each thread, so that the cells that the threads of a render
// make and drop by the thousand mostly pass the pool's lock by. Given back to the pool when the thread ends.
class ThreadBuffers
{
public:
    static constexpr std::size_t count = 8;
    static constexpr std::size_t largest = std::size_t(256) << 10;

    ~ThreadBuffers()
    {
        for (std::size_t i = 0; i < m_used; ++i)
            CellMemoryPool::get_instance().give(m_buffers[i].memory, m_buffers[i].bytes);
    }

    void* take(std::size_t bytes)
    {
        for (std::size_t i = m_used; i-- > 0;)
            if (m_buffers[i].bytes == bytes)
            {
                void* memory = m_buffers[i].memory;
                m_buffers[i] = m_buffers[--m_used];
                return memory;
            }
        return nullptr;
    }

    bool keep(void* memory, std::size_t bytes)
    {
        if (bytes > largest || m_used == count)
            return false;
        m_buffers[m_used++] = {memory, bytes};
        return true;
    }

private:
    struct Entry
    {
        void* memory;
        std::size_t bytes;
    };
    Entry m_buffers[count]{};
    std::size_t m_used = 0;
};

thread_local ThreadBuffers thread_buffers;

} // namespace

CellMemoryPool::Buffer::Buffer(std::size_t bytes) : m_bytes(bytes)
{
    if (bytes == 0)
        return;
    m_memory = thread_buffers.take(bytes);
    if (m_memory == nullptr)
        m_memory = get_instance().take(bytes);
}

CellMemoryPool::Buffer::~Buffer()
{
    if (m_memory != nullptr && !thread_buffers.keep(m_memory, m_bytes))
        get_instance().give(m_memory, m_bytes);
}

CellMemoryPool::CellMemoryPool(std::size_t free_limit) : m_free_limit(free_limit)
{
}

CellMemoryPool::~CellMemoryPool()
{
    trim();
    for (const Free& run : m_runs)
        ::munmap(run.memory, run.bytes);
}

CellMemoryPool& CellMemoryPool::get_instance()
{
    static CellMemoryPool* const pool = new CellMemoryPool();
    return *pool;
}

void* CellMemoryPool::take(std::size_t bytes)
{
    if (bytes == 0)
        throw std::bad_alloc();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_oversized.memory != nullptr && m_oversized.bytes == bytes)
            return std::exchange(m_oversized, Free{nullptr, 0}).memory;
        const auto found =
            std::find_if(m_free.rbegin(), m_free.rend(), [bytes](const Free& free) { return free.bytes == bytes; });
        if (found != m_free.rend())
        {
            void* memory = found->memory;
            m_free_bytes -= bytes;
            m_free.erase(std::next(found).base());
            return memory;
        }
        if (const auto fresh = m_fresh.find(bytes); fresh != m_fresh.end() && !fresh->second.empty())
        {
            void* memory = fresh->second.back();
            fresh->second.pop_back();
            m_fresh_bytes_taken.fetch_add(bytes, std::memory_order_relaxed);
            return memory;
        }
    }
    // A run of packed buffers in one mapping, or a mapping of its own.
    const bool packed = is_packed(bytes);
    const std::size_t stride =
        packed ? (bytes + packed_alignment - 1) / packed_alignment * packed_alignment : page_rounded(bytes);
    const std::size_t mapped = packed ? run_bytes : stride;
    void* pages = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    m_fresh_bytes_taken.fetch_add(bytes, std::memory_order_relaxed);
    if (packed)
    {
        const std::size_t count = run_bytes / stride;
        auto* const base = static_cast<char*>(pages);
        try
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_runs.reserve(m_runs.size() + 1);
            std::vector<void*>& fresh = m_fresh[bytes];
            fresh.reserve(fresh.size() + count - 1);
            m_runs.push_back({pages, mapped});
            // Listed from the end, as take looks from the end: the run is handed out in the order of its addresses.
            for (std::size_t k = count - 1; k >= 1; --k)
                fresh.push_back(base + k * stride);
        }
        catch (const std::bad_alloc&)
        {
            ::munmap(pages, mapped);
            throw;
        }
    }
    return pages;
}

void CellMemoryPool::give(void* memory, std::size_t bytes) noexcept
{
    if (memory == nullptr)
        return;
    if (bytes > m_free_limit)
    {
        Free older{nullptr, 0};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            older = std::exchange(m_oversized, Free{memory, bytes});
        }
        if (older.memory != nullptr)
            unmap(older.memory, older.bytes);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (bytes <= m_free_limit - std::min(m_free_bytes, m_free_limit))
        {
            try
            {
                m_free.push_back({memory, bytes});
                m_free_bytes += bytes;
                return;
            }
            catch (const std::bad_alloc&)
            {
            }
        }
    }
    unmap(memory, bytes);
}

void CellMemoryPool::add_fresh(const Free* buffers, std::size_t count) noexcept
{
    try
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < count; ++i)
            m_fresh[buffers[i].bytes].push_back(buffers[i].memory);
    }
    catch (const std::bad_alloc&)
    {
        // Their pages are back with the system; the address ranges stay in their runs until the pool goes.
    }
}

void CellMemoryPool::give_up(const Free& buffer) noexcept
{
    if (is_packed(buffer.bytes))
        unmap(buffer.memory, buffer.bytes);
    else
        ::munmap(buffer.memory, buffer.bytes);
}

void CellMemoryPool::release_oversized() noexcept
{
    Free oversized{nullptr, 0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        oversized = std::exchange(m_oversized, Free{nullptr, 0});
    }
    if (oversized.memory != nullptr)
        give_up(oversized);
}

std::size_t CellMemoryPool::get_free_bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_free_bytes + m_oversized.bytes;
}

void CellMemoryPool::trim() noexcept
{
    std::vector<Free> free;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        free.swap(m_free);
        m_free_bytes = 0;
    }
    // The buffers not handed out are packed ones without pages: they stay in their runs.
    for (const Free& buffer : free)
        give_up(buffer);
    release_oversized();
}

} // namespace PVNLib
