// Mapped block buffers of the scratch files, kept from a block leaving memory for the next one coming in: the
// cells of a cache are all of one size, so a leaving cell hands its pages on without unmapping them (which
// interrupts every thread of the process) and faulting fresh ones in again.
//
// Free buffers are kept only as far as the recent working set needs them: in use and free together stay within
// the peak in use over the last two windows of takes, and the free ones within a cap (a floor is kept in any
// case). A render that drops a strip of cells and then fills the next one reuses the buffers; once the peak
// falls (or settle() says a file's work ended), the buffers above it are unmapped. The peak keeps the process's
// where it was without the pool: free buffers are resident memory no cache budget counts. The cap holds the
// cells that the rendering threads give back together before they take the next ones (a render's result cells
// are 4 MiB, one or more per thread; with room for only one of them, nearly every result cell of a large render
// was mapped afresh and unmapped again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Zelk::IO
{

class ScratchBufferPool
{
public:
    // Free bytes kept in any case, and at most.
    static constexpr std::size_t default_floor = std::size_t(4) << 20;
    static constexpr std::size_t default_most_free = std::size_t(80) << 20;
    // Takes per window of the peak.
    static constexpr unsigned default_window = 256;

    explicit ScratchBufferPool(std::size_t floor = default_floor, std::size_t most_free = default_most_free,
                               unsigned window = default_window);
    ~ScratchBufferPool();
    ScratchBufferPool(const ScratchBufferPool&) = delete;
    ScratchBufferPool& operator=(const ScratchBufferPool&) = delete;

    // The process's pool (never destroyed: scratch files released by static destructors still give back).
    static ScratchBufferPool& get_instance();

    // A buffer of `size` bytes (above 0): a free one of that size, else fresh pages; all zeros when `zeroed`,
    // else its contents are undefined. std::bad_alloc when no pages can be mapped.
    std::uint8_t* take(std::size_t size, bool zeroed);
    // Gives back a buffer that take(size) answered: kept within the bound, else unmapped.
    void give(std::uint8_t* buffer, std::size_t size) noexcept;
    // Forgets the peak: free buffers above the floor are unmapped.
    void settle() noexcept;

    std::size_t get_free_bytes() const;
    std::size_t get_used_bytes() const;
    // The most bytes in use and free together at present.
    std::size_t get_bound() const;

private:
    struct Entry
    {
        std::uint8_t* buffer;
        std::size_t size;
    };

    std::size_t bound() const;
    // Moves free buffers beyond the bound into `excess`, oldest first; under the lock.
    void collect_excess(std::vector<Entry>& excess);
    static void unmap(const std::vector<Entry>& buffers) noexcept;

    const std::size_t m_floor;
    const std::size_t m_most_free;
    const unsigned m_window;
    mutable std::mutex m_mutex;
    // Most recently given last, so that the warmest pages go out first.
    std::vector<Entry> m_free;
    std::size_t m_free_bytes = 0;
    std::size_t m_used_bytes = 0;
    std::size_t m_window_peak = 0;   // the most in use during this window
    std::size_t m_previous_peak = 0; // and during the one before
    unsigned m_takes = 0;
};

} // namespace Zelk::IO
