// The colour bitmap cache: item sizes, construction errors and contexts, the three filters with their weights,
// the row readers (rows, turned rows, directed rows, double and float) against direct sampling of the source,
// cells rendered through the renderer, aborted and resumed fills, eviction to a scratch file and back, reads from
// several threads and the region dump.
#include "RenderTestMaps.h"

#include "PVNLib/Graph/ColorBitmapCache.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/CellMemoryPool.h"
#include "PVNLib/Imaging/RenderingSkipped.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using namespace PVNLib;
using ParvaneTests::RenderTestMap;

namespace
{

using Color = std::array<double, 4>;
using PixelD = ColorBitmapCache::HighPrecisionPixel;
using PixelF = ColorBitmapCache::LowPrecisionPixel;

std::wstring temp_folder()
{
    return std::filesystem::temp_directory_path().wstring();
}

// Turns each outcome of a call into text: the message of the expected type E, the message of
// another Zelk exception behind a marker, or a fixed text if nothing is thrown. A failed
// comparison therefore shows what happened instead. The handler for E has to stay first, since a
// handler for a base class before it would take its exceptions.
template <class E>
std::wstring message_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        return L"<other> " + error.get_message();
    }
    return L"<no exception>";
}

// An irregular picture, different in every channel and defined at every integer point.
Color pattern(int32_t x, int32_t y)
{
    // The products are formed in 64 bits; in 32 bits the first would overflow from x = 30 on. As
    // hash may be negative, mod folds the remainder into 0..n-1, for example mod(-3, 10) = 7.
    const int64_t hash = (int64_t{x} * 73856093) ^ (int64_t{y} * 19349663);
    const auto mod = [](int64_t v, int64_t n) { return ((v % n) + n) % n; };
    // Red and alpha stay within 0..1 while green and blue leave it on both sides, so a reader that
    // clamped the wrong channel would be noticed.
    return {static_cast<double>(mod(hash, 1000)) / 999.0, std::sin(x * 0.37) + 0.5 * std::cos(y * 0.21),
            0.01 * x - 0.02 * y, static_cast<double>(mod(int64_t{x} * 7 + int64_t{y} * 3, 10)) / 9.0};
}

// The callback side: fills whole blocks from a colour function and counts the fills. Like the renderer it
// initialises the block's passes, so that the complete state goes with the block into a scratch file.
struct Source
{
    std::function<Color(int32_t, int32_t)> color = pattern;
    // Atomic because threads that read one cache may fill different cells at the same time.
    std::atomic<int> fills{0};

    // The context must point to a Source; the cache hands it through as an untyped pointer.
    static bool fill(RenderingBlock& block, void* context)
    {
        auto& self = *static_cast<Source*>(context);
        ++self.fills;
        // The rectangle is half open and in cache coordinates, while bitmap rows and pixels count
        // from the block's own corner, hence the subtraction of y0 and x0.
        const auto& rect = block.get_rectangle();
        for (int32_t y = rect.y0; y < rect.y1; ++y)
            for (int32_t x = rect.x0; x < rect.x1; ++x)
            {
                const Color color = self.color(x, y);
                for (int c = 0; c < 4; ++c)
                {
                    if (block.is_high_precision())
                        block.get_high_precision_bitmap().get_row(y - rect.y0)[x - rect.x0].channels[c] = color[c];
                    else
                        block.get_low_precision_bitmap().get_row(y - rect.y0)[x - rect.x0].channels[c] =
                            static_cast<float>(color[c]);
                }
            }
        // A block that has its passes already keeps them. A fill that sets up other passes first,
        // as the test of unfinished cells does, relies on this.
        if (!block.is_initialized())
            block.initialize_passes(RENDER_PASS_FULL_RESOLUTION, RENDER_PASS_FULL_RESOLUTION);
        block.set_complete(true);
        return true;
    }
};

// Direct sampling of the source as the filters define it, independent of the cache.
struct Reference
{
    std::function<Color(int32_t, int32_t)> color = pattern;
    int32_t mode = 1;
    bool high = true;
    // A width of 0 turns wrapping off on both axes; the height is not looked at on its own.
    int32_t wrap_width = 0;
    int32_t wrap_height = 0;
    double scale_x = 1.0;
    double scale_y = 1.0;

    // A coordinate inside 0..n-1 is kept as it is; only one outside is folded and then scaled,
    // with the fraction dropped. With n = 100 and scale 0.5, c = 47 stays 47, while c = -5 becomes
    // 95 and then 47.
    static int32_t fold(int32_t c, int32_t n, double scale)
    {
        if (c >= 0 && c < n)
            return c;
        return static_cast<int32_t>((((c % n) + n) % n) * scale);
    }

    // For a float cache the value is rounded to float before any filter sees it, as the cells
    // store it.
    Color pixel(int32_t x, int32_t y) const
    {
        if (wrap_width != 0)
        {
            x = fold(x, wrap_width, scale_x);
            y = fold(y, wrap_height, scale_y);
        }
        Color value = color(x, y);
        if (!high)
            for (double& c : value)
                c = static_cast<float>(c);
        return value;
    }

