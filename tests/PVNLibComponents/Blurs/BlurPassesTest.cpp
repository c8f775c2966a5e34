// The separable box passes: configuration, impulse responses, constant lines, the wide kernels against the
// portable ones, and the fill of a cache cell.
#include "PVNLibComponents/Blurs/BlurImplementation.h"

#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <vector>

using namespace PVNLib;

namespace
{

using Double = ColorBitmapCache::HighPrecisionPixel;
using Float = ColorBitmapCache::LowPrecisionPixel;

template <class Pixel>
std::vector<Pixel> impulse_line(int32_t n, int32_t at)
{
    std::vector<Pixel> line(static_cast<size_t>(n));
    for (auto& p : line)
        for (auto& c : p.channels)
            c = 0;
    for (auto& c : line[static_cast<size_t>(at)].channels)
        c = 1;
    return line;
}

} // namespace

TEST(BlurPasses, Configuration)
{
    struct Row
    {
        uint32_t passes;
        double radius;
        double limit;
        bool pass_through;
        double per_pass;
        int32_t margin;
    };
    const Row rows[] = {
        {3, 3.0, 0.0, false, 1.0, 3},     // three boxes of radius 1
        {1, 3.0, 0.0, false, 3.0, 3},     // one box of 7 taps
        {1, 2.5, 0.0, false, 2.5, 3},     // fractional: 2a + 3 taps
        {1, 50.4, 40.0, false, 50.0, 50}, // rounded above the limit
        {1, 40.5, 40.0, false, 40.0, 40}, // halves to even
        {1, 39.5, 40.0, false, 39.5, 40}, // below the limit: kept
        {1, 50.4, 0.0, false, 50.4, 51},  // no limit
        {1, 0.0, 0.0, true, 0.0, 0},
        {1, -2.0, 0.0, true, 0.0, 0},
        {1, NAN, 0.0, true, 0.0, 0},
        {0, 3.0, 0.0, true, 0.0, 0},
        // Beyond a million pixels the radius is a million: its margin and whole part stay integers.
        {1, 1.0e12, 0.0, false, 1.0e6, 1000000},
        {3, INFINITY, 0.0, false, 1.0e6, 3000000},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.radius);
        BlurImplementation pass;
        pass.configure(row.passes, 1, 1, 0, 0, row.radius, 0.0, row.limit);
        EXPECT_EQ(pass.is_pass_through(), row.pass_through);
        EXPECT_EQ(pass.get_radius(), row.per_pass);
        EXPECT_EQ(pass.get_margin(), row.margin);
    }
    BlurImplementation pass;
    pass.configure(1, 1, 1, 0, 0, 1.0, 270.0, 0.0);
    EXPECT_EQ(pass.get_orientation(), BlurImplementation::ALONG_Y);
    pass.configure(1, 1, 1, 0, 0, 1.0, -30.0, 0.0);
    EXPECT_EQ(pass.get_orientation(), BlurImplementation::TURNED);
    EXPECT_NEAR(pass.get_cosine(), std::cos(150.0 * M_PI / 180.0), 1e-15);
    pass.configure(1, 1, 1, 0, 0, 1.0, 180.0, 0.0);
    EXPECT_EQ(pass.get_orientation(), BlurImplementation::ALONG_X);
}

TEST(BlurPasses, ImpulseResponses)
{
    struct Row
    {
        uint32_t passes;
        double radius;
        std::vector<double> taps;
    };
    const Row rows[] = {
        {3, 3.0, {1, 3, 6, 7, 6, 3, 1}},     // over 27
        {1, 3.0, {1, 1, 1, 1, 1, 1, 1}},     // over 7
        {1, 2.5, {0.5, 1, 1, 1, 1, 1, 0.5}}, // over 6
        {1, 0.5, {0.5, 1, 0.5}},             // over 2
    };
    const double sums[] = {27.0, 7.0, 6.0, 2.0};
    for (size_t r = 0; r < std::size(rows); ++r)
    {
        const Row& row = rows[r];
        BlurImplementation pass;
        pass.configure(row.passes, 1, 1, 0, 0, row.radius, 0.0, 0.0);
        const int32_t margin = pass.get_margin();
        const int32_t width = 21;
        const int32_t n = width + 2 * margin;
        auto line = impulse_line<Double>(n, n / 2);
        auto line_f = impulse_line<Float>(n, n / 2);
        pass.blur_line(line.data(), n);
        pass.blur_line(line_f.data(), n);
        const int32_t centre = n / 2 - margin;
        const int32_t half = static_cast<int32_t>(row.taps.size()) / 2;
        for (int32_t k = 0; k < width; ++k)
        {
            const int32_t d = k - centre;
            const double expected = std::abs(d) <= half ? row.taps[static_cast<size_t>(d + half)] / sums[r] : 0.0;
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_NEAR(line[static_cast<size_t>(k)].channels[c], expected, 1e-15) << "row " << r << " k " << k;
                EXPECT_NEAR(line_f[static_cast<size_t>(k)].channels[c], expected, 1e-7) << "row " << r << " k " << k;
            }
        }
    }
}

