// Which items of the workspace's tool strip fit: "Snap to Grid" while its right edge lies left of the palette
// separator, "Move Subtree" and the separator before it while the right edge of "Move Subtree" does. Geometry
// only, in the right area's coordinates.
#pragma once

namespace PVN
{

class EditorToolStripLayout
{
public:
    struct Result
    {
        bool move_subtree = true;
        bool separator = true;
        bool snap_to_grid = true;
    };

    static Result layout(double move_subtree_right, double snap_to_grid_right, double palette_separator_left);
};

} // namespace PVN