    // Takes an output pixel's centre into cache coordinates, where pixel centres lie at whole
    // numbers. With sx = 0.5, x = 3 gives u = 3.5 * 0.5 - 0.5 = 1.25, a quarter of the way from
    // column 1 to column 2. The filter then mixes pixels around (u, v).
    Color sample(int32_t x, int32_t y, double sx, double sy) const
    {
        const double u = (x + 0.5) * sx - 0.5;
        const double v = (y + 0.5) * sy - 0.5;
        Color result{};
        if (mode == 0)
        {
            // Nearest can return at once: pixel() has already rounded the value to float where
            // needed, and no arithmetic follows.
            result = pixel(static_cast<int32_t>(std::nearbyint(u)), static_cast<int32_t>(std::nearbyint(v)));
            return result;
        }
        // A plain cast would truncate towards zero and be wrong left of the origin: u = -0.25
        // needs i = -1 and fx = 0.75, not 0 and -0.25.
        const auto i = static_cast<int32_t>(std::floor(u));
        const auto j = static_cast<int32_t>(std::floor(v));
        const double fx = u - i;
        const double fy = v - j;
        if (mode == 1)
        {
            const Color p00 = pixel(i, j), p10 = pixel(i + 1, j), p01 = pixel(i, j + 1), p11 = pixel(i + 1, j + 1);
            for (int c = 0; c < 4; ++c)
            {
                const double top = p00[c] + (p10[c] - p00[c]) * fx;
                const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
                result[c] = top + (bottom - top) * fy;
            }
        }
        else
        {
            // The four uniform cubic B-spline weights, for the pixels i-1 to i+2. They add up to 1
            // for every t, so a constant picture stays constant; at t = 0.5 they are 1/48, 23/48,
            // 23/48 and 1/48.
            const auto weights = [](double t) {
                return std::array<double, 4>{(1 - t) * (1 - t) * (1 - t) / 6, (3 * t * t * t - 6 * t * t + 4) / 6,
                                             (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, t * t * t / 6};
            };
            const auto wx = weights(fx);
            const auto wy = weights(fy);
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                {
                    const Color p = pixel(i - 1 + k, j - 1 + r);
                    for (int c = 0; c < 4; ++c)
                        result[c] += p[c] * wx[k] * wy[r];
                }
            // The comparison is false for NaN, so a NaN alpha becomes 0 here, while the other
            // three channels keep NaN.
            result[3] = result[3] > 0 ? std::min(result[3], 1.0) : 0.0;
        }
        // The weighted sum was formed in double and is rounded once more, as the result of a float
        // cache is.
        if (!high)
            for (double& c : result)
                c = static_cast<float>(c);
        return result;
    }

    // Expected value of a directed row at a point between output pixels: a bilinear mix of four
    // samples that have each been through the cache's filter already. For px = 2.25 and py = 1 it
    // is 0.75 * sample(2, 1) + 0.25 * sample(3, 1). The filter is thus applied first and the
    // direction second; swapping the two gives other values.
    Color directed(double px, double py, double sx, double sy) const
    {
        const auto i = static_cast<int32_t>(std::floor(px));
        const auto j = static_cast<int32_t>(std::floor(py));
        const double fx = px - i;
        const double fy = py - j;
        const Color p00 = sample(i, j, sx, sy), p01 = sample(i, j + 1, sx, sy);
        const Color p11 = sample(i + 1, j + 1, sx, sy), p10 = sample(i + 1, j, sx, sy);
        Color result;
        for (int c = 0; c < 4; ++c)
        {
            const double top = p00[c] + (p10[c] - p00[c]) * fx;
            const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
            result[c] = top + (bottom - top) * fy;
        }
        return result;
    }
};

// Widens float channels to double without loss, so one comparison serves both pixel types.
template <class Pixel>
Color color_of(const Pixel& pixel)
{
    return {pixel.channels[0], pixel.channels[1], pixel.channels[2], pixel.channels[3]};
}

// Float results carry float rounding (twice for a directed mix of float samples).
void expect_color_near(const Color& actual, const Color& expected, bool exact_doubles)
{
    for (int c = 0; c < 4; ++c)
    {
        // The tolerance is absolute near zero and relative for large values: an expected 9 in
        // float allows 4e-5, an expected 0 allows 4e-6.
        const double tolerance = (exact_doubles ? 1e-12 : 4e-6) * (1.0 + std::fabs(expected[c]));
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
    }
}

class ColorBitmapCacheTest : public ::testing::Test
{
protected:
    // The storage must outlive the caches registered with it, so each test releases its cache
    // before this runs.
    ~ColorBitmapCacheTest() override { storage.release(); }

    CacheStorage storage{64u << 20, temp_folder()};
};

} // namespace

TEST_F(ColorBitmapCacheTest, ItemSizesAndScratchBlocks)
{
    struct Case
    {
        int32_t width, height;
        bool high;
        uint64_t size;
    };
    // The sizes add up as 20 bytes of state, 16 bytes (float) or 32 bytes (double) a pixel, and
    // one bit a pixel in words of 4 bytes. For 128 x 128 floats: 20 + 262144 + 2048 = 264212. A
    // single pixel still takes a whole word, 20 + 16 + 4 = 40, and 33 pixels take two. The last
    // case is beyond 32 bits, so the sum has to be formed in 64.
    for (const Case& c : {Case{128, 128, false, 264212}, Case{128, 128, true, 526356}, Case{1, 1, false, 40},
                          Case{33, 1, true, 20 + 32 * 33 + 8}, Case{20000, 20000, true, 12850000020ull}})
        EXPECT_EQ(ColorBitmapCache::get_item_size(c.width, c.height, c.high), c.size) << c.width << "x" << c.height;

    // A scratch block of a cell that large cannot be addressed: refused, nothing registered.
    Source source;
    EXPECT_EQ(
        message_of<Zelk::ArgumentError>([&] {
            // After the context and the options come the two scales, the precision (true for
            // double), the cell size, the wrap size (0 for none), the scratch file and the
            // sampling mode. The constructor throws here, so there is no object to release, and
            // the pixels alone would take 3.2e9 bytes.
            ColorBitmapCache cache(&storage, &Source::fill, &source, {}, 1, 1, true, {10000, 10000}, {0, 0}, true, 1);
        }),
        L"Invalid cell size (10000;10000).");
    EXPECT_EQ(storage.get_item_count(), 0u);
}

// The cell data operations that the bitmap cache calls on a scratch block's buffer.
struct CellDataCache : ColorBitmapCache
{
    using ColorBitmapCache::ColorBitmapCache;
    using ColorBitmapCache::free_cell_data;
    using ColorBitmapCache::restore_cell_data;
    using ColorBitmapCache::save_cell_state;
};

TEST_F(ColorBitmapCacheTest, ScratchBlocksStartWithTheCellState)
{
    // Copies the bytes out instead of casting the pointer, which keeps the read valid for any
    // offset.
    const auto int_at = [](const uint8_t* bytes, std::size_t offset) {
        int32_t value = 0;
        std::memcpy(&value, bytes + offset, sizeof(value));
        return value;
    };
    for (bool high : {false, true})
    {
        SCOPED_TRACE(high);
        Source source;
        CellDataCache cache(&storage, &Source::fill, &source, {}, 1, 1, high, {4, 4}, {0, 0}, true, 0);
        // A buffer placed as the scratch file places it: the pixels after the 20-byte state are aligned.
        std::vector<uint64_t> words(ColorBitmapCache::get_item_size(4, 4, high) / 8 + 2, 0);
        // The words are aligned to 8 bytes, so a start at 4 puts the pixels at 4 + 20 = 24, again
        // a multiple of 8. The two spare words make up for the division rounding down and for this
        // shift: a double cell needs 4 + 536 = 540 bytes and has 69 * 8 = 552.
        uint8_t* buffer = reinterpret_cast<uint8_t*>(words.data()) + 4;
        auto* block = static_cast<RenderingBlock*>(cache.restore_cell_data({0, 0, 4, 4}, buffer, true));
        const void* pixels = high ? static_cast<const void*>(block->get_high_precision_bitmap().get_row(0))
                                  : static_cast<const void*>(block->get_low_precision_bitmap().get_row(0));
        // The block works directly on the buffer; its pixels are not a copy. A state of zeros
        // reads back as a block that is not initialised.
        EXPECT_EQ(pixels, buffer + 20);
        EXPECT_FALSE(block->is_initialized());

        // The values differ from one another as far as possible, so that two fields swapped in
        // saving or restoring do not cancel out unnoticed.
        block->initialize_passes(4, 1);
        block->set_current_pass(3);
        block->set_current_pass_complete(true);
        block->set_full_resolution_complete(false);
        block->set_complete(true);
        block->set_scanline_count(2);
        cache.save_cell_state(block, buffer);
        // The stored state is four 32-bit integers, the scanline count, the current pass, the
        // start pass and the end pass, followed by four flag bytes. The zero at byte 18 is the
        // full-resolution flag, the only one set to false above. A change of this order must be
        // made in saving and restoring alike.
        EXPECT_EQ(int_at(buffer, 0), 2);
        EXPECT_EQ(int_at(buffer, 4), 3);
        EXPECT_EQ(int_at(buffer, 8), 4);
        EXPECT_EQ(int_at(buffer, 12), 1);
        EXPECT_EQ((std::vector<int>{buffer[16], buffer[17], buffer[18], buffer[19]}), (std::vector<int>{1, 1, 0, 1}));
        cache.free_cell_data(block);

        // The first block is gone, so everything checked from here on can only come from the bytes
        // in the buffer.
        block = static_cast<RenderingBlock*>(cache.restore_cell_data({0, 0, 4, 4}, buffer, true));
        EXPECT_TRUE(block->is_initialized());
        EXPECT_EQ(block->get_start_pass(), 4);
        EXPECT_EQ(block->get_end_pass(), 1);
        EXPECT_EQ(block->get_current_pass(), 3);
        EXPECT_TRUE(block->is_current_pass_complete());
        EXPECT_FALSE(block->is_full_resolution_complete());
        EXPECT_TRUE(block->is_complete());
        EXPECT_EQ(block->get_scanline_count(), 2u);
        cache.free_cell_data(block);
        cache.release();
    }
}

