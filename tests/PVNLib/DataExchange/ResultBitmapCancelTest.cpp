// A Cancel of a save, raised by the progress report that the writer's thread gives, reaches the conversion of
// the result rows inside a batch: the writer gets no row of the batch that was stopped.
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

struct SaveCancelled
{
};

// Reads every row top down, as a file writer does, counting those it got.
struct Writer
{
    int rows = 0;

    static void write(void* data, G::BitmapBase& bitmap)
    {
        auto* self = static_cast<Writer*>(data);
        std::vector<float> row(static_cast<std::size_t>(bitmap.get_width()) * 4);
        for (int y = 0; y < bitmap.get_height(); ++y)
        {
            bitmap.store_scanline(row.data(), G::PixelFormat::RGBA_F32, y, false);
            ++self->rows;
        }
    }
};

// The save's progress: Cancel is raised from the report numbered `cancel_at` on (never when 0).
struct Progress
{
    int cancel_at = 0;
    int reports = 0;
    std::int32_t last_row = -1;

    static void report(void* data, std::int32_t row, std::int32_t)
    {
        auto* self = static_cast<Progress*>(data);
        ++self->reports;
        self->last_row = row;
        if (self->cancel_at != 0 && self->reports >= self->cancel_at)
            throw SaveCancelled();
    }
};

TEST(ResultBitmapCancel, ACancelDuringTheFirstBatchStopsTheSaveBeforeItsFirstRow)
{
    CacheStorage storage{64u << 20, std::filesystem::temp_directory_path().wstring()};
    {
        // 2048 rows of 4 KiB: one batch holds the whole picture.
        const int width = 256;
        const int height = 2048;
        const BitmapCache::Size cells = BitmapCache::calculate_cell_size({width, height});
        Zelk::SharedObjectRef<ResultBitmapCache> cache(
            new ResultBitmapCache(&storage, false, false, width, height, cells.width, cells.height));
        for (int y = 0; y < height; y += cells.height)
            for (int x = 0; x < width; x += cells.width)
                static_cast<RenderingBlock*>(cache->get_data_for_writing(cache->get_cell(x, y)))->set_complete(true);
        cache->release_current_cell();

        DataExchange exchange(&storage, true, 2.2);
        for (std::uint32_t threads : {1u, 4u})
        {
            exchange.set_output_threads(threads);
            Writer stopped;
            Progress cancelling{3};
            EXPECT_THROW(exchange.write_result(*cache, &Writer::write, &stopped, &Progress::report, &cancelling),
                         SaveCancelled)
                << threads << " threads";
            EXPECT_EQ(stopped.rows, 0) << threads << " threads";
            EXPECT_EQ(cancelling.reports, 3) << threads << " threads";

            // The next save of the same result goes through whole, its last report the last row.
            Writer whole;
            Progress going_on;
            exchange.write_result(*cache, &Writer::write, &whole, &Progress::report, &going_on);
            EXPECT_EQ(whole.rows, height) << threads << " threads";
            EXPECT_EQ(going_on.last_row, height - 1) << threads << " threads";
        }
        cache.reset();
        exchange.release();
    }
    storage.release();
}

} // namespace
