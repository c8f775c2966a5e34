/*
 * Tests a tree that stores rectangles which must not overlap, each with an item pointer, and finds
 * or removes them by a point. Rectangles include their left and top edges but not their right and
 * bottom ones, so neighbours may share an edge. The tests go from single lookups and error
 * messages to removals that force the tree to rearrange its nodes, checking after each removal
 * that the others can still be found.
 */
#include "Zelk_Graphics/RectTree.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zelk::Graphics;

namespace
{

// Hands out a distinct address for each n from 0 to 63. The array is static, so the same n gives
// the same pointer in later calls, which is what the comparisons rely on.
void* item(int n)
{
    static char items[64];
    return &items[n];
}

} // namespace

TEST(RectangleTree, TouchingRectanglesAndCollisions)
{
    RectangleTree tree;
    RectangleTree::Node* first = tree.insert({0, 0, 10, 10}, item(1));
    RectangleTree::Node* second = tree.insert({10, 0, 20, 10}, item(2));
    EXPECT_EQ(first->get_item(), item(1));

    try
    {
        // This rectangle overlaps both stored ones. The lookups below also show that the refused
        // insert left the tree as it was.
        tree.insert({5, 5, 15, 15}, item(3));
        FAIL();
    }
    catch (const RectangleTreeCollision& error)
    {
        EXPECT_EQ(
            error.get_message(),
            Zelk::Strings::format(L"Rectangle tree item (5;5 15;15)/%p collides with existing rectangles.", item(3)));
    }
    // x = 10 is the right edge of the first rectangle and the left edge of the second, and belongs
    // to the second.
    EXPECT_EQ(tree.find(10, 5), second);
    EXPECT_EQ(tree.find(9.999, 5), first);
    EXPECT_EQ(tree.find(20, 5), nullptr);
    EXPECT_EQ(tree.find(5, 10), nullptr);
}

TEST(RectangleTree, RemoveAndLastHit)
{
    RectangleTree tree;
    tree.insert({0, 0, 10, 10}, item(1));
    tree.insert({20, 0, 30, 10}, item(2));
    // This lookup comes first on purpose: a tree that remembers its last hit must forget it on
    // removal, or the next find would return the removed node.
    ASSERT_NE(tree.find(5, 5), nullptr);
    EXPECT_EQ(tree.remove(5, 5), item(1));
    EXPECT_EQ(tree.find(5, 5), nullptr);

    try
    {
        // x = 15 lies in the gap between 10 and 20. Removing nothing raises, whereas find answers
        // with null.
        tree.remove(15, 5);
        FAIL();
    }
    catch (const RectangleTreeItemNotFound& error)
    {
        EXPECT_EQ(error.get_message(), Zelk::Strings::format(L"Rectangle tree item at (15;5) not found in tree %p.",
                                                             static_cast<void*>(&tree)));
    }
    EXPECT_EQ(tree.find(25, 5)->get_item(), item(2));

    tree.clear();
    EXPECT_EQ(tree.find(25, 5), nullptr);
    // Clearing a tree that is already empty is allowed.
    tree.clear();
}

// A point left of a node can still lie in a rectangle above or below it that
// reaches further left.
TEST(RectangleTree, FindsOverhangingNeighbours)
{
    RectangleTree tree;
    // The first rectangle starts at x = 10. The second lies above it but spans 0 to 15, so the
    // point (2, 2) is left of the first and still has to be searched for above.
    tree.insert({10, 10, 20, 20}, item(1));
    tree.insert({0, 0, 15, 5}, item(2));
    tree.insert({12, 25, 40, 30}, item(3));
    EXPECT_EQ(tree.find(2, 2)->get_item(), item(2));
    EXPECT_EQ(tree.find(35, 27)->get_item(), item(3));
    EXPECT_EQ(tree.remove(2, 2), item(2));
    EXPECT_EQ(tree.remove(35, 27), item(3));
}

TEST(RectangleTree, RemovingTheRootKeepsItsNeighbours)
{
    RectangleTree tree;
    // The first insert becomes the root and the next four touch its sides, so removing it leaves
    // four neighbours that must all be attached again.
    tree.insert({10, 10, 20, 20}, item(0));
    tree.insert({0, 10, 10, 20}, item(1));  // left
    tree.insert({20, 10, 30, 20}, item(2)); // right
    tree.insert({10, 0, 20, 10}, item(3));  // above
    tree.insert({10, 20, 20, 30}, item(4)); // below
    EXPECT_EQ(tree.remove(15, 15), item(0));
    EXPECT_EQ(tree.find(5, 15)->get_item(), item(1));
    EXPECT_EQ(tree.find(25, 15)->get_item(), item(2));
    EXPECT_EQ(tree.find(15, 5)->get_item(), item(3));
    EXPECT_EQ(tree.find(15, 25)->get_item(), item(4));
}

// After any removal every remaining rectangle stays findable, and the freed
// area accepts new rectangles while overlaps are still refused.
TEST(RectangleTree, RemovalsKeepEveryRectangleFindable)
{
    // A grid of 6 × 6 cells of varying width per row, inserted in a scattered
    // order so that the tree has nodes on all four sides at many levels.
    struct Cell
    {
        Rect rect;
        int id;
    };
    std::vector<Cell> cells;
    for (int row = 0; row < 6; ++row)
    {
        // Widths run from 7 to 22 and each row is also shifted by its number, so the vertical
        // edges of neighbouring rows mostly do not line up.
        const double width = 7 + row * 3;
        for (int col = 0; col < 6; ++col)
            cells.push_back({{col * width + row, row * 10.0, (col + 1) * width + row, row * 10.0 + 10}, row * 6 + col});
    }
    RectangleTree tree;
    // 13 and 36 have no common factor, so the index visits each cell once: 7, 20, 33, 10 and so
    // on. The removals below use 17 in the same way, starting 3, 20, 1, 18.
    for (int i = 0; i < 36; ++i)
        tree.insert(cells[(i * 13 + 7) % 36].rect, item(cells[(i * 13 + 7) % 36].id));

    std::vector<bool> present(36, true);
    // The centre keeps the probe away from the edges, where the half-open rule would decide.
    const auto centre = [](const Rect& r, double& x, double& y) {
        x = (r.left.get_value() + r.right.get_value()) / 2;
        y = (r.top.get_value() + r.bottom.get_value()) / 2;
    };
    for (int step = 0; step < 36; ++step)
    {
        const Cell& gone = cells[(step * 17 + 3) % 36];
        double x, y;
        centre(gone.rect, x, y);
        ASSERT_EQ(tree.remove(x, y), item(gone.id));
        present[gone.id] = false;
        for (const Cell& cell : cells)
        {
            centre(cell.rect, x, y);
            RectangleTree::Node* hit = tree.find(x, y);
            if (present[cell.id])
            {
                ASSERT_NE(hit, nullptr) << "step " << step << " cell " << cell.id;
                ASSERT_EQ(hit->get_item(), item(cell.id));
            }
            else
                ASSERT_EQ(hit, nullptr);
        }
    }
    // The tree is empty by now, and this large rectangle would collide with anything left behind.
    // The next one overlaps it by a single unit at the corner.
    tree.insert({0, 0, 1000, 1000}, item(40));
    EXPECT_THROW(tree.insert({999, 999, 1001, 1001}, item(41)), RectangleTreeCollision);
}
