// The levels measured on a histogram's running sums: the same bins as counting one bin at a time, strict
// comparisons, each channel with its own total, and the answers of an empty channel.
#include "PVNLibComponents/Color/HistogramLevels.h"

#include "PVNLib/Imaging/Histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace PVNLib;
using PVNLib::ColorAdjustments::HistogramLevels;

namespace
{

// The level of the first bin whose running count from the bottom (or the top) passes fraction * total.
double counted(const std::vector<double>& bins, double total, double fraction, bool from_top)
{
    const double threshold = fraction * total;
    double sum = 0.0;
    const size_t n = bins.size();
    for (size_t k = 0; k < n; ++k)
    {
        const size_t i = from_top ? n - 1 - k : k;
        sum += bins[i];
        if (sum > threshold)
            return static_cast<double>(i) / 255.0;
    }
    return from_top ? 1.0 : 0.0;
}

TEST(HistogramLevels, AgreeWithCountingBinByBin)
{
    // 8-bit pixels: red spread unevenly, green a single level, blue over a few levels.
    Histogram histogram(0);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 1000; ++i)
    {
        pixels.push_back(static_cast<uint8_t>((i * i) % 251));
        pixels.push_back(77);
        pixels.push_back(static_cast<uint8_t>(100 + i % 7));
    }
    histogram.add_rgb_pixels(pixels.data(), 1000);
    HistogramLevels levels;
    levels.build(histogram);
    const std::vector<double>* bins[3] = {&histogram.get_red(), &histogram.get_green(), &histogram.get_blue()};
    const double totals[3] = {histogram.get_red_count(), histogram.get_green_count(), histogram.get_blue_count()};
    for (double fraction : {0.0, 0.001, 0.025, 0.1, 0.25, 0.5, 0.999, 1.0})
        for (int c = 0; c < 3; ++c)
        {
            SCOPED_TRACE(testing::Message() << "fraction " << fraction << " channel " << c);
            const auto channel = static_cast<HistogramLevels::Channel>(c);
            EXPECT_DOUBLE_EQ(levels.minimum(channel, fraction), counted(*bins[c], totals[c], fraction, false));
            EXPECT_DOUBLE_EQ(levels.maximum(channel, fraction), counted(*bins[c], totals[c], fraction, true));
        }
    // A fraction of exactly a whole bin's share: equal is not enough (strict).
    EXPECT_DOUBLE_EQ(levels.minimum(HistogramLevels::GREEN, 0.5), 77 / 255.0);
    // Nothing qualifies for a NaN fraction or the whole count.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(levels.minimum(HistogramLevels::RED, nan), 0.0);
    EXPECT_EQ(levels.maximum(HistogramLevels::RED, nan), 1.0);
    EXPECT_EQ(levels.minimum(HistogramLevels::BLUE, 1.0), 0.0);
    EXPECT_EQ(levels.maximum(HistogramLevels::BLUE, 1.0), 1.0);
}

TEST(HistogramLevels, AnEmptyHistogramGivesTheEnds)
{
    Histogram histogram(0);
    HistogramLevels levels;
    levels.build(histogram);
    EXPECT_TRUE(levels.is_built());
    EXPECT_EQ(levels.minimum(HistogramLevels::GRAY, 0.1), 0.0);
    EXPECT_EQ(levels.maximum(HistogramLevels::GRAY, 0.1), 1.0);
}

} // namespace
