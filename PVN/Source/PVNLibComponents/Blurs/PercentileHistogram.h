// Two-level histograms of the percentile kernels: four channels counted apart in M fine bins and M >> s coarse
// bins (coarse bin c sums the fine bins c << s .. ((c + 1) << s) - 1), so that a percentile is found in about
// M >> s + 2^s steps. Counts are 32-bit (whole pixels; subtraction wraps like the addition it undoes) or
// double weights (the fractional window). Bin j stands for the value j / (M - 1).
// A tracked histogram of counts also keeps, per channel, a pivot bin with the count of the bins below it, kept
// up by every change: a rank is found by moving the pivot from the last answer, which a sliding window's next
// rank is close to, and by the coarse bins when it lies farther than a coarse bin's width. Without coarse bins
// (a constant percentile, whose rank moves little from one window to the next) the pivot walks all the way and
// a change touches one bin per channel. A tracked histogram may leave its alpha channel uncounted while every
// alpha it holds lies in one bin, the case of opaque pictures; count_alpha() counts it from then on.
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

template <class Count, bool Tracked = false, bool Coarse = true>
class PercentileHistogram
{
    static_assert(!Tracked || std::is_same_v<Count, uint32_t>, "only counted histograms are tracked");
    static_assert(Tracked || Coarse, "searched histograms need their coarse bins");

public:
    PercentileHistogram(uint32_t bin_count, int32_t shift) : m_bins(bin_count), m_shift(shift)
    {
        for (int c = 0; c < 4; ++c)
        {
            m_fine[c].assign(bin_count, Count(0));
            if constexpr (Coarse)
                m_coarse[c].assign(bin_count >> shift, Count(0));
        }
    }

    // Leaves the alpha channel of an empty tracked histogram uncounted: every alpha it will hold is in `bin`
    // until count_alpha().
    void skip_alpha(uint16_t bin)
    {
        static_assert(Tracked, "only tracked histograms skip a channel");
        m_channels = 3;
        m_alpha_bin = bin;
    }
    bool is_alpha_skipped() const { return m_channels == 3; }
    uint16_t get_skipped_alpha_bin() const { return m_alpha_bin; }
    // Counts the alpha channel from now on: the pixels held so far all have their alpha in the skipped bin.
    void count_alpha()
    {
        if (m_channels == 4)
            return;
        m_channels = 4;
        m_fine[3][m_alpha_bin] = m_total;
        if constexpr (Coarse)
            m_coarse[3][m_alpha_bin >> m_shift] = m_total;
        m_pivot[3] = m_alpha_bin;
        m_below[3] = 0;
    }

    // Adds a weight (for counts +1 or -1) to the bins of one quantised pixel.
    template <class Weight>
    void change(const uint16_t* bins, Weight weight)
    {
        const Count w = static_cast<Count>(weight);
        const int channels = Tracked ? m_channels : 4;
        for (int c = 0; c < channels; ++c)
        {
            m_fine[c][bins[c]] += w;
            if constexpr (Coarse)
                m_coarse[c][bins[c] >> m_shift] += w;
            if constexpr (Tracked)
                // Without a branch: which side of the pivot a pixel falls on is not predictable.
                m_below[c] += static_cast<int32_t>(w) & -static_cast<int32_t>(bins[c] < m_pivot[c]);
        }
        m_total += w;
    }

    // change() for n quantised pixels stored one after the other.
    void change_run(const uint16_t* bins, int32_t n, int32_t weight)
    {
        if constexpr (Tracked)
        {
            // The pivots and counts below them in locals: the bin writes could alias the members.
            const Count w = static_cast<Count>(weight);
            for (int c = 0; c < m_channels; ++c)
            {
                Count* fine = m_fine[c].data();
                Count* coarse = Coarse ? m_coarse[c].data() : nullptr;
                const uint32_t pivot = m_pivot[c];
                int32_t below = 0;
                for (int32_t k = 0; k < n; ++k)
                {
                    const uint16_t bin = bins[4 * k + c];
                    fine[bin] += w;
                    if constexpr (Coarse)
                        coarse[bin >> m_shift] += w;
                    below += weight & -static_cast<int32_t>(bin < pivot);
                }
                m_below[c] += below;
            }
            m_total += static_cast<Count>(weight * n);
        }
        else
            for (int32_t k = 0; k < n; ++k)
                change(bins + 4 * k, weight);
    }

