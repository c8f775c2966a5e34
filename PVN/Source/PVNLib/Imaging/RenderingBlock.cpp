/*
 * Lays a block's pixels, dirty words and, over caller memory, its progressive area one after
 * another in a single buffer and puts non-owning bitmaps over the parts. The bit, edge and
 * progressive classes have an owning and a borrowing form; the borrowing one neither clears nor
 * frees what it is given. A block gets its passes once through initialize_passes, is then tracked
 * by the completion flags and the scanline count, and must be reset before it can be initialized
 * again. The methods that change this state do not take the block's lock themselves; only the
 * complete and skip flags are atomic.
 */
#include "PVNLib/Imaging/RenderingBlock.h"

#include "PVNLib/Imaging/RenderingSkipped.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sched.h>

namespace PVNLib
{

// ---- DirtyBitmap ----

DirtyBitmap::DirtyBitmap(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_words(new uint32_t[get_word_count(width, height)]()), m_owns_words(true)
{
}

DirtyBitmap::DirtyBitmap(int32_t width, int32_t height, uint32_t* words)
    : m_width(width), m_height(height), m_words(words), m_owns_words(false)
{
}

DirtyBitmap::~DirtyBitmap()
{
    if (m_owns_words)
        delete[] m_words;
}

// With both flags set, eight pixels of the 3 x 3 square around (x, y) are marked and (x + 1, y +
// 1) is left out. For (5, 3) differing only from its left neighbour, columns 4 and 5 of rows 2 to
// 4 are marked.
void DirtyBitmap::mark(int32_t x, int32_t y, bool differs_from_left, bool differs_from_above)
{
    if (!differs_from_left && !differs_from_above)
        return;
    // The bounds check matters for more than memory: unchecked, x = -1 would yield the index of
    // the last pixel of the row above. At (0, 0) only that pixel itself remains of the 2 x 2
    // square.
    set_checked(x - 1, y - 1);
    set_checked(x - 1, y);
    set_checked(x, y - 1);
    set_checked(x, y);
    if (differs_from_left)
    {
        set_checked(x - 1, y + 1);
        set_checked(x, y + 1);
    }
    if (differs_from_above)
    {
        set_checked(x + 1, y - 1);
        set_checked(x + 1, y);
    }
}

void DirtyBitmap::clear()
{
    std::fill_n(m_words, get_word_count(), 0u);
}

// Tests whole words, so the spare bits of the last word count as well and must stay clear. A 5 x 7
// bitmap has 35 pixels in two words, and bits 35 to 63 belong to no pixel.
bool DirtyBitmap::has_set_bits() const
{
    const std::size_t count = get_word_count();
    for (std::size_t i = 0; i < count; ++i)
        if (m_words[i] != 0)
            return true;
    return false;
}

bool DirtyBitmap::has_set_bits(std::size_t first, std::size_t count) const
{
    // Has to come before `last` is computed: with `first` 0 and `count` 0 it would wrap to the
    // largest size_t and point far outside the words.
    if (count == 0)
        return false;
    const std::size_t last = first + count - 1;
    const std::size_t first_word = first >> 5;
    const std::size_t last_word = last >> 5;
    // The bits of the first word from `first` on, and of the last word up to `last`.
    const uint32_t head = ~uint32_t(0) << (first & 31);
    // For first 30 and count 5, last is 34: head is 0xC0000000 (bits 30 and 31 of word 0) and tail
    // is 0x7 (bits 0 to 2 of word 1).
    const uint32_t tail = ~uint32_t(0) >> (31 - (last & 31));
    // Inside a single word both masks apply together: first 4 and count 3 give 0xFFFFFFF0 and
    // 0x7F, which leaves bits 4 to 6.
    if (first_word == last_word)
        return (m_words[first_word] & head & tail) != 0;
    if ((m_words[first_word] & head) != 0 || (m_words[last_word] & tail) != 0)
        return true;
    // The two end words were tested under their masks above, so only the words strictly between
    // them are read here, and none when the ends are neighbours.
    for (std::size_t i = first_word + 1; i < last_word; ++i)
        if (m_words[i] != 0)
            return true;
    return false;
}

// ---- DirtyMultibitmap ----

DirtyMultibitmap::DirtyMultibitmap(int32_t width, int32_t height)
    : m_width(width), m_height(height),
      m_masks(new uint64_t[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]())
{
}

// Visits only the set bits of each bitmap, so the cost beyond scanning the words follows the
// number of dirty pixels. Masks 1 and 4 set at the same pixel give 5 there. An empty list gives a
// 0 x 0 result.
std::unique_ptr<DirtyMultibitmap> DirtyMultibitmap::build(
    const std::vector<std::pair<uint64_t, const DirtyBitmap*>>& pairs)
{
    int32_t width = 0;
    int32_t height = 0;
    if (!pairs.empty())
    {
        width = pairs.front().second->get_width();
        height = pairs.front().second->get_height();
        // One linear index is used for all the bitmaps and the result, so the width must match
        // too: index 12 is (2, 1) at width 10 but (0, 1) at width 12.
        for (const auto& pair : pairs)
            if (pair.second->get_width() != width || pair.second->get_height() != height)
                throw Zelk::RuntimeError(L"Dirty multibitmap size missmatch.");
    }
    std::unique_ptr<DirtyMultibitmap> result(new DirtyMultibitmap(width, height));
    const std::size_t words = DirtyBitmap::get_word_count(width, height);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (const auto& [mask, bitmap] : pairs)
    {
        const uint32_t* bits = bitmap->get_words();
        for (std::size_t word = 0; word < words; ++word)
        {
            uint32_t value = bits[word];
            while (value != 0)
            {
                // Takes the lowest set bit, then the next statement clears it: 0b10100 yields bit
                // 2, then bit 4, then ends the loop.
                const std::size_t index = word * 32 + static_cast<std::size_t>(std::countr_zero(value));
                value &= value - 1;
                // Spare bits of the last word have no mask element; without this test a set one
                // would write past the end of the array.
                if (index < pixels)
                    result->m_masks[index] |= mask;
            }
        }
    }
    return result;
}

// ---- EdgeBitmap ----

template <class Element>
EdgeBitmap<Element>::EdgeBitmap(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_elements(nullptr), m_owns_elements(true)
{
    // Checked before the allocation, where a negative side converted to size_t would become a huge
    // count. A side of 0 passes and gives an empty array.
    if (width < 0 || height < 0)
        throw Zelk::ArgumentError(L"Non positive edge bitmap dimention(s)");
    m_elements = new Element[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]();
}

template <class Element>
EdgeBitmap<Element>::EdgeBitmap(int32_t width, int32_t height, Element* elements)
    : m_width(width), m_height(height), m_elements(elements), m_owns_elements(false)
{
    if (width < 0 || height < 0)
        throw Zelk::ArgumentError(L"Negative edge bitmap dimention(s)");
}

template <class Element>
EdgeBitmap<Element>::~EdgeBitmap()
{
    if (m_owns_elements)
        delete[] m_elements;
}

// The member functions defined in this file are instantiated for these two element types only;
// using them with another type needs a further line here, or it will not link.
template class EdgeBitmap<uint32_t>;
template class EdgeBitmap<EdgeElement>;

// ---- ProgressiveInfo ----

template <class Element>
std::size_t ProgressiveInfo<Element>::get_elements_offset(int32_t width, int32_t height)
{
    // Always a multiple of 4 but not of 8: 5 x 5 pixels need one word, so the elements start 4
    // bytes in. Storage passed in from outside a block must therefore be placed so that storage
    // plus this offset suits the element's alignment.
    return DirtyBitmap::get_word_count(width, height) * sizeof(uint32_t);
}

template <class Element>
std::size_t ProgressiveInfo<Element>::get_storage_size(int32_t width, int32_t height)
{
    return get_elements_offset(width, height) + static_cast<std::size_t>(std::max(width, 0)) *
                                                    static_cast<std::size_t>(std::max(height, 0)) * sizeof(Element);
}

template <class Element>
ProgressiveInfo<Element>::ProgressiveInfo(int32_t width, int32_t height)
    : m_done(width, height), m_elements(width, height)
{
}

template <class Element>
ProgressiveInfo<Element>::ProgressiveInfo(int32_t width, int32_t height, void* storage)
    : m_done(width, height, static_cast<uint32_t*>(storage)),
      m_elements(width, height,
                 reinterpret_cast<Element*>(static_cast<uint8_t*>(storage) + get_elements_offset(width, height)))
{
}

// Also instantiates the static size functions that RenderingBlock::get_memory_size calls.
template class ProgressiveInfo<uint32_t>;
template class ProgressiveInfo<EdgeElement>;

// ---- RenderingBlock ----

namespace
{

// Four channels of 8 or 4 bytes each; x1 and y1 are exclusive. Both constructors use this as the
// offset of the dirty words, so it has to agree with the pixel sizes of the two bitmap types.
std::size_t pixel_bytes(const RenderingBlock::Rectangle& rectangle, bool high_precision)
{
    const std::size_t pixels =
        static_cast<std::size_t>(rectangle.x1 - rectangle.x0) * static_cast<std::size_t>(rectangle.y1 - rectangle.y0);
    return pixels * (high_precision ? 32 : 16);
}

template <class BitmapType>
std::unique_ptr<BitmapType> make_bitmap(int32_t width, int32_t height, void* memory)
{
    // An empty rectangle has no pixels to place, so its bitmap is made without the block's memory.
    if (memory == nullptr || width == 0 || height == 0)
        return std::make_unique<BitmapType>(width, height);
    // The row stride is exactly the pixel width, with no padding, so the pixels end where the
    // dirty words begin.
    return std::make_unique<BitmapType>(width, height, memory, width * BitmapType::pixel_size);
}

} // namespace

// A 10 x 10 low-precision block needs 1600 bytes of pixels and 4 dirty words, 1616 in all. The
// progressive area is sized for the larger kind, not the sum, because a block holds at most one of
// them at a time.
std::size_t RenderingBlock::get_memory_size(const Rectangle& rectangle, bool high_precision,
                                            bool progressive_info_enabled)
{
    const int32_t width = rectangle.x1 - rectangle.x0;
    const int32_t height = rectangle.y1 - rectangle.y0;
    std::size_t size = pixel_bytes(rectangle, high_precision) + DirtyBitmap::get_word_count(width, height) * 4;
    if (progressive_info_enabled)
        size += std::max(SimpleProgressiveInfo::get_storage_size(width, height),
                         SurfaceProgressiveInfo::get_storage_size(width, height));
    return size;
}

// The buffer is sized without a progressive area even when progressive info is enabled:
// m_progressive_storage stays null and create_progressive_info allocates on demand. The
// initialisers rely on the declaration order of the members, since m_dirty reads m_own_memory,
// m_width and m_height.
RenderingBlock::RenderingBlock(const Rectangle& rectangle, bool high_precision, bool progressive_info_enabled)
    : m_own_memory(get_memory_size(rectangle, high_precision, false)), m_rectangle(rectangle),
      m_width(rectangle.x1 - rectangle.x0), m_height(rectangle.y1 - rectangle.y0),
      m_dirty(m_width, m_height,
              reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_own_memory.get()) +
                                          pixel_bytes(rectangle, high_precision))),
      m_progressive_info_enabled(progressive_info_enabled)
{
    // Pooled pages hold what their last block left: the dirty words start clear, the pixels undefined.
    m_dirty.clear();
    // Exactly one of the two bitmaps is created, and which pointer is set is the block's only
    // record of its precision.
    if (high_precision)
        m_high_precision = make_bitmap<HighPrecisionBitmap>(m_width, m_height, m_own_memory.get());
    else
        m_low_precision = make_bitmap<LowPrecisionBitmap>(m_width, m_height, m_own_memory.get());
}

// Takes the dirty words as they stand in the caller's memory, so earlier bits survive until
// reset() or a clear. The memory is not owned and has to outlive the block.
RenderingBlock::RenderingBlock(const Rectangle& rectangle, bool high_precision, bool progressive_info_enabled,
                               void* memory)
    : m_rectangle(rectangle), m_width(rectangle.x1 - rectangle.x0), m_height(rectangle.y1 - rectangle.y0),
      m_dirty(m_width, m_height,
              reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory) + pixel_bytes(rectangle, high_precision))),
      m_progressive_info_enabled(progressive_info_enabled)
{
    if (high_precision)
        m_high_precision = make_bitmap<HighPrecisionBitmap>(m_width, m_height, memory);
    else
        m_low_precision = make_bitmap<LowPrecisionBitmap>(m_width, m_height, memory);
    // Only the address is noted here; no progressive info exists before create_progressive_info is
    // called.
    if (progressive_info_enabled)
        m_progressive_storage =
            static_cast<uint8_t*>(memory) + pixel_bytes(rectangle, high_precision) + m_dirty.get_word_count() * 4;
}

