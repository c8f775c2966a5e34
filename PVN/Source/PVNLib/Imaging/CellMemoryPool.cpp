#include "PVNLib/Imaging/CellMemoryPool.h"

#include <algorithm>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace PVNLib
{

CellMemoryPool::CellMemoryPool(std::size_t free_limit) : m_free_limit(free_limit)
{
}

CellMemoryPool::~CellMemoryPool()
{
    trim();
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
        const auto found = std::find_if(m_free.rbegin(), m_free.rend(), [bytes](const Free& free) {
            return free.bytes == bytes;
        });
        if (found != m_free.rend())
        {
            void* memory = found->memory;
            m_free_bytes -= bytes;
            m_free.erase(std::next(found).base());
            return memory;
        }
    }
    void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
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
            ::munmap(older.memory, older.bytes);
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
    ::munmap(memory, bytes);
}

void CellMemoryPool::release_oversized() noexcept
{
    Free oversized{nullptr, 0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        oversized = std::exchange(m_oversized, Free{nullptr, 0});
    }
    if (oversized.memory != nullptr)
        ::munmap(oversized.memory, oversized.bytes);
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
    for (const Free& buffer : free)
        ::munmap(buffer.memory, buffer.bytes);
    release_oversized();
}

} // namespace PVNLib
