/*
 * Keeps the tiles of a rendered result as rendering blocks and translates between a live block and
 * its stored bytes. A cell's buffer starts with a fixed state record, and the block's memory
 * follows at a constant offset. The base class drives the cell life cycle through the protected
 * overrides, so save_cell_state and restore_cell_data have to agree on the record field by field.
 * The precision and progressive flags are fixed at construction, because both the payload size and
 * the shape of each block are computed from them.
 */
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstring>

namespace PVNLib
{

namespace
{

// The state of a block as it is stored in front of the block's memory.
struct StateRecord
{
    uint32_t scanline_count;
    int32_t current_pass;
    int32_t start_pass;
    int32_t end_pass;
    // While this is 0 the other fields carry no meaning and restore_cell_data ignores them.
    uint8_t has_state;
    uint8_t current_pass_complete;
    uint8_t full_resolution_complete;
    uint8_t complete;
};
// Four 4-byte fields and four single bytes give 16 + 4 = 20 without padding. A field added or
// reordered here changes the stored layout, and with it the public constants.
static_assert(sizeof(StateRecord) == ResultBitmapCache::STATE_RECORD_SIZE);

// The block's memory follows the state record on the 8-byte alignment of its double pixels.
static_assert(ResultBitmapCache::BLOCK_MEMORY_OFFSET >= ResultBitmapCache::STATE_RECORD_SIZE);

BitmapCache::WrappingRegion checked_result_region(int32_t width, int32_t height)
{
    // Checked before the base is built, so that no half-built cache is left behind.
    if (width <= 0 || height <= 0)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid result size (%i;%i) for result bitmap cache.", width, height));
    return BitmapCache::WrappingRegion{width, height, 1.0, 1.0};
}

int32_t checked_block_size(int32_t width, int32_t height, int32_t cell_width, int32_t cell_height, bool high_precision,
                           bool progressive)
{
    // Checked here as well because the order in which the arguments of the base constructor are
    // evaluated is unspecified: this function may run before the region argument has been checked.
    checked_result_region(width, height);
    if (cell_width < 1 || cell_height < 1)
        return 0; // the base refuses the cell size
    return static_cast<int32_t>(
        ResultBitmapCache::get_cell_payload_size(cell_width, cell_height, high_precision, progressive));
}

RenderingBlock::Rectangle to_rectangle(const Zelk::Graphics::IntRect& rect)
{
    return RenderingBlock::Rectangle{rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

ResultBitmapCache::ResultBitmapCache(CacheStorage* cache_storage, bool high_precision, bool progressive, int32_t width,
                                     int32_t height, int32_t cell_width, int32_t cell_height)
    : BitmapCache(cache_storage, Size{cell_width, cell_height}, checked_result_region(width, height), true,
                  checked_block_size(width, height, cell_width, cell_height, high_precision, progressive), false),
      m_high_precision(high_precision), m_progressive(progressive)
{
}

ResultBitmapCache::~ResultBitmapCache()
{
    // Has to happen in this destructor: once the base destructor runs, virtual calls no longer
    // reach the overrides of this class that know how to save and free a block.
    prepare_destruction();
}

void ResultBitmapCache::dispose()
{
    Zelk::DeferredException deferred;
    deferred.run([this] { destroy_cells(); });
}

uint64_t ResultBitmapCache::get_cell_payload_size(int32_t width, int32_t height, bool high_precision, bool progressive)
{
    // The size is taken to depend on the sides alone, so a rectangle at the origin stands for a
    // cell at any position.
    const RenderingBlock::Rectangle rectangle{0, 0, width, height};
    return BLOCK_MEMORY_OFFSET + RenderingBlock::get_memory_size(rectangle, high_precision, progressive);
}

uint64_t ResultBitmapCache::get_result_payload_size(int32_t width, int32_t height, bool high_precision,
                                                    bool progressive)
{
    if (width <= 0 || height <= 0)
        return 0;
    const Size cell = calculate_cell_size({width, height});
    // Rounds up, so a started column counts whole: a width of 600 with cells 256 wide gives (600 +
    // 255) / 256 = 3. Both operands are widened before the addition, which therefore cannot
    // overflow 32 bits.
    const uint64_t columns =
        (static_cast<uint64_t>(width) + static_cast<uint64_t>(cell.width) - 1) / static_cast<uint64_t>(cell.width);
    const uint64_t rows =
        (static_cast<uint64_t>(height) + static_cast<uint64_t>(cell.height) - 1) / static_cast<uint64_t>(cell.height);
    return columns * rows * get_cell_payload_size(cell.width, cell.height, high_precision, progressive);
}

bool ResultBitmapCache::is_complete()
{
    const Size size = get_wrap_size();
    bool complete = true;
    for (int32_t y = 0; complete && y < size.height;)
    {
        // The walk advances by each cell's own rectangle and takes the row height from the first
        // cell of the row. If that first cell is incomplete the height stays 0, which does no harm
        // because the outer loop ends on the cleared flag.
        int32_t row_height = 0;
        for (int32_t x = 0; x < size.width;)
        {
            Cell& cell = get_cell(x, y);
            const auto* block = static_cast<const RenderingBlock*>(get_data(cell));
            if (!block->is_complete())
            {
                complete = false;
                break;
            }
            const Zelk::Graphics::IntRect& rect = cell.get_rect();
            if (x == 0)
                row_height = rect.bottom - rect.top;
            x += rect.right - rect.left;
        }
        y += row_height;
    }
    // The inner break leaves only the loops, so the last cell fetched is released on the early
    // exit too.
    release_current_cell();
    return complete;
}

void* ResultBitmapCache::create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size)
{
    size = get_cell_payload_size(rect.right - rect.left, rect.bottom - rect.top, m_high_precision, m_progressive);
    return new RenderingBlock(to_rectangle(rect), m_high_precision, m_progressive);
}

void* ResultBitmapCache::restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore)
{
    StateRecord record;
    // Copied out instead of read through a cast pointer, so the buffer needs no particular
    // alignment for the record.
    std::memcpy(&record, buffer, sizeof(record));
    auto* block = new RenderingBlock(to_rectangle(rect), m_high_precision, m_progressive,
                                     static_cast<uint8_t*>(buffer) + BLOCK_MEMORY_OFFSET);
    if (!restore || record.has_state == 0)
        return block;
    try
    {
        // The counterpart of save_cell_state: a field added to the record has to be handled in
        // both methods.
        block->initialize_passes(record.start_pass, record.end_pass);
        block->set_current_pass(record.current_pass);
        block->set_current_pass_complete(record.current_pass_complete != 0);
        block->set_full_resolution_complete(record.full_resolution_complete != 0);
        block->set_complete(record.complete != 0);
        block->set_scanline_count(record.scanline_count);
    }
    catch (...)
    {
        // The caller has not received the pointer yet, so a block whose state cannot be applied
        // must be freed here.
        delete block;
        throw;
    }
    return block;
}

void ResultBitmapCache::free_cell_data(void* data)
{
    delete static_cast<RenderingBlock*>(data);
}

void ResultBitmapCache::save_cell_state(void* data, void* buffer)
{
    const auto* block = static_cast<const RenderingBlock*>(data);
    StateRecord record{};
    record.has_state = block->is_initialized() ? 1 : 0;
    // An uninitialized block writes just the flag byte at offset 16 and leaves the other 19 bytes
    // of the record in the buffer as they were.
    if (record.has_state != 0)
    {
        record.scanline_count = block->get_scanline_count();
        record.current_pass = block->get_current_pass();
        record.start_pass = block->get_start_pass();
        record.end_pass = block->get_end_pass();
        record.current_pass_complete = block->is_current_pass_complete() ? 1 : 0;
        record.full_resolution_complete = block->is_full_resolution_complete() ? 1 : 0;
        record.complete = block->is_complete() ? 1 : 0;
        std::memcpy(buffer, &record, sizeof(record));
    }
    else
        std::memcpy(static_cast<uint8_t*>(buffer) + offsetof(StateRecord, has_state), &record.has_state, 1);
}

bool ResultBitmapCache::is_cell_data_complete(const void* data) const
{
    return static_cast<const RenderingBlock*>(data)->is_complete();
}

bool ResultBitmapCache::fill_cell(void* data, void* argument)
{
    // Cells are written by the renderer, never filled on demand.
    return true;
}

} // namespace PVNLib
