// The blur's cell-size cost: the source cells every result cell needs, counted without the walk, and the
// search's pair.
#include "PVNLibComponents/Blurs/BlurCellSizes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace
{

using PVNLib::BitmapCache;

// The source pixels counted by walking every result cell of the turned frame and collecting its source cells.
uint64_t walked_score(int32_t width, int32_t height, BitmapCache::Size a, BitmapCache::Size b, int32_t rx, int32_t ry)
{
    const auto floor_div = [](double n, double d) { return static_cast<int64_t>(std::floor(n / d)); };
    const auto ceil_div = [](double n, double d) { return static_cast<int64_t>(std::ceil(n / d)); };
    std::set<std::pair<int64_t, int64_t>> cells;
    for (int64_t v = -1; v <= height; v += b.height)
        for (int64_t u = -1; u <= width; u += b.width)
        {
            const int64_t x0 = floor_div(u + 1, b.height) * b.height - 1;
            const int64_t x1 = x0 + b.height;
            const int64_t y0 = floor_div(v + 1, b.width) * b.width + 1;
            const int64_t y1 = y0 + b.width;
            for (int64_t kx = floor_div(x0, a.width) - ceil_div(rx, a.width);
                 kx <= floor_div(x1 - 1, a.width) + ceil_div(rx, a.width); ++kx)
                for (int64_t ky = floor_div(y0 - ry, a.height); ky <= floor_div(y1 - 1 + ry, a.height); ++ky)
                    cells.insert({kx, ky});
        }
    return cells.size() * static_cast<uint64_t>(a.width) * static_cast<uint64_t>(a.height);
}

TEST(BlurCellSizes, ScoreCountsTheSourceCellsEveryResultCellNeeds)
{
    struct Case
    {
        int32_t width, height;
        BitmapCache::Size a, b;
        int32_t rx, ry;
    };
    // Square and unequal cells, radii below, at and past a cell, a picture thinner than a cell.
    const Case cases[] = {{128, 128, {32, 32}, {128, 128}, 11, 11},
                          {300, 200, {40, 33}, {64, 96}, 45, 3},
                          {1000, 37, {32, 64}, {37, 40}, 700, 0},
                          {1, 1, {32, 32}, {32, 32}, 0, 0},
                          {517, 263, {48, 35}, {96, 70}, 32, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(PVNLib::score_blur_cell_sizes(c.width, c.height, c.a, c.b, c.rx, c.ry),
                  walked_score(c.width, c.height, c.a, c.b, c.rx, c.ry))
            << c.width << "x" << c.height;
}

TEST(BlurCellSizes, SearchKeepsThePairOfTheFewestSourcePixels)
{
    // A 4096-pixel picture blurred by 11 pixels starts from 32-pixel source cells and 256-pixel result cells;
    // the pair the search keeps costs no more than those and no more than any other pair it tries.
    const int32_t side = 4096;
    BitmapCache::Size a{32, 32};
    BitmapCache::Size b{256, 256};
    const uint64_t matched = PVNLib::score_blur_cell_sizes(side, side, a, b, 11, 11);
    PVNLib::search_blur_cell_sizes(side, side, 10.5, 10.5, false, a, b);
    const uint64_t searched = PVNLib::score_blur_cell_sizes(side, side, a, b, 11, 11);
    EXPECT_LE(searched, matched);
    for (const BitmapCache::Size& other : {BitmapCache::Size{64, 64}, BitmapCache::Size{128, 128}})
        EXPECT_LE(searched, PVNLib::score_blur_cell_sizes(side, side, other, {256, 256}, 11, 11));

    // No search when the source cells are not the smaller: the pair stays.
    BitmapCache::Size big{256, 256};
    BitmapCache::Size small{64, 64};
    PVNLib::search_blur_cell_sizes(side, side, 200.0, 200.0, true, big, small);
    EXPECT_EQ(big.width, 256);
    EXPECT_EQ(small.width, 64);
}

// The percentile filters' source pixels counted by walking the result cells over -1 .. size on each axis,
// each widened by the radius, and collecting their source cells.
uint64_t walked_percentile_score(int32_t width, int32_t height, BitmapCache::Size a, BitmapCache::Size b, int32_t r)
{
    const auto floor_div = [](double n, double d) { return static_cast<int64_t>(std::floor(n / d)); };
    std::set<std::pair<int64_t, int64_t>> cells;
    for (int64_t cy = floor_div(-1, b.height); cy <= floor_div(height, b.height); ++cy)
        for (int64_t cx = floor_div(-1, b.width); cx <= floor_div(width, b.width); ++cx)
            for (int64_t kx = floor_div(cx * b.width - r, a.width);
                 kx <= floor_div(cx * b.width + b.width - 1 + r, a.width); ++kx)
                for (int64_t ky = floor_div(cy * b.height - r, a.height);
                     ky <= floor_div(cy * b.height + b.height - 1 + r, a.height); ++ky)
                    cells.insert({kx, ky});
    return cells.size() * static_cast<uint64_t>(a.width) * static_cast<uint64_t>(a.height);
}

TEST(BlurCellSizes, PercentileScoreAndSearch)
{
    struct Case
    {
        int32_t width, height;
        BitmapCache::Size a, b;
        int32_t r;
    };
    const Case cases[] = {{128, 128, {32, 32}, {128, 128}, 11},
                          {300, 200, {40, 33}, {64, 96}, 45},
                          {1000, 37, {32, 64}, {37, 40}, 700},
                          {1, 1, {32, 32}, {32, 32}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PVNLib::score_percentile_cell_sizes(c.width, c.height, c.a, c.b, c.r),
                  walked_percentile_score(c.width, c.height, c.a, c.b, c.r))
            << c.width << "x" << c.height;

    // A 2048-pixel median of radius 5 starts from 32-pixel source cells and 256-pixel result cells; the
    // search keeps a pair no dearer than that.
    BitmapCache::Size a{32, 32};
    BitmapCache::Size b{256, 256};
    const uint64_t matched = PVNLib::score_percentile_cell_sizes(2048, 2048, a, b, 5);
    PVNLib::search_percentile_cell_sizes(2048, 2048, 4.5, false, a, b);
    EXPECT_LE(PVNLib::score_percentile_cell_sizes(2048, 2048, a, b, 5), matched);
}

} // namespace
