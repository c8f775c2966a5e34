#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"
#include "PVNLib/Imaging/RenderingSkipped.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_IO/ScratchFile.h"

#include "support/ThreadWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

std::wstring temp_folder()
{
    return std::filesystem::temp_directory_path().wstring();
}

template <class E>
std::wstring message_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        return L"<other> " + error.get_message();
    }
    return L"<no exception>";
}

// Fills image blocks with a pattern of their pixel positions and counts the calls.
struct PatternSource
{
    std::atomic<int> fills{0};
    bool complete = true;

    static void fill(ImageBlock& block, void* context)
    {
        auto* self = static_cast<PatternSource*>(context);
        ++self->fills;
        const auto& rect = block.get_rect();
        std::vector<double> row(static_cast<std::size_t>(rect.right - rect.left) * 4);
        for (int y = rect.top; y < rect.bottom; ++y)
        {
            for (int x = rect.left; x < rect.right; ++x)
            {
                double* p = &row[static_cast<std::size_t>(x - rect.left) * 4];
                p[0] = (x % 256) / 255.0;
                p[1] = (y % 256) / 255.0;
                p[2] = ((x * 7 + y) % 256) / 255.0;
                p[3] = 1.0;
            }
            block.fetch_scanline(row.data(), G::PixelFormat::RGBA_F64, y - rect.top, 1.0);
        }
        block.set_complete(self->complete);
    }
};

void expect_pattern(ImageBitmapCache& cache, int x, int y)
{
    double color[4];
    cache.get_color(color, x, y, false);
    ASSERT_NEAR(color[0], (x % 256) / 255.0, 1e-12);
    ASSERT_NEAR(color[1], (y % 256) / 255.0, 1e-12);
    ASSERT_NEAR(color[2], ((x * 7 + y) % 256) / 255.0, 1e-12);
}

using ParvaneTest::thread_written_bytes;

// A cache of 64 × 64 cells whose data is a flag that the fill sets, each cell counting `bytes` in the storage.
struct FlagCache : BitmapCache
{
    FlagCache(CacheStorage* storage, bool fixed, uint64_t bytes)
        : BitmapCache(storage, {64, 64}, {}, fixed, 0, false), bytes(bytes)
    {
    }
    ~FlagCache() override { prepare_destruction(); }
    void* create_cell_data(const G::IntRect&, uint64_t& size) override
    {
        size = bytes;
        return new bool(false);
    }
    void* restore_cell_data(const G::IntRect&, void*, bool) override { return nullptr; }
    void free_cell_data(void* data) override { delete static_cast<bool*>(data); }
    void save_cell_state(void*, void*) override {}
    bool is_cell_data_complete(const void* data) const override { return *static_cast<const bool*>(data); }
    bool fill_cell(void* data, void*) override
    {
        before_fill();
        *static_cast<bool*>(data) = true;
        return true;
    }
    virtual void before_fill() {}
    const uint64_t bytes;
};

// A wrapped cache of two 64 × 64 cells whose data is complete when made.
struct GridCache : BitmapCache
{
    explicit GridCache(CacheStorage* storage, int32_t scratch_block_size = 0)
        : BitmapCache(storage, {64, 64}, {128, 64, 1, 1}, false, scratch_block_size, false)
    {
    }
    ~GridCache() override { prepare_destruction(); }
    void* create_cell_data(const G::IntRect&, uint64_t& size) override
    {
        size = 100;
        return new bool(true);
    }
    void* restore_cell_data(const G::IntRect&, void*, bool) override { return nullptr; }
    void free_cell_data(void* data) override { delete static_cast<bool*>(data); }
    void save_cell_state(void*, void*) override {}
    bool is_cell_data_complete(const void* data) const override { return *static_cast<const bool*>(data); }
    bool fill_cell(void*, void*) override { return true; }
};

struct BitmapCacheStoreTest : ::testing::Test
{
    // Room for about four 64 × 64 cells of 8-bit RGBA.
    CacheStorage storage{4 * 64 * 64 * 4 + 100, temp_folder()};
    ~BitmapCacheStoreTest() override { storage.release(); }
};