TEST_F(ColorBitmapCacheTest, CallbackIsRequiredAndOwnsTheContext)
{
    // The missing callback is refused in the constructor, before the cache registers anything with
    // the storage.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  ColorBitmapCache cache(&storage, nullptr, nullptr, {}, 1, 1, false, {16, 16}, {64, 64}, true, 1);
              }),
              L"No callback specified for color bitmap cache.");
    EXPECT_EQ(storage.get_item_count(), 0u);

    Source first, second;
    ColorBitmapCache cache(&storage, &Source::fill, &first, {}, 1, 1, false, {16, 16}, {0, 0}, false, 1);
    EXPECT_EQ(cache.get_context(), &first);
    // No cell has been filled yet, so the context set here is the one that the first fill
    // receives; the first source must stay untouched.
    cache.set_context(&second);
    double color[4];
    cache.get_color(color, 3, 4, false);
    EXPECT_EQ(first.fills, 0);
    EXPECT_EQ(second.fills, 1);
    // The filled cell stays in the storage until the cache is released, so the count can be 0 only
    // after this call.
    cache.release();
    EXPECT_EQ(storage.get_item_count(), 0u);
}

// Every reader against direct sampling of the source: each mode and precision, full and reduced resolution,
// unwrapped and wrapped, from cell-aligned and unaligned starts, at two caller scales.
TEST_F(ColorBitmapCacheTest, RowReadersEqualDirectSampling)
{
    struct Layout
    {
        double scale_x, scale_y;
        int32_t wrap_width, wrap_height;
    };
    const Layout layouts[] = {{1, 1, 0, 0}, {0.5, 0.75, 0, 0}, {1, 1, 100, 60}, {0.5, 0.75, 100, 60}};
    // With cells of 16 x 16 the first two starts lie on cell corners, the others do not, and two
    // have a negative coordinate. From (95, 58) a row of 40 runs past the wrap width of 100, and
    // the B-spline at scale 1 also needs row 60, which folds to row 0.
    const std::array<int32_t, 2> starts[] = {{0, 0}, {32, 16}, {-21, 5}, {7, -3}, {95, 58}};
    const std::array<double, 2> caller_scales[] = {{1, 1}, {0.5, 2}};
    // The last direction is not of unit length: it steps half an output pixel at a time along the
    // row.
    const std::array<double, 2> directions[] = {{1, 0}, {0.8, 0.6}, {-0.6, 0.8}, {0.5, 0}};
    constexpr std::size_t run = 40;

    for (int32_t mode : {0, 1, 2})
        for (bool high : {true, false})
            for (const Layout& layout : layouts)
            {
                Source source;
                // Each combination gets a new cache over the shared storage, and release() at the
                // end of the loop body drops its cells before the next one starts.
                ColorBitmapCache cache(&storage, &Source::fill, &source, {}, layout.scale_x, layout.scale_y, high,
                                       {16, 16}, {layout.wrap_width, layout.wrap_height}, false, mode);
                const Reference reference{pattern,        mode,          high, layout.wrap_width, layout.wrap_height,
                                          layout.scale_x, layout.scale_y};
                for (const auto& start : starts)
                    for (const auto& caller : caller_scales)
                    {
                        SCOPED_TRACE(testing::Message()
                                     << "mode " << mode << " high " << high << " scale " << layout.scale_x << " wrap "
                                     << layout.wrap_width << " start " << start[0] << "," << start[1] << " caller "
                                     << caller[0] << "," << caller[1]);
                        // A reader is given the caller's scale, so one output pixel spans the
                        // cache's scale divided by the caller's. A cache at 0.5 read by a caller
                        // at 0.5 steps one cache pixel; a cache at 0.75 read by a caller at 2
                        // steps 0.375.
                        const double sx = layout.scale_x / caller[0];
                        const double sy = layout.scale_y / caller[1];
                        const bool wrapped = layout.wrap_width != 0;
                        const auto fold = [](int32_t c, int32_t n) { return ((c % n) + n) % n; };
                        std::vector<PixelD> doubles(run);
                        std::vector<PixelF> floats(run);

                        cache.read_row(doubles.data(), doubles.data() + run, start[0], start[1], caller[0], caller[1]);
                        cache.read_row_float(floats.data(), floats.data() + run, start[0], start[1], caller[0],
                                             caller[1]);
                        for (std::size_t k = 0; k < run; ++k)
                        {
                            // In a wrapped cache the output position is folded first, and pixel()
                            // then folds the filter's neighbours that lie beyond the edge.
                            int32_t x = start[0] + static_cast<int32_t>(k), y = start[1];
                            if (wrapped)
                                x = fold(x, layout.wrap_width), y = fold(y, layout.wrap_height);
                            const Color expected = reference.sample(x, y, sx, sy);
                            // Doubles are held to the tight tolerance only if the cells hold
                            // doubles too; floats read from any cache get the wide one.
                            expect_color_near(color_of(doubles[k]), expected, high);
                            expect_color_near(color_of(floats[k]), expected, false);
                        }

                        cache.read_rotated_row(doubles.data(), doubles.data() + run, start[0], start[1], caller[0],
                                               caller[1]);
                        cache.read_rotated_row_float(floats.data(), floats.data() + run, start[0], start[1], caller[0],
                                                     caller[1]);
                        for (std::size_t k = 0; k < run; ++k)
                        {
                            // A turned row runs down a column of the picture: the start's y
                            // selects the column, mirrored, and its x the first row. The start (7,
                            // -3) reads column 3 - 1 = 2 from row 7 downwards.
                            int32_t x = -start[1] - 1, y = start[0] + static_cast<int32_t>(k);
                            if (wrapped)
                                x = fold(x, layout.wrap_width), y = fold(y, layout.wrap_height);
                            const Color expected = reference.sample(x, y, sx, sy);
                            expect_color_near(color_of(doubles[k]), expected, high);
                            expect_color_near(color_of(floats[k]), expected, false);
                        }

                        for (const auto& d : directions)
                        {
                            cache.read_directed_row(doubles.data(), doubles.data() + run, start[0], start[1], caller[0],
                                                    caller[1], d[0], d[1]);
                            cache.read_directed_row_float(floats.data(), floats.data() + run, start[0], start[1],
                                                          caller[0], caller[1], d[0], d[1]);
                            for (std::size_t k = 0; k < run; ++k)
                            {
                                // The centre of the start pixel is turned by the direction and
                                // taken back to pixel coordinates, then each step adds the
                                // direction itself. From (0, 0) along (0.8, 0.6) the points are
                                // (-0.4 + 0.8k, 0.2 + 0.6k). Turning the corner instead of the
                                // centre would shift the whole row by a fraction of a pixel.
                                const double px = (start[0] + 0.5) * d[0] - (start[1] + 0.5) * d[1] - 0.5 + k * d[0];
                                const double py = (start[0] + 0.5) * d[1] + (start[1] + 0.5) * d[0] - 0.5 + k * d[1];
                                const Color expected = reference.directed(px, py, sx, sy);
                                expect_color_near(color_of(doubles[k]), expected, high);
                                expect_color_near(color_of(floats[k]), expected, false);
                            }
                        }
                    }
                // get_color: the pixel itself, or the filtered sample at the cache's own scale.
                for (int32_t y = -3; y < 40; y += 7)
                    for (int32_t x = -5; x < 120; x += 11)
                    {
                        double color[4];
                        cache.get_color(color, x, y, false);
                        // The tight tolerance holds for float caches as well, because the
                        // reference has rounded its own value to float in the same places.
                        expect_color_near({color[0], color[1], color[2], color[3]}, reference.pixel(x, y), true);
                        cache.get_color(color, x, y, true);
                        expect_color_near({color[0], color[1], color[2], color[3]},
                                          reference.sample(x, y, layout.scale_x, layout.scale_y), true);
                    }
                cache.release();
            }
}

