#include "Controls/Preview/PreviewImageCaches.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

using namespace Controls;
using ParvaneTest::message_of;
using Zelk::Graphics::BitmapRGBA_F32;
using Zelk::Graphics::IntRect;

namespace
{

constexpr std::uint32_t FILL = 0x00102030u;

std::uint32_t pixel_at(PreviewBitmapCache& cache, int x, int y)
{
    PreviewBitmapCache::CellData& cell = cache.get_cell_data(x, y);
    std::uint32_t value = 0;
    std::memcpy(&value, cell.bitmap.get_row_data(y - cell.rect.top) + (x - cell.rect.left) * 4, 4);
    return value;
}

void set_pixel(PreviewBitmapCache& cache, int x, int y, std::uint32_t value)
{
    PreviewBitmapCache::CellData& cell = cache.get_cell_data_for_writing(x, y);
    std::memcpy(cell.bitmap.get_row_data(y - cell.rect.top) + (x - cell.rect.left) * 4, &value, 4);
}

std::uint32_t rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

BitmapRGBA_F32 solid(int width, int height, float r, float g, float b, float a)
{
    BitmapRGBA_F32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x].channels[0] = r, bitmap.get_row(y)[x].channels[1] = g,
            bitmap.get_row(y)[x].channels[2] = b, bitmap.get_row(y)[x].channels[3] = a;
    return bitmap;
}

RenderedBlock block_of(const BitmapRGBA_F32& bitmap, IntRect rect, std::uint64_t channel = 1, int step = 1)
{
    RenderedBlock block;
    block.channel = channel;
    block.rect = rect;
    block.low_precision = &bitmap;
    block.pixel_step = step;
    return block;
}

class PreviewImageCachesTest : public ::testing::Test
{
protected:
    ~PreviewImageCachesTest() override
    {
        caches.release();
        storage.release();
    }
    PVNLib::CacheStorage storage{256 << 20, std::filesystem::temp_directory_path().wstring()};
    int owner = 0;
    PreviewImageCaches caches{&storage, &owner, FILL};
    PreviewImageCaches::FetchSettings opaque{PreviewPixels::FETCH_OPAQUE, {}, false, 1.0};
};

} // namespace

TEST_F(PreviewImageCachesTest, LevelsGoDownWhileBothSidesAreAtLeast32)
{
    EXPECT_NE(message_of([&] { caches.get_image_size(); }).find(L"No preview cache for filter preview"),
              std::wstring::npos);
    struct Case
    {
        int width, height, min_zoom;
        std::vector<std::pair<int, int>> levels;
    };
    for (const Case& c : {Case{100, 100, -4, {{100, 100}, {50, 50}, {25, 25}}},
                          Case{40, 1000, -2, {{40, 1000}, {20, 500}}}, Case{31, 31, 1, {{31, 31}}}})
    {
        EXPECT_EQ(caches.set_image_size(c.width, c.height), c.min_zoom);
        const auto& record = caches.get_records().front();
        for (int level = 0; level < PreviewImageCaches::LEVELS; ++level)
        {
            const bool present = level < static_cast<int>(c.levels.size());
            ASSERT_EQ(record.result[level] != nullptr, present) << c.width << " level " << level;
            EXPECT_EQ(record.tile[level] != nullptr, present);
            EXPECT_EQ(caches.get_source()[level] != nullptr, present);
            if (present)
            {
                EXPECT_EQ(record.result[level]->get_wrap_size().width, c.levels[level].first);
                EXPECT_EQ(record.result[level]->get_wrap_size().height, c.levels[level].second);
            }
        }
    }

    // The same size empties the caches in place.
    PreviewBitmapCache* kept = caches.get_records().front().result[0].get();
    set_pixel(*kept, 3, 3, 7);
    caches.set_image_size(31, 31);
    EXPECT_EQ(caches.get_records().front().result[0].get(), kept);
    EXPECT_EQ(pixel_at(*kept, 3, 3), FILL);
}

TEST_F(PreviewImageCachesTest, ChannelRecordsFollowTheMask)
{
    caches.set_image_size(64, 64);
    caches.set_channels(3);
    PreviewBitmapCache* first = caches.find_channel_caches(1).result[0].get();
    caches.set_channels(5);
    ASSERT_EQ(caches.get_records().size(), 2u);
    EXPECT_EQ(caches.get_records()[0].channel, 1u);
    EXPECT_EQ(caches.get_records()[0].result[0].get(), first);
    EXPECT_EQ(caches.get_records()[1].channel, 4u);
    EXPECT_NE(caches.get_records()[1].result[1], nullptr);
    EXPECT_EQ(message_of([&] { caches.find_channel_caches(2); }),
              L"Current channel not found in preview cache storage.");
    EXPECT_EQ(message_of([&] { caches.find_active_channel_caches(2); }),
              L"Active channel not found in preview cache storage.");
}