TEST_F(BitmapCacheStoreTest, GridAndWrapping)
{
    PatternSource source;
    ImageBitmapCache cache(&storage, &PatternSource::fill, &source, 0, {128, 128}, {1000, 700}, false);
    EXPECT_EQ(cache.get_cell_rect(999, 699).left, 896);
    EXPECT_EQ(cache.get_cell_rect(999, 699).right, 1000);
    EXPECT_EQ(cache.get_cell_rect(999, 699).top, 640);
    EXPECT_EQ(cache.get_cell_rect(999, 699).bottom, 700);
    EXPECT_EQ(cache.get_cell_rect(-1, 0).left, 896); // -1 wraps to 999

    struct Case
    {
        int32_t in;
        double scale;
        int32_t out;
    };
    for (const Case& c : {Case{-1, 1, 999}, Case{-1000, 1, 0}, Case{-1001, 1, 999}, Case{2500, 1, 500},
                          Case{INT32_MIN, 1, 352}, Case{INT32_MAX, 1, 647}, Case{-1, 0.25, 249}, Case{500, 0.25, 500}})
    {
        MaskBitmapCache wrapped(
            &storage, [](MaskBlock&, void*, void*) { return true; }, nullptr, 0, {64, 64}, {1000, 10}, false);
        BitmapCache::WrappingRegion region{1000, 10, c.scale, 1};
        (void)region;
        int32_t x = c.in, y = 0;
        if (c.scale == 1)
            wrapped.wrap_point(x, y);
        else
        {
            // The scaled folding of colour caches, through a sparse cache with that region.
            struct Sparse : BitmapCache
            {
                Sparse(CacheStorage* s, double scale) : BitmapCache(s, {64, 64}, {1000, 10, scale, 1}, false, 0, true)
                {
                }
                ~Sparse() override { prepare_destruction(); }
                void* create_cell_data(const G::IntRect&, uint64_t&) override { return nullptr; }
                void* restore_cell_data(const G::IntRect&, void*, bool) override { return nullptr; }
                void free_cell_data(void*) override {}
                void save_cell_state(void*, void*) override {}
                bool is_cell_data_complete(const void*) const override { return true; }
                bool fill_cell(void*, void*) override { return true; }
            } sparse(&storage, c.scale);
            sparse.wrap_point(x, y);
            sparse.release();
        }
        EXPECT_EQ(x, c.out) << c.in << " at scale " << c.scale;
        wrapped.release();
    }
    cache.release();

    MaskBitmapCache unwrapped(
        &storage, [](MaskBlock&, void*, void*) { return true; }, nullptr, 0, {128, 128}, {}, false);
    const auto rect = unwrapped.get_cell_rect(-1, -1);
    EXPECT_EQ(rect.left, -128);
    EXPECT_EQ(rect.bottom, 0);
    EXPECT_THROW(unwrapped.get_wrap_size(), Zelk::StateError);
    unwrapped.release();
}

TEST_F(BitmapCacheStoreTest, EvictedCellsComeBackFromTheScratchFileUnchanged)
{
    for (bool scratch : {true, false})
    {
        PatternSource source;
        ImageBitmapCache cache(&storage, &PatternSource::fill, &source, 0, {64, 64}, {320, 192}, scratch);
        // Cell by cell, several points in each.
        for (int cy = 0; cy < 192; cy += 64)
            for (int cx = 0; cx < 320; cx += 64)
                for (int d = 0; d < 64; d += 21)
                    expect_pattern(cache, cx + d, cy + 63 - d);
        EXPECT_EQ(source.fills, 15); // every cell once
        EXPECT_LE(storage.get_used_size(), storage.get_limit());
        EXPECT_LE(storage.get_item_count(), 4u);
        // The first cells were evicted: read again, from the scratch file or by filling again.
        for (int y = 0; y < 192; y += 31)
            for (int x = 0; x < 320; x += 29)
                expect_pattern(cache, x, y);
        if (scratch)
            EXPECT_EQ(source.fills, 15);
        else
            EXPECT_GT(source.fills, 15);
        // Reads inside the current cell lock it once.
        expect_pattern(cache, 5, 5);
        expect_pattern(cache, 6, 7);
        EXPECT_EQ(storage.get_lock_count(&cache.get_cell(5, 5)), 1);
        cache.release();
        EXPECT_EQ(storage.get_item_count(), 0u);
    }
}

