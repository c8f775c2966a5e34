// The preview's channel records: their caches per level, their lookups, the channels they follow, and the
// pixels that rendered blocks, fills, the tiled view's snapshot and the thumbnails put in or take out.
#include "PreviewTestSupport.h"
#include "BitmapCachePixels.h"

#include "support/ExceptionMessage.h"

#include <cstring>

using namespace Controls;
using namespace PreviewTests;
using ParvaneTest::message_of;
using Zelk::Graphics::BitmapRGBA_F32;
using namespace CachePixels;

namespace
{

BitmapRGBA_F32 solid(int width, int height, float r, float g, float b)
{
    BitmapRGBA_F32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x].channels[0] = r, bitmap.get_row(y)[x].channels[1] = g,
            bitmap.get_row(y)[x].channels[2] = b, bitmap.get_row(y)[x].channels[3] = 1.0f;
    return bitmap;
}

std::uint32_t bitmap_pixel(const BitmapWrapper::PixelBitmap& bitmap, int x, int y)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bitmap.get_row_data(y) + x * 4, 4);
    return value;
}

} // namespace

TEST_F(PreviewFixture, RecordLevelsGoDownWhileBothSidesAreAtLeast32)
{
    EXPECT_NE(message_of([&] { preview->get_image_size(); }).find(L"No preview cache for filter preview"),
              std::wstring::npos);
    struct Case
    {
        int width, height, min_zoom;
        std::vector<std::pair<int, int>> levels;
    };
    for (const Case& c : {Case{100, 100, -4, {{100, 100}, {50, 50}, {25, 25}}},
                          Case{40, 1000, -2, {{40, 1000}, {20, 500}}}, Case{31, 31, 1, {{31, 31}}}})
    {
        preview->set_image_size(c.width, c.height);
        EXPECT_EQ(preview->get_min_zoom_factor(), c.min_zoom);
        ASSERT_EQ(preview->get_channel_caches().size(), 1u);
        const FilterPreview::ChannelCaches& record = preview->get_channel_caches().front();
        for (int level = 0; level < PreviewImageCaches::LEVELS; ++level)
        {
            const bool present = level < static_cast<int>(c.levels.size());
            ASSERT_EQ(record.result[level] != nullptr, present) << c.width << " level " << level;
            EXPECT_EQ(record.tile[level] != nullptr, present);
            EXPECT_EQ(preview->caches().get_source()[level] != nullptr, present);
            if (present)
            {
                EXPECT_EQ(record.result[level]->get_wrap_size().width, c.levels[level].first);
                EXPECT_EQ(record.result[level]->get_wrap_size().height, c.levels[level].second);
                EXPECT_EQ(record.tile[level]->get_wrap_size().height, c.levels[level].second);
            }
        }
    }

    // The same size empties the caches in place.
    PreviewBitmapCache* kept = preview->find_channel_caches(1).result[0].get();
    const std::uint32_t fill = pixel_at(*kept, 3, 3);
    set_pixel(*kept, 3, 3, 7);
    preview->set_image_size(31, 31);
    EXPECT_EQ(preview->find_channel_caches(1).result[0].get(), kept);
    EXPECT_EQ(pixel_at(*kept, 3, 3), fill);
}

