#include "PVNLibComponents/Geometry/SmudgeCells.h"

#include "Zelk_Core/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PVNLib
{

namespace
{

int64_t floor_div(int64_t n, int64_t d)
{
    const int64_t q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

int64_t ceil_div(int64_t n, int64_t d)
{
    return -floor_div(-n, d);
}

// Number of whole numbers in the union of the ranges [first(k), last(k)] for the cell starts k = 0, step,
// 2 step, ... up to limit; both ends grow with k, so one sweep merges them.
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

// One axis of the adjustment: the input side becomes a divisor of the result side, or the result side the
// input side divided into whole parts.
void fit_axis(int32_t& a, int32_t& b)
{
    if (a < b)
    {
        if (a == 0)
            a = b;
        else
        {
            const int32_t k = b / a;
            a = b / k;
            b = (b / k) * k;
        }
    }
    else if (b < a)
    {
        const int32_t k = (a + b - 1) / b;
        a = a / k;
        b = a;
    }
}

BitmapCache::Size scaled_candidate(int32_t i, int32_t m, const BitmapCache::Size& base)
{
    return BitmapCache::clamp_cell_size({Zelk::Math::round_to_int(static_cast<double>(i) * m / base.width),
                                         Zelk::Math::round_to_int(static_cast<double>(i) * m / base.height)});
}

} // namespace

uint64_t score_smudge_cell_sizes(int32_t width, int32_t height, const BitmapCache::Size& a,
                                 const BitmapCache::Size& b, int32_t margin)
{
    const int64_t aw = a.width, ah = a.height, bw = b.width, bh = b.height, m = margin;
    const int64_t mx = ceil_div(m, aw);
    const uint64_t columns = count_union(
        bw, static_cast<int64_t>(width) + 1, [&](int64_t x0) { return floor_div(x0 - 1, aw) - mx; },
        [&](int64_t x0) { return ceil_div(x0 + bw - 1, aw) + mx - 1; });
    const uint64_t rows = count_union(
        bh, static_cast<int64_t>(height) + 1, [&](int64_t y0) { return floor_div(y0 - m + 1, ah); },
        [&](int64_t y0) { return floor_div(y0 + bh + m, ah); });
    return columns * rows * static_cast<uint64_t>(aw) * static_cast<uint64_t>(ah);
}

SmudgeCellSizes choose_smudge_cell_sizes(int32_t width, int32_t height, double trail, bool seamless, bool bspline)
{
    SmudgeCellSizes sizes;
    sizes.result = BitmapCache::calculate_cell_size({width, height});
    if (seamless)
    {
        sizes.input = sizes.result;
        return sizes;
    }
    const int32_t margin = Zelk::Math::ceil_to_int(trail);
    sizes.input = BitmapCache::clamp_cell_size({margin, margin});
    BitmapCache::Size& a = sizes.input;
    BitmapCache::Size& b = sizes.result;
    fit_axis(a.width, b.width);
    fit_axis(a.height, b.height);
    a = BitmapCache::clamp_cell_size(a);
    b = BitmapCache::clamp_cell_size(b);

    const int32_t m_a = std::min(a.width, a.height);
    const int32_t m_b = std::min(b.width, b.height);
    if (!(m_a < m_b))
        return sizes;
    const int32_t f = bspline ? 1 : 0;
    const BitmapCache::Size base_a = a;
    const BitmapCache::Size base_b = b;
    uint64_t best = std::numeric_limits<uint64_t>::max();
    for (int32_t i = m_a; i < m_b; ++i)
    {
        const BitmapCache::Size candidate_a = scaled_candidate(i, m_a, base_a);
        for (int32_t j = i << f; j < (m_b << f); j += i)
        {
            const BitmapCache::Size candidate_b = scaled_candidate(j, m_b, base_b);
            const uint64_t score = score_smudge_cell_sizes(width, height, candidate_a, candidate_b, margin);
            if (score < best)
            {
                best = score;
                a = candidate_a;
                b = candidate_b;
            }
        }
    }
    return sizes;
}

} // namespace PVNLib
