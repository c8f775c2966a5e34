// Levels measured on a histogram of the source image: the level below which (minimum) or above which
// (maximum) a given fraction of a channel's counted pixels lie. The running sums of every channel are built
// once from the histogram, so that each query is a binary search, and the tables stay valid for the pass
// whatever the data exchange does with its histogram meanwhile. Counts are whole numbers, so the sums are
// exact and the search finds the same bin as counting one bin at a time.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace PVNLib
{

class Histogram;

namespace ColorAdjustments
{

class HistogramLevels
{
public:
    enum Channel
    {
        RED = 0,
        GREEN = 1,
        BLUE = 2,
        GRAY = 3,
    };

    // Takes the running sums and totals of the four channels.
    void build(const Histogram& histogram);
    bool is_built() const { return m_bins != 0; }

    // The level of the lowest bin at which the running sum from bin 0 exceeds fraction * the channel's
    // total; 0 when none does (a NaN fraction included).
    double minimum(Channel channel, double fraction) const;
    // The level of the highest bin at which the running sum from the top bin exceeds fraction * the channel's
    // total; the top bin's level when none does.
    double maximum(Channel channel, double fraction) const;

private:
    std::array<std::vector<double>, 4> m_rising;
    std::array<std::vector<double>, 4> m_falling;
    std::array<double, 4> m_total{};
    double m_bin_width = 0.0;
    std::size_t m_bins = 0;
};

} // namespace ColorAdjustments
} // namespace PVNLib
