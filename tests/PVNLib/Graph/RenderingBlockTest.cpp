// Rendering blocks: dirty bits and their marking, the dirty multibitmap, pass bookkeeping and its checks,
// progressive infos over own and placement memory, the block lock with its skip flag, render targets.
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Imaging/CellMemoryPool.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/RenderingSkipped.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>
#include "support/ExceptionMessage.h"

using namespace PVNLib;

namespace
{

// Positions come back as (x, y) pairs, column first, so a failed comparison prints the pixels
// themselves and the order in which they were marked does not matter. A bitmap without dirty bits
// gives an empty set.
std::set<std::pair<int, int>> set_bits(const DirtyBitmap& bitmap)
{
    std::set<std::pair<int, int>> bits;
    for (int y = 0; y < bitmap.get_height(); ++y)
        for (int x = 0; x < bitmap.get_width(); ++x)
            if (bitmap.get(x, y))
                bits.insert({x, y});
    return bits;
}

using ParvaneTest::message_of;

RenderingBlock::Rectangle rect(int x0, int y0, int x1, int y1)
{
    return RenderingBlock::Rectangle{x0, y0, x1, y1};
}

} // namespace

TEST(DirtyBitmapTest, WordCountsAndMarkingStayInsideTheBitmap)
{
    // Bits are packed 32 to a word and the count is rounded up: no pixels need no word, one pixel
    // needs a whole word, and 33 pixels spill into a second.
    EXPECT_EQ(DirtyBitmap::get_word_count(0, 0), 0u);
    EXPECT_EQ(DirtyBitmap::get_word_count(1, 1), 1u);
    EXPECT_EQ(DirtyBitmap::get_word_count(33, 1), 2u);

    DirtyBitmap single(1, 1);
    single.mark(0, 0, true, true);
    EXPECT_EQ(set_bits(single), (std::set<std::pair<int, int>>{{0, 0}}));

    DirtyBitmap bitmap(4, 3);
    // With both flags false nothing is marked, not even the pixel itself.
    bitmap.mark(2, 1, false, false);
    EXPECT_FALSE(bitmap.has_set_bits());
    // Pixel (3, 2) is the bottom right corner of a 4 by 3 bitmap. Neighbours at x = 4 or y = 3 do
    // not exist and must be clipped, which leaves the pixel, its left and upper neighbours and the
    // diagonal one between them.
    bitmap.mark(3, 2, true, true);
    EXPECT_EQ(set_bits(bitmap), (std::set<std::pair<int, int>>{{2, 1}, {2, 2}, {3, 1}, {3, 2}}));

    DirtyBitmap left(4, 4);
    // The first flag alone marks columns x - 1 and x over rows y - 1 to y + 1, so (1, 1) gives a
    // block two wide and three high.
    left.mark(1, 1, true, false);
    EXPECT_EQ(set_bits(left), (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {1, 2}}));
    DirtyBitmap above(4, 4);
    // The second flag alone is the transposed case: rows y - 1 and y over columns x - 1 to x + 1,
    // three wide and two high.
    above.mark(1, 1, false, true);
    EXPECT_EQ(set_bits(above), (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    // Bit layout: index y * width + x, bit 0 the least significant.
    EXPECT_EQ(above.get_words()[0], (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6));
    above.clear();
    EXPECT_FALSE(above.has_set_bits());
}

// A range of bits is tested by whole words: ranges that start, end or lie inside one word, and ranges across
// words, against the bits one by one, with a single bit set at each place of a bitmap whose rows straddle words.
TEST(DirtyBitmapTest, RangesOfBitsAcrossAndInsideWords)
{
    // With 45 pixels to a row, rows 1 and 2 start at bits 45 and 90, neither a multiple of 32. The
    // 135 bits take five words, and the last word uses 7 of its bits.
    constexpr int WIDTH = 45;
    constexpr int HEIGHT = 3;
    constexpr std::size_t BITS = std::size_t(WIDTH) * HEIGHT;
    // The places sit on the edges where a mask can be off by one: 31 and 32, 63 and 64 lie on
    // either side of a word boundary, 44 ends the first row, and 134 is the last bit of the partly
    // used last word.
    for (std::size_t set : {std::size_t(0), std::size_t(31), std::size_t(32), std::size_t(44), std::size_t(63),
                            std::size_t(64), BITS - 1})
    {
        DirtyBitmap bitmap(WIDTH, HEIGHT);
        bitmap.set(set);
        for (std::size_t first = 0; first < BITS; ++first)
            for (std::size_t count = 0; first + count <= BITS; ++count)
            {
                // The range end is exclusive and a count of 0 covers nothing. With bit 32 set,
                // range 31 + 1 must be false and 31 + 2 true.
                const bool expected = set >= first && set < first + count;
                ASSERT_EQ(bitmap.has_set_bits(first, count), expected)
                    << "bit " << set << ", range " << first << " + " << count;
            }
    }
    DirtyBitmap clear(WIDTH, HEIGHT);
    EXPECT_FALSE(clear.has_set_bits(0, BITS));
}

TEST(DirtyBitmapTest, MultibitmapOrsTheMasksAndRefusesMixedSizes)
{
    // Pixel (2, 1) has index 1 * 3 + 2 = 5. Both bitmaps have it set, so element 5 combines their
    // masks as 1 | 128 = 129, while element 0 gets the mask of the first bitmap alone.
    DirtyBitmap a(3, 2);
    DirtyBitmap b(3, 2);
    a.set(0, 0);
    a.set(2, 1);
    b.set(2, 1);
    auto multi = DirtyMultibitmap::build({{1, &a}, {128, &b}});
    EXPECT_EQ(multi->get(0), 1u);
    EXPECT_EQ(multi->get(1), 0u);
    EXPECT_EQ(multi->get(5), 129u);
    // An empty list is accepted and gives a bitmap of width 0 instead of an exception.
    EXPECT_EQ(DirtyMultibitmap::build({})->get_width(), 0);

    DirtyBitmap wider(4, 2);
    EXPECT_EQ(message_of([&] {
                  DirtyMultibitmap::build({{1, &a}, {2, &wider}});
              }),
              L"Dirty multibitmap size missmatch.");
}

TEST(RenderingBlockTest, PassBookkeepingAndItsChecks)
{
    // Rectangle ends are exclusive: 14 - 10 gives width 4 and 28 - 20 gives height 8, which is
    // also the limit for the scanline count below.
    RenderingBlock block(rect(10, 20, 14, 28), false, true);
    EXPECT_EQ(block.get_width(), 4);
    EXPECT_EQ(block.get_height(), 8);
    EXPECT_FALSE(block.is_initialized());
    EXPECT_EQ(block.get_current_pass(), -1);

    // The start pass comes first and must not be less than the end pass. A refused call leaves the
    // block uninitialized, so the valid call that follows still succeeds.
    EXPECT_EQ(message_of([&] { block.initialize_passes(0, 1); }), L"End pass 1 is greater than start pass 0");
    EXPECT_FALSE(block.is_initialized());
    block.initialize_passes(1, 1);
    EXPECT_EQ(block.get_current_pass(), 1);
    // Initializing again without a reset throws. The search from position 0 tests just the
    // beginning of the message.
    EXPECT_EQ(message_of([&] { block.initialize_passes(1, 1); }).rfind(L"RenderingBlock ", 0), 0u);

    EXPECT_EQ(message_of([&] { block.set_scanline_count(9); }), L"Scanline count 9 is larger than height 8.");
    // The count falls back to 0 when a completion flag changes value, so 7 is lost here. Setting
    // the same value again must not discard progress.
    block.set_scanline_count(7);
    block.set_complete(true);
    EXPECT_EQ(block.get_scanline_count(), 0u);
    block.set_scanline_count(5);
    block.set_complete(true);
    EXPECT_EQ(block.get_scanline_count(), 5u) << "an unchanged flag keeps the count";
    block.set_current_pass_complete(true);
    EXPECT_EQ(block.get_scanline_count(), 0u);

    // A dirty bit is set first so that the reset has something to clear besides the flags and the
    // passes.
    block.get_dirty_bitmap().set(1, 1);
    block.reset();
    EXPECT_FALSE(block.is_complete());
    EXPECT_FALSE(block.is_initialized());
    EXPECT_FALSE(block.is_current_pass_complete());
    EXPECT_EQ(block.get_start_pass(), -1);
    EXPECT_FALSE(block.get_dirty_bitmap().has_set_bits());
}

TEST(RenderingBlockTest, BitmapsOfOnePrecisionAndFill)
{
    RenderingBlock high(rect(0, 0, 3, 2), true, false);
    RenderingBlock low(rect(0, 0, 3, 2), false, false);
    EXPECT_TRUE(high.is_high_precision());
    EXPECT_NE(message_of([&] { high.get_low_precision_bitmap(); })
                  .find(L"Cannot get low precision image bitmap for "
                        L"high precision rendering block"),
              std::wstring::npos);
    EXPECT_NE(message_of([&] { low.get_high_precision_bitmap(); }), L"<no exception>");

    // The values 3.5 and -0.25 would reveal clamping to the range 0 to 1. Since 0.1 is not exact
    // in binary, its float and double forms differ, hence the cast in the low precision
    // comparison.
    const double color[4] = {3.5, -0.25, 1.0, 0.1};
    high.fill(color);
    low.fill(color);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_EQ(high.get_high_precision_bitmap().get_row(y)[x].channels[c], color[c]);
                EXPECT_EQ(low.get_low_precision_bitmap().get_row(y)[x].channels[c], static_cast<float>(color[c]));
            }
}