TEST(BitmapCacheScratch, ASweepFarPastTheStorageStoresEachLeavingCellBeforeGoingOn)
{
    // Cells of 1 MiB that cost almost nothing to fill, swept in order while the storage keeps four: each cell
    // that leaves memory is written to the scratch file by the sweeping thread before the sweep goes on, and
    // every cell reads back from the file.
    constexpr int32_t side = 512;
    const uint64_t cell_bytes = ImageBitmapCache::get_block_data_size(0, side, side);
    CacheStorage storage{4 * cell_bytes + cell_bytes / 2, temp_folder()};
    const auto mark = [](ImageBlock& block, void*) {
        const auto& rect = block.get_rect();
        std::vector<double> row(4 * side, 1.0);
        row[0] = (rect.left / side) / 255.0;
        row[1] = (rect.top / side) / 255.0;
        block.fetch_scanline(row.data(), G::PixelFormat::RGBA_F64, 0, 1.0);
        block.set_complete(true);
    };
    constexpr int32_t columns = 8, rows = 10;
    constexpr int32_t held = 4;
    ImageBitmapCache cache(&storage, mark, nullptr, 0, {side, side}, {columns * side, rows * side}, true);
    const long long written = thread_written_bytes();
    ASSERT_GE(written, 0);
    for (int32_t y = 0; y < rows * side; y += side)
        for (int32_t x = 0; x < columns * side; x += side)
            cache.get_image_block(x, y);
    const long long sweep_written = thread_written_bytes() - written;
    EXPECT_GE(sweep_written, static_cast<long long>((columns * rows - held) * cell_bytes));
    // Read back from the file: each cell's first pixel names it.
    int mismatches = 0;
    for (int32_t y = 0; y < rows * side; y += side)
        for (int32_t x = 0; x < columns * side; x += side)
        {
            double color[4];
            cache.get_color(color, x, y, false);
            mismatches += std::lround(color[0] * 255) != x / side || std::lround(color[1] * 255) != y / side;
        }
    EXPECT_EQ(mismatches, 0);
    cache.release();
    storage.release();
}

TEST_F(BitmapCacheStoreTest, IncompleteCellsAreFilledAgainAndNeverStored)
{
    PatternSource source;
    source.complete = false;
    ImageBitmapCache cache(&storage, &PatternSource::fill, &source, 0, {64, 64}, {320, 64}, true);
    double color[4];
    for (int x = 0; x < 320; x += 64)
        cache.get_color(color, x, 0, false); // evicting incomplete cells must not fail
    EXPECT_EQ(source.fills, 5);
    cache.get_color(color, 0, 0, false);
    EXPECT_EQ(source.fills, 6);
    cache.release();
}

TEST_F(BitmapCacheStoreTest, DroppingCells)
{
    PatternSource source;
    ImageBitmapCache cache(&storage, &PatternSource::fill, &source, 0, {64, 64}, {128, 64}, true);
    EXPECT_FALSE(cache.has_cell_data(70, 0));
    expect_pattern(cache, 70, 0);
    EXPECT_TRUE(cache.has_cell_data(70, 0));
    expect_pattern(cache, 0, 0);
    EXPECT_TRUE(cache.drop_cell_data_at(70, 0));
    EXPECT_FALSE(cache.has_cell_data(70, 0));
    EXPECT_TRUE(cache.drop_cell_data_at(1, 1)); // the current cell: released first
    EXPECT_FALSE(cache.drop_cell_data_at(1, 1));
    expect_pattern(cache, 70, 0);
    EXPECT_EQ(source.fills, 3); // a dropped cell is not restored from its old scratch copy
    cache.release();
}

// Disposing of the base lets go the thread's current cell and frees the grid, its cells taken out of the storage
// first, so that the storage keeps no freed cell.
TEST_F(BitmapCacheStoreTest, DisposalLeavesNoCellOfTheGridInTheStorage)
{
    GridCache cache(&storage);
    cache.get_cell(0, 0);
    cache.get_cell(70, 0); // the thread's current cell
    EXPECT_EQ(storage.get_item_count(), 2u);
    cache.dispose();
    EXPECT_EQ(storage.get_item_count(), 0u);
    EXPECT_FALSE(cache.has_cell_data(0, 0));
    EXPECT_FALSE(cache.has_cell_data(70, 0));
    cache.release();

    // A scratch file is made in the storage's folder: without a storage the cache is refused, not left to fail
    // on a missing storage.
    EXPECT_THROW(GridCache(nullptr, 64 * 64), Zelk::ArgumentError);
}

