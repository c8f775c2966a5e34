#include "Application/Editor/EditorToolStripLayout.h"

namespace PVN
{

EditorToolStripLayout::Result EditorToolStripLayout::layout(double move_subtree_right, double snap_to_grid_right,
                                                            double palette_separator_left)
{
    Result result;
    result.snap_to_grid = snap_to_grid_right < palette_separator_left;
    result.move_subtree = move_subtree_right < palette_separator_left;
    result.separator = result.move_subtree;
    return result;
}

} // namespace PVN
