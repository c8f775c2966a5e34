// A result saved while it renders: the rows the writer reads are the converted cells of their strip, and the
// strips that follow take the buffers of the strips the writer has left instead of new ones. Cells rendered
// before the writer knew its row format wait in the cache and reach the writer whole.
#include "PVNLib/DataExchange/StreamedResult.h"

#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/CellMemoryPool.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

// The 8-bit colour of pixel (x, y): every byte of a row tells where it came from.
std::uint8_t channel(std::int32_t x, std::int32_t y, int k)
{
    return static_cast<std::uint8_t>((x * 7 + y * 13 + k * 71) % 251);
}

// Renders every cell of the strip whose top row is `top` (the pixels of `channel`) and hands it to the stream,
// the cell let go of before (`release_first`) or, as a renderer's worker does, only after.
void render_strip(ResultBitmapCache& cache, StreamedResult& stream, std::int32_t top, std::int32_t width,
                  bool release_first = true)
{
    const BitmapCache::Size cell = cache.get_cell_size();
    for (std::int32_t x = 0; x < width; x += cell.width)
    {
        auto& block = *static_cast<RenderingBlock*>(cache.get_data_for_writing(cache.get_cell(x, top)));
        block.initialize_passes(1, 1);
        const RenderingBlock::Rectangle& r = block.get_rectangle();
        auto& pixels = block.get_low_precision_bitmap();
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t i = r.x0; i < r.x1; ++i)
                for (int k = 0; k < 4; ++k)
                    pixels.get_row(y - r.y0)[i - r.x0].channels[k] =
                        k == 3 ? 1.0f : static_cast<float>(channel(i, y, k)) / 255.0f;
        block.set_complete(true);
        if (release_first)
            cache.release_current_cell();
        stream.cell_rendered(x, top);
    }
}

// Reads every row of a streamed picture and checks each byte against `channel`.
void read_all_rows(StreamedResult& stream, std::int32_t width, std::int32_t height)
{
    ASSERT_TRUE(stream.start_rows(0, {G::PixelFormat::RGB_U8, false, 1.0, {}}));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (std::int32_t y = 0; y < height; ++y)
    {
        stream.read_row(row.data(), y, G::PixelFormat::RGB_U8, false);
        for (std::int32_t x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(row[static_cast<std::size_t>(x) * 3 + k], channel(x, y, k))
                    << "pixel " << x << ", " << y << " channel " << k;
    }
}

TEST(StreamedResult, RowsComeFromTheirStripsCellsAndLaterStripsReuseThePagesOfEarlierOnes)
{
    CacheStorage storage{64u << 20, std::filesystem::temp_directory_path().wstring()};
    {
        // 16 strips of six cells, the last cell of a row narrower and the last strip shorter than the others.
        const std::int32_t width = 700;
        const std::int32_t height = 1000;
        const BitmapCache::Size cells{128, 64};
        Zelk::SharedObjectRef<ResultBitmapCache> cache(
            new ResultBitmapCache(&storage, false, false, width, height, cells.width, cells.height));
        const std::int32_t strips = (height + cells.height - 1) / cells.height;
        const std::size_t strip_bytes = static_cast<std::size_t>(width) * 3 * cells.height;
        // A pool of its own, which would keep every strip's buffer if each strip took a new one.
        CellMemoryPool pool(std::size_t(64) << 20);

        // The writer one strip behind the render (two strips of rows in memory at once), then level with it.
        for (const std::int32_t ahead : {1, 0})
        {
            SCOPED_TRACE(ahead ? "the render a strip ahead" : "the render level with the writer");
            {
                StreamedResult stream(*cache, 2, pool);
                ASSERT_TRUE(stream.start_rows(0, {G::PixelFormat::RGB_U8, false, 1.0, {}}));
                std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
                std::int32_t rendered = 0;
                for (std::int32_t strip = 0; strip < strips; ++strip)
                {
                    for (; rendered < std::min(strip + 1 + ahead, strips); ++rendered)
                        render_strip(*cache, stream, rendered * cells.height, width);
                    for (std::int32_t y = strip * cells.height; y < std::min((strip + 1) * cells.height, height); ++y)
                    {
                        stream.read_row(row.data(), y, G::PixelFormat::RGB_U8, false);
                        for (std::int32_t x = 0; x < width; ++x)
                            for (int k = 0; k < 3; ++k)
                                ASSERT_EQ(row[static_cast<std::size_t>(x) * 3 + k], channel(x, y, k))
                                    << "pixel " << x << ", " << y << " channel " << k;
                    }
                }
                stream.end_render(true);
            }
            // Every strip's buffer went back to the pool, and no more were taken than strips in memory at once.
            EXPECT_EQ(pool.get_free_bytes() / strip_bytes, static_cast<std::size_t>(1 + ahead)) << strips << " strips";
            pool.trim();
        }
        cache.reset();
    }
    storage.release();
}

// The whole picture renders before the writer starts: its cells wait in the cache. The worker that rendered the
// last ones still runs (a renderer's worker lets go of its cells only after handing the cell over), and a cache
// storage too small for the picture has written the first cells out to its scratch file meanwhile.
TEST(StreamedResult, CellsRenderedBeforeTheWriterStartedReachItWholeWhileTheirWorkerRunsOrAfterLeavingMemory)
{
    const std::int32_t width = 700;
    const std::int32_t height = 300;
    const BitmapCache::Size cells{128, 64};
    const std::uint64_t cell_bytes = ResultBitmapCache::get_cell_payload_size(cells.width, cells.height, false, false);
    struct Case
    {
        const char* name;
        std::uint64_t storage_limit;
    };
    for (const Case& c : {Case{"the picture in memory", 64u << 20}, Case{"room for four cells", 4 * cell_bytes}})
    {
        SCOPED_TRACE(c.name);
        CacheStorage storage{c.storage_limit, std::filesystem::temp_directory_path().wstring()};
        {
            Zelk::SharedObjectRef<ResultBitmapCache> cache(
                new ResultBitmapCache(&storage, false, false, width, height, cells.width, cells.height));
            CellMemoryPool pool(std::size_t(64) << 20);
            {
                StreamedResult stream(*cache, 2, pool);
                std::mutex mutex;
                std::condition_variable changed;
                bool rendered = false;
                bool read = false;
                std::thread worker([&] {
                    for (std::int32_t top = 0; top < height; top += cells.height)
                        render_strip(*cache, stream, top, width, false);
                    std::unique_lock<std::mutex> lock(mutex);
                    rendered = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return read; });
                    lock.unlock();
                    cache->release_current_cell();
                });
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return rendered; });
                }
                stream.end_render(true);
                EXPECT_NO_THROW(read_all_rows(stream, width, height));
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    read = true;
                }
                changed.notify_all();
                worker.join();
            }
            cache.reset();
        }
        storage.release();
    }
}

} // namespace
