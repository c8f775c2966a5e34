// The cell-size search shared by the cached neighbourhood components: which candidate pairs it tries and
// which it keeps.
#include "PVNLibComponents/CellSizeSearch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using PVNLib::BitmapCache;
namespace Search = PVNLib::CellSizeSearch;

TEST(CellSizeSearch, KeepsTheFirstCheapestPair)
{
    // Source candidates i = 40 .. 159, result candidates i, 2i, ... below 160; the cost is lowest at a source
    // side of 50 with any result side of 100 or more, and the first such pair is kept.
    BitmapCache::Size source{40, 40};
    BitmapCache::Size result{160, 160};
    int tried = 0;
    Search::search(source, result, false, [&](const BitmapCache::Size& a, const BitmapCache::Size& b) {
        ++tried;
        return static_cast<uint64_t>(std::abs(a.width - 50) + (b.width >= 100 ? 0 : 1));
    });
    EXPECT_GT(tried, 120);
    EXPECT_EQ(source.width, 50);
    EXPECT_EQ(result.width, 100);

    // Smooth sampling starts the result candidates at 2i.
    BitmapCache::Size smooth_source{40, 40};
    BitmapCache::Size smooth_result{160, 160};
    Search::search(smooth_source, smooth_result, true, [&](const BitmapCache::Size& a, const BitmapCache::Size& b) {
        EXPECT_GE(b.width, 2 * a.width < 512 ? std::min(2 * a.width, 512) : 512);
        return uint64_t{1};
    });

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