TEST_F(PreviewImageCachesTest, RenderedBlocksLandInTheirChannelAndTheLevelsBelow)
{
    caches.set_image_size(64, 64);
    const BitmapRGBA_F32 red = solid(32, 32, 1, 0, 0, 1);
    const auto last = caches.fetch_rendered_blocks({block_of(red, {32, 0, 64, 32})}, opaque);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->left, 32);
    auto& record = caches.get_records().front();
    EXPECT_EQ(pixel_at(*record.result[0], 40, 5), rgb(255, 0, 0));
    EXPECT_EQ(pixel_at(*record.result[0], 10, 5), FILL);
    EXPECT_EQ(pixel_at(*record.result[1], 20, 2), rgb(255, 0, 0));
    EXPECT_EQ(pixel_at(*record.result[1], 10, 2), FILL);

    EXPECT_FALSE(caches.fetch_rendered_blocks({}, opaque).has_value());
}

TEST_F(PreviewImageCachesTest, BlocksOutsideTheImageOrOfAnotherSizeWriteNothing)
{
    caches.set_image_size(64, 64);
    const BitmapRGBA_F32 red = solid(32, 32, 1, 0, 0, 1);
    EXPECT_EQ(message_of([&] {
                  caches.fetch_rendered_blocks({block_of(red, {40, 0, 72, 32})}, opaque);
              }).substr(0, 47),
              L"Invalid rendering block dimensions (40;0 72;32)");
    // A bitmap larger than its rectangle would reach past it: refused before any write.
    const BitmapRGBA_F32 big = solid(48, 48, 1, 0, 0, 1);
    EXPECT_THROW(caches.fetch_rendered_blocks({block_of(big, {0, 0, 16, 16})}, opaque), Zelk::ArgumentError);
    auto& record = caches.get_records().front();
    EXPECT_EQ(pixel_at(*record.result[0], 20, 20), FILL);
    EXPECT_EQ(pixel_at(*record.result[0], 5, 5), FILL);

    // An unknown channel stops the target; blocks before it stay.
    const BitmapRGBA_F32 green = solid(8, 8, 0, 1, 0, 1);
    EXPECT_THROW(
        caches.fetch_rendered_blocks({block_of(green, {0, 0, 8, 8}), block_of(green, {8, 0, 16, 8}, 2)}, opaque),
        Zelk::StateError);
    EXPECT_EQ(pixel_at(*record.result[0], 2, 2), rgb(0, 255, 0));
}

TEST_F(PreviewImageCachesTest, AProgressivePassShowsSquaresUntilTheFinalPixels)
{
    caches.set_image_size(16, 16);
    BitmapRGBA_F32 pass = solid(8, 8, 0, 0, 0, 1);
    pass.get_row(0)[0].channels[0] = 1.0f; // image (4, 4): the pass's sample for the square 4..7
    pass.get_row(4)[4].channels[1] = 1.0f; // image (8, 8)
    caches.fetch_rendered_blocks({block_of(pass, {4, 4, 12, 12}, 1, 4)}, opaque);
    auto& level0 = *caches.get_records().front().result[0];
    EXPECT_EQ(pixel_at(level0, 7, 7), rgb(255, 0, 0));
    EXPECT_EQ(pixel_at(level0, 11, 11), rgb(0, 255, 0));
    EXPECT_EQ(pixel_at(level0, 8, 4), rgb(0, 0, 0));
    caches.fetch_rendered_blocks({block_of(pass, {4, 4, 12, 12}, 1, 1)}, opaque);
    EXPECT_EQ(pixel_at(level0, 7, 7), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(level0, 4, 4), rgb(255, 0, 0));
}

TEST_F(PreviewImageCachesTest, ReducedPixelsFoldTheirFourSourcesInOrder)
{
    caches.set_image_size(64, 64);
    auto& record = caches.get_records().front();
    set_pixel(*record.result[0], 10, 10, rgb(0, 0, 0));
    set_pixel(*record.result[0], 11, 10, rgb(0, 0, 0));
    set_pixel(*record.result[0], 11, 11, rgb(0, 0, 0));
    set_pixel(*record.result[0], 10, 11, rgb(255, 255, 255));
    PreviewImageCaches::rebuild_levels(record.result, {10, 10, 12, 12});
    EXPECT_EQ(pixel_at(*record.result[1], 5, 5), rgb(128, 128, 128));
    // Only the sources inside the rectangle count.
    set_pixel(*record.result[0], 12, 10, rgb(255, 255, 255));
    set_pixel(*record.result[0], 13, 10, rgb(0, 0, 0));
    set_pixel(*record.result[0], 13, 11, rgb(0, 0, 0));
    PreviewImageCaches::downsample_rect(*record.result[1], *record.result[0], {13, 10, 14, 12});
    EXPECT_EQ(pixel_at(*record.result[1], 6, 5), rgb(0, 0, 0));
}