RenderingBlock::~RenderingBlock()
{
    m_surface_info.reset();
    m_simple_info.reset();
    m_low_precision.reset();
    m_high_precision.reset();
}

RenderingBlock::HighPrecisionBitmap& RenderingBlock::get_high_precision_bitmap()
{
    if (!m_high_precision)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Cannot get high precision image bitmap for low precision rendering block %p.", static_cast<void*>(this)));
    return *m_high_precision;
}

// The cast reuses the check and its message; the non-const version changes nothing in the block.
const RenderingBlock::HighPrecisionBitmap& RenderingBlock::get_high_precision_bitmap() const
{
    return const_cast<RenderingBlock*>(this)->get_high_precision_bitmap();
}

RenderingBlock::LowPrecisionBitmap& RenderingBlock::get_low_precision_bitmap()
{
    if (!m_low_precision)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Cannot get low precision image bitmap for high precision rendering block %p.", static_cast<void*>(this)));
    return *m_low_precision;
}

const RenderingBlock::LowPrecisionBitmap& RenderingBlock::get_low_precision_bitmap() const
{
    return const_cast<RenderingBlock*>(this)->get_low_precision_bitmap();
}

// A count equal to the height is accepted. On an error the previous count is kept.
void RenderingBlock::set_scanline_count(uint32_t count)
{
    if (count > static_cast<uint32_t>(m_height))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Scanline count %u is larger than height %u.", count,
                                                        static_cast<uint32_t>(m_height)));
    m_scanline_count = count;
}

