/*
 * Places an image in a viewport and expresses the result as a scale and an offset. The placement
 * mode gives the displayed size, the anchors give its start on each axis, and both go into one
 * row-vector matrix. Callers can pass that matrix to is_placement_invertible before inverting it,
 * which also catches sizes of zero.
 */
#include "PVNLib/Graph/ImagePlacementTransform.h"

#include "PVNLib/Core/ImagePlacement.h"
#include "PVNLib/Graph/Map.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

namespace
{

// Offset of the displayed image along one axis for an anchor: 0 start, 1 centre, 2 end.
double anchor_offset(int32_t anchor, double viewport_size, double image_size)
{
    if (anchor == 2)
        return viewport_size - image_size;
    // The difference is negative when the image is larger than the viewport, so a centred image
    // then starts before the viewport edge.
    if (anchor == 1)
        return (viewport_size - image_size) / 2;
    return 0.0;
}

} // namespace

PlacementMatrix compute_placement_transform(const MapBound& bound, double viewport_width, double viewport_height)
{
    const ImagePlacement placement(bound.first[0], bound.first[1], bound.second[0], bound.second[1]);
    const double viewport_aspect = viewport_width / viewport_height;
    const double image_aspect = bound.width / bound.height;

    // Displayed image size: Fit shows all of the image, Fill covers the viewport, Stretch matches it.
    double width = 0.0;
    double height = 0.0;
    switch (placement.get_placement_mode())
    {
    // Mode 0 is Fit. A 2 by 1 viewport and a square image give size 1 by 1; centred, offset_x is
    // 0.5, so px 0.5 maps to u 0 and px 1.5 to u 1.
    case 0:
        if (viewport_aspect > image_aspect)
        {
            width = image_aspect * viewport_height;
            height = viewport_height;
        }
        else
        {
            width = viewport_width;
            height = viewport_width / image_aspect;
        }
        break;
    case 1:
        width = viewport_width;
        height = viewport_height;
        break;
    // Mode 2 is Fill, with the comparison reversed: the same square image becomes 2 by 2 and
    // overhangs vertically, with a centred offset_y of -0.5.
    case 2:
        if (image_aspect > viewport_aspect)
        {
            width = image_aspect * viewport_height;
            height = viewport_height;
        }
        else
        {
            width = viewport_width;
            height = viewport_width / image_aspect;
        }
        break;
    // An unknown mode leaves the size at zero, so the divisions below give infinite scales, which
    // is_placement_invertible rejects.
    default:
        break;
    }

    const double offset_x = anchor_offset(placement.get_horizontal_anchor(), viewport_width, width);
    const double offset_y = anchor_offset(placement.get_vertical_anchor(), viewport_height, height);
    const double shorter = std::min(viewport_width, viewport_height);
    const double scale_x = shorter / width;
    const double scale_y = shorter / height;

    PlacementMatrix result;
    result.m[0][0] = scale_x;
    result.m[1][1] = scale_y;
    // Row vectors put the translation in the last row. The offset is multiplied by the scale
    // because the result equals (px - offset_x) * scale_x.
    result.m[2][0] = -offset_x * scale_x;
    result.m[2][1] = -offset_y * scale_y;
    return result;
}

bool is_placement_invertible(const PlacementMatrix& matrix)
{
    const auto& m = matrix.m;
    for (const auto& row : m)
        for (const double entry : row)
            if (!std::isfinite(entry))
                return false;
    // For a placement matrix this reduces to scale_x * scale_y, so two scales of 1e-8 give 1e-16
    // and count as not invertible.
    const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return std::fabs(determinant) > 2.220446049250313e-16;
}

} // namespace PVNLib
