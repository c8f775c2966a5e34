#include "PVNLibComponents/Blurs/BlurCellSizes.h"

#include "PVNLibComponents/CellSizeSearch.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

using CellSizeSearch::ceil_div;
using CellSizeSearch::count_union;
using CellSizeSearch::floor_div;

uint64_t score_blur_cell_sizes(int32_t width, int32_t height, const BitmapCache::Size& a, const BitmapCache::Size& b,
                               int32_t rx, int32_t ry)
{
    const int64_t aw = a.width, ah = a.height, bw = b.width, bh = b.height;
    const int64_t reach_x = ceil_div(rx, aw);
    // The result cells are laid in the turned frame: a step of the result's width along the picture's x
    // meets lines a result height apart, and the other way round.
    const uint64_t columns = count_union(
        bw, static_cast<int64_t>(width) + 1,
        [&](int64_t k) { return floor_div(floor_div(k, bh) * bh - 1, aw) - reach_x; },
        [&](int64_t k) { return floor_div(floor_div(k, bh) * bh + bh - 2, aw) + reach_x; });
    const uint64_t rows = count_union(
        bh, static_cast<int64_t>(height) + 1, [&](int64_t k) { return floor_div(floor_div(k, bw) * bw + 1 - ry, ah); },
        [&](int64_t k) { return floor_div(floor_div(k, bw) * bw + bw + ry, ah); });
    return columns * rows * static_cast<uint64_t>(aw) * static_cast<uint64_t>(ah);
}

void search_blur_cell_sizes(int32_t width, int32_t height, double radius_x, double radius_y, bool bspline,
                            BitmapCache::Size& a, BitmapCache::Size& b)
{
    const int32_t rx = Zelk::Math::ceil_to_int(radius_x);
    const int32_t ry = Zelk::Math::ceil_to_int(radius_y);
    CellSizeSearch::search(a, b, bspline,
                           [&](const BitmapCache::Size& candidate_a, const BitmapCache::Size& candidate_b) {
                               return score_blur_cell_sizes(width, height, candidate_a, candidate_b, rx, ry);
                           });
}

uint64_t score_percentile_cell_sizes(int32_t width, int32_t height, const BitmapCache::Size& a,
                                     const BitmapCache::Size& b, int32_t radius)
{
    const int64_t r = radius;
    // The source cells that the result cells of one axis need: result cell k (of side `result`) spans
    // k * result .. k * result + result - 1, widened by r, from the cell holding -1 to the one holding `size`.
    const auto axis = [r](int64_t size, int64_t source, int64_t result) {
        const int64_t first_cell = floor_div(-1, result);
        return count_union(
            1, floor_div(size, result) - first_cell,
            [&](int64_t k) { return floor_div((first_cell + k) * result - r, source); },
            [&](int64_t k) { return floor_div((first_cell + k) * result + result - 1 + r, source); });
    };
    return axis(width, a.width, b.width) * axis(height, a.height, b.height) * static_cast<uint64_t>(a.width) *
           static_cast<uint64_t>(a.height);
}

void search_percentile_cell_sizes(int32_t width, int32_t height, double radius, bool bspline, BitmapCache::Size& a,
                                  BitmapCache::Size& b)
{
    const int32_t r = Zelk::Math::ceil_to_int(radius);
    CellSizeSearch::search(a, b, bspline,
                           [&](const BitmapCache::Size& candidate_a, const BitmapCache::Size& candidate_b) {
                               return score_percentile_cell_sizes(width, height, candidate_a, candidate_b, r);
                           });
}

} // namespace PVNLib
