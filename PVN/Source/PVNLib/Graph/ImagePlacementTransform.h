// The transform from viewport coordinates to the coordinates of an image placed by its anchors and
// placement mode.
#pragma once

namespace PVNLib
{

struct MapBound;

// 3x3 matrix in row order applied to row vectors: (px, py, 1) * M = (u, v, 1).
struct PlacementMatrix
{
    double m[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
};

// The bound record holds the image width and height and, in its integer pairs, the horizontal and
// vertical anchors and the placement and tiling modes (the tiling is not part of the transform). The
// result maps the viewport (width, height) so that u and v run from 0 to 1 across the placed image when
// the image size is given in units of the viewport's shorter side.
PlacementMatrix compute_placement_transform(const MapBound& bound, double viewport_width, double viewport_height);

// Whether the transform can be inverted: every entry finite and a determinant above 2^-52 in magnitude. An image
// without width or height gives infinite or undefined entries, which a bare determinant test lets through.
bool is_placement_invertible(const PlacementMatrix& matrix);

} // namespace PVNLib
