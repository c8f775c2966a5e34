// The percentile kernels and histograms against brute force over a patterned input, their ranks and the
// constant response, for float and double blocks.
#include "PVNLibComponents/Blurs/IntegerPercentileHistogram.h"
#include "PVNLibComponents/Blurs/PercentileHistogramForLargeKernel.h"
#include "PVNLibComponents/Blurs/PercentileImplementation.h"

#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

using namespace PVNLib;

namespace
{

// A patterned picture: channel c of pixel (x, y) is a hash of x, y and c in [0, 1]; alpha is 1 above row 14
// (where the blocks of the tests start) and below reaches past 1.
double pattern(int32_t x, int32_t y, int c)
{
    // The EveryKernelAgainstBruteForce block covers picture rows 7 to 16, so the switch from
    // opaque to varying alpha falls inside it and the kernels must handle both kinds of row in one
    // pass.
    if (c == 3 && y < 14)
        return 1.0;
    // Negative coordinates wrap modulo 2^32 in the cast, and unsigned products wrap too, so pixels
    // left of or above the origin have a defined, repeatable value. The windows of the tests do
    // reach there.
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The remainder runs from 0 to 999, so dividing by 999 makes both 0.0 and 1.0 reachable.
    const double v = (h % 1000u) / 999.0;
    // Alpha spans -0.1 to 1.1, which shows whether a kernel clamps it. The histograms limit it
    // when quantising, while the extremes and the plain copy keep it as it is.
    return c == 3 ? v * 1.2 - 0.1 : v;
}

// Stands in for a picture behind the input cache. A non-zero level wins over constant, and
// constant wins over the hashed pattern.
struct Source
{
    // Channel c then holds 0.2 * (c + 1), that is 0.2, 0.4, 0.6 and 0.8 for red, green, blue and
    // alpha.
    bool constant = false;
    // When not 0: every channel of every pixel takes this value.
    double level = 0.0;
    // The fill callback handed to the cache. It computes pixels from picture coordinates (block
    // origin plus offset), so a pixel has the same value whichever block asks for it, and brute
    // force can call pattern() directly.
    static bool fill(RenderingBlock& block, void* context)
    {
        // The context must be the address of a Source, as passed when the cache is built. The
        // fields are read at fill time, so a test can still set them after the fixture is
        // constructed.
        const auto* source = static_cast<const Source*>(context);
        const auto& r = block.get_rectangle();
        for (int32_t y = 0; y < block.get_height(); ++y)
            for (int32_t x = 0; x < block.get_width(); ++x)
            {
                auto& p = block.get_high_precision_bitmap().get_row(y)[x];
                for (int c = 0; c < 4; ++c)
                    p.channels[c] = source->level != 0.0 ? source->level
                                    : source->constant   ? 0.2 * (c + 1)
                                                         : pattern(r.x0 + x, r.y0 + y, c);
            }
        block.set_complete(true);
        return true;
    }
};

// Shares one patterned input cache between the kernel tests and supplies the slow reference
// answers. Member order matters: input is given the addresses of storage and source, so both are
// declared before it.
class PercentileKernels : public testing::Test
{
protected:
    // Releases the input while the storage it was built on is still usable. This also covers a
    // test that an ASSERT ends before its own release_current_cell().
    ~PercentileKernels() override
    {
        input.release();
        storage.release();
    }

    // The value of rank `rank` (from 0) of the quantised window values of one channel, as the kernels count.
    static double ranked(std::vector<uint16_t> values, int64_t rank, uint32_t bins)
    {
        std::sort(values.begin(), values.end());
        // The upper-half formula subtracts 1 and can reach -1 for a tiny window: one value at p =
        // 0.6 gives 0 - 1, which becomes rank 0.
        rank = std::clamp<int64_t>(rank, 0, static_cast<int64_t>(values.size()) - 1);
        return values[static_cast<size_t>(rank)] / double(bins - 1);
    }

