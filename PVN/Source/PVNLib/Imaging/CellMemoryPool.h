// The memory of cache cells that live only in memory. A cell that leaves gives its buffer back and the next
// cell of the same size, of any cache and on any thread, takes it with its pages already in place: no fresh
// mapping, page faults and zeroing per cell, and no freed cells kept in the system allocator's per-thread
// arenas, where they would stay resident without serving the other threads. At most a bounded amount of free
// buffers is kept with their pages; the memory of the others goes back to the system at once.
//
// Buffers of up to half a run (run_bytes) are mapped a run at a time, packed 64 bytes apart in one mapping of
// run_bytes: the buffers not yet handed out hold no pages and count to no limit, a cache growing by thousands
// of cells makes a few mappings instead of one each, and a cell of 5.1 pages takes 5.1 pages, not 6. A packed
// buffer shares its first and last page with its neighbours, so it is never unmapped alone: one that the limit
// does not keep gives its whole pages back to the system (they read zero when touched again) and waits in its
// run for the next taker of its size; the runs are unmapped with the pool. Larger buffers are mappings of their
// own, unmapped when the limit does not keep them. One buffer larger than the limit is kept besides (the most
// recent given), so that buffers of that size taken one after the other are not each mapped, faulted in and
// released; its user gives it up when done (release_oversized).
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

namespace PVNLib
{

class CellMemoryPool
{
    struct Free
    {
        void* memory;
        std::size_t bytes;
        // The pool of a packed buffer whose pages a DeferredUnmaps gives back; null for one it unmaps.
        CellMemoryPool* packed_in = nullptr;
    };

public:
    // The free bytes kept for the process's pool.
    static constexpr std::size_t default_free_limit = std::size_t(16) << 20;
    // The bytes one mapping of buffers takes at most; larger buffers are mapped one by one.
    static constexpr std::size_t run_bytes = std::size_t(1) << 20;

    explicit CellMemoryPool(std::size_t free_limit = default_free_limit);
    ~CellMemoryPool();
    CellMemoryPool(const CellMemoryPool&) = delete;
    CellMemoryPool& operator=(const CellMemoryPool&) = delete;

    // The process's pool (never destroyed, so that caches released at exit may still give back).
    static CellMemoryPool& get_instance();

    // A buffer of `bytes` (above 0), contents undefined: a free one of that size, else fresh pages;
    // std::bad_alloc when none can be mapped.
    void* take(std::size_t bytes);
    // Gives back a buffer that take(bytes) answered: kept while the free ones stay within the limit (one above
    // the limit in its own place, replacing the one kept there), else unmapped.
    void give(void* memory, std::size_t bytes) noexcept;
    // Unmaps the free buffer kept above the limit, if any.
    void release_oversized() noexcept;

    // While one lives on a thread, the buffers that thread's gives would unmap are unmapped when it goes, those
    // that lie side by side in one call (packed buffers side by side give their pages back in one call, and
    // then wait in their runs): a cache letting thousands of cells go at its end makes a few calls
    // (each one flushing the address translations of every processor the process ran on), not one a cell. An
    // inner one on the same thread leaves them to the outer one.
    class DeferredUnmaps
    {
    public:
        DeferredUnmaps();
        ~DeferredUnmaps();
        DeferredUnmaps(const DeferredUnmaps&) = delete;
        DeferredUnmaps& operator=(const DeferredUnmaps&) = delete;

    private:
        bool m_outer = false;
        std::vector<Free> m_buffers;
    };

    // A buffer of the process's pool held for its owner's lifetime: taken at construction (none for 0 bytes),
    // given back at destruction. Each thread keeps the last few buffers of up to 256 KiB it gave back for its
    // next takes, and gives them to the pool when it ends.
    class Buffer
    {
    public:
        Buffer() = default;
        explicit Buffer(std::size_t bytes);
        ~Buffer();
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;

        void* get() const { return m_memory; }

    private:
        void* m_memory = nullptr;
        std::size_t m_bytes = 0;
    };

    // Free bytes, the buffer above the limit included (buffers of a run not yet handed out not counted).
    std::size_t get_free_bytes() const;
    // Bytes of the takes so far that no kept buffer served: fresh pages, of a new mapping or of a run's buffer
    // without its pages. It stops growing once the cells that come and go take the buffers of those that went.
    std::size_t get_fresh_bytes_taken() const { return m_fresh_bytes_taken.load(std::memory_order_relaxed); }
    // Gives up every free buffer (the packed ones their whole pages, the others their mappings).
    void trim() noexcept;

private:
    // Whether buffers of that size are packed in runs.
    static bool is_packed(std::size_t bytes);
    // Lists packed buffers without their pages among those of their runs not handed out.
    void add_fresh(const Free* buffers, std::size_t count) noexcept;
    // munmap at once; a packed buffer as unmap does.
    void give_up(const Free& buffer) noexcept;
    // munmap, or a place in the thread's DeferredUnmaps; a packed buffer gives its whole pages back instead and
    // waits among the run's buffers not handed out.
    void unmap(void* memory, std::size_t bytes) noexcept;
    // The buffers of the thread's outermost DeferredUnmaps, null while it has none.
    static std::vector<Free>*& deferred_unmaps();

    const std::size_t m_free_limit;
    mutable std::mutex m_mutex;
    // Most recently given last, so that the warmest pages go out first.
    std::vector<Free> m_free;
    std::size_t m_free_bytes = 0;
    std::atomic<std::size_t> m_fresh_bytes_taken{0};
    // The free buffer above the limit (not counted in m_free_bytes).
    Free m_oversized{nullptr, 0};
    // Buffers of the runs not handed out, by size: never yet, or given back without their pages. Most recently
    // listed last.
    std::map<std::size_t, std::vector<void*>> m_fresh;
    // The runs' mappings, unmapped with the pool.
    std::vector<Free> m_runs;
};

} // namespace PVNLib