// Mask 3 then 5: channel 1 keeps its caches, channel 4 gets new ones at every level, channel 2 goes. The
// lookups of a channel without a record fail, the active one's with its own message.
TEST_F(PreviewFixture, ChannelRecordsFollowTheMaskAndTheLookupsFindThem)
{
    preview->set_image_size(64, 64);
    preview->set_channels(3, 2, L"Two");
    EXPECT_EQ(preview->find_active_channel_caches().channel, 2u);
    PreviewBitmapCache* first = preview->find_channel_caches(1).result[0].get();
    preview->set_channels(5, 2, L"Two");
    EXPECT_EQ(preview->get_channel_mask(), 5u);
    const std::vector<FilterPreview::ChannelCaches>& records = preview->get_channel_caches();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].channel, 1u);
    EXPECT_EQ(records[0].result[0].get(), first);
    EXPECT_EQ(records[1].channel, 4u);
    EXPECT_NE(records[1].result[1], nullptr);
    EXPECT_NE(records[1].tile[1], nullptr);
    EXPECT_NE(records[1].result[2], nullptr);
    EXPECT_EQ(records[1].result[3], nullptr);
    EXPECT_EQ(message_of([&] { preview->find_channel_caches(2); }),
              L"Current channel not found in preview cache storage.");
    EXPECT_EQ(message_of([&] { preview->find_active_channel_caches(); }),
              L"Active channel not found in preview cache storage.");
    preview->set_active_channel(4, L"Four");
    EXPECT_EQ(&preview->find_active_channel_caches(), &records[1]);

    // A record's destruction releases and nulls every cache it holds.
    FilterPreview::ChannelCaches& fourth = preview->find_channel_caches(4);
    FilterPreview::destroy_channel_caches(fourth);
    for (int level = 0; level < PreviewImageCaches::LEVELS; ++level)
        EXPECT_TRUE(fourth.result[level] == nullptr && fourth.tile[level] == nullptr) << level;

    // Without any record the image size has no cache to come from.
    preview->set_channels(0, 1, L"");
    EXPECT_TRUE(preview->get_channel_caches().empty());
    EXPECT_NE(message_of([&] { preview->set_image_size(64, 64); }).find(L"No preview cache for filter preview"),
              std::wstring::npos);
}

TEST_F(PreviewFixture, RenderedBlocksLandInTheirChannelAndTheLevelsBelow)
{
    preview->set_image_size(64, 64);
    preview->set_channels(3, 1, L"");
    preview->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
    const BitmapRGBA_F32 red = solid(32, 32, 1, 0, 0);
    const BitmapRGBA_F32 green = solid(32, 32, 0, 1, 0);
    const std::uint32_t fill = pixel_at(*preview->find_channel_caches(1).result[0], 10, 5);
    preview->fetch_rendered_blocks(FinishedTarget().add(1, {32, 0, 64, 32}, red).add(2, {32, 0, 64, 32}, green).target,
                                   0);
    FilterPreview::ChannelCaches& one = preview->find_channel_caches(1);
    FilterPreview::ChannelCaches& two = preview->find_channel_caches(2);
    EXPECT_EQ(pixel_at(*one.result[0], 40, 5), rgb(255, 0, 0));
    EXPECT_EQ(pixel_at(*one.result[0], 10, 5), fill);
    EXPECT_EQ(pixel_at(*one.result[1], 20, 2), rgb(255, 0, 0));
    EXPECT_EQ(pixel_at(*one.result[1], 10, 2), fill);
    EXPECT_EQ(pixel_at(*two.result[0], 40, 5), rgb(0, 255, 0));
    EXPECT_EQ(pixel_at(*two.result[1], 20, 2), rgb(0, 255, 0));

    // A block outside the image writes nothing; an unknown channel stops the target, the blocks before it stay.
    EXPECT_EQ(message_of([&] {
                  preview->fetch_rendered_blocks(FinishedTarget().add(1, {40, 40, 72, 72}, red).target, 0);
              }).substr(0, 48),
              L"Invalid rendering block dimensions (40;40 72;72)");
    EXPECT_EQ(pixel_at(*one.result[0], 50, 50), fill);
    const BitmapRGBA_F32 blue = solid(8, 8, 0, 0, 1);
    EXPECT_THROW(preview->fetch_rendered_blocks(
                     FinishedTarget().add(1, {0, 0, 8, 8}, blue).add(4, {8, 0, 16, 8}, blue).target, 0),
                 Zelk::StateError);
    EXPECT_EQ(pixel_at(*one.result[0], 2, 2), rgb(0, 0, 255));
}

