// The cell memory pool: buffers given back go to the next taker of their size, most recent first; the free
// ones stay within the limit, and one above it in a place of its own; trimming empties the pool. Small buffers
// come a run at a time packed in one mapping, and each of them gives its pages back alone; larger ones are
// mappings of their own.
#include "PVNLib/Imaging/CellMemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include <sys/mman.h>

using PVNLib::CellMemoryPool;

TEST(CellMemoryPoolTest, GivenBuffersServeTheirSizeWithinTheFreeLimit)
{
    const std::size_t page = 4096;
    CellMemoryPool pool(3 * page);
    void* a = pool.take(page);
    void* b = pool.take(page);
    void* wide = pool.take(2 * page);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, a);
    // The buffers are writable through their whole size.
    std::memset(a, 0xA5, page);
    std::memset(wide, 0x5A, 2 * page);

    pool.give(a, page);
    pool.give(b, page);
    EXPECT_EQ(pool.get_free_bytes(), 2 * page);
    // Two free pages and two more would pass the limit: the wide buffer is unmapped, not kept.
    pool.give(wide, 2 * page);
    EXPECT_EQ(pool.get_free_bytes(), 2 * page);

    // The most recently given buffer of the size comes back first, its contents as they were left.
    void* again = pool.take(page);
    EXPECT_EQ(again, b);
    void* next = pool.take(page);
    EXPECT_EQ(next, a);
    EXPECT_EQ(static_cast<const uint8_t*>(next)[page - 1], 0xA5);
    EXPECT_EQ(pool.get_free_bytes(), 0u);

    // Another size is never handed a buffer of this one.
    pool.give(again, page);
    void* other = pool.take(2 * page);
    EXPECT_NE(other, again);
    EXPECT_EQ(pool.get_free_bytes(), page);
    pool.give(other, 2 * page);
    pool.give(next, page);
    EXPECT_EQ(pool.get_free_bytes(), 3 * page);
    pool.trim();
    EXPECT_EQ(pool.get_free_bytes(), 0u);

    EXPECT_THROW(pool.take(0), std::bad_alloc);
    pool.give(nullptr, page);
    EXPECT_EQ(pool.get_free_bytes(), 0u);
}

TEST(CellMemoryPoolTest, OneBufferAboveTheLimitIsKeptForTheNextTakerUntilReleased)
{
    const std::size_t page = 4096;
    const std::size_t strip = 8 * page;
    CellMemoryPool pool(2 * page);
    auto* first = static_cast<std::uint8_t*>(pool.take(strip));
    first[0] = 0x11;
    first[strip - 1] = 0x22;
    pool.give(first, strip);
    EXPECT_EQ(pool.get_free_bytes(), strip);
    // The next strip gets its pages as they were left (fresh ones would read zero).
    auto* second = static_cast<std::uint8_t*>(pool.take(strip));
    EXPECT_EQ(second[0], 0x11);
    EXPECT_EQ(second[strip - 1], 0x22);
    EXPECT_EQ(pool.get_free_bytes(), 0u);

    // Two given back: the later one takes the place, the earlier is unmapped; the cells' room is untouched.
    auto* third = static_cast<std::uint8_t*>(pool.take(strip));
    third[0] = 0x33;
    void* cell = pool.take(page);
    pool.give(second, strip);
    pool.give(third, strip);
    pool.give(cell, page);
    EXPECT_EQ(pool.get_free_bytes(), strip + page);
    EXPECT_EQ(static_cast<std::uint8_t*>(pool.take(strip))[0], 0x33);
    EXPECT_EQ(pool.take(page), cell);
    // Another large size is never handed it.
    pool.give(third, strip);
    auto* wider = static_cast<std::uint8_t*>(pool.take(2 * strip));
    EXPECT_EQ(wider[0], 0);
    EXPECT_EQ(pool.get_free_bytes(), strip);
    pool.give(wider, 2 * strip);
    EXPECT_EQ(pool.get_free_bytes(), 2 * strip);

    pool.release_oversized();
    EXPECT_EQ(pool.get_free_bytes(), 0u);
    pool.give(cell, page);
    pool.give(pool.take(strip), strip);
    pool.trim();
    EXPECT_EQ(pool.get_free_bytes(), 0u);
}

