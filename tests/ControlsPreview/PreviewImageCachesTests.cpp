#include "Controls/Preview/PreviewImageCaches.h"
#include "BitmapCachePixels.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <cstring>
#include <filesystem>

using namespace Controls;
using ParvaneTest::message_of;
using Zelk::Graphics::BitmapRGBA_F32;
using Zelk::Graphics::IntRect;
using namespace CachePixels;

namespace
{

constexpr std::uint32_t FILL = 0x00102030u;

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
        for (PreviewImageCaches::CachePointer& cache : levels)
            PreviewImageCaches::destroy(cache);
        caches.release_source();
        storage.release();
    }
    // Level 0 of a 64 × 64 image and its first reduced level.
    void make_levels()
    {
        caches.ensure_cache(levels[0], {64, 64});
        caches.ensure_cache(levels[1], {32, 32});
    }
    PVNLib::CacheStorage storage{256 << 20, std::filesystem::temp_directory_path().wstring()};
    int owner = 0;
    PreviewImageCaches caches{&storage, &owner, FILL};
    PreviewImageCaches::FetchSettings opaque{PreviewPixels::FETCH_OPAQUE, {}, false, 1.0};
    PreviewImageCaches::Levels levels;
};

} // namespace

TEST_F(PreviewImageCachesTest, CachesAreMadeEmptiedInPlaceOrReplaced)
{
    caches.ensure_cache(levels[0], {40, 30});
    PreviewBitmapCache* kept = levels[0].get();
    set_pixel(*kept, 3, 3, 7);
    caches.ensure_cache(levels[0], {40, 30});
    EXPECT_EQ(levels[0].get(), kept);
    EXPECT_EQ(pixel_at(*kept, 3, 3), FILL);
    caches.ensure_cache(levels[0], {41, 30});
    EXPECT_EQ(levels[0]->get_wrap_size().width, 41);

    // A kept pair must live in the caches' storage.
    PVNLib::CacheStorage other_storage{16 << 20, std::filesystem::temp_directory_path().wstring()};
    PreviewImageCaches other{&other_storage, &owner, FILL};
    other.ensure_pair(levels[1], levels[2], {40, 30});
    EXPECT_NE(message_of([&] {
                  caches.ensure_pair(levels[1], levels[2], {40, 30});
              }).find(L"has mismatching cache storage"),
              std::wstring::npos);
    caches.ensure_pair(levels[1], levels[2], {20, 15});
    EXPECT_EQ(levels[1]->get_storage(), &storage);
    EXPECT_EQ(levels[2]->get_wrap_size().height, 15);
    other_storage.release();

    caches.ensure_source(0, {40, 30});
    EXPECT_EQ(caches.get_source()[0]->get_wrap_size().height, 30);
    caches.destroy_source(0);
    EXPECT_EQ(caches.get_source()[0], nullptr);
}

TEST_F(PreviewImageCachesTest, BlocksOfAnotherSizeOrStepWriteNothing)
{
    make_levels();
    // A bitmap larger than its rectangle would reach past it: refused before any write.
    const BitmapRGBA_F32 big = solid(48, 48, 1, 0, 0, 1);
    EXPECT_THROW(PreviewImageCaches::fetch_block(*levels[0], block_of(big, {0, 0, 16, 16}), opaque, &owner),
                 Zelk::ArgumentError);
    const BitmapRGBA_F32 red = solid(8, 8, 1, 0, 0, 1);
    EXPECT_NE(message_of([&] {
                  PreviewImageCaches::fetch_block(*levels[0], block_of(red, {0, 0, 8, 8}, 1, 3), opaque, &owner);
              }).find(L"Invalid pixel step 3 of a rendered block"),
              std::wstring::npos);
    RenderedBlock empty = block_of(red, {0, 0, 8, 8});
    empty.low_precision = nullptr;
    EXPECT_THROW(PreviewImageCaches::fetch_block(*levels[0], empty, opaque, &owner), Zelk::ArgumentError);
    EXPECT_EQ(pixel_at(*levels[0], 5, 5), FILL);
    EXPECT_EQ(message_of([&] {
                  PreviewImageCaches::check_rect_within({64, 64}, {40, 0, 72, 32}, L"Outside (%i;%i %i;%i) %p.", true,
                                                        nullptr);
              }).substr(0, 21),
              L"Outside (40;0 72;32) ");
}