TEST_F(PreviewImageCachesTest, ImageBlocksAndFills)
{
    caches.set_image_size(32, 32);
    Zelk::Graphics::BitmapRGBA_U8 bytes(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bytes.get_row(y)[x] = {{10, 20, 30, 255}};
    caches.show_image_block({0, 0, 4, 4}, bytes, opaque);
    EXPECT_EQ(pixel_at(*caches.get_source()[0], 3, 3), rgb(10, 20, 30));
    EXPECT_NE(message_of([&] {
                  caches.show_image_block({30, 0, 34, 4}, bytes, opaque);
              }).find(L"Invalid image block dimensions (30;0 34;4)"),
              std::wstring::npos);
    Zelk::Graphics::BitmapRGB_U8 three(4, 4);
    EXPECT_NE(message_of([&] {
                  caches.show_image_block({0, 0, 4, 4}, three, opaque);
              }).find(L"Invalid channel format 0 for image block"),
              std::wstring::npos);

    const double blue[4] = {0, 0, 1, 1};
    caches.fill_block(blue, {0, 0, 32, 32}, false, opaque);
    EXPECT_EQ(pixel_at(*caches.get_records().front().result[0], 31, 31), rgb(0, 0, 255));
    EXPECT_EQ(pixel_at(*caches.get_records().front().result[0], 10, 10), rgb(0, 0, 255));
    EXPECT_NE(message_of([&] {
                  caches.fill_block(blue, {0, 0, 33, 32}, false, opaque);
              }).find(L"Invalid fill block dimensions"),
              std::wstring::npos);
}

TEST_F(PreviewImageCachesTest, TileSnapshotsCopyEveryPresentLevel)
{
    caches.set_image_size(100, 100);
    auto& record = caches.get_records().front();
    set_pixel(*record.result[0], 99, 99, 42);
    set_pixel(*record.result[2], 24, 24, 43);
    caches.copy_results_to_tiles();
    EXPECT_EQ(pixel_at(*record.tile[0], 99, 99), 42u);
    EXPECT_EQ(pixel_at(*record.tile[2], 24, 24), 43u);
    EXPECT_EQ(record.tile[3], nullptr);

    EXPECT_NE(message_of([&] {
                  PreviewImageCaches::copy_cache(*record.tile[0], *record.result[1]);
              }).find(L"Mismatching cache sizes"),
              std::wstring::npos);
    PreviewBitmapCache other(&storage, {100, 100}, {32, 32}, FILL);
    EXPECT_NE(message_of([&] {
                  PreviewImageCaches::copy_cache(*record.tile[0], other);
              }).find(L"Mismatching cache cell sizes"),
              std::wstring::npos);
    other.release();
}

TEST_F(PreviewImageCachesTest, ThumbnailsTakeTheLevelThatStillFills)
{
    caches.set_image_size(1000, 500);
    auto& record = caches.get_records().front();
    EXPECT_EQ(caches.thumbnail_level(record, 100, 80), 3);
    set_pixel(*record.result[3], 0, 17, 77);
    set_pixel(*record.result[3], 99, 0, 78);
    Zelk::Graphics::BitmapRGBA_U8 thumb(100, 80);
    caches.draw_channel_thumbnail(thumb, 100, 80, 1);
    const auto at = [&](int x, int y) {
        std::uint32_t value;
        std::memcpy(&value, thumb.get_row_data(y) + x * 4, 4);
        return value;
    };
    EXPECT_EQ(at(0, 17), 77u);
    EXPECT_EQ(at(0, 62 + 17), 77u); // the 62 rows of the level repeat
    EXPECT_EQ(at(99, 0), 78u);

    caches.set_image_size(40, 30);
    set_pixel(*caches.get_records().front().result[0], 39, 29, 5);
    Zelk::Graphics::BitmapRGBA_U8 small(100, 80);
    std::memset(small.get_data(), 0xEE, 100 * 80 * 4);
    caches.draw_channel_thumbnail(small, 100, 80, 1);
    const auto small_at = [&](int x, int y) {
        std::uint32_t value;
        std::memcpy(&value, small.get_row_data(y) + x * 4, 4);
        return value;
    };
    EXPECT_EQ(small_at(79, 59), 5u);
    EXPECT_EQ(small_at(78, 58), 5u);
    EXPECT_EQ(small_at(80, 59), 0xEEEEEEEEu); // outside the 80 × 60 area
    EXPECT_EQ(small_at(0, 0), FILL);
}