// The weights themselves, on a picture with one lit pixel at (5, 7), its column number in green and its row
// number in blue.
TEST_F(ColorBitmapCacheTest, FilterWeights)
{
    Source source;
    double alpha = 1.0;
    // Alpha is captured by reference, so the cases at the end of the test can change it between
    // reads.
    source.color = [&alpha](int32_t x, int32_t y) {
        return Color{x == 5 && y == 7 ? 1.0 : 0.0, static_cast<double>(x), static_cast<double>(y), alpha};
    };
    // Every call builds a new cache and releases it, so no cell filled with an earlier alpha or
    // mode can answer a later one.
    const auto filtered = [&](int32_t mode, double scale, int32_t x, int32_t y) {
        ColorBitmapCache cache(&storage, &Source::fill, &source, {}, scale, scale, true, {16, 16}, {0, 0}, false, mode);
        Color color;
        cache.get_color(color.data(), x, y, true);
        cache.release();
        return color;
    };

    // Bilinear at scale 1 reads the pixel alone; at scale 0.5 output column 3 is u = 1.25.
    EXPECT_EQ(filtered(1, 1, 5, 7)[0], 1.0);
    EXPECT_EQ(filtered(1, 1, 4, 7)[0], 0.0);
    EXPECT_DOUBLE_EQ(filtered(1, 0.5, 3, 0)[1], 1.25);
    // Nearest at scale 0.5: u = -0.25, 0.25, 0.75 give columns 0, 0, 1.
    EXPECT_EQ(filtered(0, 0.5, 0, 0)[1], 0.0);
    EXPECT_EQ(filtered(0, 0.5, 1, 0)[1], 0.0);
    EXPECT_EQ(filtered(0, 0.5, 2, 0)[1], 1.0);
    // B-spline at fraction 0: 1/6, 2/3, 1/6, 0 on each axis.
    EXPECT_DOUBLE_EQ(filtered(2, 1, 5, 7)[0], 4.0 / 9.0);
    // The weight of a pixel is the product of its weights on both axes: 2/3 * 2/3 = 4/9 in the
    // middle, 1/6 * 2/3 = 1/9 beside it and 1/6 * 1/6 = 1/36 diagonally.
    EXPECT_DOUBLE_EQ(filtered(2, 1, 4, 7)[0], 1.0 / 9.0);
    EXPECT_DOUBLE_EQ(filtered(2, 1, 6, 7)[0], 1.0 / 9.0);
    EXPECT_DOUBLE_EQ(filtered(2, 1, 6, 8)[0], 1.0 / 36.0);
    // Column 3 takes in columns 2 to 5, but the last of the four weights is t * t * t / 6 = 0 at
    // fraction 0, so the lit column adds exactly nothing.
    EXPECT_EQ(filtered(2, 1, 3, 7)[0], 0.0);

    // Exact halves of nearest go to the even neighbour: caller scale 0.5 makes u = 0.5, 2.5, 4.5.
    {
        ColorBitmapCache cache(&storage, &Source::fill, &source, {}, 1, 1, true, {16, 16}, {0, 0}, false, 0);
        PixelD row[3];
        cache.read_row(row, row + 3, 0, 0, 0.5, 0.5);
        EXPECT_EQ(row[0].channels[1], 0.0);
        EXPECT_EQ(row[1].channels[1], 2.0);
        EXPECT_EQ(row[2].channels[1], 4.0);
        cache.release();
    }

    // B-spline clamps alpha alone to 0..1; bilinear leaves it.
    struct AlphaCase
    {
        double alpha, bspline, bilinear;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Alpha is the same everywhere and the weights add up to 1, so the filter alone would return
    // it unchanged, and a difference can only come from the clamp. The value 0.25 shows that
    // values inside the range pass through.
    for (const AlphaCase& c : {AlphaCase{1.0000001, 1.0, 1.0000001}, AlphaCase{-0.5, 0.0, -0.5},
                               AlphaCase{0.25, 0.25, 0.25}, AlphaCase{nan, 0.0, nan}})
    {
        alpha = c.alpha;
        EXPECT_DOUBLE_EQ(filtered(2, 1, 5, 7)[3], c.bspline) << c.alpha;
        const double bilinear = filtered(1, 1, 5, 7)[3];
        // NaN is not equal to itself, so an equality check would fail even for the right result.
        if (std::isnan(c.bilinear))
            EXPECT_TRUE(std::isnan(bilinear));
        else
            EXPECT_DOUBLE_EQ(bilinear, c.bilinear) << c.alpha;
    }
}

TEST_F(ColorBitmapCacheTest, UnknownSamplingModeFailsOnTheFirstFilteredRead)
{
    Source source;
    ColorBitmapCache cache(&storage, &Source::fill, &source, {}, 1, 1, false, {16, 16}, {0, 0}, false, 3);
    double color[4];
    // The constructor accepts the mode, and a read of the plain pixel works since it needs no
    // filter. The mode is looked at only when a filter is needed, both by get_color and by the row
    // readers.
    cache.get_color(color, 2, 2, false);
    EXPECT_FLOAT_EQ(static_cast<float>(color[1]), static_cast<float>(pattern(2, 2)[1]));
    const std::wstring message = L"Unexpected sampling mode of ColorBitmapCache.";
    EXPECT_EQ(message_of<Zelk::StateError>([&] { cache.get_color(color, 2, 2, true); }), message);
    PixelF row[2];
    EXPECT_EQ(message_of<Zelk::StateError>([&] { cache.read_row_float(row, row + 2, 0, 0, 1, 1); }), message);
    cache.release();
}

// Where the readers go: the wrap of a row, the column of the turned picture, and directed rows that are rows and
// turned rows; far points of a float cache.
TEST_F(ColorBitmapCacheTest, ReaderPaths)
{
    Source source;
    source.color = [](int32_t x, int32_t y) { return Color{0.0, static_cast<double>(x), static_cast<double>(y), 1}; };
    {
        // Nearest at scale 1 returns the pixel itself, so green and blue of the result name the
        // column and row that were read.
        ColorBitmapCache cache(&storage, &Source::fill, &source, {}, 1, 1, true, {128, 128}, {1000, 700}, false, 0);
        PixelD row[5];
        // Both starts are the same point of a picture 1000 wide, so the rows must be equal and
        // cross its right edge after two pixels.
        for (int32_t start : {998, -2})
        {
            cache.read_row(row, row + 5, start, 3, 1, 1);
            const double expected[] = {998, 999, 0, 1, 2};
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(row[k].channels[1], expected[k]) << start << " " << k;
        }
        cache.read_rotated_row(row, row + 5, 698, 5, 1, 1); // cache points (994, 698), (994, 699), (994, 0) ...
        const double rows[] = {698, 699, 0, 1, 2};
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ(row[k].channels[1], 994.0);
            EXPECT_EQ(row[k].channels[2], rows[k]);
        }
        cache.release();
    }
    // Direction (1, 0) reads the row, (0, 1) the turned row; float caches give magenta far away without reading.
    for (bool high : {true, false})
    {
        Source patterned;
        ColorBitmapCache cache(&storage, &Source::fill, &patterned, {}, 1, 1, high, {16, 16}, {0, 0}, false, 2);
        constexpr std::size_t run = 37;
        std::vector<PixelD> expected(run), actual(run);
        cache.read_row(expected.data(), expected.data() + run, -9, 4, 1, 1);
        // The rows are compared without tolerance, in the float cache too, so these directions
        // must give the very values of the plain readers and not nearly equal ones.
        cache.read_directed_row(actual.data(), actual.data() + run, -9, 4, 1, 1, 1, 0);
        for (std::size_t k = 0; k < run; ++k)
            EXPECT_EQ(color_of(actual[k]), color_of(expected[k])) << high << " row " << k;
        cache.read_rotated_row(expected.data(), expected.data() + run, 3, -11, 1, 1);
        // With y = -11 the turned row lies in column 11 - 1 = 10 and starts in row 3.
        cache.read_directed_row(actual.data(), actual.data() + run, 3, -11, 1, 1, 0, 1);
        for (std::size_t k = 0; k < run; ++k)
            EXPECT_EQ(color_of(actual[k]), color_of(expected[k])) << high << " turned row " << k;
        cache.release();
    }
    {
        Source far;
        ColorBitmapCache cache(&storage, &Source::fill, &far, {}, 1, 1, false, {16, 16}, {0, 0}, false, 1);
        PixelF floats[2];
        cache.read_directed_row_float(floats, floats + 2, 20000000, 0, 1, 1, 1, 0);
        PixelD doubles[1];
        cache.read_directed_row(doubles, doubles + 1, 0, -20000000, 1, 1, 0.6, 0.8);
        for (const Color& color : {color_of(floats[0]), color_of(floats[1]), color_of(doubles[0])})
            EXPECT_EQ(color, (Color{1, 0, 1, 1}));
        // Neither the straight nor the slanted row may touch a cell: no fill has run and the
        // storage holds nothing.
        EXPECT_EQ(far.fills, 0);
        EXPECT_EQ(storage.get_item_count(), 0u);
        cache.release();
    }
}

