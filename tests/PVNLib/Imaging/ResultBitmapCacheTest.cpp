/*
 * Tests a cache that splits a result bitmap into cells, each backed by a rendering block that can
 * be evicted to a scratch file and read back. Some tests call the cell data operations directly on
 * a buffer that plays the part of the stored bytes: they restore a block over it, change the
 * block, save its state, free it and restore it again. The others reach blocks by pixel position
 * through block_at and let the storage evict them. In either case the cache has to be released
 * before the storage it was created on.
 */
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace PVNLib;

namespace
{

// Gives the tests the cell data operations that the cache storage and the scratch file call.
class ExposedResultCache : public ResultBitmapCache
{
public:
    using ResultBitmapCache::ResultBitmapCache;
    // Called in the most derived destructor, because virtual calls made from a base destructor no
    // longer reach the derived class.
    ~ExposedResultCache() override { prepare_destruction(); }

    using ResultBitmapCache::create_cell_data;
    using ResultBitmapCache::free_cell_data;
    using ResultBitmapCache::is_cell_data_complete;
    using ResultBitmapCache::restore_cell_data;
    using ResultBitmapCache::save_cell_state;
};

// Owns one storage and at most one cache on it. The cache keeps a pointer to the storage, so the
// storage is declared first and the destructor releases the cache, destroys it and only then
// releases the storage.
struct Fixture
{
    explicit Fixture(uint64_t limit = 64u << 20) : storage(limit, L"/tmp") {}
    ~Fixture()
    {
        if (cache)
            cache->release();
        cache.reset();
        storage.release();
    }
    ExposedResultCache& create(int32_t width, int32_t height, int32_t cell, bool high = false, bool progressive = false)
    {
        cache = std::make_unique<ExposedResultCache>(&storage, high, progressive, width, height, cell, cell);
        return *cache;
    }

    CacheStorage storage;
    std::unique_ptr<ExposedResultCache> cache;
};

// Makes the cell that contains pixel (x, y) current and returns its block for writing. Use the
// reference only until another cell is requested or the current one is released, since the block
// may then be evicted.
RenderingBlock& block_at(ResultBitmapCache& cache, int32_t x, int32_t y)
{
    return *static_cast<RenderingBlock*>(cache.get_data_for_writing(cache.get_cell(x, y)));
}

TEST(ResultBitmapCacheTest, RefusesEmptyOrNegativeSizes)
{
    CacheStorage storage(1u << 20, L"/tmp");
    // Covers zero and negative values on each side, including a valid width with a negative
    // height.
    for (auto [width, height] : {std::pair{0, 100}, std::pair{-1, 100}, std::pair{100, 0}, std::pair{5, -3}})
    {
        try
        {
            // A try block is used instead of EXPECT_THROW because the message, with both sizes in
            // it, is compared as well.
            ResultBitmapCache cache(&storage, false, false, width, height, 32, 32);
            cache.release();
            ADD_FAILURE() << width << "x" << height;
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(),
                      Zelk::Strings::format(L"Invalid result size (%i;%i) for result bitmap cache.", width, height));
        }
    }
    storage.release();
}

TEST(ResultBitmapCacheTest, CellPayloadHoldsRecordPixelsMasksAndProgressiveData)
{
    // A state record of 20 bytes padded to 24 for the block's doubles, then the block's memory.
    EXPECT_EQ(ResultBitmapCache::get_cell_payload_size(128, 128, false, false), 24u + 262144u + 2048u);
    // High precision takes 32 bytes a pixel: 131072 for the pixels, 1024 for two masks and 163840
    // for the progressive data, plus the 20-byte record, give 295956. The 4 added bytes are the
    // padding to 24.
    EXPECT_EQ(ResultBitmapCache::get_cell_payload_size(64, 64, true, true), 295956u + 4u);
    // Low precision takes 16 bytes a pixel. Each mask has one bit a pixel, 4096 / 8 = 512 bytes,
    // and progressive mode adds a second mask and 40 bytes a pixel.
    EXPECT_EQ(ResultBitmapCache::get_cell_payload_size(64, 64, false, true), 24u + 16u * 4096 + 512 + 512 + 40 * 4096);

    Fixture fixture;
    ExposedResultCache& cache = fixture.create(100, 70, 64, true, true);
    // Edge cells report the size of their own rectangle.
    uint64_t size = 0;
    // The rectangle holds left, top, right and bottom, so this corner cell is 100 - 64 = 36 wide
    // and 70 - 64 = 6 high.
    void* data = cache.create_cell_data(Zelk::Graphics::IntRect{64, 64, 100, 70}, size);
    EXPECT_EQ(size, ResultBitmapCache::get_cell_payload_size(36, 6, true, true));
    const auto* block = static_cast<RenderingBlock*>(data);
    EXPECT_EQ(block->get_width(), 36);
    EXPECT_TRUE(block->is_high_precision());
    EXPECT_FALSE(cache.is_cell_data_complete(data));
    cache.free_cell_data(data);
    EXPECT_THROW(cache.set_execution_context(nullptr), Zelk::StateError);
}

