// The colour bitmap cache's bands of rows in flight, counted by the way they lie, its cells over the memory that
// goes from cell to cell.
#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <type_traits>
#include <vector>

using namespace PVNLib;

namespace
{

using Color = std::array<double, 4>;

Color pattern(int32_t x, int32_t y)
{
    return {x / 128.0, y / 64.0, (x + y) / 256.0, 1.0 - x / 512.0};
}

// Fills whole blocks from the pattern and counts the fills.
struct Source
{
    int fills = 0;

    static bool fill(RenderingBlock& block, void* context)
    {
        ++static_cast<Source*>(context)->fills;
        const auto& rect = block.get_rectangle();
        for (int32_t y = rect.y0; y < rect.y1; ++y)
            for (int32_t x = rect.x0; x < rect.x1; ++x)
            {
                const Color color = pattern(x, y);
                for (int c = 0; c < 4; ++c)
                {
                    if (block.is_high_precision())
                        block.get_high_precision_bitmap().get_row(y - rect.y0)[x - rect.x0].channels[c] = color[c];
                    else
                        block.get_low_precision_bitmap().get_row(y - rect.y0)[x - rect.x0].channels[c] =
                            static_cast<float>(color[c]);
                }
            }
        if (!block.is_initialized())
            block.initialize_passes(RENDER_PASS_FULL_RESOLUTION, RENDER_PASS_FULL_RESOLUTION);
        block.set_complete(true);
        return true;
    }
};

class ColorBitmapCacheBandTest : public ::testing::Test
{
protected:
    ~ColorBitmapCacheBandTest() override { storage.release(); }

    CacheStorage storage{64u << 20, std::filesystem::temp_directory_path().wstring()};
};

} // namespace

// A band's cells are counted with the cell side that lies across the band's rows and the one that lies along
// them: a band of rows of the cache, one of its columns (a cache of a turned frame), or either way with the
// shorter side. A band of whole cells touches one more row of them when it starts between their edges, no more.
TEST_F(ColorBitmapCacheBandTest, BandsCountTheirCellsByTheWayTheyLie)
{
    Source source;
    ColorBitmapCache cache(&storage, &Source::fill, &source, {}, 1, 1, false, {16, 4}, {0, 0}, false, 0);
    const uint64_t item = ColorBitmapCache::get_item_size(16, 4, false);
    struct Case
    {
        ColorBitmapCache::BandAxis axis;
        int32_t width, rows;
        uint64_t across, down;
    };
    const Case cases[] = {
        {ColorBitmapCache::BAND_OF_ROWS, 64, 16, 64 / 16 + 2, 4 + 1},
        {ColorBitmapCache::BAND_OF_ROWS, 64, 17, 64 / 16 + 2, 4 + 1},
        {ColorBitmapCache::BAND_OF_ROWS, 64, 18, 64 / 16 + 2, 5 + 1},
        {ColorBitmapCache::BAND_OF_ROWS, 64, 1, 64 / 16 + 2, 1},
        {ColorBitmapCache::BAND_OF_COLUMNS, 64, 16, 64 / 4 + 2, 1 + 1},
        {ColorBitmapCache::BAND_OF_COLUMNS, 64, 18, 64 / 4 + 2, 2 + 1},
        {ColorBitmapCache::BAND_EITHER, 64, 16, 64 / 4 + 2, 4 + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " rows " << c.rows);
        EXPECT_EQ(cache.get_band_bytes(c.width, c.rows, c.axis), c.across * c.down * item);
        cache.keep_rows_in_flight(c.width, c.rows, 0, c.axis);
        EXPECT_EQ(storage.get_cache_budget(&cache), c.across * c.down * item);
    }
    EXPECT_EQ(cache.get_band_bytes(0, 16, ColorBitmapCache::BAND_OF_ROWS), 0u);
    // What the band may hold at least wins over a smaller band.
    cache.keep_rows_in_flight(64, 16, 1000 * item, ColorBitmapCache::BAND_OF_ROWS);
    EXPECT_EQ(storage.get_cache_budget(&cache), 1000 * item);
    cache.release();
}

// Cells without a scratch file lie over buffers that go from cell to cell: a cell filled over a buffer that
// another cell left fully rendered starts with nothing marked in its rendered mask, and holds its own values.
TEST_F(ColorBitmapCacheBandTest, ReusedCellMemoryStartsWithAClearMask)
{
    for (bool high : {true, false})
    {
        SCOPED_TRACE(testing::Message() << "high " << high);
        struct Marking
        {
            Source source;
            int marked_at_start = 0;
        } marking;
        const auto fill = [](RenderingBlock& block, void* context) {
            auto& self = *static_cast<Marking*>(context);
            DirtyBitmap& mask = block.get_dirty_bitmap();
            for (std::size_t word = 0; word < mask.get_word_count(); ++word)
                if (mask.get_words()[word] != 0)
                    ++self.marked_at_start;
            std::fill_n(mask.get_words(), mask.get_word_count(), ~0u);
            return Source::fill(block, &self.source);
        };
        ColorBitmapCache cache(&storage, fill, &marking, {}, 1, 1, high, {16, 16}, {0, 0}, false, 0);
        // Three cells in memory at most: the later ones take the buffers that the first ones left.
        cache.keep_rows_in_flight(1, 1, 0, ColorBitmapCache::BAND_OF_ROWS);
        for (int32_t x = 0; x < 128; x += 16)
        {
            double color[4];
            cache.get_color(color, x + 3, 5, false);
            const Color expected = pattern(x + 3, 5);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(color[c], expected[c], high ? 0.0 : 1e-6);
            cache.release_current_cell();
        }
        EXPECT_EQ(marking.source.fills, 8);
        EXPECT_EQ(marking.marked_at_start, 0);
        cache.release();
    }
}