// Passes count down, so the start must not be below the end: 4 to 0 and 1 to 1 are accepted, 0 to
// 1 is not. Both checks precede the assignments, so a failed call leaves the block unchanged. The
// values themselves are not range-checked.
void RenderingBlock::initialize_passes(RenderPass start_pass, RenderPass end_pass)
{
    if (m_initialized)
        throw Zelk::StateError(
            Zelk::Strings::format(L"RenderingBlock %p is already initialized", static_cast<void*>(this)));
    if (start_pass < end_pass)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"End pass %d is greater than start pass %d", end_pass, start_pass));
    m_start_pass = start_pass;
    m_current_pass = start_pass;
    m_end_pass = end_pass;
    m_initialized = true;
}

// The scanline count restarts only when the flag goes from false to true. Setting true a second
// time returns early and keeps the lines counted since, and going back to false leaves the count
// alone.
void RenderingBlock::set_flag_resetting_count(bool& flag, bool value)
{
    if (flag == value)
        return;
    if (value)
        m_scanline_count = 0;
    flag = value;
}

// Follows the same rule as set_flag_resetting_count, written out because an atomic cannot be
// passed as a bool reference.
void RenderingBlock::set_complete(bool value)
{
    if (m_complete.load(std::memory_order_relaxed) == value)
        return;
    if (value)
        m_scanline_count = 0;
    // Stored last and with release order: a thread that sees true through is_complete() also sees
    // the zeroed count and the pixels written before this call.
    m_complete.store(value, std::memory_order_release);
}

