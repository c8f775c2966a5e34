// The cell memory pool: buffers given back go to the next taker of their size, most recent first; the free
// ones stay within the limit; trimming empties the pool.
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