    // Adds (sign 1) or subtracts (sign -1) a whole histogram of the same size.
    void add(const PercentileHistogram& other, int sign)
    {
        static_assert(!Tracked, "tracked histograms change by pixels");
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
        if constexpr (Tracked)
        {
            get_tracked(p, static_cast<int64_t>(low), static_cast<int64_t>(high), value, static_cast<int32_t>(m_total));
            return;
        }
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

    // The bins of get() from the pivots: for p <= 0.5 the smallest bin whose count through it exceeds low,
    // else the largest bin whose count below it is under high, which is the smallest bin whose count through
    // it exceeds high - 1.
    void get_tracked(double p, int64_t low, int64_t high, double (&value)[4], int64_t total) const
    {
        const double scale = 1.0 / (m_bins - 1);
        for (int c = 0; c < 4; ++c)
        {
            // An uncounted alpha: the skipped bin holds every pixel, so it is the bin of every rank.
            const bool uncounted = c == 3 && m_channels == 3;
            int64_t found = -1;
            if (p <= 0.5)
            {
                if (low < 0)
                    found = 0;
                else if (low < total)
                    found = uncounted ? m_alpha_bin : find_through(c, low);
            }
            else if (high > total)
                found = m_bins - 1;
            else if (high > 0)
                found = uncounted ? m_alpha_bin : find_through(c, high - 1);
            value[c] = found < 0 ? 0.0 : static_cast<double>(found) * scale;
        }
    }

    // The bin j of channel c with below(j) <= t < below(j) + count(j), for 0 <= t < total: the pivot moves
    // there bin by bin while that stays short, else the coarse bins find it afresh.
    uint32_t find_through(int c, int64_t t) const
    {
        const Count* fine = m_fine[c].data();
        uint32_t& pivot = m_pivot[c];
        int64_t& below = m_below[c];
        if constexpr (!Coarse)
        {
            // Bin by bin while that stays short, else by blocks of bins.
            for (uint32_t step = 0; step < 16 && below > t; ++step)
                below -= static_cast<int32_t>(fine[--pivot]);
            for (uint32_t step = 0; step < 16 && below + static_cast<int32_t>(fine[pivot]) <= t; ++step)
                below += static_cast<int32_t>(fine[pivot++]);
            if (below > t || below + static_cast<int32_t>(fine[pivot]) <= t)
                return walk_far(c, t);
            return pivot;
        }
        uint32_t steps = 4;
        while (below > t)
        {
            if (steps-- == 0)
                return search_through(c, t);
            below -= static_cast<int32_t>(fine[--pivot]);
        }
        while (below + static_cast<int32_t>(fine[pivot]) <= t)
        {
            if (steps-- == 0)
                return search_through(c, t);
            below += static_cast<int32_t>(fine[pivot++]);
        }
        return pivot;
    }

    // The count of N bins from `bins`.
    template <int N>
    static int64_t block_count(const Count* bins)
    {
        int32_t sum = 0;
        for (int k = 0; k < N; ++k)
            sum += static_cast<int32_t>(bins[k]);
        return sum;
    }
    // find_through without coarse bins for a far rank: the pivot moves by blocks of 8 bins (far jumps cross runs
    // of empty bins), then bin by bin.
    [[gnu::noinline]] uint32_t walk_far(int c, int64_t t) const
    {
        const Count* fine = m_fine[c].data();
        uint32_t& pivot = m_pivot[c];
        int64_t& below = m_below[c];
        walk_down<8>(fine, pivot, below, t);
        while (below > t)
            below -= static_cast<int32_t>(fine[--pivot]);
        walk_up<8>(fine, pivot, below, t);
        while (below + static_cast<int32_t>(fine[pivot]) <= t)
            below += static_cast<int32_t>(fine[pivot++]);
        return pivot;
    }

    // The pivot moved by whole blocks of N bins while the bin through which the count exceeds t stays beyond.
    template <int N>
    void walk_down(const Count* fine, uint32_t& pivot, int64_t& below, int64_t t) const
    {
        while (below > t && pivot >= N && below - block_count<N>(fine + pivot - N) > t)
        {
            pivot -= N;
            below -= block_count<N>(fine + pivot);
        }
    }
    template <int N>
    void walk_up(const Count* fine, uint32_t& pivot, int64_t& below, int64_t t) const
    {
        while (pivot + N <= m_bins && below + block_count<N>(fine + pivot) <= t)
        {
            below += block_count<N>(fine + pivot);
            pivot += N;
        }
    }

    uint32_t search_through(int c, int64_t t) const
    {
        const Count* fine = m_fine[c].data();
        const Count* coarse = m_coarse[c].data();
        const uint32_t span = 1u << m_shift;
        int64_t through = 0;
        uint32_t block = 0;
        while (through + static_cast<int32_t>(coarse[block]) <= t)
            through += static_cast<int32_t>(coarse[block++]);
        uint32_t j = block * span;
        while (through + static_cast<int32_t>(fine[j]) <= t)
            through += static_cast<int32_t>(fine[j++]);
        m_pivot[c] = j;
        m_below[c] = through;
        return j;
    }

    uint32_t m_bins;
    int32_t m_shift;
    int m_channels = 4;
    uint16_t m_alpha_bin = 0;
    mutable uint32_t m_pivot[4] = {0, 0, 0, 0};
    mutable int64_t m_below[4] = {0, 0, 0, 0};
    Count m_total = Count(0);
    std::vector<Count> m_fine[4];
    std::vector<Count> m_coarse[4];
};

} // namespace PVNLib