    // Brute force over the window of radius r (whole) at (x, y): R, G, B limited to [0, 1] before quantising.
    double expected(int32_t x, int32_t y, int c, int32_t r, double p, uint32_t bins, bool plain_rank)
    {
        // Collects all (2r + 1) x (2r + 1) bins, so r = 3 gives 49 values. Quantising comes before
        // sorting because the histograms can tell values apart only by bin.
        std::vector<uint16_t> values;
        for (int32_t j = -r; j <= r; ++j)
            for (int32_t i = -r; i <= r; ++i)
                values.push_back(quantise(pattern(x + i, y + j, c), bins));
        const double n = static_cast<double>(values.size());
        // The 1e-10 moves a product off a whole number. With r = 3 and p = 0.5, 49 * 0.5 = 24.5
        // gives rank 24, the true median. With r = 2 and p = 0.8, 25 * 0.8 = 20 drops to 19 and
        // then to rank 18, where the plain rank of the large-radius kernel would be 19.
        const int64_t rank = p <= 0.5 ? static_cast<int64_t>(plain_rank ? n * p : n * p + 1e-10)
                                      : static_cast<int64_t>(plain_rank ? n * p : n * p - 1e-10) - 1;
        return ranked(values, rank, bins);
    }

    // Works on the unquantised values, since the minimum and maximum kernels are expected to
    // return exact pixels and not bin levels. Starting from an infinity lets the first pixel
    // replace it, even when alpha lies outside [0, 1].
    double extreme(int32_t x, int32_t y, int c, int32_t r, bool maximum)
    {
        double best = maximum ? -INFINITY : INFINITY;
        for (int32_t j = -r; j <= r; ++j)
            for (int32_t i = -r; i <= r; ++i)
            {
                double v = pattern(x + i, y + j, c);
                if (c < 3)
                    v = std::clamp(v, 0.0, 1.0);
                best = maximum ? std::max(best, v) : std::min(best, v);
            }
        return best;
    }

    CacheStorage storage{64u << 20, std::filesystem::temp_directory_path().wstring()};
    Source source;
    // Registers Source::fill with &source as its context, which is how the flags set on the
    // fixture's source reach the pixels.
    ColorBitmapCache input{&storage, &Source::fill, &source, {}, 1, 1, true, {32, 32}, {0, 0}, false, 0};
};

} // namespace

