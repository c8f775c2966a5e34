// The renderer's rendering storage as the rendering manager sees it.
#include "CmdRenderer/OutputRenderingStorage.h"

#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(OutputRenderingStorageTest, RendersProgressivelyWithParallelItems)
{
    PVN_CmdRenderer::ResultCacheList caches;
    PVN_CmdRenderer::OutputRenderingStorage storage(nullptr, nullptr, caches);
    uint64_t value = 7;
    EXPECT_EQ(storage.get_rendering_flags(value),
              PVNLib::RenderingStorage::FLAG_PROGRESSIVE | PVNLib::RenderingStorage::FLAG_PARALLEL_ITEMS);
    EXPECT_EQ(value, 7u);
    storage.release();
}

// The target of a queue item: for every exported channel, lowest bit first, the block of the cell of that
// channel's cache that holds the item's origin; the room for all of them is made before the first is added.
TEST(OutputRenderingStorageTest, ATargetHoldsTheCellBlockOfEveryExportedChannelLowestBitFirst)
{
    PVNLib::CacheStorage cache_storage(1u << 24, std::filesystem::temp_directory_path().wstring());
    PVN_CmdRenderer::ResultCacheList caches;
    for (uint64_t bit : {1u, 2u, 4u, 8u})
        caches.emplace_back(bit, Zelk::SharedObjectRef<PVNLib::ResultBitmapCache>(
                                     new PVNLib::ResultBitmapCache(&cache_storage, false, false, 64, 64, 32, 32)));
    {
        PVN_CmdRenderer::OutputRenderingStorage storage(nullptr, nullptr, caches);
        storage.set_export_channels(1 | 4 | 8);
        PVNLib::RenderingStorage::QueueItem item;
        item.origin_x = 32;
        item.origin_y = 32;
        const PVNLib::RenderTarget written = storage.get_mutable_render_target(item);
        ASSERT_EQ(written.size(), 3u);
        EXPECT_EQ(written.capacity(), 3u);
        const uint64_t bits[] = {1, 4, 8};
        const std::size_t entries[] = {0, 2, 3};
        for (std::size_t index = 0; index < written.size(); ++index)
        {
            SCOPED_TRACE(bits[index]);
            EXPECT_EQ(written[index].first, bits[index]);
            PVNLib::ResultBitmapCache& cache = *caches[entries[index]].second;
            EXPECT_EQ(written[index].second, cache.get_data(cache.get_cell(32, 32)));
            EXPECT_EQ(written[index].second->get_rectangle().x0, 32);
            EXPECT_EQ(written[index].second->get_rectangle().y0, 32);
        }
        const PVNLib::RenderTarget read = storage.get_render_target(item);
        ASSERT_EQ(read.size(), 3u);
        EXPECT_EQ(read.capacity(), 3u);
        for (std::size_t index = 0; index < read.size(); ++index)
            EXPECT_EQ(read[index].second, written[index].second);

        storage.set_export_channels(16);
        try
        {
            storage.get_render_target(item);
            ADD_FAILURE() << "a channel without a cache gave a target";
        }
        catch (const Zelk::StateError& error)
        {
            EXPECT_EQ(error.get_message(), L"Missing result cache for the channel 16.");
        }
        storage.release();
    }
    EXPECT_THROW(PVN_CmdRenderer::find_result_cache(PVN_CmdRenderer::ResultCacheList(), 1), Zelk::StateError);
    caches.clear();
    cache_storage.release();
}