// Each weighted pixel entering or leaving a fractional box keeps its exact rounding error, so that the window
// after a huge value has left it holds its small values again: a running sum moved by one rounded difference of
// all four terms would read 0 here.
TEST(BlurPasses, FractionalBoxRecoversSmallValuesAfterAHugeOne)
{
    BlurImplementation pass;
    pass.configure(1, 1, 1, 0, 0, 0.5, 0.0, 0.0); // taps 0.5, 1, 0.5 over 2
    for (bool wide : {false, true})
    {
        SCOPED_TRACE(wide ? "wide" : "portable");
        std::vector<Double> line(8);
        for (size_t k = 0; k < line.size(); ++k)
            for (auto& c : line[k].channels)
                c = k == 0 ? 1e17 : 1.0;
        pass.blur_line(line.data(), static_cast<int32_t>(line.size()), wide);
        for (size_t k = 1; k + 2 < line.size(); ++k)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(line[k].channels[c], 1.0) << "pixel " << k;
    }
}

TEST(BlurPasses, ConstantLinesStayConstant)
{
    for (double radius : {1.0, 2.5, 17.0, 40.25})
        for (uint32_t passes : {1u, 3u})
        {
            BlurImplementation pass;
            pass.configure(passes, 1, 1, 0, 0, radius, 0.0, 0.0);
            const int32_t n = 300 + 2 * pass.get_margin();
            std::vector<Double> line(static_cast<size_t>(n));
            std::vector<Float> line_f(static_cast<size_t>(n));
            for (int32_t k = 0; k < n; ++k)
                for (int c = 0; c < 4; ++c)
                {
                    line[static_cast<size_t>(k)].channels[c] = 0.1 + 0.2 * c;
                    line_f[static_cast<size_t>(k)].channels[c] = static_cast<float>(0.1 + 0.2 * c);
                }
            pass.blur_line(line.data(), n);
            pass.blur_line(line_f.data(), n);
            for (int32_t k = 0; k < 300; ++k)
                for (int c = 0; c < 4; ++c)
                {
                    EXPECT_NEAR(line[static_cast<size_t>(k)].channels[c], 0.1 + 0.2 * c, 1e-13);
                    EXPECT_NEAR(line_f[static_cast<size_t>(k)].channels[c], 0.1 + 0.2 * c, 1e-6);
                }
        }
}

// The wide kernels leave the bytes of the portable kernels, line by line: whole and fractional radii, one box and three, lines too short for any output or just long enough for one, and values
// far from the unit range, tiny, negative and infinite.
template <class Pixel>
void expect_wide_kernels_match()
{
    using Channel = typename Pixel::channel_type;
    // Several lines, so that the infinity in one shows whether the lines beside it keep their own values.
    constexpr int L = 4;
    struct Case
    {
        uint32_t passes;
        double radius;
        int32_t extra; // line pixels beyond the margins
    };
    const Case cases[] = {
        {3, 30.0, 60}, {3, 30.0, 1}, {3, 30.0, 0}, {3, 30.0, -7}, {1, 10.0, 40}, {1, 2.5, 33},
        {3, 7.5, 20},  {3, 1.0, 3},  {1, 1.0, 1},  {1, 0.4, 9},   {3, 0.0, 5},
    };
    const Channel values[] = {Channel(0.25), Channel(1e6),  Channel(-3.5),      Channel(1e-30),
                              Channel(0.0),  Channel(-0.0), Channel(7.0 / 3.0), Channel(1.0)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.passes << " boxes of " << c.radius << ", " << c.extra << " more");
        BlurImplementation pass;
        pass.configure(c.passes, 1, 1, 0, 0, c.radius, 0.0, 0.0);
        const int32_t n = std::max(1, 2 * pass.get_margin() + c.extra);
        std::vector<Pixel> portable(static_cast<size_t>(n) * L);
        for (size_t k = 0; k < portable.size(); ++k)
            for (int ch = 0; ch < 4; ++ch)
                portable[k].channels[ch] =
                    values[(k * 5 + static_cast<size_t>(ch) * 3 + k / 7) % 8] * static_cast<Channel>(1 + (k * 13) % 17);
        portable[static_cast<size_t>(n) + 3].channels[1] = std::numeric_limits<Channel>::infinity();
        std::vector<Pixel> alone = portable;
        for (int l = 0; l < L; ++l)
        {
            const std::ptrdiff_t at = std::ptrdiff_t(n) * l;
            pass.blur_line(portable.data() + at, n, false);
            pass.blur_line(alone.data() + at, n);
        }
        const auto same = [](Channel a, Channel b) {
            return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
        };
        for (size_t k = 0; k < portable.size(); ++k)
            for (int ch = 0; ch < 4; ++ch)
            {
                EXPECT_TRUE(same(alone[k].channels[ch], portable[k].channels[ch])) << "pixel " << k;
            }
    }
}