// A sparse cache of many cells (on both sides of zero),
// unwrapped and wrapped, met by threads in different orders: every point gets the one cell that holds it, made
// once, the same cell on every thread; after its cells are let go the cache makes new ones.
TEST(BitmapCacheSparse, EveryThreadFindsTheOneCellOfAPointAmongThousands)
{
    struct Sparse : BitmapCache
    {
        // Fixed: a thread meeting another's fill waits for it rather than skip the work.
        Sparse(CacheStorage* storage, const WrappingRegion& region)
            : BitmapCache(storage, {8, 8}, region, true, 0, true)
        {
        }
        ~Sparse() override { prepare_destruction(); }
        void* create_cell_data(const G::IntRect&, uint64_t& size) override
        {
            ++created;
            size = 64;
            return new int(0);
        }
        void* restore_cell_data(const G::IntRect&, void*, bool) override { return nullptr; }
        void free_cell_data(void* data) override { delete static_cast<int*>(data); }
        void save_cell_state(void*, void*) override {}
        bool is_cell_data_complete(const void*) const override { return true; }
        bool fill_cell(void*, void*) override { return true; }
        std::atomic<int> created{0};
    };
    constexpr int threads = 8;
    constexpr int side = 150; // cells a side, from -75 to 74
    // The point asked for in cell `index` of the area: the same on every thread, not always the cell's corner.
    const auto point_of = [](int index, int32_t& x, int32_t& y) {
        x = (index % side - side / 2) * 8 + index % 8;
        y = (index / side - side / 2) * 8 + index * 3 % 8;
    };
    CacheStorage storage{uint64_t(1) << 26, temp_folder()};
    using Region = BitmapCache::WrappingRegion;
    for (const Region region : {Region{}, Region{900, 500}})
    {
        Sparse cache(&storage, region);
        const bool wrapped = region.width != 0;
        for (int round = 0; round < 2; ++round)
        {
            cache.created = 0;
            using Found = std::vector<const BitmapCache::Cell*>;
            std::vector<Found> found(threads, Found(side * side));
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t)
                workers.emplace_back([&, t] {
                    // Thread t walks the cells in an order of its own (a stride prime to their count) and asks
                    // for a point inside each.
                    constexpr int strides[threads] = {1, 7, 11, 13, 17, 19, 23, 29};
                    for (int i = 0; i < side * side; ++i)
                    {
                        const int index = (i * strides[t] + t * 997) % (side * side);
                        int32_t x = 0, y = 0;
                        point_of(index, x, y);
                        BitmapCache::Cell& cell = cache.get_cell(x, y);
                        if (wrapped)
                            cache.wrap_point(x, y);
                        if (!cell.contains(x, y))
                            ADD_FAILURE() << "point (" << x << ";" << y << ") outside its cell";
                        found[t][index] = &cell;
                    }
                    cache.release_current_cell();
                });
            for (std::thread& worker : workers)
                worker.join();
            int differing = 0;
            for (int t = 1; t < threads; ++t)
                for (int index = 0; index < side * side; ++index)
                    differing += found[t][index] != found[0][index] || found[t][index] == nullptr;
            EXPECT_EQ(differing, 0);
            // Each cell is made once: as many as the distinct cell rectangles of the points (wrapped, the points
            // fold onto fewer cells than were visited).
            std::set<std::pair<int32_t, int32_t>> cells;
            for (int index = 0; index < side * side; ++index)
            {
                int32_t x = 0, y = 0;
                point_of(index, x, y);
                const G::IntRect rect = cache.get_cell_rect(x, y);
                cells.emplace(rect.left, rect.top);
            }
            if (!wrapped)
            {
                EXPECT_EQ(cells.size(), std::size_t(side * side));
            }
            EXPECT_EQ(std::size_t(cache.created.load()), cells.size());
            cache.release_cells();
        }
        cache.release();
    }
    storage.release();
}