TEST(RenderingBlockTest, ProgressiveInfosOneAtATime)
{
    RenderingBlock disabled(rect(0, 0, 2, 2), true, false);
    EXPECT_NE(message_of([&] {
                  disabled.create_progressive_info(true);
              }).find(L"with disabled progressive info state can't have progressive info"),
              std::wstring::npos);

    RenderingBlock simple(rect(0, 0, 5, 3), true, true);
    // The argument picks the kind: true for simple, false for surface. A block holds one kind at a
    // time, and asking for the same kind twice is refused as well.
    simple.create_progressive_info(true);
    ASSERT_NE(simple.get_simple_progressive_info(), nullptr);
    EXPECT_NE(message_of([&] { simple.create_progressive_info(true); }).find(L"has already been created"),
              std::wstring::npos);
    EXPECT_NE(
        message_of([&] { simple.create_progressive_info(false); }).find(L"Simple progressive info for rendering block"),
        std::wstring::npos);

    RenderingBlock surface(rect(0, 0, 5, 3), true, true);
    surface.create_progressive_info(false);
    EXPECT_NE(
        message_of([&] { surface.create_progressive_info(true); }).find(L"Two progressive infos can't exist together"),
        std::wstring::npos);

    simple.get_simple_progressive_info()->set_done(7);
    // Clearing wipes the recorded progress but keeps the info object, which the next line still
    // dereferences.
    simple.clear_progressive_infos();
    EXPECT_FALSE(simple.get_simple_progressive_info()->is_done(7));
}