void RenderingBlock::set_current_pass_complete(bool value)
{
    set_flag_resetting_count(m_current_pass_complete, value);
}

void RenderingBlock::set_full_resolution_complete(bool value)
{
    set_flag_resetting_count(m_full_resolution_complete, value);
}

void RenderingBlock::fill(const double (&color)[4])
{
    // Row 0 is used as the pattern below, and an empty block has none.
    if (m_width <= 0 || m_height <= 0)
        return;
    if (m_high_precision)
    {
        double* row = reinterpret_cast<double*>(m_high_precision->get_row_data(0));
        for (int32_t x = 0; x < m_width; ++x)
            std::copy(color, color + 4, row + 4 * x);
        // Each row is copied to its own address, so the copy does not depend on the bitmap's
        // stride.
        for (int32_t y = 1; y < m_height; ++y)
            std::memcpy(m_high_precision->get_row_data(y), row, static_cast<std::size_t>(m_width) * 32);
    }
    else
    {
        float* row = reinterpret_cast<float*>(m_low_precision->get_row_data(0));
        for (int32_t x = 0; x < m_width; ++x)
            for (int c = 0; c < 4; ++c)
                row[4 * x + c] = static_cast<float>(color[c]);
        for (int32_t y = 1; y < m_height; ++y)
            std::memcpy(m_low_precision->get_row_data(y), row, static_cast<std::size_t>(m_width) * 16);
    }
}

