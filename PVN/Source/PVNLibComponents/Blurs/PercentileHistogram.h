// Two-level histograms of the percentile kernels: four channels counted apart in M fine bins and M >> s coarse
// bins (coarse bin c sums the fine bins c << s .. ((c + 1) << s) - 1), so that a percentile is found in about
// M >> s + 2^s steps. Counts are 32-bit (whole pixels; subtraction wraps like the addition it undoes) or
// double weights (the fractional window). Bin j stands for the value j / (M - 1).
#pragma once

#include "Zelk_Core/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace PVNLib
{

// The bin of a channel value: clamped to [0, 1] (NaN as 0) in the value's own precision, times M - 1 in that
// precision, truncated.
template <class Channel>
uint16_t quantise(Channel value, uint32_t bin_count)
{
    const Channel v = value > Channel(1) ? Channel(1) : (value > Channel(0) ? value : Channel(0));
    const Channel scaled = v * static_cast<Channel>(bin_count - 1);
    const uint32_t bin = static_cast<uint32_t>(scaled);
    return static_cast<uint16_t>(std::min(bin, bin_count - 1));
}

template <class Count>
class PercentileHistogram
{
public:
    PercentileHistogram(uint32_t bin_count, int32_t shift) : m_bins(bin_count), m_shift(shift)
    {
        for (int c = 0; c < 4; ++c)
        {
            m_fine[c].assign(bin_count, Count(0));
            m_coarse[c].assign(bin_count >> shift, Count(0));
        }
    }

    // Adds a weight (for counts +1 or -1) to the bins of one quantised pixel.
    template <class Weight>
    void change(const uint16_t* bins, Weight weight)
    {
        const Count w = static_cast<Count>(weight);
        for (int c = 0; c < 4; ++c)
        {
            m_fine[c][bins[c]] += w;
            m_coarse[c][bins[c] >> m_shift] += w;
        }
        m_total += w;
    }

    // change() for n quantised pixels stored one after the other.
    void change_run(const uint16_t* bins, int32_t n, int32_t weight)
    {
        for (int32_t k = 0; k < n; ++k)
            change(bins + 4 * k, weight);
    }

    // Adds (sign 1) or subtracts (sign -1) a whole histogram of the same size.
    void add(const PercentileHistogram& other, int sign)
    {
        if (sign < 0)
            combine(other, [](Count& to, Count from) { to -= from; });
        else
            combine(other, [](Count& to, Count from) { to += from; });
    }

    // The percentile p of each channel of a counted histogram: for p <= 0.5 the value of rank T_low =
    // trunc(N p + 1e-10), else of rank T_high - 1 with T_high = trunc(N p - 1e-10); the column-histogram
    // kernel uses trunc(N p) for both. p is first limited to [-1, 2], which keeps every rank the unlimited p
    // gives and keeps N p within range; a NaN p takes the upper search, where no bin is below it: every
    // channel 0.
    void get_counted(double p, double (&value)[4], bool plain_rank) const
    {
        if (answer_nan(p, value))
            return;
        p = limit(p);
        const double n = static_cast<double>(static_cast<int64_t>(static_cast<int32_t>(m_total)));
        const double low = plain_rank ? n * p : n * p + 1e-10;
        const double high = plain_rank ? n * p : n * p - 1e-10;
        get(p, static_cast<double>(static_cast<int64_t>(low)), static_cast<double>(static_cast<int64_t>(high)), value,
            static_cast<double>(static_cast<int32_t>(m_total)));
    }
    // The same for a weighted histogram: T_low = W p + 1e-10, T_high = W p - 1e-10.
    void get_weighted(double p, double (&value)[4]) const
    {
        if (answer_nan(p, value))
            return;
        p = limit(p);
        const double w = static_cast<double>(m_total);
        get(p, w * p + 1e-10, w * p - 1e-10, value, w);
    }

    Count get_total() const { return m_total; }

private:
    static double limit(double p) { return p > -1.0 ? (p < 2.0 ? p : 2.0) : -1.0; }

    // No bin answers a NaN percentile: every channel 0.
    static bool answer_nan(double p, double (&value)[4])
    {
        if (!std::isnan(p))
            return false;
        for (double& channel : value)
            channel = 0.0;
        return true;
    }

    // Every bin and the total of `other` into this histogram's through op(to, from).
    template <class Op>
    void combine(const PercentileHistogram& other, const Op& op)
    {
        for (int c = 0; c < 4; ++c)
        {
            Count* fine = m_fine[c].data();
            const Count* other_fine = other.m_fine[c].data();
            for (uint32_t j = 0; j < m_bins; ++j)
                op(fine[j], other_fine[j]);
            Count* coarse = m_coarse[c].data();
            const Count* other_coarse = other.m_coarse[c].data();
            for (size_t j = 0; j < m_coarse[c].size(); ++j)
                op(coarse[j], other_coarse[j]);
        }
        op(m_total, other.m_total);
    }

    // Counts as signed values (a wrapped 32-bit count is a difference).
    static double as_number(Count count)
    {
        if constexpr (std::is_same_v<Count, uint32_t>)
            return static_cast<double>(static_cast<int32_t>(count));
        else
            return count;
    }

    void get(double p, double low, double high, double (&value)[4], double total) const
    {
        const double scale = 1.0 / (m_bins - 1);
        const uint32_t span = 1u << m_shift;
        const size_t coarse_count = m_coarse[0].size();
        for (int c = 0; c < 4; ++c)
        {
            const Count* fine = m_fine[c].data();
            const Count* coarse = m_coarse[c].data();
            int64_t found = -1;
            if (p <= 0.5)
            {
                // The smallest bin whose count through it exceeds T_low.
                double through = 0.0;
                for (size_t block = 0; block < coarse_count && found < 0; ++block)
                {
                    if (through + as_number(coarse[block]) <= low)
                    {
                        through += as_number(coarse[block]);
                        continue;
                    }
                    for (uint32_t j = static_cast<uint32_t>(block) * span; j < (block + 1) * span; ++j)
                    {
                        through += as_number(fine[j]);
                        if (through > low)
                        {
                            found = j;
                            break;
                        }
                    }
                }
            }
            else
            {
                // The largest bin whose count below it is under T_high.
                double above = 0.0;
                for (size_t block = coarse_count; block-- > 0 && found < 0;)
                {
                    if (total - above - as_number(coarse[block]) >= high)
                    {
                        above += as_number(coarse[block]);
                        continue;
                    }
                    for (uint32_t j = (static_cast<uint32_t>(block) + 1) * span;
                         j-- > static_cast<uint32_t>(block) * span;)
                    {
                        above += as_number(fine[j]);
                        if (total - above < high)
                        {
                            found = j;
                            break;
                        }
                    }
                }
            }
            value[c] = found < 0 ? 0.0 : static_cast<double>(found) * scale;
        }
    }

    uint32_t m_bins;
    int32_t m_shift;
    Count m_total = Count(0);
    std::vector<Count> m_fine[4];
    std::vector<Count> m_coarse[4];
};

} // namespace PVNLib
