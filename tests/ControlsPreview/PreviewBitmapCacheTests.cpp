#include "Controls/Preview/PreviewBitmapCache.h"
#include "BitmapCachePixels.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using Controls::PreviewBitmapCache;
using namespace CachePixels;

namespace
{

constexpr std::uint32_t FILL = 0x00102030u;

std::wstring construction_error(PVNLib::CacheStorage& storage, PVNLib::BitmapCache::Size preview,
                                PVNLib::BitmapCache::Size cell)
{
    try
    {
        PreviewBitmapCache cache(&storage, preview, cell, FILL);
        cache.release();
    }
    catch (const Zelk::ArgumentError& error)
    {
        return error.get_message();
    }
    return L"<no error>";
}

struct PreviewBitmapCacheTest : ::testing::Test
{
    // Room for two cells of 64 × 64 beside a little bookkeeping.
    PVNLib::CacheStorage storage{2 * 64 * 64 * 4 + 100, std::filesystem::temp_directory_path().wstring()};
    ~PreviewBitmapCacheTest() override { storage.release(); }
};

} // namespace

TEST_F(PreviewBitmapCacheTest, CellsCoverThePreviewExactly)
{
    storage.set_limit(8 * 128 * 128 * 4);
    PreviewBitmapCache cache(&storage, {300, 200}, {128, 128}, FILL);
    const Zelk::Graphics::IntRect last = cache.get_cell_rect(299, 199);
    EXPECT_EQ(last.left, 256);
    EXPECT_EQ(last.right - last.left, 44);
    EXPECT_EQ(last.top, 128);
    EXPECT_EQ(last.bottom - last.top, 72);
    EXPECT_EQ(cache.get_cell_rect(0, 0).right, 128);
    // A new cell is the fill colour everywhere, the last column's cells too.
    EXPECT_EQ(pixel_at(cache, 0, 0), FILL);
    EXPECT_EQ(pixel_at(cache, 299, 199), FILL);
    EXPECT_EQ(cache.get_cell_data(299, 199).bitmap.get_width(), 44);
    cache.release();
}

TEST_F(PreviewBitmapCacheTest, SizesAreChecked)
{
    EXPECT_EQ(construction_error(storage, {0, 100}, {64, 64}),
              L"Invalid preview size (0;100) for preview bitmap cache.");
    EXPECT_EQ(construction_error(storage, {100, 0}, {64, 64}),
              L"Invalid preview size (100;0) for preview bitmap cache.");
    EXPECT_EQ(construction_error(storage, {-5, 100}, {64, 64}), L"Invalid wrapping region (-5;100).");
    EXPECT_EQ(construction_error(storage, {100, 100}, {0, 64}), L"Invalid cell size (0;64).");
    // A cell whose pixels overflow a scratch block size is refused as well.
    EXPECT_EQ(construction_error(storage, {100, 100}, {40000, 40000}), L"Invalid cell size (40000;40000).");
}

TEST_F(PreviewBitmapCacheTest, EvictedCellsComeBackWithWhatWasWritten)
{
    // Eight cells in a column; the storage holds two, the rest live in the scratch file.
    PreviewBitmapCache cache(&storage, {64, 8 * 64}, {64, 64}, FILL);
    for (int cell = 0; cell < 8; ++cell)
        set_pixel(cache, 5, cell * 64 + 7, 0xAB000000u | static_cast<std::uint32_t>(cell));
    cache.release_current_cell();
    EXPECT_LE(storage.get_used_size(), storage.get_limit());
    for (int cell = 0; cell < 8; ++cell)
    {
        EXPECT_EQ(pixel_at(cache, 5, cell * 64 + 7), 0xAB000000u | static_cast<std::uint32_t>(cell)) << cell;
        EXPECT_EQ(pixel_at(cache, 6, cell * 64 + 7), FILL) << cell;
    }
    // The first cells were evicted and restored over their scratch blocks.
    EXPECT_FALSE(cache.get_cell_data(5, 7).bitmap.owns_data());
    cache.release();
}