// The two kinds exclude each other because over caller memory both would lie on the same
// m_progressive_storage. Once made, an info stays until the block is destroyed, as reset() only
// clears its done bits; a second call therefore throws, even after a reset.
void RenderingBlock::create_progressive_info(bool simple)
{
    const void* self = this;
    if (!m_progressive_info_enabled)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Rendering block %p with disabled progressive info state can't have progressive info", self));
    if (simple)
    {
        if (m_simple_info)
            throw Zelk::StateError(Zelk::Strings::format(
                L"Simple progressive info for rendering block %p has already been created", self));
        if (m_surface_info)
            throw Zelk::StateError(Zelk::Strings::format(
                L"Surface progressive info for rendering block %p exists. Two progressive infos can't exist together",
                self));
        m_simple_info = m_progressive_storage != nullptr
                            ? std::make_unique<SimpleProgressiveInfo>(m_width, m_height, m_progressive_storage)
                            : std::make_unique<SimpleProgressiveInfo>(m_width, m_height);
        // Needed over caller memory, where the done words may hold old bits that would pass for
        // finished pixels. The elements are not cleared there, so they may hold old values until
        // written.
        m_simple_info->get_done_bits().clear();
    }
    else
    {
        if (m_surface_info)
            throw Zelk::StateError(Zelk::Strings::format(
                L"Surface progressive info for rendering block %p has already been created", self));
        if (m_simple_info)
            throw Zelk::StateError(Zelk::Strings::format(
                L"Simple progressive info for rendering block %p exists. Two progressive infos can't exist together",
                self));
        m_surface_info = m_progressive_storage != nullptr
                             ? std::make_unique<SurfaceProgressiveInfo>(m_width, m_height, m_progressive_storage)
                             : std::make_unique<SurfaceProgressiveInfo>(m_width, m_height);
        m_surface_info->get_done_bits().clear();
    }
}

// Clears the done bits only; the per-pixel elements keep their values.
void RenderingBlock::clear_progressive_infos()
{
    if (m_simple_info)
        m_simple_info->get_done_bits().clear();
    if (m_surface_info)
        m_surface_info->get_done_bits().clear();
}

// The pixels, any progressive info, the skip flag and the lock are left as they are. Clearing
// m_initialized is what lets initialize_passes succeed again.
void RenderingBlock::reset()
{
    m_dirty.clear();
    clear_progressive_infos();
    m_scanline_count = 0;
    m_start_pass = RENDER_PASS_NONE;
    m_end_pass = RENDER_PASS_NONE;
    m_current_pass = RENDER_PASS_NONE;
    m_initialized = false;
    m_complete.store(false, std::memory_order_release);
    m_current_pass_complete = false;
    m_full_resolution_complete = false;
}

// Polls instead of blocking, since a thread asleep on the mutex could not notice the skip flag.
// When RenderingSkipped is thrown the lock is not held, so the caller must not unlock.
void RenderingBlock::lock()
{
    while (!m_lock.try_lock())
    {
        // Looked at only after a failed attempt: a free lock is taken even while the skip flag is
        // set.
        if (m_skip.load(std::memory_order_acquire))
            throw RenderingSkipped();
        sched_yield();
    }
}

void RenderingBlock::unlock()
{
    // Cleared while the lock is still held. After the release another thread may already own the
    // block, and a late clear could wipe out a skip set during its turn.
    m_skip.store(false, std::memory_order_release);
    m_lock.unlock();
}

} // namespace PVNLib