// Under a byte limit of three cells, swept cells leave the storage: a cache without scratch file fills them again,
// one with a scratch file reads them back without filling; either way the pixels are those of the source.
TEST_F(ColorBitmapCacheTest, EvictedCellsAreFilledAgainOrReadBack)
{
    for (bool high : {true, false})
        for (bool scratch : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "high " << high << " scratch " << scratch);
            // The limit is three whole cells and 100 spare bytes, too few for a fourth.
            CacheStorage small(3 * ColorBitmapCache::get_item_size(16, 16, high) + 100, temp_folder());
            Source source;
            ColorBitmapCache cache(&small, &Source::fill, &source, {}, 1, 1, high, {16, 16}, {0, 0}, scratch, 1);
            const Reference reference{pattern, 1, high};
            // Reads one row in each of 3 * 4 = 12 cells, four times what fits, so cells have to
            // leave while the sweep is still running.
            const auto sweep = [&] {
                for (int32_t y = -16; y < 32; y += 16)
                    for (int32_t x = 0; x < 64; x += 16)
                    {
                        PixelD row[16];
                        cache.read_row(row, row + 16, x, y + 5, 1, 1);
                        for (int k = 0; k < 16; ++k)
                            expect_color_near(color_of(row[k]), reference.sample(x + k, y + 5, 1, 1), high);
                    }
            };
            sweep();
            const int fills = source.fills;
            // Twelve is only the lower bound: a cell that was evicted during the sweep may be
            // needed and filled again.
            EXPECT_GE(fills, 12);
            EXPECT_LE(small.get_used_size(), small.get_limit());
            // Lets go of the cell in hand from the last read, so that the second sweep does not
            // start with it still held.
            cache.release_current_cell();
            sweep();
            if (scratch)
                EXPECT_EQ(source.fills, fills);
            else
                EXPECT_GT(source.fills, fills);
            // The cache goes before the storage that holds its cells; both live only for this
            // combination.
            cache.release();
            EXPECT_EQ(small.get_item_count(), 0u);
            small.release();
        }
}

// Cells that come and go take the memory of those that went: under a byte limit of three cells, a sweep over
// forty cells takes fresh pages for the first few only, the later cells each take an evicted cell's buffer.
TEST_F(ColorBitmapCacheTest, SweptCellsTakeNoFreshMemoryAfterTheFirstCells)
{
    CellMemoryPool& pool = CellMemoryPool::get_instance();
    for (bool high : {true, false})
    {
        SCOPED_TRACE(testing::Message() << "high " << high);
        // The pool serves the whole process. Without this, buffers left by earlier tests could
        // serve the first cells, and the check that they take fresh memory would fail.
        pool.trim();
        CacheStorage small(3 * ColorBitmapCache::get_item_size(64, 64, high) + 100, temp_folder());
        Source source;
        ColorBitmapCache cache(&small, &Source::fill, &source, {}, 1, 1, high, {64, 64}, {0, 0}, false, 1);
        const std::size_t before = pool.get_fresh_bytes_taken();
        std::size_t after_first_cells = 0;
        for (int32_t cell = 0; cell < 40; ++cell)
        {
            PixelD row[64];
            cache.read_row(row, row + 64, cell * 64, 10, 1, 1);
            expect_color_near(color_of(row[7]), pattern(cell * 64 + 7, 10), high);
            // At this point six cells have been read, twice the limit, so buffers of evicted cells
            // are available from here on.
            if (cell == 5)
                after_first_cells = pool.get_fresh_bytes_taken();
        }
        EXPECT_GE(source.fills, 40);
        EXPECT_GT(after_first_cells, before);
        // The six cells may have taken at most a buffer each. The 34 cells after them must add
        // nothing at all, hence the equality that follows.
        EXPECT_LE(after_first_cells - before, 6 * ColorBitmapCache::get_item_size(64, 64, high));
        EXPECT_EQ(pool.get_fresh_bytes_taken(), after_first_cells);
        cache.release();
        small.release();
    }
}