TEST(PercentileHistogramTest, RanksOfNineValues)
{
    // Values k / 8 (k = 0..8) in every channel, 256 bins, in the whole-radius and the large-radius histogram.
    IntegerPercentileHistogram histogram(256, 4);
    PercentileHistogramForLargeKernel large(256, 4);
    for (int k = 0; k < 9; ++k)
    {
        // Quantising truncates value * 255: k = 4 gives 127.5 and so bin 127, k = 7 gives 223.125
        // and so bin 223.
        const uint16_t bin = quantise(k / 8.0, 256);
        const uint16_t bins[4] = {bin, bin, bin, bin};
        histogram.change(bins, 1);
        large.change(bins, 1);
    }
    double value[4];
    histogram.get_percentile(0.5, value);
    // Nine values at p = 0.5 give 4.5 and so rank 4, which is k = 4 in bin 127.
    EXPECT_DOUBLE_EQ(value[0], 127.0 / 255.0);
    histogram.get_percentile(1.0, value); // rank 7
    // 9 - 1e-10 truncates to 8, less 1 is rank 7. The large-radius histogram has no such offset,
    // so it reaches rank 8, the top value.
    EXPECT_DOUBLE_EQ(value[0], quantise(7 / 8.0, 256) / 255.0);
    large.get_percentile(1.0, value); // rank 8
    EXPECT_DOUBLE_EQ(value[0], 1.0);
    histogram.get_percentile(0.0, value);
    EXPECT_DOUBLE_EQ(value[0], 0.0);
    // Beyond [0, 1]: above 1 the top, far below 0 nothing (0); NaN and huge values stay defined.
    histogram.get_percentile(5.0, value);
    EXPECT_DOUBLE_EQ(value[0], 1.0);
    histogram.get_percentile(-1e300, value);
    EXPECT_DOUBLE_EQ(value[0], 0.0);
    histogram.get_percentile(NAN, value);
    // This window contains a 0, so the result cannot tell "no bin found" from "the minimum". The
    // bright histograms below separate the two cases.
    EXPECT_DOUBLE_EQ(value[0], 0.0);
    // A NaN percentile finds no bin even where the window holds no 0: every channel 0, not the minimum.
    IntegerPercentileHistogram bright(256, 4);
    PercentileHistogramForLargeKernel bright_large(256, 4);
    const uint16_t half = quantise(0.5, 256);
    const uint16_t halves[4] = {half, half, half, half};
    // The second argument is a weight: one call enters nine equal values, so bin 127 is the single
    // occupied bin in each channel.
    bright.change(halves, 9);
    bright_large.change(halves, 9);
    double large_value[4];
    bright.get_percentile(NAN, value);
    bright_large.get_percentile(NAN, large_value);
    // Compares all four channels, so one that is left unwritten or treated differently shows up as
    // well.
    EXPECT_EQ(std::vector<double>(value, value + 4), std::vector<double>(4, 0.0));
    EXPECT_EQ(std::vector<double>(large_value, large_value + 4), std::vector<double>(4, 0.0));
    bright.get_percentile(0.0, value);
    bright_large.get_percentile(0.0, large_value);
    // Percentile 0 has a valid rank 0 and returns the lowest occupied bin, 127 / 255, in contrast
    // to the 0 that NaN gives.
    EXPECT_DOUBLE_EQ(value[0], half / 255.0);
    EXPECT_DOUBLE_EQ(large_value[0], half / 255.0);
    // The large-radius histogram combines whole histograms four bins at a time: other bin counts are refused.
    try
    {
        // 254 leaves remainder 2 when divided by 4, whereas the 256 used above divides evenly.
        PercentileHistogramForLargeKernel refused(254, 4);
        ADD_FAILURE() << "a bin count of 254 was taken";
    }
    catch (const Zelk::Exception& error)
    {
        EXPECT_NE(error.get_message().find(L"Number of bins must be divided into 4 with remainder 0"),
                  std::wstring::npos);
    }
    // 0.999 * 255 = 254.745 truncates to 254; rounding would give 255. NaN goes to bin 0 and
    // values above 1 to the last bin.
    EXPECT_EQ(quantise(0.999, 256), 254);
    EXPECT_EQ(quantise(NAN, 256), 0);
    EXPECT_EQ(quantise(7.0f, 256), 255);
}

