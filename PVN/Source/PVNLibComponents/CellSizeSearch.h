// The search of cell sizes for a component that renders a source cache and a result cache from it: a small
// search over scaled candidate pairs picks the pair of the lowest cost, counted without walking the output.
// The choice steers speed only: any pair renders the same picture.
#pragma once

#include "PVNLib/Imaging/BitmapCache.h"

#include "Zelk_Core/Math.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace PVNLib::CellSizeSearch
{

inline int64_t floor_div(int64_t n, int64_t d)
{
    const int64_t q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

inline int64_t ceil_div(int64_t n, int64_t d)
{
    return -floor_div(-n, d);
}

// Number of whole numbers in the union of the ranges [first(k), last(k)] for k = 0, step, 2 step, ... up to
// limit; both ends grow with k, so one sweep merges them (O(limit / step), no walk over pixels).
template <class First, class Last>
uint64_t count_union(int64_t step, int64_t limit, const First& first, const Last& last)
{
    uint64_t count = 0;
    bool open = false;
    int64_t low = 0;
    int64_t high = 0;
    for (int64_t k = 0; k <= limit; k += step)
    {
        const int64_t f = first(k);
        const int64_t l = last(k);
        if (l < f)
            continue;
        if (open && f <= high + 1)
        {
            high = std::max(high, l);
            continue;
        }
        if (open)
            count += static_cast<uint64_t>(high - low + 1);
        open = true;
        low = f;
        high = l;
    }
    if (open)
        count += static_cast<uint64_t>(high - low + 1);
    return count;
}

// A candidate size: each side of `base` scaled by i / m, rounded (halves to even) and clamped to 32..512.
inline BitmapCache::Size scaled_candidate(int32_t i, int32_t m, const BitmapCache::Size& base)
{
    return BitmapCache::clamp_cell_size({Zelk::Math::round_to_int(static_cast<double>(i) * m / base.width),
                                         Zelk::Math::round_to_int(static_cast<double>(i) * m / base.height)});
}

// When the source side is the smaller, tries every source candidate i from min(source) to min(result) - 1
// with every result candidate j = i * 2^s, i * 2^s + i, ... below min(result) * 2^s (s = 1 for smooth
// sampling), and keeps the first pair of the smallest cost(source, result) below the largest 64-bit value.
template <class Cost>
void search(BitmapCache::Size& source, BitmapCache::Size& result, bool smooth, const Cost& cost)
{
    const int32_t m_source = std::min(source.width, source.height);
    const int32_t m_result = std::min(result.width, result.height);
    if (!(m_source < m_result))
        return;
    const int32_t shift = smooth ? 1 : 0;
    const BitmapCache::Size base_source = source;
    const BitmapCache::Size base_result = result;
    uint64_t best = std::numeric_limits<uint64_t>::max();
    for (int32_t i = m_source; i < m_result; ++i)
    {
        const BitmapCache::Size candidate_source = scaled_candidate(i, m_source, base_source);
        for (int32_t j = i << shift; j < (m_result << shift); j += i)
        {
            const BitmapCache::Size candidate_result = scaled_candidate(j, m_result, base_result);
            const uint64_t score = cost(candidate_source, candidate_result);
            if (score < best)
            {
                best = score;
                source = candidate_source;
                result = candidate_result;
            }
        }
    }
}

} // namespace PVNLib::CellSizeSearch
