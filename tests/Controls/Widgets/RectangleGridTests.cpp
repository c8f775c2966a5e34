#include "Controls/Widgets/RectangleGrid.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <limits>

using Controls::CoverRect;
using Controls::RectangleGrid;
using Controls::RectangleSet;

namespace
{

double area(const std::vector<CoverRect>& rects)
{
    double total = 0;
    for (const CoverRect& r : rects)
        total += (r.right - r.left) * (r.bottom - r.top);
    return total;
}

} // namespace

TEST(RectangleGridTest, CoveredAreaEndsAtTheRightAndBottomEdges)
{
    RectangleGrid grid(64, 64);
    grid.add({0, 0, 100, 100});
    struct Case
    {
        CoverRect query;
        bool uncovered;
    };
    for (const Case& c : {Case{{10, 10, 50, 50}, false}, Case{{90, 90, 110, 110}, true}, Case{{100, 0, 120, 10}, true},
                          Case{{0, 0, 100, 100}, false}, Case{{100, 100, 0, 0}, false}, Case{{50, 50, 50, 200}, false},
                          Case{{-1, 0, 5, 5}, true}})
        EXPECT_EQ(grid.has_uncovered_part(c.query), c.uncovered)
            << c.query.left << "," << c.query.top << "," << c.query.right << "," << c.query.bottom;
}

TEST(RectangleGridTest, TouchingRectanglesCoverTheirUnionWithoutOverlap)
{
    RectangleGrid grid(64, 64);
    grid.add({0, 0, 64, 64});
    grid.add({64, 0, 128, 64});
    EXPECT_FALSE(grid.has_uncovered_part({0, 0, 128, 64}));
    EXPECT_EQ(grid.find_cell(0, 0)->get_rects().size(), 1u);
    EXPECT_EQ(grid.find_cell(64, 0)->get_rects().size(), 1u);

    // A second addition of the same rectangle changes no cell.
    grid.add({0, 0, 128, 64});
    EXPECT_EQ(grid.find_cell(0, 0)->get_rects().size(), 1u);
    EXPECT_EQ(grid.find_cell(64, 0)->get_rects().size(), 1u);

    // A zero-width rectangle adds nothing.
    grid.add({300, 0, 300, 50});
    EXPECT_EQ(grid.get_cell_count(), 2u);
}

TEST(RectangleGridTest, ReversedRectanglesAreWalkedAsTheirNormalForm)
{
    RectangleGrid grid(64, 64);
    // Nothing is covered yet: a reversed rectangle is not covered either.
    EXPECT_TRUE(grid.has_uncovered_part({100, 100, 0, 0}));
    grid.add({100, 100, 0, 0});
    EXPECT_EQ(grid.get_cell_count(), 4u);
    EXPECT_FALSE(grid.has_uncovered_part({0, 0, 100, 100}));
    EXPECT_TRUE(grid.has_uncovered_part({0, 100, 100, 101}));
}

TEST(RectangleGridTest, NegativeCoordinatesFallIntoTheCellsBelowZero)
{
    RectangleGrid grid(64, 64);
    grid.add({-10, -10, -1, -1});
    EXPECT_NE(grid.find_cell(-64, -64), nullptr);
    grid.add({-64.5, 0, -60, 10});
    ASSERT_NE(grid.find_cell(-128, 0), nullptr);
    EXPECT_FALSE(grid.has_uncovered_part({-64.5, 0, -64, 10}));
    EXPECT_TRUE(grid.has_uncovered_part({-65, 0, -64, 10}));
}

TEST(RectangleGridTest, CellSizesThatCannotTileThePlaneAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [w, h] : {std::pair{0.0, 64.0}, std::pair{64.0, -1.0}, std::pair{inf, 64.0}, std::pair{64.0, nan}})
        EXPECT_THROW(RectangleGrid(w, h), Zelk::ArgumentError) << w << " " << h;
}

TEST(RectangleSetTest, UncoveredPartIsTheRectangleMinusTheSet)
{
    RectangleSet set;
    set.add({10, 10, 20, 20});
    // A rectangle around the covered one keeps its area minus 100, in disjoint pieces.
    const std::vector<CoverRect> around = set.uncovered_part({0, 0, 30, 30});
    EXPECT_DOUBLE_EQ(area(around), 900 - 100);
    for (std::size_t i = 0; i < around.size(); ++i)
        for (std::size_t j = i + 1; j < around.size(); ++j)
        {
            const CoverRect& a = around[i];
            const CoverRect& b = around[j];
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom);
        }
    // Reversed coordinates are normalised; a rectangle inside the set has no uncovered part.
    EXPECT_FALSE(set.has_uncovered_part({18, 18, 12, 12}));
    // Adding an overlapping rectangle keeps the set disjoint: its area is the union's.
    set.add({15, 15, 25, 25});
    EXPECT_DOUBLE_EQ(area(set.get_rects()), 100 + 100 - 25);
}

// Rectangles with a side that is not finite, or that span more cells than a grid may walk, are refused with a
// message and add nothing; the walk ends for huge coordinates where a cell side is below their precision.
TEST(RectangleGridTest, NonFiniteAndHugeRectanglesAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RectangleGrid grid(64, 64);
    struct Case
    {
        const char* what;
        CoverRect rect;
    };
    const Case cases[] = {
        {"infinite right", {0, 0, inf, 10}},         {"infinite left", {-inf, 0, 10, 10}},
        {"not a number", {0, nan, 10, 10}},          {"huge", {0, 0, 1e12, 1e12}},
        {"beyond precision", {1e300, 0, 2e300, 64}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(grid.add(c.rect), Zelk::ArgumentError);
        EXPECT_THROW(grid.has_uncovered_part(c.rect), Zelk::ArgumentError);
    }
    EXPECT_EQ(grid.get_cell_count(), 0u);
    // Far away but small: one cell.
    grid.add({1e15, 1e15, 1e15 + 10, 1e15 + 10});
    EXPECT_EQ(grid.get_cell_count(), 1u);
    EXPECT_FALSE(grid.has_uncovered_part({1e15, 1e15, 1e15 + 10, 1e15 + 10}));
}