TEST_F(PercentileKernels, EveryKernelAgainstBruteForce)
{
    struct Row
    {
        double radius;
        double percentile;
        bool fine;
        PercentileImplementation::KernelKind kind;
    };
    // The choice follows from radius, percentile and precision together: percentiles 0 and 1
    // select the extremes even at a fractional radius, and a whole radius of 60 with coarse bins
    // selects the large-radius kernel.
    const Row rows[] = {
        {3.0, 0.5, false, PercentileImplementation::INTEGER},
        {3.0, 0.5, true, PercentileImplementation::INTEGER},
        {2.0, 0.8, false, PercentileImplementation::INTEGER},
        {60.0, 0.5, false, PercentileImplementation::LARGE_RADIUS},
        {3.0, 0.0, false, PercentileImplementation::MINIMUM},
        {3.0, 1.0, false, PercentileImplementation::MAXIMUM},
        {2.5, 0.0, false, PercentileImplementation::MINIMUM},
        {0.0, 0.5, false, PercentileImplementation::PASS_THROUGH},
    };
    for (const Row& row : rows)
        for (bool high : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "radius " << row.radius << " p " << row.percentile << " high " << high);
            PercentileImplementation impl;
            impl.set_input_cache(&input);
            impl.set_radius(row.radius, 0.0);
            // The arguments are the fine histogram, supersampling and the percentile. The kernel
            // kind is read after this call, once the radius has been set.
            impl.select_implementation(row.fine, false, row.percentile);
            EXPECT_EQ(impl.get_kernel_kind(), row.kind);
            // The rectangle is 11 x 10 pixels with its left edge at -5, so block pixel (x, y) is
            // picture pixel (x - 5, y + 7) in the comparisons below.
            RenderingBlock block({-5, 7, 6, 17}, high, false);
            // Marks two rows as already done, so the kernel has to build its window state in the
            // middle of the block. The comparison therefore starts at row 2.
            block.set_scanline_count(2);
            impl.render_block(block);
            EXPECT_TRUE(block.is_complete());
            const uint32_t bins = row.fine ? 65536 : 256;
            // Radius 2.5 becomes 3: for an extreme, a partly covered outer ring counts in full,
            // because a weight cannot change a minimum or maximum.
            const int32_t r = static_cast<int32_t>(std::ceil(row.radius));
            for (int32_t y = 2; y < 10; ++y)
                for (int32_t x = 0; x < 11; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        const double got = high ? block.get_high_precision_bitmap().get_row(y)[x].channels[c]
                                                : block.get_low_precision_bitmap().get_row(y)[x].channels[c];
                        double want;
                        if (row.kind == PercentileImplementation::PASS_THROUGH)
                            want = c < 3 ? std::clamp(pattern(x - 5, y + 7, c), 0.0, 1.0) : pattern(x - 5, y + 7, c);
                        else if (row.kind == PercentileImplementation::MINIMUM ||
                                 row.kind == PercentileImplementation::MAXIMUM)
                            want = extreme(x - 5, y + 7, c, r, row.kind == PercentileImplementation::MAXIMUM);
                        else
                            want = expected(x - 5, y + 7, c, r, row.percentile, bins,
                                            row.kind == PercentileImplementation::LARGE_RADIUS);
                        // Double blocks must agree to 1e-12; float blocks get 1e-6 because storing
                        // the result in single precision already rounds it.
                        ASSERT_NEAR(got, want, high ? 1e-12 : 1e-6) << "at " << x << ", " << y << " channel " << c;
                    }
            // The block is complete by now, and rendering it again is an error, not a silent
            // repeat.
            EXPECT_THROW(impl.render_block(block), Zelk::StateError);
            // The input cache outlives this loop's impl, so its current cell is let go before the
            // next combination uses the cache.
            input.release_current_cell();
        }
}

TEST_F(PercentileKernels, FractionalRadiusWeighsTheOuterRing)
{
    // Radius 0.5: a 3 x 3 window whose centre weighs 1 and whose eight neighbours weigh 0.5 (W = 5).
    PercentileImplementation impl;
    impl.set_input_cache(&input);
    impl.set_radius(0.5, 0.0);
    impl.select_implementation(false, false, 0.5);
    ASSERT_EQ(impl.get_kernel_kind(), PercentileImplementation::FRACTIONAL);
    RenderingBlock block({0, 0, 6, 5}, true, false);
    impl.render_block(block);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            for (int c = 0; c < 4; ++c)
            {
                std::vector<std::pair<uint16_t, double>> weighted;
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i)
                        weighted.push_back({quantise(pattern(x + i, y + j, c), 256), i == 0 && j == 0 ? 1.0 : 0.5});
                // Pairs sort by bin first. The order of weights within one bin does not matter,
                // since the answer is the bin in which the running sum passes the limit.
                std::sort(weighted.begin(), weighted.end());
                // p = 0.5: the smallest value whose cumulative weight exceeds 2.5 + 1e-10.
                double cumulative = 0.0;
                double want = 0.0;
                for (const auto& [bin, weight] : weighted)
                {
                    cumulative += weight;
                    // The comparison is strict. If the centre pixel sorts fourth, the sums run
                    // 0.5, 1, 1.5, 2.5, 3: the fourth stops exactly at half the weight, so the
                    // fifth value is the answer.
                    if (cumulative > 2.5 + 1e-10)
                    {
                        want = bin / 255.0;
                        break;
                    }
                }
                ASSERT_NEAR(block.get_high_precision_bitmap().get_row(y)[x].channels[c], want, 1e-12)
                    << x << ", " << y << " channel " << c;
            }
    input.release_current_cell();
}