TEST(BlurPasses, WideKernelsLeaveThePortableKernelsBytes)
{
    if (!BlurImplementation::has_wide_kernels())
        GTEST_SKIP() << "no wide kernels on this processor";
    expect_wide_kernels_match<Float>();
    expect_wide_kernels_match<Double>();
}

TEST(BlurPasses, FillsCellsFromTheInputCacheAndRefusesCompleteOnes)
{
    // The input cache: pixel (x, y) holds (x, y, 0, 1).
    struct Source
    {
        static bool fill(RenderingBlock& block, void*)
        {
            const auto& r = block.get_rectangle();
            for (int32_t y = 0; y < block.get_height(); ++y)
                for (int32_t x = 0; x < block.get_width(); ++x)
                {
                    auto& p = block.get_high_precision_bitmap().get_row(y)[x];
                    p.channels[0] = r.x0 + x;
                    p.channels[1] = r.y0 + y;
                    p.channels[2] = 0;
                    p.channels[3] = 1;
                }
            block.set_complete(true);
            return true;
        }
    };
    CacheStorage storage{64u << 20, std::filesystem::temp_directory_path().wstring()};
    ColorBitmapCache input(&storage, &Source::fill, nullptr, {}, 1, 1, true, {32, 32}, {0, 0}, false, 0);
    for (int orientation = 0; orientation < 2; ++orientation)
    {
        BlurImplementation pass;
        pass.configure(3, 1, 1, 0, 0, 6.0, orientation == 0 ? 0.0 : 90.0, 0.0);
        pass.set_input_cache(&input);
        RenderingBlock block({-8, -8, 8, 8}, orientation == 0, false);
        block.set_scanline_count(3);
        pass.fill_block(block);
        EXPECT_TRUE(block.is_complete());
        // A linear ramp stays the same linear ramp: along x the red channel is x; turned by a quarter, the
        // line at (a, b) reads the input's (-b - 1, a + k), so the green channel is the line position.
        for (int32_t y = 3; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
            {
                double red, green;
                if (orientation == 0)
                {
                    const auto& p = block.get_high_precision_bitmap().get_row(y)[x];
                    red = p.channels[0];
                    green = p.channels[1];
                    EXPECT_NEAR(red, x - 8, 1e-12);
                    EXPECT_NEAR(green, y - 8, 1e-12);
                }
                else
                {
                    const auto& p = block.get_low_precision_bitmap().get_row(y)[x];
                    red = p.channels[0];
                    green = p.channels[1];
                    EXPECT_NEAR(red, -(y - 8) - 1, 1e-5);
                    EXPECT_NEAR(green, x - 8, 1e-5);
                }
            }
        EXPECT_THROW(pass.fill_block(block), Zelk::StateError);
        input.release_current_cell();
    }
    input.release();
    storage.release();
}

TEST(BlurPasses, InputErrors)
{
    BlurImplementation pass;
    EXPECT_THROW(pass.get_input_cache(), Zelk::StateError);
    EXPECT_THROW(pass.get_input_map(), Zelk::StateError);
    EXPECT_THROW(pass.get_input_point(), Zelk::StateError);
}