TEST_F(PreviewImageCachesTest, AProgressivePassShowsSquaresUntilTheFinalPixels)
{
    caches.ensure_cache(levels[0], {16, 16});
    BitmapRGBA_F32 pass = solid(8, 8, 0, 0, 0, 1);
    pass.get_row(0)[0].channels[0] = 1.0f; // image (4, 4): the pass's sample for the square 4..7
    pass.get_row(4)[4].channels[1] = 1.0f; // image (8, 8)
    PreviewImageCaches::fetch_block(*levels[0], block_of(pass, {4, 4, 12, 12}, 1, 4), opaque, &owner);
    auto& level0 = *levels[0];
    EXPECT_EQ(pixel_at(level0, 7, 7), rgb(255, 0, 0));
    EXPECT_EQ(pixel_at(level0, 11, 11), rgb(0, 255, 0));
    EXPECT_EQ(pixel_at(level0, 8, 4), rgb(0, 0, 0));
    PreviewImageCaches::fetch_block(*levels[0], block_of(pass, {4, 4, 12, 12}, 1, 1), opaque, &owner);
    EXPECT_EQ(pixel_at(level0, 7, 7), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(level0, 4, 4), rgb(255, 0, 0));
}

TEST_F(PreviewImageCachesTest, ReducedPixelsFoldTheirFourSourcesInOrder)
{
    make_levels();
    set_pixel(*levels[0], 10, 10, rgb(0, 0, 0));
    set_pixel(*levels[0], 11, 10, rgb(0, 0, 0));
    set_pixel(*levels[0], 11, 11, rgb(0, 0, 0));
    set_pixel(*levels[0], 10, 11, rgb(255, 255, 255));
    PreviewImageCaches::rebuild_levels(levels, {10, 10, 12, 12});
    EXPECT_EQ(pixel_at(*levels[1], 5, 5), rgb(128, 128, 128));
    // Only the sources inside the rectangle count.
    set_pixel(*levels[0], 12, 10, rgb(255, 255, 255));
    set_pixel(*levels[0], 13, 10, rgb(0, 0, 0));
    set_pixel(*levels[0], 13, 11, rgb(0, 0, 0));
    PreviewImageCaches::downsample_rect(*levels[1], *levels[0], {13, 10, 14, 12});
    EXPECT_EQ(pixel_at(*levels[1], 6, 5), rgb(0, 0, 0));
}

TEST_F(PreviewImageCachesTest, ImageBlocksAndFillsOfTheSource)
{
    const double blue[4] = {0, 0, 1, 1};
    EXPECT_NE(message_of([&] {
                  caches.fill_source_block(blue, {0, 0, 4, 4}, opaque);
              }).find(L"No preview cache for filter preview"),
              std::wstring::npos);
    caches.ensure_source(0, {32, 32});
    caches.ensure_source(1, {16, 16});
    Zelk::Graphics::BitmapRGBA_U8 bytes(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bytes.get_row(y)[x] = {{10, 20, 30, 255}};
    caches.show_image_block({0, 0, 4, 4}, bytes, opaque);
    EXPECT_EQ(pixel_at(*caches.get_source()[0], 3, 3), rgb(10, 20, 30));
    EXPECT_EQ(pixel_at(*caches.get_source()[1], 1, 1), rgb(10, 20, 30));
    EXPECT_NE(message_of([&] {
                  caches.show_image_block({30, 0, 34, 4}, bytes, opaque);
              }).find(L"Invalid image block dimensions (30;0 34;4)"),
              std::wstring::npos);
    Zelk::Graphics::BitmapRGB_U8 three(4, 4);
    EXPECT_NE(message_of([&] {
                  caches.show_image_block({0, 0, 4, 4}, three, opaque);
              }).find(L"Invalid channel format 0 for image block"),
              std::wstring::npos);

    caches.fill_source_block(blue, {0, 0, 32, 32}, opaque);
    EXPECT_EQ(pixel_at(*caches.get_source()[0], 31, 31), rgb(0, 0, 255));
    EXPECT_EQ(pixel_at(*caches.get_source()[1], 10, 10), rgb(0, 0, 255));
    EXPECT_NE(message_of([&] {
                  caches.fill_source_block(blue, {0, 0, 33, 32}, opaque);
              }).find(L"Invalid fill block dimensions"),
              std::wstring::npos);
}

TEST_F(PreviewImageCachesTest, CopiesNeedTheSameGeometry)
{
    caches.ensure_cache(levels[0], {100, 100});
    caches.ensure_cache(levels[1], {100, 100});
    caches.ensure_cache(levels[2], {50, 50});
    set_pixel(*levels[0], 99, 99, 42);
    PreviewImageCaches::copy_cache(*levels[1], *levels[0]);
    EXPECT_EQ(pixel_at(*levels[1], 99, 99), 42u);
    EXPECT_NE(
        message_of([&] { PreviewImageCaches::copy_cache(*levels[1], *levels[2]); }).find(L"Mismatching cache sizes"),
        std::wstring::npos);
    PreviewBitmapCache other(&storage, {100, 100}, {32, 32}, FILL);
    EXPECT_NE(
        message_of([&] { PreviewImageCaches::copy_cache(*levels[1], other); }).find(L"Mismatching cache cell sizes"),
        std::wstring::npos);
    other.release();
}