TEST_F(PercentileKernels, ConstantInputGivesTheConstant)
{
    // The levels 0.2, 0.4, 0.6 and 0.8 fall on bins 51, 102, 153 and 204 of 255, so quantising
    // loses nothing and the tight tolerance holds for the histogram kernels too.
    source.constant = true;
    // The radii with the inner percentiles reach the whole, fractional and large-radius
    // histograms; percentiles 0 and 1 reach the two extremes.
    for (double radius : {1.0, 2.5, 7.0, 61.0})
        for (double p : {0.0, 0.3, 0.5, 1.0})
        {
            PercentileImplementation impl;
            impl.set_input_cache(&input);
            impl.set_radius(radius, 0.0);
            impl.select_implementation(false, false, p);
            RenderingBlock block({0, 0, 8, 8}, true, false);
            impl.render_block(block);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(block.get_high_precision_bitmap().get_row(4)[4].channels[c], std::min(0.2 * (c + 1), 1.0),
                            1e-12)
                    << radius << " " << p;
            input.release_current_cell();
        }
}

// The minimum and maximum kernels work a column's extreme out again, after its extreme left the window, from the
// column's own pixels: a picture whose alpha (read unclamped) lies above 1 everywhere has that minimum on every
// row, one whose alpha lies below 0 that maximum.
TEST_F(PercentileKernels, ExtremesBeyondTheUnitRangeStayOnEveryRow)
{
    // Each level lies on the side where a limit of the unit range would win by mistake: a minimum
    // seeded with 1 would return 1 instead of 1.5, a maximum seeded with 0 would return 0 instead
    // of -0.5.
    for (const auto& [p, level] : {std::pair{0.0, 1.5}, std::pair{1.0, -0.5}})
    {
        SCOPED_TRACE(testing::Message() << "percentile " << p << ", level " << level);
        source.level = level;
        // Each level gets its own cache, so cells filled with 1.5 cannot be served again for -0.5.
        ColorBitmapCache cache{&storage, &Source::fill, &source, {}, 1, 1, true, {32, 32}, {0, 0}, false, 0};
        PercentileImplementation impl;
        impl.set_input_cache(&cache);
        impl.set_radius(2.0, 0.0);
        impl.select_implementation(false, false, p);
        // Radius 2 makes the window five rows high, so over nine rows the first pixels leave it
        // and the columns have to be worked out again.
        RenderingBlock block({0, 0, 6, 9}, true, false);
        impl.render_block(block);
        // Alpha alone is compared, and exactly: the colours are limited to [0, 1], while alpha
        // passes through without clamping or quantising.
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 6; ++x)
                EXPECT_EQ(block.get_high_precision_bitmap().get_row(y)[x].channels[3], level) << x << ", " << y;
        cache.release_current_cell();
        cache.release();
    }
}