TEST(CellMemoryPoolTest, PackedBuffersOfARunAreHandedOutInTurnAndGiveTheirPagesBackAlone)
{
    const std::size_t page = 4096;
    const std::size_t bytes = 3 * page + 100; // in 64-byte steps: 12416 bytes apart
    const std::size_t stride = 12416;
    const auto mapped = [page](void* memory) {
        const auto start = reinterpret_cast<std::uintptr_t>(memory) / page * page;
        return ::msync(reinterpret_cast<void*>(start), page, MS_ASYNC) == 0;
    };
    std::uint8_t* first = nullptr;
    {
        CellMemoryPool pool(4 * page);
        first = static_cast<std::uint8_t*>(pool.take(bytes));
        auto* second = static_cast<std::uint8_t*>(pool.take(bytes));
        auto* third = static_cast<std::uint8_t*>(pool.take(bytes));
        // One mapping, the buffers packed; those not handed out are no free bytes.
        EXPECT_EQ(second, first + stride);
        EXPECT_EQ(third, second + stride);
        EXPECT_EQ(pool.get_free_bytes(), 0u);
        for (std::uint8_t* buffer : {first, second, third})
        {
            EXPECT_EQ(buffer[0], 0);
            std::memset(buffer, 0x77, bytes);
        }

        // The first given back is kept with its bytes; the second passes the limit: its whole pages go back to
        // the system (they read zero), while the bytes it shares pages with, its neighbours', stay.
        pool.give(first, bytes);
        pool.give(second, bytes);
        EXPECT_EQ(pool.get_free_bytes(), bytes);
        const auto whole_page = [&](std::uint8_t* buffer) {
            return reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(buffer) + page - 1) / page * page);
        };
        EXPECT_EQ(whole_page(second)[0], 0);
        EXPECT_EQ(whole_page(second)[page - 1], 0);
        EXPECT_EQ(first[bytes - 1], 0x77);
        EXPECT_EQ(third[0], 0x77);

        // The kept one serves first, then the one without its pages, then the rest of the run in turn.
        EXPECT_EQ(pool.take(bytes), first);
        EXPECT_EQ(pool.take(bytes), second);
        auto* fourth = static_cast<std::uint8_t*>(pool.take(bytes));
        EXPECT_EQ(fourth, third + stride);
        EXPECT_EQ(first[0], 0x77);

        // Another size never takes a buffer of the run.
        auto* other = static_cast<std::uint8_t*>(pool.take(page));
        EXPECT_TRUE(other < first || other >= fourth + stride);
        pool.give(other, page);
        for (std::uint8_t* buffer : {first, second, third, fourth})
            pool.give(buffer, bytes);
        pool.trim();
        EXPECT_EQ(pool.get_free_bytes(), 0u);
        EXPECT_TRUE(mapped(first)) << "a run stays mapped while its pool lives";
    }
    EXPECT_FALSE(mapped(first)) << "and goes with it";
}

TEST(CellMemoryPoolTest, DeferredUnmapsKeepTheBuffersMappedUntilTheyGo)
{
    // Buffers of more than half a run are mappings of their own, unmapped when the limit does not keep them.
    const std::size_t big = CellMemoryPool::run_bytes;
    const auto mapped = [](void* memory) { return ::msync(memory, 4096, MS_ASYNC) == 0; };
    CellMemoryPool pool(big);
    auto* kept = static_cast<std::uint8_t*>(pool.take(big));
    auto* second = static_cast<std::uint8_t*>(pool.take(big));
    auto* third = static_cast<std::uint8_t*>(pool.take(big));
    auto* fourth = static_cast<std::uint8_t*>(pool.take(big));
    {
        const CellMemoryPool::DeferredUnmaps outer;
        {
            const CellMemoryPool::DeferredUnmaps inner;
            pool.give(kept, big);  // within the limit: kept
            pool.give(third, big); // past it: left to the outer scope, as the next two
        }
        pool.give(second, big);
        pool.give(fourth, big);
        EXPECT_TRUE(mapped(second));
        EXPECT_TRUE(mapped(third));
        EXPECT_TRUE(mapped(fourth));
    }
    EXPECT_FALSE(mapped(second));
    EXPECT_FALSE(mapped(third));
    EXPECT_FALSE(mapped(fourth));
    EXPECT_TRUE(mapped(kept));
    EXPECT_EQ(pool.get_free_bytes(), big);
    // Without a scope a buffer past the limit leaves at once.
    auto* fifth = static_cast<std::uint8_t*>(pool.take(big));
    EXPECT_EQ(fifth, kept);
    auto* sixth = static_cast<std::uint8_t*>(pool.take(big));
    std::memset(sixth, 0x44, big);
    pool.give(fifth, big);
    pool.give(sixth, big);
    EXPECT_FALSE(mapped(sixth));
    pool.trim();
}

TEST(CellMemoryPoolTest, DeferredUnmapsGivePackedPagesBackWhenTheyGoAndKeepTheBuffersInTheirRun)
{
    const std::size_t page = 4096;
    const std::size_t bytes = 2 * page + 64; // packed 8256 bytes apart
    CellMemoryPool pool(bytes);              // keeps one of them
    std::uint8_t* buffers[5];
    for (auto*& buffer : buffers)
    {
        buffer = static_cast<std::uint8_t*>(pool.take(bytes));
        std::memset(buffer, 0x5C, bytes);
    }
    {
        const CellMemoryPool::DeferredUnmaps unmaps;
        for (int i = 0; i < 4; ++i)
            pool.give(buffers[i], bytes);
        EXPECT_EQ(buffers[2][page], 0x5C) << "nothing leaves before the scope ends";
    }
    // The first is kept with its bytes; the next three cover one stretch, whose whole pages go back: the middle
    // one lies wholly in them and reads zero; the one still in use beside them keeps every byte.
    EXPECT_EQ(pool.get_free_bytes(), bytes);
    EXPECT_EQ(buffers[0][bytes - 1], 0x5C);
    for (std::size_t k = 0; k < bytes; k += 512)
        EXPECT_EQ(buffers[2][k], 0) << k;
    EXPECT_EQ(buffers[4][0], 0x5C);
    EXPECT_EQ(buffers[4][bytes - 1], 0x5C);
    // They wait in their run for the next takers of their size, after the kept one.
    EXPECT_EQ(pool.take(bytes), buffers[0]);
    const void* again = pool.take(bytes);
    EXPECT_TRUE(again == buffers[1] || again == buffers[2] || again == buffers[3]);
}