// A point-checked release gives up the current cell only when that cell holds the point; a wrapped cache
// folds the point first.
TEST_F(BitmapCacheStoreTest, TheCurrentCellIsReleasedAtAPointItHoldsOnly)
{
    PatternSource source;
    ImageBitmapCache cache(&storage, &PatternSource::fill, &source, 0, {64, 64}, {320, 192}, true);
    const BitmapCache::Cell* current = &cache.get_cell(70, 10);
    EXPECT_EQ(storage.get_lock_count(current), 1);
    cache.release_current_cell_at(10, 10);
    EXPECT_EQ(storage.get_lock_count(current), 1);
    cache.release_current_cell_at(127, 63);
    EXPECT_EQ(storage.get_lock_count(current), 0);
    cache.release_current_cell_at(70, 10); // nothing held any more
    cache.release();
}

// A thread's current cell stays locked, once, while another thread sweeps the rest of the picture through a
// storage with room for four cells; the cell it moved on from is unlocked at once and may leave.
TEST_F(BitmapCacheStoreTest, TheCurrentCellStaysWhileAnotherThreadEvicts)
{
    PatternSource source;
    ImageBitmapCache cache(&storage, &PatternSource::fill, &source, 0, {64, 64}, {320, 192}, true);
    std::promise<void> held;
    std::atomic<bool> swept{false};
    auto reader = std::async(std::launch::async, [&] {
        expect_pattern(cache, 10, 10);
        const BitmapCache::Cell* left = &cache.get_cell(11, 12);
        EXPECT_EQ(storage.get_lock_count(left), 1);
        expect_pattern(cache, 70, 10);
        const BitmapCache::Cell* current = &cache.get_cell(71, 12);
        EXPECT_EQ(storage.get_lock_count(left), 0);
        EXPECT_EQ(storage.get_lock_count(current), 1);
        held.set_value();
        for (int i = 0; !swept.load(); i = (i + 1) % 64)
            expect_pattern(cache, 64 + i, i);
        EXPECT_EQ(&cache.get_cell(64, 0), current);
        EXPECT_EQ(storage.get_lock_count(current), 1);
        cache.release_current_cell();
        EXPECT_EQ(storage.get_lock_count(current), 0);
    });
    held.get_future().wait();
    for (int pass = 0; pass < 3; ++pass)
        for (int y = 64; y < 192; y += 64)
            for (int x = 0; x < 320; x += 64)
                expect_pattern(cache, x + pass, y + 2 * pass);
    swept = true;
    reader.get();
    cache.release_current_cell();
    const int fills = source.fills;
    EXPECT_EQ(fills, 12); // the reader's two cells once, the ten swept ones once, then from the scratch file
    cache.release();
}

// Threads take and give up cells without the storage's lock while others purge it for room: a cell one of
// them holds never leaves under it (its pixels read right, and the sanitizers see no read of freed data).
TEST_F(BitmapCacheStoreTest, CellsTakenWhileOthersPurgeStayTheirs)
{
    PatternSource source;
    ImageBitmapCache cache(&storage, &PatternSource::fill, &source, 0, {64, 64}, {320, 192}, true);
    constexpr int threads = 6;
    constexpr int rounds = 40;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // A cell another thread is filling is skipped, as a renderer's worker skips it, and asked for again.
            const auto read = [&](int x, int y) {
                for (;;)
                    try
                    {
                        expect_pattern(cache, x, y);
                        return;
                    }
                    catch (const RenderingSkipped&)
                    {
                    }
            };
            for (int round = 0; round < rounds; ++round)
                for (int i = 0; i < 15; ++i)
                {
                    // Each thread its own order of the 15 cells, two points of each.
                    const int index = (i * (t % 2 == 0 ? 7 : 4) + t + round) % 15;
                    const int x = index % 5 * 64, y = index / 5 * 64;
                    read(x + t, y + round % 64);
                    read(x + 63 - t, y + 63 - round % 64);
                }
            cache.release_current_cell();
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(storage.get_lock_count(&cache.get_cell(0, 0)), 1);
    cache.release_current_cell();
    cache.release();
}