TEST(RenderingBlockTest, PlacementBlockKeepsEverythingInTheCallersMemoryWithNoGaps)
{
    const auto r = rect(0, 0, 3, 3);
    const std::size_t size = RenderingBlock::get_memory_size(r, false, true);
    EXPECT_GE(size, 3u * 3u * 16u + 4u + SurfaceProgressiveInfo::get_storage_size(3, 3));
    // Elements of 64 bits give the buffer a suitable alignment, and the byte size is rounded up to
    // whole elements. The vector is declared outside the inner scope because it must outlive the
    // block placed in it.
    std::vector<uint64_t> memory((size + 7) / 8, 0);
    auto* bytes = reinterpret_cast<uint8_t*>(memory.data());
    {
        RenderingBlock block(r, false, true, bytes);
        const double color[4] = {1, 2, 3, 4};
        block.fill(color);
        EXPECT_EQ(reinterpret_cast<float*>(bytes)[0], 1.0f);
        block.get_dirty_bitmap().set(0, 0);
        // Nine pixels of four floats take 9 * 16 = 144 bytes, so the dirty word starts at offset
        // 144, and pixel (0, 0) is its lowest bit.
        EXPECT_EQ(*reinterpret_cast<uint32_t*>(bytes + 3 * 3 * 16), 1u);
        block.create_progressive_info(false);
        SurfaceProgressiveInfo& info = *block.get_surface_progressive_info();
        // No gaps: the done words follow the dirty word, the elements follow the done word.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(info.get_done_bits().get_words()), bytes + 3 * 3 * 16 + 4);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(info.get_edge_bitmap().get_elements()), bytes + 3 * 3 * 16 + 8);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(info.get_edge_bitmap().get_elements()) % alignof(EdgeElement), 0u);
        // The pointer one past the ninth element must stay within the size that was reported for
        // the allocation.
        EXPECT_LE(reinterpret_cast<uint8_t*>(info.get_edge_bitmap().get_elements() + 9), bytes + size);
    }
    EXPECT_EQ(reinterpret_cast<float*>(bytes)[3], 4.0f) << "the block leaves the caller's memory alone";
}

