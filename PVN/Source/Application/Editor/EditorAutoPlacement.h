// The places of the boxes of a filter whose file keeps no editor layout: every box would stand at the origin,
// one on top of the other. Each group (and the top level) is laid out as the tree its wires make: the group's
// root in the first column, the components that feed a box one column further, each column as far out as its
// farthest consumer needs, its boxes stacked in the order their wires are met from the root. Boxes that feed
// nothing else are further trees below. Window-free: the form hands over the boxes and their sources.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Controls
{
class FilterEditor;
}

namespace PVN::EditorAutoPlacement
{

// Room between two columns and between two boxes of a column, in workspace units.
constexpr double COLUMN_GAP = 64;
constexpr double ROW_GAP = 64;

struct Box
{
    std::wstring name;
    double width = 0;
    double height = 0;
    // The components whose outputs feed this box's inputs, in the order of the inputs (others are ignored).
    std::vector<std::wstring> sources;
    // The group's root: its tree comes first.
    bool root = false;
};

struct Place
{
    double left = 0;
    double top = 0;
    friend bool operator==(const Place&, const Place&) = default;
};

// The top-left corner of every box of one group; the first tree's root at (0, 0).
std::map<std::wstring, Place> place(const std::vector<Box>& boxes);

// Every box of the workspace's filter, at the top level and inside each group, placed as above at its current
// size. Nothing without a component manager.
void place_workspace(Controls::FilterEditor& workspace);

} // namespace PVN::EditorAutoPlacement