TEST(ResultBitmapCacheTest, SavedStateComesBackWithTheCell)
{
    Fixture fixture;
    ExposedResultCache& cache = fixture.create(64, 64, 32, false, true);
    const Zelk::Graphics::IntRect rect{0, 0, 32, 32};
    // Elements of 64 bits give the buffer the alignment that doubles need; adding 7 before
    // dividing rounds the byte count up to whole elements.
    std::vector<uint64_t> buffer((ResultBitmapCache::get_cell_payload_size(32, 32, false, true) + 7) / 8);

    // A block with passes: every state field survives, in an order the block accepts.
    auto* block = static_cast<RenderingBlock*>(cache.restore_cell_data(rect, buffer.data(), false));
    // Passes count down from start to end, so with 4 and 0 the current pass 2 lies in between.
    block->initialize_passes(4, 0);
    block->set_current_pass(2);
    block->set_current_pass_complete(true);
    block->set_full_resolution_complete(false);
    block->set_scanline_count(17);
    block->fill({0.25, 0.5, 0.75, 1.0});
    // Writes the state record only; the pixels are already in the buffer, because the block lies
    // over it.
    cache.save_cell_state(block, buffer.data());
    cache.free_cell_data(block);

    block = static_cast<RenderingBlock*>(cache.restore_cell_data(rect, buffer.data(), true));
    EXPECT_TRUE(block->is_initialized());
    EXPECT_EQ(block->get_start_pass(), 4);
    EXPECT_EQ(block->get_end_pass(), 0);
    EXPECT_EQ(block->get_current_pass(), 2);
    EXPECT_TRUE(block->is_current_pass_complete());
    EXPECT_FALSE(block->is_complete());
    EXPECT_EQ(block->get_scanline_count(), 17u);
    const auto* row = reinterpret_cast<const float*>(block->get_low_precision_bitmap().get_row_data(31));
    // Pixel 31 of the last row, third of four channels: float 4 * 31 + 2 = 126 of the row, filled
    // with 0.75.
    EXPECT_FLOAT_EQ(row[4 * 31 + 2], 0.75f);
    cache.free_cell_data(block);

    // Without the restore flag the stored state is not applied.
    block = static_cast<RenderingBlock*>(cache.restore_cell_data(rect, buffer.data(), false));
    EXPECT_FALSE(block->is_initialized());
    cache.free_cell_data(block);

    // A block saved without passes comes back fresh even with the restore flag.
    block = static_cast<RenderingBlock*>(cache.restore_cell_data(rect, buffer.data(), false));
    cache.save_cell_state(block, buffer.data());
    cache.free_cell_data(block);
    block = static_cast<RenderingBlock*>(cache.restore_cell_data(rect, buffer.data(), true));
    EXPECT_FALSE(block->is_initialized());
    EXPECT_EQ(block->get_scanline_count(), 0u);
    cache.free_cell_data(block);
}

// A restored high-precision block lies over the stored data behind the state record; its doubles must sit on
// their own alignment there, or every pixel access would be a misaligned one.
TEST(ResultBitmapCacheTest, RestoredHighPrecisionPixelsAreAlignedForDoubles)
{
    Fixture fixture;
    ExposedResultCache& cache = fixture.create(64, 64, 32, true, true);
    const Zelk::Graphics::IntRect rect{0, 0, 32, 32};
    std::vector<uint64_t> buffer((ResultBitmapCache::get_cell_payload_size(32, 32, true, true) + 7) / 8);
    auto* block = static_cast<RenderingBlock*>(cache.restore_cell_data(rect, buffer.data(), false));
    // The first and last rows are checked. Directly behind a 20-byte record the pixels would start
    // 4 bytes off an 8-byte boundary; the padding to 24 prevents that.
    for (int32_t row : {0, 31})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block->get_high_precision_bitmap().get_row_data(row)) % alignof(double),
                  0u)
            << row;
    cache.free_cell_data(block);
}