TEST(PercentileImplementationTest, RadiusAndKernelChoice)
{
    struct Row
    {
        double radius;
        // 0 turns rounding off. Otherwise a fractional radius above the threshold becomes whole,
        // with halves going to the even number: 20.5 becomes 20 and 21.5 becomes 22, while 19.5
        // stays below a threshold of 20 and keeps its fraction.
        double threshold;
        bool fine;
        // The radius in pixels after negative and NaN input has become 0 and after any rounding or
        // cap. A radius of 40000.5 is capped to the whole number 32000 and so takes the
        // large-radius kernel, not the fractional one.
        double working;
        PercentileImplementation::KernelKind kind;
    };
    const Row rows[] = {
        {2.5, 0, false, 2.5, PercentileImplementation::FRACTIONAL},
        {3, 0, false, 3, PercentileImplementation::INTEGER},
        {60, 0, false, 60, PercentileImplementation::LARGE_RADIUS},
        {59, 0, false, 59, PercentileImplementation::INTEGER},
        {60, 0, true, 60, PercentileImplementation::INTEGER},
        {20.5, 20, false, 20, PercentileImplementation::INTEGER},
        {21.5, 20, false, 22, PercentileImplementation::INTEGER},
        {19.5, 20, false, 19.5, PercentileImplementation::FRACTIONAL},
        {20.5, 0, false, 20.5, PercentileImplementation::FRACTIONAL},
        {-3, 0, false, 0, PercentileImplementation::PASS_THROUGH},
        {NAN, 0, false, 0, PercentileImplementation::PASS_THROUGH},
        // The coarse histogram kernels cap the radius at 32,000 pixels, the fine histogram does not.
        {40000, 0, false, 32000, PercentileImplementation::LARGE_RADIUS},
        {40000.5, 0, false, 32000, PercentileImplementation::LARGE_RADIUS},
        {31999.5, 0, false, 31999.5, PercentileImplementation::FRACTIONAL},
        {40000, 0, true, 40000, PercentileImplementation::INTEGER},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.radius);
        PercentileImplementation impl;
        impl.set_radius(row.radius, row.threshold);
        // No input cache has been set: choosing the kernel needs just the radius and the options.
        impl.select_implementation(row.fine, false, 0.5);
        EXPECT_EQ(impl.get_radius(), row.working);
        EXPECT_EQ(impl.get_kernel_kind(), row.kind);
    }
    PercentileImplementation impl;
    impl.set_radius(3, 0);
    impl.select_implementation(false, true, 0.5);
    // Supersampling doubles the working radius, because the same window covers twice as many
    // pixels of the finer grid.
    EXPECT_EQ(impl.get_radius(), 6.0);
    EXPECT_THROW(impl.get_input_cache(), Zelk::StateError);
    EXPECT_THROW(impl.get_percentile_input_map(), Zelk::StateError);
}

TEST(PercentileImplementationTest, LargestRadiusKeepsTheBlockRingWithinItsBudget)
{
    // The ring of a block w pixels wide at whole radius R: (w + 2R + e) x (2R + 1 + e) entries of the given
    // bytes. The largest radius is the last whose ring fits; the copy and the column histograms have none.
    struct Row
    {
        double percentile;
        bool fine;
        double radius;
        bool high;
        // Four channels per entry: 16 bytes as floats or 32 as doubles for the extremes, 8 as
        // 16-bit bins for the histograms, whatever the block's precision.
        double entry_bytes;
        // The fractional kernel needs one more pixel on each side for its weighted outer ring,
        // which adds 2 to both the width and the height.
        int32_t extra;
    };
    const Row rows[] = {
        {0.0, false, 5.0, false, 16.0, 0}, {1.0, false, 5.0, true, 32.0, 0}, {0.5, true, 5.0, false, 8.0, 0},
        {0.5, false, 5.0, false, 8.0, 0},  {0.5, false, 5.5, true, 8.0, 2},
    };
    for (int32_t width : {32, 512})
        for (const Row& row : rows)
        {
            SCOPED_TRACE(testing::Message() << row.percentile << " " << row.fine << " " << row.radius << " " << width);
            PercentileImplementation impl;
            impl.set_radius(row.radius, 0.0);
            impl.select_implementation(row.fine, false, row.percentile);
            const double largest = impl.get_largest_radius(width, row.high);
            // Computed in double, so large radii cannot overflow an integer. At width 512, radius
            // 1024 and 32 bytes it gives 2,560 x 2,049 x 32 = 167,854,080 bytes.
            const auto ring = [&](double r) {
                return (width + 2.0 * r + row.extra) * (2.0 * r + 1.0 + row.extra) * row.entry_bytes;
            };
            const double whole = std::floor(largest);
            EXPECT_GT(whole, 1024.0);
            // The ring grows with the radius, so fitting at this whole radius and not at the next
            // one pins the limit exactly.
            EXPECT_LE(ring(whole), PercentileImplementation::RING_BYTE_BUDGET);
            EXPECT_GT(ring(whole + 1.0), PercentileImplementation::RING_BYTE_BUDGET);
        }
    PercentileImplementation impl;
    impl.set_radius(32000, 0);
    impl.select_implementation(false, false, 0.5);
    // A radius of 32000 with coarse bins selects the large-radius kernel, which keeps column
    // histograms instead of a pixel ring, so the budget sets no limit.
    EXPECT_EQ(impl.get_largest_radius(512, true), INFINITY);
}
