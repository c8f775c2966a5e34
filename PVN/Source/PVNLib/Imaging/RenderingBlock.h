// One rectangle of result pixels that the renderer fills as a unit, with what is needed to resume the work
// later: the pass state, the scanline count, the dirty bits of the pixels that need anti-aliasing and the
// optional progressive info that keeps per-pixel state between passes. Also the dirty bitmap, the dirty
// multibitmap of a render target and the progressive infos.
#pragma once

#include "PVNLib/Imaging/CellMemoryPool.h"
#include "PVNLib/Imaging/RenderPasses.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/Bitmap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace PVNLib
{

// One bit per pixel packed into 32-bit words, row-major; bit 0 of a word is its least significant.
class DirtyBitmap : public Zelk::Features::NonCopyable
{
public:
    struct Size
    {
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const Size& other) const = default;
    };

    // Own words, all clear.
    DirtyBitmap(int32_t width, int32_t height);
    // Over the caller's words (not owned, not cleared).
    DirtyBitmap(int32_t width, int32_t height, uint32_t* words);
    ~DirtyBitmap();

    static std::size_t get_word_count(int32_t width, int32_t height)
    {
        return (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 31) / 32;
    }

    Size get_size() const { return {m_width, m_height}; }
    int32_t get_width() const { return m_width; }
    int32_t get_height() const { return m_height; }
    uint32_t* get_words() { return m_words; }
    const uint32_t* get_words() const { return m_words; }
    std::size_t get_word_count() const { return get_word_count(m_width, m_height); }

    bool get(std::size_t index) const { return ((m_words[index >> 5] >> (index & 31)) & 1u) != 0; }
    bool get(int32_t x, int32_t y) const { return get(index_of(x, y)); }
    void set(std::size_t index) { m_words[index >> 5] |= 1u << (index & 31); }
    void set(int32_t x, int32_t y) { set(index_of(x, y)); }
    std::size_t index_of(int32_t x, int32_t y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    // Marks the pixels around a discontinuity at (x, y): the 2 x 2 square ending at (x, y), one row further
    // down when the pixel differs from its left neighbour and one column further right when it differs from
    // the one above. Pixels outside the bitmap are skipped; nothing when both flags are false.
    void mark(int32_t x, int32_t y, bool differs_from_left, bool differs_from_above);
    void clear();
    bool has_set_bits() const;
    // Whether any of the `count` bits from `first` on is set; whole words are tested at once.
    bool has_set_bits(std::size_t first, std::size_t count) const;

private:
    void set_checked(int32_t x, int32_t y)
    {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            set(x, y);
    }

    int32_t m_width;
    int32_t m_height;
    uint32_t* m_words;
    bool m_owns_words;
};

// Per pixel, the OR of the export channel masks of the dirty bitmaps whose bit is set there.
class DirtyMultibitmap : public Zelk::Features::NonCopyable
{
public:
    // RuntimeError "Dirty multibitmap size missmatch." for bitmaps of different sizes.
    static std::unique_ptr<DirtyMultibitmap> build(const std::vector<std::pair<uint64_t, const DirtyBitmap*>>& pairs);

    uint64_t get(std::size_t index) const { return m_masks[index]; }
    int32_t get_width() const { return m_width; }
    int32_t get_height() const { return m_height; }

private:
    DirtyMultibitmap(int32_t width, int32_t height);

    int32_t m_width;
    int32_t m_height;
    std::unique_ptr<uint64_t[]> m_masks;
};

// The surface element of a pixel: its sample checksum, specular exponent and surface normal.
struct EdgeElement
{
    uint32_t checksum = 0;
    double exponent = 0.0;
    double normal_x = 0.0;
    double normal_y = 0.0;
    double normal_z = 1.0;
};

// Width x height elements, row-major.
template <class Element>
class EdgeBitmap : public Zelk::Features::NonCopyable
{
public:
    // Own elements; ArgumentError "Non positive edge bitmap dimention(s)" for a negative side.
    EdgeBitmap(int32_t width, int32_t height);
    // Over the caller's memory; ArgumentError "Negative edge bitmap dimention(s)" for a negative side.
    EdgeBitmap(int32_t width, int32_t height, Element* elements);
    ~EdgeBitmap();

    int32_t get_width() const { return m_width; }
    int32_t get_height() const { return m_height; }
    Element* get_elements() { return m_elements; }
    const Element* get_elements() const { return m_elements; }
    Element* get_row(int32_t row) { return m_elements + static_cast<std::ptrdiff_t>(row) * m_width; }
    const Element* get_row(int32_t row) const { return m_elements + static_cast<std::ptrdiff_t>(row) * m_width; }

private:
    int32_t m_width;
    int32_t m_height;
    Element* m_elements;
    bool m_owns_elements;
};

// Done bits (a set bit: the pixel holds its exact single sample) and the per-pixel elements of a block.
template <class Element>
class ProgressiveInfo : public Zelk::Features::NonCopyable
{
public:
    using element_type = Element;

    ProgressiveInfo(int32_t width, int32_t height);
    // Over caller memory: the done words, then the elements with no gap. Inside a block the dirty and the done
    // words are equally many, so the elements stay aligned on the block memory's 8-byte alignment.
    ProgressiveInfo(int32_t width, int32_t height, void* storage);

    // Bytes a progressive info of that size needs over caller memory.
    static std::size_t get_storage_size(int32_t width, int32_t height);

    DirtyBitmap& get_done_bits() { return m_done; }
    const DirtyBitmap& get_done_bits() const { return m_done; }
    EdgeBitmap<Element>& get_edge_bitmap() { return m_elements; }
    const EdgeBitmap<Element>& get_edge_bitmap() const { return m_elements; }
    int32_t get_width() const { return m_done.get_width(); }
    int32_t get_height() const { return m_done.get_height(); }

    bool is_done(std::size_t index) const { return m_done.get(index); }
    void set_done(std::size_t index) { m_done.set(index); }

private:
    static std::size_t get_elements_offset(int32_t width, int32_t height);

    DirtyBitmap m_done;
    EdgeBitmap<Element> m_elements;
};

using SimpleProgressiveInfo = ProgressiveInfo<uint32_t>;
using SurfaceProgressiveInfo = ProgressiveInfo<EdgeElement>;

class RenderingBlock : public Zelk::Features::NonCopyable
{
public:
    using HighPrecisionBitmap = Zelk::Graphics::BitmapRGBA_F64;
    using LowPrecisionBitmap = Zelk::Graphics::BitmapRGBA_F32;

    struct Rectangle
    {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
    };

    // Own memory for the pixels and the dirty words, taken from the cell memory pool and given back when the
    // block goes: the blocks of a cache come and go by the thousand, and the pool's buffers keep their pages.
    RenderingBlock(const Rectangle& rectangle, bool high_precision, bool progressive_info_enabled);
    // Over caller memory of get_memory_size bytes: the pixels, the dirty words, then the progressive area.
    RenderingBlock(const Rectangle& rectangle, bool high_precision, bool progressive_info_enabled, void* memory);
    ~RenderingBlock();

    // Bytes a placement block needs (its progressive area fits either kind of progressive info).
    static std::size_t get_memory_size(const Rectangle& rectangle, bool high_precision, bool progressive_info_enabled);

    const Rectangle& get_rectangle() const { return m_rectangle; }
    int32_t get_width() const { return m_width; }
    int32_t get_height() const { return m_height; }

    bool is_high_precision() const { return m_high_precision != nullptr; }
    HighPrecisionBitmap& get_high_precision_bitmap();
    const HighPrecisionBitmap& get_high_precision_bitmap() const;
    LowPrecisionBitmap& get_low_precision_bitmap();
    const LowPrecisionBitmap& get_low_precision_bitmap() const;

    DirtyBitmap& get_dirty_bitmap() { return m_dirty; }
    const DirtyBitmap& get_dirty_bitmap() const { return m_dirty; }

    void set_scanline_count(uint32_t count);
    uint32_t get_scanline_count() const { return m_scanline_count; }

    void initialize_passes(RenderPass start_pass, RenderPass end_pass);
    void set_current_pass(RenderPass pass) { m_current_pass = pass; }

    void set_complete(bool value);
    void set_current_pass_complete(bool value);
    void set_full_resolution_complete(bool value);
    // Readable without the block's lock (the renderer's first test of a target).
    bool is_complete() const { return m_complete.load(std::memory_order_acquire); }
    bool is_current_pass_complete() const { return m_current_pass_complete; }
    bool is_full_resolution_complete() const { return m_full_resolution_complete; }
    bool is_initialized() const { return m_initialized; }
    RenderPass get_start_pass() const { return m_start_pass; }
    RenderPass get_end_pass() const { return m_end_pass; }
    RenderPass get_current_pass() const { return m_current_pass; }

    // Every pixel becomes the colour (floats in a low-precision block).
    void fill(const double (&color)[4]);

    bool has_progressive_info() const { return m_simple_info != nullptr || m_surface_info != nullptr; }
    SimpleProgressiveInfo* get_simple_progressive_info() { return m_simple_info.get(); }
    const SimpleProgressiveInfo* get_simple_progressive_info() const { return m_simple_info.get(); }
    SurfaceProgressiveInfo* get_surface_progressive_info() { return m_surface_info.get(); }
    const SurfaceProgressiveInfo* get_surface_progressive_info() const { return m_surface_info.get(); }
    template <class Element>
    ProgressiveInfo<Element>* get_progressive_info();
    void create_progressive_info(bool simple);
    void clear_progressive_infos();

    // Back to the uninitialised state without freeing anything.
    void reset();

    // The block's lock: yields and retries while it is taken; gives up with RenderingSkipped once the skip
    // flag is set. Unlocking clears the skip flag first.
    void lock();
    bool try_lock() { return m_lock.try_lock(); }
    void unlock();
    void set_skip(bool skip) { m_skip.store(skip, std::memory_order_release); }
    bool is_skip_set() const { return m_skip.load(std::memory_order_acquire); }

private:
    void set_flag_resetting_count(bool& flag, bool value);

    // First, so that it goes last: the bitmaps and the dirty words of an own-memory block lie in it.
    CellMemoryPool::Buffer m_own_memory;
    Rectangle m_rectangle;
    std::unique_ptr<HighPrecisionBitmap> m_high_precision;
    std::unique_ptr<LowPrecisionBitmap> m_low_precision;
    int32_t m_width;
    int32_t m_height;
    DirtyBitmap m_dirty;
    bool m_progressive_info_enabled;
    void* m_progressive_storage = nullptr;
    std::unique_ptr<SimpleProgressiveInfo> m_simple_info;
    std::unique_ptr<SurfaceProgressiveInfo> m_surface_info;
    uint32_t m_scanline_count = 0;
    RenderPass m_start_pass = RENDER_PASS_NONE;
    RenderPass m_end_pass = RENDER_PASS_NONE;
    bool m_initialized = false;
    std::atomic<bool> m_complete{false};
    bool m_current_pass_complete = false;
    bool m_full_resolution_complete = false;
    RenderPass m_current_pass = RENDER_PASS_NONE;
    Zelk::Threading::Mutex m_lock;
    std::atomic<bool> m_skip{false};
};

template <>
inline ProgressiveInfo<uint32_t>* RenderingBlock::get_progressive_info<uint32_t>()
{
    return m_simple_info.get();
}

template <>
inline ProgressiveInfo<EdgeElement>* RenderingBlock::get_progressive_info<EdgeElement>()
{
    return m_surface_info.get();
}

} // namespace PVNLib
