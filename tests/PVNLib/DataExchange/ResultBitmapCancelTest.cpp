// A Cancel of a save, raised by the progress report that follows each converted row, stops the save at that
// row: the writer gets no further row, and the next save of the same result goes through whole.
#include "support/ExceptionMessage.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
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
    std::vector<std::uint8_t> row;

    static void write(void* data, G::BitmapBase& bitmap)
    {
        auto* self = static_cast<Writer*>(data);
        self->row.resize(static_cast<std::size_t>(bitmap.get_width()) * 16);
        for (int y = 0; y < bitmap.get_height(); ++y)
        {
            bitmap.store_scanline(self->row.data(), G::PixelFormat::RGBA_F32, y, false);
            ++self->rows;
        }
    }
};

// The save's progress. With `cancel_after` set, the report of that row takes a while (the user's Cancel comes
// meanwhile) and every later report throws.
struct Progress
{
    std::int32_t cancel_after = -1;
    bool cancelled = false;
    std::int32_t last_row = -1;

    static void report(void* data, std::int32_t row, std::int32_t)
    {
        auto* self = static_cast<Progress*>(data);
        if (self->cancelled)
            throw SaveCancelled();
        self->last_row = row;
        if (row == self->cancel_after)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            self->cancelled = true;
        }
    }
};

TEST(ResultBitmapCancel, ACancelStopsTheSaveAtTheRowWhoseReportRaisesIt)
{
    CacheStorage storage{64u << 20, std::filesystem::temp_directory_path().wstring()};
    {
        // 4096 rows of 4 KiB.
        const int width = 256;
        const int height = 4096;
        const BitmapCache::Size cells = BitmapCache::calculate_cell_size({width, height});
        Zelk::SharedObjectRef<ResultBitmapCache> cache(
            new ResultBitmapCache(&storage, false, false, width, height, cells.width, cells.height));
        for (int y = 0; y < height; y += cells.height)
            for (int x = 0; x < width; x += cells.width)
                static_cast<RenderingBlock*>(cache->get_data_for_writing(cache->get_cell(x, y)))->set_complete(true);
        cache->release_current_cell();

        DataExchange exchange(&storage, true, 2.2);
        // Cancel comes while row 2047 is reported: the report of row 2048 raises it, and store_scanline of that
        // row fails, so the writer takes no row after 2047.
        Writer stopped;
        Progress cancelling{2047};
        EXPECT_THROW(exchange.write_result(*cache, &Writer::write, &stopped, &Progress::report, &cancelling),
                     SaveCancelled);
        EXPECT_EQ(stopped.rows, 2048);
        EXPECT_EQ(cancelling.last_row, 2047);

        // The next save of the same result goes through whole, its last report the last row.
        Writer whole;
        Progress going_on;
        exchange.write_result(*cache, &Writer::write, &whole, &Progress::report, &going_on);
        EXPECT_EQ(whole.rows, height);
        EXPECT_EQ(going_on.last_row, height - 1);

        cache.reset();
        exchange.release();
    }
    storage.release();
}

// Rows of partly rendered result blocks: a finished coarse pass stands for the whole square of its step, an
// unfinished pass shows the coarser one before it, a block with no rendered pass shows opaque black, and a pass
// value that has no pass before it is the renderer's error.
TEST(ResultBitmapRows, PartlyRenderedBlocksShowTheirCoarsePass)
{
    CacheStorage storage{16u << 20, std::filesystem::temp_directory_path().wstring()};
    {
        const int side = 16;
        Zelk::SharedObjectRef<ResultBitmapCache> cache(
            new ResultBitmapCache(&storage, false, false, side, side, side, side));
        auto& block = *static_cast<RenderingBlock*>(cache->get_data_for_writing(cache->get_cell(0, 0)));
        auto& pixels = block.get_low_precision_bitmap();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                pixels.get_row(y)[x] = {{float(x) / side, float(y) / side, 0.5f, 1.0f}};
        cache->release_current_cell();
        DataExchange exchange(&storage, false, 1.0);
        std::vector<float> row(4 * side);
        struct Rows
        {
            std::vector<float>* row;
            int y;
            static void write(void* data, G::BitmapBase& bitmap)
            {
                auto* self = static_cast<Rows*>(data);
                for (int y = 0; y <= self->y; ++y)
                    bitmap.store_scanline(self->row->data(), G::PixelFormat::RGBA_F32, y, false);
            }
        };
        Rows rows{&row, 11};

        // No pass rendered yet: opaque black.
        exchange.write_result(*cache, &Rows::write, &rows);
        EXPECT_EQ(row[4 * 9 + 0], 0.0f);
        EXPECT_EQ(row[4 * 9 + 3], 1.0f);

        // Pass 4 (step 8) finished: row 11 and column 9 show the pixel at (8, 8).
        block.initialize_passes(4, 0);
        block.set_current_pass_complete(true);
        exchange.write_result(*cache, &Rows::write, &rows);
        EXPECT_EQ(row[4 * 9 + 0], 8.0f / side);
        EXPECT_EQ(row[4 * 9 + 1], 8.0f / side);
        EXPECT_EQ(row[4 * 3 + 0], 0.0f);

        // Pass 3 under way: pass 4 is shown.
        block.set_current_pass(3);
        block.set_current_pass_complete(false);
        exchange.write_result(*cache, &Rows::write, &rows);
        EXPECT_EQ(row[4 * 9 + 0], 8.0f / side);

        // A pass value with no pass before it.
        block.set_current_pass(-2);
        EXPECT_EQ(
            ParvaneTest::message_of<Zelk::RuntimeError>([&] { exchange.write_result(*cache, &Rows::write, &rows); }),
            L"Cannot calculate previuos pass value for an invalid rendering pass.");

        cache.reset();
        exchange.release();
    }
    storage.release();
}

} // namespace
