// Which items of the workspace's tool strip fit: "Move Subtree", "Snap to Grid" and the separator after "Ungroup"
// each while its own right edge lies left of the palette separator. Geometry only, in the right area's
// coordinates.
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

    static Result layout(double separator_right, double move_subtree_right, double snap_to_grid_right,
                         double palette_separator_left);
};

} // namespace PVN
