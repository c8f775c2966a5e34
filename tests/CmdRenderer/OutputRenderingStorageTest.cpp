// The renderer's rendering storage as the rendering manager sees it.
#include "CmdRenderer/OutputRenderingStorage.h"

#include <gtest/gtest.h>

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
