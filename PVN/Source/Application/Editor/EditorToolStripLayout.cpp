/*
 * Compares each right edge with the same left limit, independently of the others; the test is
 * strict, so an edge of 400 against 400 does not fit.
 */
#include "Application/Editor/EditorToolStripLayout.h"

namespace PVN
{

EditorToolStripLayout::Result EditorToolStripLayout::layout(double separator_right, double move_subtree_right,
                                                            double snap_to_grid_right, double palette_separator_left)
{
    Result result;
    result.snap_to_grid = snap_to_grid_right < palette_separator_left;
    result.move_subtree = move_subtree_right < palette_separator_left;
    result.separator = separator_right < palette_separator_left;
    return result;
}

} // namespace PVN