TEST(RenderingBlockTest, OwnMemoryIsAPooledBufferTakenAgainWithItsDirtyBitsClearAndGivenBackWhenItsThreadEnds)
{
    // A size no other test's blocks have, so that the buffer of that size is the one this test gave back.
    const auto r = rect(0, 0, 37, 29);
    // The address is kept for comparison and is not dereferenced after its block is gone.
    const void* pixels = nullptr;
    {
        RenderingBlock block(r, false, false);
        pixels = block.get_low_precision_bitmap().get_data();
        const double color[4] = {0.5, 0.25, 0.125, 1.0};
        block.fill(color);
        // Every bit is set so that a stale word anywhere in the reused buffer would show up.
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x)
                block.get_dirty_bitmap().set(x, y);
    }
    // The next block of that size takes the warm buffer, and its dirty words start clear.
    RenderingBlock again(r, false, false);
    EXPECT_EQ(again.get_low_precision_bitmap().get_data(), pixels);
    EXPECT_FALSE(again.get_dirty_bitmap().has_set_bits());

    // A block dropped on a thread that then ends: its buffer goes back to the process's pool.
    CellMemoryPool& pool = CellMemoryPool::get_instance();
    const std::size_t free_before = pool.get_free_bytes();
    // Joining before reading the pool matters, because a thread counts as finished only after its
    // thread-local objects are destroyed. The size differs from the one above, since a matching
    // buffer already free could be taken and returned without raising the total.
    std::thread([&] { RenderingBlock other(rect(0, 0, 41, 23), true, false); }).join();
    EXPECT_GE(pool.get_free_bytes(), free_before + RenderingBlock::get_memory_size(rect(0, 0, 41, 23), true, false));
}

TEST(EdgeBitmapTest, DimensionChecksOfBothStorages)
{
    EdgeElement element;
    // Zero is a valid dimension for both kinds of storage. Negative values are refused with a
    // different message for each, and the two checks put the negative value in different
    // positions.
    EXPECT_NO_THROW(EdgeBitmap<EdgeElement>(0, 5, &element));
    EXPECT_EQ(message_of([&] { EdgeBitmap<EdgeElement>(-1, 5, &element); }), L"Negative edge bitmap dimention(s)");
    EXPECT_NO_THROW(EdgeBitmap<uint32_t>(0, 5));
    EXPECT_EQ(message_of([&] { EdgeBitmap<uint32_t>(5, -1); }), L"Non positive edge bitmap dimention(s)");
}

TEST(RenderingBlockTest, WaitingForATakenBlockGivesUpOnceTheSkipFlagIsSet)
{
    RenderingBlock block(rect(0, 0, 1, 1), true, false);
    // The lock is taken before the thread starts, so the waiter cannot get the block at once.
    block.lock();
    // Stays 0 until the waiter finishes, then becomes 1 if it got the lock or 2 if it gave up.
    std::atomic<int> outcome{0};
    std::thread waiter([&] {
        try
        {
            block.lock();
            outcome = 1;
            block.unlock();
        }
        catch (const RenderingSkipped&)
        {
            // A waiter that gives up does not own the lock, so this path must not unlock.
            outcome = 2;
        }
    });
    // The flag may be set before or after the waiter starts waiting, and both orders must end in
    // the exception. The block stays locked until after the join, since an earlier unlock would
    // let the waiter in and clear the flag.
    block.set_skip(true);
    waiter.join();
    EXPECT_EQ(outcome.load(), 2);
    block.unlock();
    EXPECT_FALSE(block.is_skip_set()) << "unlocking clears the skip flag";
    EXPECT_TRUE(block.try_lock());
    block.unlock();
}

TEST(RenderTargetTest, LookupByWholeMaskAndLeadBlockState)
{
    // The blocks are declared before the target because it refers to these very objects, as the
    // address comparison below shows.
    RenderingBlock a(rect(0, 0, 2, 2), true, false);
    RenderingBlock b(rect(0, 0, 2, 2), true, false);
    RenderTarget target;
    target.add(1, &a);
    target.add(2, &b);
    EXPECT_EQ(&target.get_block(2), &b);
    // Mask 3 combines the bits of both blocks, yet the lookup compares whole masks, so it matches
    // neither 1 nor 2.
    EXPECT_EQ(message_of([&] { target.get_block(3); }), L"Missing block for the specified channel 3.");
    std::vector<uint64_t> order;
    target.for_each([&order](RenderingBlock&, uint64_t mask) { order.push_back(mask); });
    EXPECT_EQ(order, (std::vector<uint64_t>{1, 2}));
    EXPECT_FALSE(target.has_dirty_pixels());
    // A dirty pixel in the second block is enough for the whole target to report dirty pixels.
    b.get_dirty_bitmap().set(1, 1);
    EXPECT_TRUE(target.has_dirty_pixels());
    // Completion is read from the first block added: the target counts as complete although the
    // other block is not.
    a.set_complete(true);
    EXPECT_TRUE(target.is_complete());
    ConstRenderTarget view(target);
    EXPECT_EQ(view.size(), 2u);
}