// A thread that takes a cell while a purge holds the storage's lock waits for the purge to end (it never gets the
// cell from under the purge); the cell is then that thread's, whether the purge let it go (it comes back) or not.
TEST_F(BitmapCacheStoreTest, ACellTakenWhileAPurgeRunsWaitsAndIsThenTheThreads)
{
    struct Interleaved : FlagCache
    {
        std::function<void(const void*)> before_evict;
        explicit Interleaved(CacheStorage* s) : FlagCache(s, false, 64 * 64 * 4) {}
        ~Interleaved() override { prepare_destruction(); }
        bool try_evict_item(const void* item) override
        {
            if (before_evict)
                before_evict(item);
            return BitmapCache::try_evict_item(item);
        }
    } cache(&storage);
    std::promise<void> take_again, taken_again, done;
    std::shared_future<void> take_again_signal = take_again.get_future().share();
    std::shared_future<void> done_signal = done.get_future().share();
    std::atomic<bool> taken{false};
    const BitmapCache::Cell* tried = nullptr;
    cache.get_cell(0, 0);
    cache.release_current_cell();
    std::thread other([&] {
        take_again_signal.wait();
        const G::IntRect rect = tried->get_rect();
        cache.get_data(cache.get_cell(rect.left, rect.top));
        taken = true;
        taken_again.set_value();
        done_signal.wait();
        cache.release_current_cell();
    });
    for (int x = 64; x < 256; x += 64)
        cache.get_cell(x, 0);
    bool taken_during_purge = false;
    cache.before_evict = [&](const void* item) {
        if (tried != nullptr)
            return;
        tried = static_cast<const BitmapCache::Cell*>(item);
        take_again.set_value();
        // The other thread reaches the storage's lock meanwhile; it must not get the cell while the purge holds it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        taken_during_purge = taken;
    };
    cache.get_cell(256, 0); // no room for a fifth cell: the oldest is tried
    cache.before_evict = nullptr;
    taken_again.get_future().wait();
    ASSERT_NE(tried, nullptr);
    EXPECT_FALSE(taken_during_purge);
    EXPECT_TRUE(storage.has_item(tried));
    EXPECT_EQ(storage.get_lock_count(tried), 1);
    EXPECT_LE(storage.get_item_count(), 4u);
    done.set_value();
    other.join();
    cache.release_current_cell();
    cache.release();
}

// A worker of a stopped render may end without letting its current cell go; the cache's last owner then releases
// it on another thread, and that cell leaves the storage with the others.
TEST_F(BitmapCacheStoreTest, ReleaseLetsGoTheCellAnotherThreadStillHolds)
{
    PatternSource source;
    auto cache = std::make_unique<ImageBitmapCache>(&storage, &PatternSource::fill, &source, 0,
                                                    BitmapCache::Size{64, 64}, BitmapCache::Size{320, 192}, true);
    const BitmapCache::Cell* cells[2] = {};
    std::thread worker([&] {
        expect_pattern(*cache, 10, 10);
        expect_pattern(*cache, 70, 10);
        cells[0] = &cache->get_cell(10, 10);
        cells[1] = &cache->get_cell(70, 10);
    });
    worker.join();
    ASSERT_EQ(storage.get_lock_count(cells[0]), 0);
    ASSERT_EQ(storage.get_lock_count(cells[1]), 1);
    expect_pattern(*cache, 130, 70);
    EXPECT_NO_THROW(cache->release());
    EXPECT_FALSE(storage.has_item(cells[0]));
    EXPECT_FALSE(storage.has_item(cells[1]));
    EXPECT_EQ(storage.get_used_size(), 0u);
}

TEST_F(BitmapCacheStoreTest, ACellAnotherThreadHoldsKeepsItsDataWhenItsDropIsRefused)
{
    PatternSource source;
    ImageBitmapCache cache(&storage, &PatternSource::fill, &source, 0, {64, 64}, {320, 192}, true);
    const BitmapCache::Cell* held = nullptr;
    std::thread worker([&] {
        expect_pattern(cache, 70, 10);
        held = &cache.get_cell(70, 10);
    });
    worker.join();
    ASSERT_EQ(storage.get_lock_count(held), 1);
    // The storage refuses to drop a locked cell; the holder's pixels and the scratch copy stay as they were.
    EXPECT_THROW(cache.drop_cell_data_at(70, 10), Zelk::ArgumentError);
    EXPECT_TRUE(cache.has_cell_data(70, 10));
    EXPECT_TRUE(storage.has_item(held));
    std::thread reader([&] { expect_pattern(cache, 71, 11); });
    reader.join();
    EXPECT_EQ(source.fills, 1);
    cache.release();
}