// An unfinished cell keeps its progress through eviction: the state read back is the state written, the
// scanline count included although the flags set before it clear it, and the cell is filled on before it is
// handed out.
TEST_F(ColorBitmapCacheTest, UnfinishedCellsComeBackWithTheirProgress)
{
    for (bool high : {true, false})
    {
        SCOPED_TRACE(high);
        CacheStorage small(2 * ColorBitmapCache::get_item_size(16, 16, high) + 100, temp_folder());
        // Keeps what the second fill of the first cell finds in its block, to be compared after
        // the read.
        struct Progress
        {
            int calls = 0;
            bool seen_initialized = false;
            RenderPass start = 0, end = 0, current = 0;
            bool current_complete = false, full_complete = false;
            uint32_t scanlines = 0;
        } progress;
        // The cell at the origin is left unfinished by its first fill, as an interrupted render leaves it; the
        // other cells are filled at once.
        const auto fill = [](RenderingBlock& block, void* context) {
            // The context is taken by the Progress, so the source of the pattern is a static that
            // the fill can reach without a capture.
            static Source whole;
            auto& self = *static_cast<Progress*>(context);
            if (block.get_rectangle().x0 != 0)
                return Source::fill(block, &whole);
            if (self.calls++ == 0)
            {
                // The passes are set before Source::fill, which leaves an initialised block's
                // passes alone. That call marks the block complete, so the state of an interrupted
                // render has to be written after it, with the scanline count last.
                block.initialize_passes(4, 0);
                Source::fill(block, &whole);
                block.set_complete(false);
                block.set_current_pass(2);
                block.set_full_resolution_complete(false);
                block.set_current_pass_complete(true);
                block.set_scanline_count(8);
                return false;
            }
            self.seen_initialized = block.is_initialized();
            self.start = block.get_start_pass();
            self.end = block.get_end_pass();
            self.current = block.get_current_pass();
            self.current_complete = block.is_current_pass_complete();
            self.full_complete = block.is_full_resolution_complete();
            self.scanlines = block.get_scanline_count();
            block.set_complete(true);
            return true;
        };
        ColorBitmapCache cache(&small, fill, &progress, {}, 1, 1, high, {16, 16}, {0, 0}, true, 0);
        double color[4];
        // The columns 3, 20 and 40 lie in three different cells of width 16, while the storage has
        // room for two.
        const auto visit = [&](int32_t x) { cache.get_color(color, x, 3, false); };
        visit(3);
        visit(20);
        visit(40); // evicts the unfinished cell to its scratch block
        EXPECT_EQ(progress.calls, 1);
        // The question itself must not bring the cell back: the count of calls rises only with the
        // next visit.
        EXPECT_FALSE(cache.has_cell_data(3, 3));
        visit(3);
        EXPECT_EQ(progress.calls, 2);
        EXPECT_TRUE(progress.seen_initialized);
        EXPECT_EQ(progress.start, 4);
        EXPECT_EQ(progress.end, 0);
        EXPECT_EQ(progress.current, 2);
        EXPECT_TRUE(progress.current_complete);
        EXPECT_FALSE(progress.full_complete);
        EXPECT_EQ(progress.scanlines, 8u);
        // The second fill writes no pixels and only marks the cell complete, so the right colour
        // proves that the pixels came back from the scratch block.
        expect_color_near({color[0], color[1], color[2], color[3]}, Reference{pattern, 0, high}.pixel(3, 3), high);
        // Complete now: evicted and read back without another fill.
        visit(20);
        // The two visits push the first cell out once more, this time complete; the count of calls
        // then stays at 2.
        visit(40);
        EXPECT_FALSE(cache.has_cell_data(3, 3));
        visit(3);
        EXPECT_EQ(progress.calls, 2);
        expect_color_near({color[0], color[1], color[2], color[3]}, Reference{pattern, 0, high}.pixel(3, 3), high);
        cache.release();
        small.release();
    }
}

namespace
{

// A gradient map rendered by a renderer whose cache storage holds the caches' cells; the map is prepared by one
// render of its own before a cache renders it.
class ColorBitmapCacheRenderTest : public ParvaneTests::ModelFixture, public ::testing::Test
{
protected:
    ColorBitmapCacheRenderTest()
    {
        // The cast is to a reference, so a component of another type throws here instead of
        // leaving a null pointer for the tests.
        map = &dynamic_cast<RenderTestMap&>(*manager->create_component(L"TestRenderMap", L"source"));
        RenderingSettings settings;
        settings.output_width = 64;
        settings.output_height = 64;
        renderer.set_settings(settings);
        RenderingBlock block(RenderingBlock::Rectangle{0, 0, 1, 1}, true, false);
        RenderTarget target;
        target.add(1, &block);
        // An ASSERT cannot be used in a constructor, so a failed render is recorded and the test
        // goes on. The sampling step is read only after it.
        EXPECT_EQ(renderer.render(target, *map, MapRenderRequest{.prepare_components = true}), RenderResult::done);
        step = renderer.get_sampling_step();
    }
    // The components are released first, while the renderer and the storage that they were
    // rendered with still exist. A new manager takes the place of the released one, because the
    // fixture base is destroyed after this class. The storage goes last, since the renderer holds
    // a pointer to it.
    ~ColorBitmapCacheRenderTest() override
    {
        manager->release();
        manager = std::make_unique<ComponentManager>(dispatcher);
        renderer.release();
        storage.release();
    }

    // Declared before the renderer, which takes its address: members are built in this order and
    // destroyed in reverse.
    CacheStorage storage{64u << 20, temp_folder()};
    Renderer renderer{&storage, nullptr, nullptr, nullptr};
    RenderTestMap* map = nullptr;
    double step = 1.0;
};

} // namespace

