// The cell memory pool: buffers given back go to the next taker of their size, most recent first; the free
// ones stay within the limit, and one above it in a place of its own; trimming empties the pool.
#include "PVNLib/Imaging/CellMemoryPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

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