TEST_F(BitmapCacheStoreTest, AnotherThreadsFillIsSkippedAndAbortsPassThrough)
{
    struct Blocking
    {
        std::promise<void> started;
        std::shared_future<void> release;
        static void fill(ImageBlock& block, void* context)
        {
            auto* self = static_cast<Blocking*>(context);
            self->started.set_value();
            self->release.wait_for(std::chrono::seconds(10));
            block.set_complete(true);
        }
    } blocking;
    std::promise<void> go;
    blocking.release = go.get_future().share();
    ImageBitmapCache cache(&storage, &Blocking::fill, &blocking, 0, {64, 64}, {64, 64}, false);
    auto filler = std::async(std::launch::async, [&] {
        double color[4];
        cache.get_color(color, 0, 0, false);
        cache.release_current_cell();
    });
    ASSERT_EQ(blocking.started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    double color[4];
    EXPECT_THROW(cache.get_color(color, 3, 3, false), RenderingSkipped);
    go.set_value();
    filler.get();
    cache.get_color(color, 3, 3, false);
    cache.release_current_cell();

    // An aborted context stops the fill of a new cell; the next read fills it.
    PatternSource source;
    ImageBitmapCache other(&storage, &PatternSource::fill, &source, 0, {64, 64}, {128, 64}, false);
    Zelk::Threading::ExecutionContext context;
    other.set_execution_context(&context);
    context.abort();
    EXPECT_THROW(other.get_color(color, 70, 0, false), Zelk::Threading::ExecutionContext::Aborted);
    context.activate();
    expect_pattern(other, 70, 0);
    other.reset_execution_context();
    other.release();
    cache.release();
}

// A thread that meets a cell another thread fills in a fixed cache waits for the fill (yielding between its
// tries) and then gets the filled cell; the cell is filled once.
TEST_F(BitmapCacheStoreTest, AFixedCacheCellBeingFilledIsWaitedFor)
{
    struct Fixed : FlagCache
    {
        std::promise<void> started;
        std::shared_future<void> release_fill;
        std::atomic<int> fills{0};
        explicit Fixed(CacheStorage* s) : FlagCache(s, true, 64) {}
        ~Fixed() override { prepare_destruction(); }
        void before_fill() override
        {
            if (fills++ == 0)
                started.set_value();
            release_fill.wait_for(std::chrono::seconds(10));
        }
    } cache(&storage);
    std::promise<void> go;
    cache.release_fill = go.get_future().share();
    auto filler = std::async(std::launch::async, [&] {
        cache.get_cell(0, 0);
        cache.release_current_cell();
    });
    ASSERT_EQ(cache.started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::atomic<bool> got{false};
    auto waiter = std::async(std::launch::async, [&] {
        BitmapCache::Cell& cell = cache.get_cell(1, 1);
        got = true;
        const bool filled = *static_cast<const bool*>(cache.get_data(cell));
        cache.release_current_cell();
        return filled;
    });
    // The waiter has not got the cell while the fill runs.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(got.load());
    go.set_value();
    filler.get();
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(cache.fills.load(), 1);
    cache.release();
}

TEST_F(BitmapCacheStoreTest, ImageCacheFoldingAndSolidColour)
{
    struct Case
    {
        int32_t c;
        bool mirror;
        int32_t folded;
    };
    for (const Case& c :
         {Case{-1, true, 0}, Case{-10, true, 9}, Case{10, true, 9}, Case{19, true, 0}, Case{20, true, 0},
          Case{-1, false, 9}, Case{-10, false, 0}, Case{-11, false, 9}, Case{10, false, 0}, Case{25, false, 5},
          // The extremes of the integer range fold without overflow.
          Case{std::numeric_limits<int32_t>::min(), true, 7}, Case{std::numeric_limits<int32_t>::max(), true, 7},
          Case{std::numeric_limits<int32_t>::min(), false, 2}, Case{std::numeric_limits<int32_t>::max(), false, 7}})
        EXPECT_EQ(ImageBitmapCache::fold(c.c, 10, c.mirror), c.folded) << c.c << (c.mirror ? " mirror" : " repeat");

    const uint64_t sizes[6] = {65536, 131072, 131072, 131072, 262144, 524288};
    for (int format = 0; format < 6; ++format)
        EXPECT_EQ(ImageBitmapCache::get_block_data_size(format, 128, 128), sizes[format]);
    EXPECT_EQ(ImageBitmapCache::get_block_data_size(5, 65536, 65536), 137438953472ull);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([] { ImageBitmapCache::get_block_data_size(6, 1, 1); }),
              L"Invalid image bitmap cache channel format 6.");

    const double magenta[4] = {1, 0, 1, 1};
    ImageBitmapCache solid(&storage, {64, 64}, {100, 50}, magenta);
    double color[4];
    solid.get_color(color, -100000, 7, true);
    EXPECT_EQ(color[2], 1.0);
    EXPECT_EQ(solid.get_channel_format(), 5);
    EXPECT_THROW(solid.set_context(nullptr), Zelk::StateError);
    EXPECT_THROW(solid.get_image_block(0, 0), Zelk::StateError);
    EXPECT_EQ(solid.get_wrap_size().width, 100);
    solid.release();

    // Every channel format with both foldings.
    for (int format = 0; format < 6; ++format)
    {
        PatternSource source;
        ImageBitmapCache cache(&storage, &PatternSource::fill, &source, format, {32, 32}, {40, 30}, format % 2 == 0);
        const double tolerance = format == 3 ? 1e-3 : (format == 0 || format == 5 ? 1e-12 : 2e-5);
        cache.get_color(color, -1, 31, true); // mirrors to (0, 28)
        EXPECT_NEAR(color[1], 28 / 255.0, tolerance);
        cache.get_color(color, -1, 31, false); // repeats to (39, 1)
        EXPECT_NEAR(color[0], 39 / 255.0, tolerance);
        EXPECT_NEAR(color[1], 1 / 255.0, tolerance);
        cache.release();
    }
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  ImageBitmapCache none(&storage, nullptr, nullptr, 0, {32, 32}, {40, 30}, true);
              }),
              L"No callback specified for image bitmap cache.");
    EXPECT_EQ(storage.get_item_count(), 0u);
}