// The cells hold the map sampled at the cache pixels' centres; the filters turn the gradient back into the map's
// own value at the output pixel's centre, at full and reduced resolution, with and without supersampling.
TEST_F(ColorBitmapCacheRenderTest, CellsHoldTheRenderedMap)
{
    EXPECT_EQ(step, 1.0);
    struct Case
    {
        bool high;
        double scale;
        int32_t mode;
        int32_t level;
    };
    for (const Case& c : {Case{true, 1, 1, 0}, Case{false, 0.5, 1, 0}, Case{true, 0.5, 2, 0}, Case{false, 1, 2, 0},
                          Case{true, 0.5, 0, 0}, Case{false, 0.5, 1, 2}})
    {
        SCOPED_TRACE(testing::Message() << "high " << c.high << " scale " << c.scale << " mode " << c.mode << " level "
                                        << c.level);
        ColorBitmapCache cache(*map, nullptr, RenderDraftOptions{false, c.level, 0.0}, c.scale, c.scale, false, c.high,
                               {16, 16}, {0, 0}, false, c.mode);
        // A cache built on a map is given no storage of its own but uses that of the renderer
        // which prepared the map.
        EXPECT_EQ(cache.get_storage(), &storage);
        double color[4];
        for (int32_t j = -3; j < 20; j += 5)
            for (int32_t i = -7; i < 30; i += 6)
            {
                cache.get_color(color, i, j, false);
                // The centre of cache pixel i lies at (i + 0.5) / scale on the map: at scale 0.5,
                // pixel 3 covers 6 to 8 and holds 7.
                EXPECT_NEAR(color[0], (i + 0.5) / c.scale, 1e-5);
                EXPECT_NEAR(color[1], (j + 0.5) / c.scale, 1e-5);
                EXPECT_NEAR(color[2], 0.25, 1e-7);
                EXPECT_EQ(color[3], 1.0);
            }
        std::vector<PixelF> row(45);
        for (int32_t y : {-5, 0, 13})
        {
            cache.read_row_float(row.data(), row.data() + row.size(), -20, y, 1, 1);
            for (std::size_t k = 0; k < row.size(); ++k)
            {
                const double x = -20.0 + static_cast<double>(k);
                // Bilinear and B-spline weights reproduce a linear gradient exactly, so the
                // reduced cache still gives the value at the output pixel's own centre.
                double expected_x = x + 0.5, expected_y = y + 0.5;
                if (c.mode == 0)
                {
                    // Nearest cannot interpolate and gives the centre of the cache pixel that it
                    // picks. At scale 0.5, x = 2 gives u = 0.75, so pixel 1 with the value 1.5 /
                    // 0.5 = 3 instead of 2.5.
                    expected_x = (std::nearbyint((x + 0.5) * c.scale - 0.5) + 0.5) / c.scale;
                    expected_y = (std::nearbyint((y + 0.5) * c.scale - 0.5) + 0.5) / c.scale;
                }
                EXPECT_NEAR(row[k].channels[0], expected_x, 2e-5) << k;
                EXPECT_NEAR(row[k].channels[1], expected_y, 2e-5) << k;
                EXPECT_NEAR(row[k].channels[3], 1.0, 1e-6) << k;
            }
        }
        cache.release();
    }
}

// An aborted render passes out of the read as Aborted with the renderer's context, a skipped one as
// RenderingSkipped; the next read renders the cell again and gives the map.
TEST_F(ColorBitmapCacheRenderTest, AbortedAndSkippedRendersAreRenderedAgain)
{
    for (auto interrupt : {RenderTestMap::Interrupt::ABORT, RenderTestMap::Interrupt::SKIP})
    {
        ColorBitmapCache cache(*map, nullptr, RenderDraftOptions{}, 1, 1, false, true, {16, 16}, {0, 0}, false, 1);
        // The sample counter runs on through all renders of the map, so the interruption is set
        // relative to it. Forty samples fall inside the first cell, which has 16 * 16 = 256.
        map->interrupt_at(map->samples + 40, interrupt);
        double color[4];
        bool aborted = false, skipped = false;
        try
        {
            cache.get_color(color, 5, 5, false);
        }
        catch (const Zelk::Threading::ExecutionContext::Aborted& error)
        {
            // The context tells whose abort it was; here it must be that of the fixture's
            // renderer.
            aborted = error.get_context() == &renderer.get_execution_context();
        }
        catch (const RenderingSkipped&)
        {
            skipped = true;
        }
        EXPECT_EQ(aborted, interrupt == RenderTestMap::Interrupt::ABORT);
        EXPECT_EQ(skipped, interrupt == RenderTestMap::Interrupt::SKIP);
        // The context has to be active again before the next read, which renders with the same
        // renderer.
        renderer.get_execution_context().activate();
        // Checks the last column in rows from the top to the bottom of the cell, so rows from
        // before and after the interruption are both covered.
        for (int32_t y = 0; y < 16; y += 5)
        {
            cache.get_color(color, 15, y, false);
            EXPECT_EQ(color[0], 15.5);
            EXPECT_EQ(color[1], y + 0.5);
        }
        cache.release();
    }
}

// With a scratch file, an evicted cell comes back without the renderer; an evicted cell whose render was aborted
// comes back with its finished rows and is rendered on from there.
TEST_F(ColorBitmapCacheRenderTest, ScratchCellsComeBackWithoutRenderingAgain)
{
    CacheStorage small(2 * ColorBitmapCache::get_item_size(16, 16, true) + 100, temp_folder());
    // The cache storage is the renderer's: use a renderer over the small storage for this map.
    Renderer own(&small, nullptr, nullptr, nullptr);
    // Both renderers use the same settings, so the map is sampled at the same points by either of
    // them.
    own.set_settings(renderer.get_settings());
    {
        RenderingBlock block(RenderingBlock::Rectangle{0, 0, 1, 1}, true, false);
        RenderTarget target;
        target.add(1, &block);
        // Preparing the map with this renderer ties it to the small storage, which the cache then
        // picks up. If that fails the rest is pointless, hence the ASSERT.
        ASSERT_EQ(own.render(target, *map, MapRenderRequest{.prepare_components = true}), RenderResult::done);
    }
    {
        ColorBitmapCache cache(*map, nullptr, RenderDraftOptions{}, 1, 1, false, true, {16, 16}, {0, 0}, true, 1);
        EXPECT_EQ(cache.get_storage(), &small);
        double color[4];
        const auto visit = [&](int32_t x) {
            cache.get_color(color, x, 9, false);
            EXPECT_EQ(color[0], x + 0.5);
            EXPECT_EQ(color[1], 9.5);
        };
        const uint64_t before = map->samples;
        // Stops the first cell after 100 of its 256 samples, so part of it is finished and part is
        // not.
        map->interrupt_at(before + 100, RenderTestMap::Interrupt::ABORT);
        EXPECT_THROW(visit(3), Zelk::Threading::ExecutionContext::Aborted);
        own.get_execution_context().activate();
        // Two more cells fill the small storage, which holds only two, so the first one has to
        // leave.
        visit(20);
        visit(40); // evicts the unfinished first cell to its scratch block
        EXPECT_FALSE(cache.has_cell_data(3, 9));
        const uint64_t rendered = map->samples;
        visit(3);
        const uint64_t resumed = map->samples - rendered;
        // Some samples are still needed, which shows that the cell did not come back as complete.
        EXPECT_GT(resumed, 0u);
        EXPECT_LT(resumed, 256u); // the rows finished before the abort are not rendered again
        // Reads every row of the resumed cell, those kept in the scratch block as well as those
        // rendered after it.
        for (int32_t y = 0; y < 16; ++y)
        {
            cache.get_color(color, 0, y, false);
            EXPECT_EQ(color[1], y + 0.5);
        }
        // Complete cells: evicted and read back without a single sample.
        const uint64_t complete = map->samples;
        // Three cells visited in turn under a limit of two keep evicting one another, so each
        // round does read from the scratch file.
        for (int round = 0; round < 2; ++round)
            for (int32_t x : {3, 20, 40})
                visit(x);
        EXPECT_EQ(map->samples, complete);
        cache.release();
    }
    // The map goes back to the fixture's renderer before this one is released.
    {
        RenderingBlock block(RenderingBlock::Rectangle{0, 0, 1, 1}, true, false);
        RenderTarget target;
        target.add(1, &block);
        renderer.render(target, *map, MapRenderRequest{.prepare_components = true});
    }
    own.release();
    EXPECT_EQ(small.get_item_count(), 0u);
    small.release();
}

