#include "PreviewTestSupport.h"

#include "Controls/Preview/RenderedBlockSource.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

using namespace Controls;
using namespace PreviewTests;
using Zelk::Graphics::BitmapRGBA_F32;
using Zelk::Graphics::IntRect;

namespace
{

bool overlaps(const IntRect& a, const IntRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A picture of square blocks, each a gradient of its own, read as finished targets.
class PictureBlocks : public RenderedBlockSource
{
public:
    PictureBlocks(int side, int block_side)
    {
        for (int top = 0; top < side; top += block_side)
            for (int left = 0; left < side; left += block_side)
            {
                BitmapRGBA_F32& bitmap = bitmaps.emplace_back(block_side, block_side);
                for (int y = 0; y < block_side; ++y)
                    for (int x = 0; x < block_side; ++x)
                    {
                        auto& pixel = bitmap.get_row(y)[x];
                        pixel.channels[0] = float(left + x) / float(side);
                        pixel.channels[1] = float(top + y) / float(side);
                        pixel.channels[2] = float((x * 7 + y * 3) % block_side) / float(block_side);
                        pixel.channels[3] = 1.0f;
                    }
                RenderedBlock block;
                block.rect = {left, top, left + block_side, top + block_side};
                block.low_precision = &bitmap;
                blocks.push_back(block);
            }
    }
    bool read_finished_target(const IntRect& rect, std::vector<RenderedBlock>& read) override
    {
        reads.push_back(rect);
        if (refused.count({rect.left, rect.top}) != 0)
            return false;
        for (const RenderedBlock& block : blocks)
            if (block.rect.left == rect.left && block.rect.top == rect.top)
                read.push_back(block);
        return true;
    }
    void release_read_target() override { ++releases; }

    std::deque<BitmapRGBA_F32> bitmaps;
    std::vector<RenderedBlock> blocks;
    std::vector<IntRect> reads;
    std::set<std::pair<int, int>> refused;
    int releases = 0;
};

std::vector<std::uint8_t> level_pixels(PreviewBitmapCache& cache)
{
    const PVNLib::BitmapCache::Size size = cache.get_wrap_size();
    Zelk::Graphics::BitmapRGBA_U8 bitmap(size.width, size.height);
    const IntRect all{0, 0, size.width, size.height};
    PreviewImageCaches::copy_cache_to_bitmap(cache, bitmap, all, all, {0, 0});
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < size.height; ++y)
        bytes.insert(bytes.end(), bitmap.get_row_data(y), bitmap.get_row_data(y) + std::size_t(size.width) * 4);
    return bytes;
}

} // namespace

// A burst of finished blocks waits in the preview: each pass of the form's environment fetches at most
// the bound of pixels, the blocks in view first, a pass that finds the whole view waiting for its repaint
// (after a zoom) leaves it to that paint, and the picture after the last pass is the one that fetching
// each block as it came gives, at every reduced level.
TEST_F(PreviewFixture, ABacklogOfFinishedBlocksIsFetchedInBoundedSlicesOnePerPass)
{
    constexpr int side = 1024;
    constexpr int block_side = 64;
    preview->set_image_size(side, side);
    preview->set_zoom(-2);
    preview->scroll_to_start(true);
    grab();
    PictureBlocks picture(side, block_side);
    preview->set_rendered_block_source(&picture);
    for (const RenderedBlock& block : picture.blocks)
        preview->queue_rendered_target(block.rect);
    ASSERT_EQ(preview->get_queued_target_count(), picture.blocks.size());
    EXPECT_TRUE(picture.reads.empty());

    const IntRect visible = preview->get_visible_image_rect();
    const std::size_t per_pass = FilterPreview::QUEUED_PIXELS_PER_TURN / (block_side * block_side);
    ASSERT_GT(per_pass, 1u);
    run_environment(0);
    ASSERT_EQ(picture.reads.size(), per_pass);
    EXPECT_EQ(preview->get_queued_target_count(), picture.blocks.size() - per_pass);
    for (const IntRect& read : picture.reads)
        EXPECT_TRUE(overlaps(read, visible));

    // The new zoom is painted before the next slice.
    preview->set_zoom(-4);
    run_environment(0);
    EXPECT_EQ(picture.reads.size(), per_pass);
    grab();

    std::size_t passes = 1;
    while (preview->get_queued_target_count() > 0 && passes < picture.blocks.size())
    {
        const std::size_t before = picture.reads.size();
        run_environment(0);
        grab();
        EXPECT_EQ(picture.reads.size() - before, std::min(per_pass, picture.blocks.size() - before));
        ++passes;
    }
    EXPECT_EQ(preview->get_queued_target_count(), 0u);
    EXPECT_EQ(passes, (picture.blocks.size() + per_pass - 1) / per_pass);
    EXPECT_EQ(picture.releases, static_cast<int>(picture.blocks.size()));

    PreviewImageCaches as_they_came(&storage, this, 0);
    as_they_came.set_image_size(side, side);
    for (const RenderedBlock& block : picture.blocks)
        as_they_came.fetch_rendered_blocks({block}, PreviewImageCaches::FetchSettings{});
    const PreviewImageCaches::ChannelCaches& sliced = preview->caches().get_records().front();
    const PreviewImageCaches::ChannelCaches& whole = as_they_came.get_records().front();
    for (std::size_t level = 0; level < PreviewImageCaches::LEVELS; ++level)
    {
        ASSERT_EQ(sliced.result[level] == nullptr, whole.result[level] == nullptr) << "level " << level;
        if (whole.result[level] != nullptr)
        {
            EXPECT_TRUE(level_pixels(*sliced.result[level]) == level_pixels(*whole.result[level])) << "level " << level;
        }
    }
    as_they_came.release();
}

// A block queued again while it waits is fetched once; a block its source refuses (rendered again
// meanwhile) is dropped; a new image size or a new source drops what waits.
TEST_F(PreviewFixture, WaitingBlocksAreFetchedOnceDroppedWhenRefusedAndForgottenWithTheImage)
{
    preview->set_image_size(128, 128);
    PictureBlocks picture(128, 64);
    preview->set_rendered_block_source(&picture);
    picture.refused.insert({64, 0});
    for (const RenderedBlock& block : picture.blocks)
        preview->queue_rendered_target(block.rect);
    preview->queue_rendered_target(picture.blocks.front().rect);
    EXPECT_EQ(preview->get_queued_target_count(), 4u);
    preview->fetch_all_queued_targets();
    EXPECT_EQ(picture.reads.size(), 4u);
    EXPECT_EQ(picture.releases, 4);
    EXPECT_EQ(preview->get_queued_target_count(), 0u);
    ParvaneTest::run_environment(environment, 0);
    EXPECT_EQ(picture.reads.size(), 4u);

    preview->queue_rendered_target(picture.blocks.front().rect);
    preview->set_image_size(128, 128);
    EXPECT_EQ(preview->get_queued_target_count(), 0u);
    preview->queue_rendered_target(picture.blocks.front().rect);
    PictureBlocks other(128, 64);
    preview->set_rendered_block_source(&other);
    EXPECT_EQ(preview->get_queued_target_count(), 0u);
    run_environment(0);
    EXPECT_EQ(picture.reads.size() + other.reads.size(), 4u);
}
