// The cell-size search of the cached neighbourhood components: the analytic count of needed source pixels
// against walking every result cell, and the search's choice.
#include "PVNLibComponents/CellSizeSearch.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{

using PVNLib::BitmapCache;
namespace Search = PVNLib::CellSizeSearch;

// Walks every result cell over [-1, width] x [-1, height] and lists the source cells it needs.
uint64_t walk_source_pixels(int32_t width, int32_t height, const BitmapCache::Size& a, const BitmapCache::Size& b,
                            int32_t mx, int32_t my)
{
    std::set<std::pair<int64_t, int64_t>> cells;
    for (int64_t y0 = -1; y0 <= height; y0 += b.height)
        for (int64_t x0 = -1; x0 <= width; x0 += b.width)
            for (int64_t ky = Search::floor_div(y0 - my, a.height); ky <= Search::floor_div(y0 + b.height - 1 + my, a.height); ++ky)
                for (int64_t kx = Search::floor_div(x0 - mx, a.width); kx <= Search::floor_div(x0 + b.width - 1 + mx, a.width);
                     ++kx)
                    cells.insert({kx, ky});
    return cells.size() * static_cast<uint64_t>(a.width) * static_cast<uint64_t>(a.height);
}

TEST(CellSizeSearch, CountMatchesTheWalk)
{
    const int32_t sizes[][8] = {
        {300, 200, 32, 32, 128, 128, 5, 5},   {1000, 37, 40, 33, 160, 99, 40, 3}, {1, 1, 32, 32, 32, 32, 0, 0},
        {777, 512, 64, 48, 512, 240, 100, 7}, {513, 900, 500, 32, 32, 500, 0, 64},
    };
    for (const auto& s : sizes)
    {
        const BitmapCache::Size a{s[2], s[3]};
        const BitmapCache::Size b{s[4], s[5]};
        EXPECT_EQ(Search::count_source_pixels(s[0], s[1], a, b, s[6], s[7]), walk_source_pixels(s[0], s[1], a, b, s[6], s[7]))
            << s[0] << "x" << s[1];
    }
}

TEST(CellSizeSearch, KeepsTheFirstCheapestPair)
{
    // A source side smaller than the result side is searched; the chosen pair is never dearer than the start.
    BitmapCache::Size source{40, 40};
    BitmapCache::Size result{160, 160};
    const uint64_t start = Search::count_source_pixels(2000, 1500, source, result, 40, 40);
    int tried = 0;
    Search::search(source, result, false, [&](const BitmapCache::Size& a, const BitmapCache::Size& b) {
        ++tried;
        return Search::count_source_pixels(2000, 1500, a, b, 40, 40);
    });
    EXPECT_GT(tried, 0);
    EXPECT_LE(Search::count_source_pixels(2000, 1500, source, result, 40, 40), start);

    // No search when the source side is not the smaller; the sizes stay.
    BitmapCache::Size big{200, 200};
    BitmapCache::Size small{64, 64};
    Search::search(big, small, true, [&](const BitmapCache::Size&, const BitmapCache::Size&) -> uint64_t {
        ADD_FAILURE();
        return 0;
    });
    EXPECT_EQ(big.width, 200);
    EXPECT_EQ(small.width, 64);
}

} // namespace
