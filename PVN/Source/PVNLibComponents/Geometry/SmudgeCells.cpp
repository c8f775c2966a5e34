#include "PVNLibComponents/Geometry/SmudgeCells.h"

#include "PVNLibComponents/CellSizeSearch.h"

#include "Zelk_Core/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PVNLib
{

using CellSizeSearch::ceil_div;
using CellSizeSearch::count_union;
using CellSizeSearch::floor_div;

namespace
{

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

} // namespace

uint64_t score_smudge_cell_sizes(int32_t width, int32_t height, const BitmapCache::Size& a, const BitmapCache::Size& b,
                                 int32_t margin)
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

    CellSizeSearch::search(a, b, bspline,
                           [&](const BitmapCache::Size& candidate_a, const BitmapCache::Size& candidate_b) {
                               return score_smudge_cell_sizes(width, height, candidate_a, candidate_b, margin);
                           });
    return sizes;
}

} // namespace PVNLib
