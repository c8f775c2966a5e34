// Placement transform: fit, fill and stretch with their anchors map the viewport onto the placed image.
#include "PVNLib/Graph/ImagePlacementTransform.h"

#include "PVNLib/Graph/Map.h"

#include <gtest/gtest.h>

using namespace PVNLib;

namespace
{

MapBound placement_bound(double width, double height, int32_t horizontal, int32_t vertical, int32_t mode)
{
    MapBound bound;
    bound.width = width;
    bound.height = height;
    bound.first[0] = horizontal;
    bound.first[1] = vertical;
    bound.second[0] = mode;
    bound.second[1] = 1;
    return bound;
}

void expect_maps(const PlacementMatrix& matrix, double px, double py, double u, double v)
{
    EXPECT_DOUBLE_EQ(px * matrix.m[0][0] + py * matrix.m[1][0] + matrix.m[2][0], u) << px << ", " << py;
    EXPECT_DOUBLE_EQ(px * matrix.m[0][1] + py * matrix.m[1][1] + matrix.m[2][1], v) << px << ", " << py;
    EXPECT_EQ(px * matrix.m[0][2] + py * matrix.m[1][2] + matrix.m[2][2], 1.0);
}

TEST(ImagePlacement, FitAndFillAWideImageInASquare)
{
    const PlacementMatrix fit = compute_placement_transform(placement_bound(2.0, 1.0, 1, 1, 0), 1.0, 1.0);
    expect_maps(fit, 0.5, 0.5, 0.5, 0.5);
    expect_maps(fit, 0.0, 0.25, 0.0, 0.0);
    expect_maps(fit, 1.0, 0.75, 1.0, 1.0);

    const PlacementMatrix fill = compute_placement_transform(placement_bound(2.0, 1.0, 1, 1, 2), 1.0, 1.0);
    expect_maps(fill, 0.0, 0.0, 0.25, 0.0);
    expect_maps(fill, 1.0, 1.0, 0.75, 1.0);
}

TEST(ImagePlacement, StretchScalesByTheShorterSide)
{
    const PlacementMatrix stretch = compute_placement_transform(placement_bound(3.0, 1.0, 2, 2, 1), 2.0, 1.0);
    EXPECT_EQ(stretch.m[0][0], 0.5);
    EXPECT_EQ(stretch.m[1][1], 1.0);
    EXPECT_EQ(stretch.m[2][0], 0.0);
    EXPECT_EQ(stretch.m[2][1], 0.0);
    EXPECT_EQ(stretch.m[0][1], 0.0);
    EXPECT_EQ(stretch.m[1][0], 0.0);
}

// A square image fitted into a 2:1 viewport is one unit wide; the anchor decides where it sits.
TEST(ImagePlacement, AnchorsPlaceTheImage)
{
    const struct
    {
        int32_t anchor;
        double left_edge;
    } cases[] = {{0, 0.0}, {1, 0.5}, {2, 1.0}, {7, 0.0}};
    for (const auto& c : cases)
    {
        const PlacementMatrix fit = compute_placement_transform(placement_bound(1.0, 1.0, c.anchor, 0, 0), 2.0, 1.0);
        expect_maps(fit, c.left_edge, 0.0, 0.0, 0.0);
        expect_maps(fit, c.left_edge + 1.0, 1.0, 1.0, 1.0);
    }
    // Vertically, in a 1:2 viewport.
    const PlacementMatrix bottom = compute_placement_transform(placement_bound(1.0, 1.0, 0, 2, 0), 1.0, 2.0);
    expect_maps(bottom, 0.0, 1.0, 0.0, 0.0);
}

// An image without width or height cannot be placed: its transform has infinite or undefined entries, whose
// determinant (infinite, or not a number) would pass a bare "at most 2^-52" test.
TEST(ImagePlacement, ImagesWithoutAnAreaCannotBeInverted)
{
    const struct
    {
        double width, height;
        int32_t mode;
        bool invertible;
    } cases[] = {
        {2.0, 1.0, 0, true},  {1.0, 3.0, 2, true},  {5.0, 0.5, 1, true}, // fit, fill, stretch
        {0.0, 1.0, 0, false}, {0.0, 1.0, 2, false},                      // no width: an infinite scale
        {0.0, 0.0, 0, false}, {1.0, 0.0, 2, false},                      // no aspect at all, no height
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_placement_invertible(
                      compute_placement_transform(placement_bound(c.width, c.height, 1, 1, c.mode), 1.0, 1.0)),
                  c.invertible)
            << c.width << " x " << c.height << ", mode " << c.mode;
}

} // namespace
