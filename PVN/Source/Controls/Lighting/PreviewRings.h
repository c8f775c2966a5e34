// The anti-aliased drawing of the environment preview: a ring (or disc) with an optional colour gradient across
// it into the blue-green-red-alpha sphere layer (composed over what is there) or into the red-green-blue view
// picture, and a one-point elliptical ring with an optional clip line. Edges take 4 × 4 sub-samples within
// 0.7071 pixels of the ring's edges (for the elliptical ring, times its major over its minor axis); every colour is clamped to 0..1 and a colour that is not a number reads 0.
#pragma once

#include "Controls/Lighting/LightMarkers.h"

#include <cstdint>
#include <optional>

namespace Controls
{

struct RingTarget
{
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    // Pixels per point.
    double scale = 1.0;
};

struct RingColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
};

// Radii in points around a centre in points; radius a = 0 gives a disc.
void draw_layer_ring(const RingTarget& layer, double cx, double cy, const RingColor& color,
                     const std::optional<RingColor>& second, double a, double b);
void draw_view_ring(const RingTarget& view, double cx, double cy, const RingColor& color,
                    const std::optional<RingColor>& second, double a, double b);
// The arc's outline, one point wide, into the view picture; edge coverage is weighted by the colour's alpha.
void draw_elliptical_ring(const RingTarget& view, const ConeArc& arc, const RingColor& color);

// Round half to even of a 0..1 value times 255.
std::uint8_t unit_to_byte(double value);

} // namespace Controls