TEST_F(PreviewFixture, FillsCoverEveryChannelOrTheSource)
{
    preview->set_image_size(32, 32);
    preview->set_channels(3, 1, L"");
    preview->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
    const double blue[4] = {0, 0, 1, 1};
    const std::uint32_t fill = pixel_at(*preview->caches().get_source()[0], 10, 10);
    preview->fill_block(blue, {0, 0, 32, 32}, false);
    for (const std::uint64_t channel : {1u, 2u})
    {
        EXPECT_EQ(pixel_at(*preview->find_channel_caches(channel).result[0], 31, 31), rgb(0, 0, 255));
        EXPECT_EQ(pixel_at(*preview->find_channel_caches(channel).result[1], 10, 10), rgb(0, 0, 255));
    }
    EXPECT_EQ(pixel_at(*preview->caches().get_source()[0], 10, 10), fill);
    EXPECT_NE(message_of([&] {
                  preview->fill_block(blue, {0, 0, 33, 32}, false);
              }).find(L"Invalid fill block dimensions (0;0 33;32) in filter preview"),
              std::wstring::npos);
    preview->fill_block(blue, {0, 0, 8, 8}, true);
    EXPECT_EQ(pixel_at(*preview->caches().get_source()[0], 7, 7), rgb(0, 0, 255));
}

TEST_F(PreviewFixture, TheTiledViewSnapshotsEveryPresentLevel)
{
    preview->set_image_size(100, 100);
    FilterPreview::ChannelCaches& record = preview->find_channel_caches(1);
    set_pixel(*record.result[0], 99, 99, 42);
    set_pixel(*record.result[2], 24, 24, 43);
    set_pixel(*record.tile[1], 3, 3, 44);
    preview->show_tiled_view();
    EXPECT_TRUE(preview->is_tiled_view());
    EXPECT_EQ(pixel_at(*record.tile[0], 99, 99), 42u);
    EXPECT_EQ(pixel_at(*record.tile[2], 24, 24), 43u);
    EXPECT_EQ(pixel_at(*record.tile[1], 3, 3), pixel_at(*record.result[1], 3, 3));
    EXPECT_EQ(record.tile[3], nullptr);
}

TEST_F(PreviewFixture, ThumbnailsTakeTheLevelThatStillFills)
{
    preview->set_image_size(1000, 500);
    FilterPreview::ChannelCaches& record = preview->find_channel_caches(1);
    EXPECT_EQ(preview->thumbnail_level(record, 100, 80), 3);
    set_pixel(*record.result[3], 0, 17, 77);
    set_pixel(*record.result[3], 99, 0, 78);
    BitmapWrapper thumb;
    thumb.create({100, 80}, 1);
    preview->draw_channel_thumbnail(thumb, 1);
    EXPECT_EQ(bitmap_pixel(thumb.get_bitmap(), 0, 17), 77u);
    EXPECT_EQ(bitmap_pixel(thumb.get_bitmap(), 0, 62 + 17), 77u); // the 62 rows of the level repeat
    EXPECT_EQ(bitmap_pixel(thumb.get_bitmap(), 99, 0), 78u);

    // A narrower image is enlarged by whole factors into the thumbnail's top left.
    preview->set_image_size(40, 30);
    set_pixel(*preview->find_channel_caches(1).result[0], 39, 29, 5);
    BitmapWrapper small;
    small.create({100, 80}, 1);
    BitmapWrapper::PixelBitmap& pixels = small.get_bitmap();
    for (int y = 0; y < 80; ++y)
        std::memset(pixels.get_row_data(y), 0xEE, 100 * 4);
    preview->draw_thumbnail(small);
    EXPECT_EQ(bitmap_pixel(pixels, 79, 59), 5u);
    EXPECT_EQ(bitmap_pixel(pixels, 78, 58), 5u);
    EXPECT_EQ(bitmap_pixel(pixels, 80, 59), 0xEEEEEEEEu); // outside the 80 × 60 area
    EXPECT_EQ(message_of([&] { preview->draw_channel_thumbnail(small, 2); }),
              L"Current channel not found in preview cache storage.");
    thumb.release();
    small.release();
}