TEST(ResultBitmapCacheTest, InconsistentStoredStateIsRefused)
{
    Fixture fixture;
    ExposedResultCache& cache = fixture.create(32, 32, 32);
    const Zelk::Graphics::IntRect rect{0, 0, 32, 32};
    std::vector<uint64_t> buffer((ResultBitmapCache::get_cell_payload_size(32, 32, false, false) + 7) / 8);
    // Has the layout of the stored state record: four 32-bit values and four bytes, 20 bytes in
    // all. The set has_state byte makes the restore look at the other fields.
    struct
    {
        uint32_t scanlines;
        int32_t current, start, end;
        uint8_t has_state, first, second, complete;
    } record{40, 1, 1, 1, 1, 0, 0, 0};
    std::memcpy(buffer.data(), &record, sizeof(record));
    EXPECT_THROW(cache.restore_cell_data(rect, buffer.data(), true), Zelk::ArgumentError); // 40 > 32 lines
    // The line count is made valid again, so the second refusal can come only from the passes.
    record.scanlines = 0;
    record.start = 0;
    std::memcpy(buffer.data(), &record, sizeof(record));
    EXPECT_THROW(cache.restore_cell_data(rect, buffer.data(), true), Zelk::ArgumentError); // end above start
}

TEST(ResultBitmapCacheTest, CompleteOnlyWhenEveryCellIs)
{
    Fixture fixture;
    // Column widths are 32, 32 and 6, row heights 32 and 8.
    ExposedResultCache& cache = fixture.create(70, 40, 32);
    EXPECT_FALSE(cache.is_complete());
    // 3 x 2 cells, the last column and row narrower.
    const std::vector<std::pair<int32_t, int32_t>> cells = {{0, 0}, {32, 0}, {64, 0}, {0, 32}, {32, 32}, {64, 32}};
    for (std::size_t index = 0; index < cells.size(); ++index)
    {
        // Asked before each cell is finished, so the answer must be false with 0 to 5 of the 6
        // cells complete.
        EXPECT_FALSE(cache.is_complete()) << index;
        RenderingBlock& block = block_at(cache, cells[index].first, cells[index].second);
        block.initialize_passes(0, 0);
        block.set_complete(true);
        cache.release_current_cell();
    }
    EXPECT_TRUE(cache.is_complete());
    // The last pixel belongs to the cell at (64, 32). Reopening that one cell must make the whole
    // cache incomplete again, so completeness cannot be remembered once reached.
    block_at(cache, 69, 39).set_complete(false);
    cache.release_current_cell();
    EXPECT_FALSE(cache.is_complete());
}

TEST(ResultBitmapCacheTest, EvictedCompleteBlocksKeepPixelsAndState)
{
    // Room for about two cells: touching a third evicts the least recently used one to the scratch file.
    const uint64_t cell_bytes = ResultBitmapCache::get_cell_payload_size(32, 32, false, false);
    // A cell takes 24 + 16384 + 128 = 16536 bytes and the limit is 41340, so two cells fit and a
    // third, at 49608, does not.
    Fixture fixture(cell_bytes * 2 + cell_bytes / 2);
    ExposedResultCache& cache = fixture.create(96, 32, 32);
    RenderingBlock& first = block_at(cache, 0, 0);
    first.initialize_passes(0, 0);
    first.fill({0.5, 0.25, 0.125, 1.0});
    first.set_complete(true);
    // Alternating between the other two cells leaves the one at 0 as the least recently used.
    for (int32_t x : {32, 64, 32, 64})
        block_at(cache, x, 0);
    cache.release_current_cell();
    EXPECT_LE(fixture.storage.get_item_count(), 2u);

    // The block must now come back from the scratch file, so the earlier reference is not used
    // again.
    RenderingBlock& again = block_at(cache, 0, 0);
    EXPECT_TRUE(again.is_complete());
    EXPECT_TRUE(again.is_initialized());
    // Row 5, pixel 7, second channel: float 4 * 7 + 1 = 29, filled with 0.25.
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(again.get_low_precision_bitmap().get_row_data(5))[4 * 7 + 1], 0.25f);
    cache.release_current_cell();
}

} // namespace