// Mask values follow (x + 2y) / 255.
bool fill_mask(MaskBlock& block, void*, void*)
{
    const auto& rect = block.get_rect();
    std::vector<double> row(static_cast<std::size_t>(rect.right - rect.left));
    for (int y = rect.top; y < rect.bottom; ++y)
    {
        for (int x = rect.left; x < rect.right; ++x)
            row[static_cast<std::size_t>(x - rect.left)] = ((x + 2 * y) % 256) / 255.0;
        block.load_row(row.data(), G::PixelFormat::GREY_F64, y - rect.top, 1.0);
    }
    block.mark_modified();
    return true;
}

TEST_F(BitmapCacheStoreTest, MaskRowsAndSamples)
{
    MaskBitmapCache cache(&storage, &fill_mask, nullptr, 5, {32, 32}, {100, 80}, true);
    auto expected = [](int x, int y) { return ((x + 2 * y) % 256) / 255.0; };
    EXPECT_DOUBLE_EQ(cache.get_value(-1, 0), expected(99, 0));

    std::vector<double> row(10);
    cache.get_row(95, 3, row.data(), row.size()); // crosses the right edge
    for (int k = 0; k < 10; ++k)
        EXPECT_DOUBLE_EQ(row[static_cast<std::size_t>(k)], expected((95 + k) % 100, 3));
    cache.get_row(-1, 0, row.data(), 1);
    EXPECT_DOUBLE_EQ(row[0], expected(99, 0));

    // Turned by a quarter: element k is the cache point (-1 - y, x + k); crossing the bottom goes on at row 0.
    cache.get_rotated_row(75, 4, row.data(), row.size());
    for (int k = 0; k < 10; ++k)
        EXPECT_DOUBLE_EQ(row[static_cast<std::size_t>(k)], expected(100 - 5, (75 + k) % 80));

    std::vector<double> along(6);
    cache.sample_row_along(10, 20, 1, 0, along.data(), along.size());
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(along[static_cast<std::size_t>(k)], expected(10 + k, 20), 1e-12);
    std::vector<float> floats(4);
    cache.sample_row_along(10, 20, 0, 1, floats.data(), floats.size());
    EXPECT_NEAR(floats[1], expected(-21 + 100, 11), 1e-6); // u = -21, v = 10 + k

    // Raw reads check that the cache holds the buffer's type.
    EXPECT_THROW(cache.get_row(0, 0, floats.data(), floats.size()), Zelk::ArgumentError);
    cache.release();
}

} // namespace