// A component cache renders with the reading component's input point as the sampling flags of every sample.
TEST_F(ColorBitmapCacheRenderTest, SamplesCarryTheInputPoint)
{
    ConnectionPoint* input = create_map(L"reader").get_interface().get_connection_point(L"Source");
    ASSERT_NE(input, nullptr);
    ColorBitmapCache cache(*map, input, RenderDraftOptions{}, 1, 1, false, false, {16, 16}, {0, 0}, false, 1);
    // Cleared so that a key left by the preparing render cannot pass for the one of this read.
    map->last_caller_key = 0;
    double color[4];
    cache.get_color(color, 3, 3, false);
    EXPECT_EQ(map->last_caller_key, reinterpret_cast<uintptr_t>(input));
    cache.release();
}

TEST_F(ColorBitmapCacheRenderTest, ContextBelongsToCallbackCaches)
{
    ColorBitmapCache cache(*map, nullptr, RenderDraftOptions{}, 1, 1, false, false, {16, 16}, {0, 0}, false, 1);
    // The messages contain the cache's own address, so the expected text has to be formatted at
    // run time with the same pointer.
    const auto address = static_cast<const void*>(&cache);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { cache.get_context(); }),
              Zelk::Strings::format(L"Cannot get context for non-callback-based color bitmap cache %p.", address));
    EXPECT_EQ(message_of<Zelk::StateError>([&] { cache.set_context(nullptr); }),
              Zelk::Strings::format(L"Cannot set context for non-callback-based color bitmap cache %p.", address));
    cache.release();
}

// Threads read overlapping rows of one cache under a byte limit smaller than the picture: each skips a cell that
// another thread is filling and tries again; every value read is the source's.
TEST_F(ColorBitmapCacheTest, ThreadsReadOneCacheUnderASmallLimit)
{
    CacheStorage small(6 * ColorBitmapCache::get_item_size(16, 16, false) + 100, temp_folder());
    Source source;
    ColorBitmapCache cache(&small, &Source::fill, &source, {}, 0.5, 0.5, false, {16, 16}, {256, 256}, true, 2);
    // The reference repeats the cache's arguments one by one: B-spline, float, wrapped at 256 x
    // 256 and scaled by 0.5. If one side changes, the other must follow.
    const Reference reference{pattern, 2, false, 256, 256, 0.5, 0.5};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<PixelF> row(64);
            // Steps of 3 from the starts 0 to 3 let the first and last thread read the same rows,
            // while all four share cells.
            for (int32_t y = t; y < 200; y += 3)
            {
                // Starts lie between -20 and 235, so some rows of 64 begin left of the picture and
                // some run past its right edge.
                const int32_t x = (y * 37 + t * 50) % 256 - 20;
                for (;;)
                {
                    try
                    {
                        // A skipped read is repeated as a whole, so a row that was partly written
                        // before the exception is overwritten. Any other exception would leave the
                        // thread function and end the process.
                        cache.read_row_float(row.data(), row.data() + row.size(), x, y, 1, 1);
                        break;
                    }
                    catch (const RenderingSkipped&)
                    {
                        std::this_thread::yield();
                    }
                }
                for (std::size_t k = 0; k < row.size(); ++k)
                {
                    const int32_t px = ((x + static_cast<int32_t>(k)) % 256 + 256) % 256;
                    const Color expected = reference.sample(px, y, 0.5, 0.5);
                    for (int c = 0; c < 4; ++c)
                        if (std::fabs(row[k].channels[c] - expected[c]) > 1e-5 * (1 + std::fabs(expected[c])))
                            ++mismatches;
                }
            }
            // Each thread lets go of the cell from its own last read before it ends.
            cache.release_current_cell();
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
    // The cache may be released only after all threads are joined, since they read through it
    // until then.
    cache.release();
    EXPECT_EQ(small.get_item_count(), 0u);
    small.release();
}

TEST_F(ColorBitmapCacheTest, DumpRegion)
{
    Source source;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    source.color = [nan](int32_t x, int32_t y) {
        if (y == 1)
            return Color{nan, 1e300, -std::numeric_limits<double>::infinity(), 1};
        // With row 1 above this gives a region of 2 x 2 pixels: white and a colour outside 0..1 in
        // the first row, values without a usable integer in the second.
        return x == 0 ? Color{1, 1, 1, 1} : Color{1, 0.5, 2, 1};
    };
    ColorBitmapCache cache(&storage, &Source::fill, &source, {}, 1, 1, true, {16, 16}, {0, 0}, false, 1);

    // Log lines: red, green and blue times 255, truncated; out-of-range values saturate and NaN gives 0.
    ::testing::internal::CaptureStderr();
    // An empty path writes no file here and the flag asks for the log lines, which go to the
    // standard error stream captured around the call.
    cache.dump_region(0, 0, 2, 2, L"", true);
    // In the log 0.5 gives 127.5 and so 127, and 2 gives 510, which is not cut at 255.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "(255,255,255)(255,127,510)\n(0,2147483647,-2147483648)(0,2147483647,-2147483648)\n");

    // The file: a BMP of the region, channels saturated.
    const std::wstring path = temp_folder() + L"/ColorBitmapCacheTest-dump.bmp";
    cache.dump_region(0, 0, 2, 2, path, false);
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::Graphics::BitmapRGB_U8 bitmap;
    Zelk::Graphics::load_bitmap(bitmap, file, false, Zelk::Graphics::storage_bmp);
    // The file is closed before it is removed, and it is removed before the checks, so a failing
    // one leaves nothing behind.
    file.release();
    std::filesystem::remove(std::filesystem::path(path));
    ASSERT_EQ(bitmap.get_width(), 2);
    ASSERT_EQ(bitmap.get_height(), 2);
    const uint8_t* top = bitmap.get_row_data(0);
    const uint8_t* bottom = bitmap.get_row_data(1);
    // Unlike the log, the file rounds 0.5 up to 128 and cuts 2 at 255.
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2], top[3], top[4], top[5]}),
              (std::vector<int>{255, 255, 255, 255, 128, 255}));
    // NaN becomes 0, the huge value 255 and negative infinity 0.
    EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2]}), (std::vector<int>{0, 255, 0}));
    cache.release();
}
