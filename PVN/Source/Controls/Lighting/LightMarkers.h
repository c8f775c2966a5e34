// What the environment preview draws for a light, without a window: the body of its marker by the signs and
// magnitudes of its colour (with the sign images it adds), and the outlines of the selected light's cone as
// elliptical arcs with their clip lines. Lengths in points, preview coordinates.
#pragma once

#include "PVNLib/Graph/LightingSettings.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Controls
{

enum class MarkerKind
{
    // Every channel from 0 to 1: a plain disc.
    PLAIN,
    // No negative channel, some above 1: the plus image.
    BRIGHT,
    // No positive channel, some negative: the second minus image.
    NEGATIVE,
    // Both signs: a grey centre, the plus image above the minus image.
    MIXED,
};

struct MarkerBody
{
    MarkerKind kind = MarkerKind::PLAIN;
    // The disc runs from `centre` (at inner × R) to `rim` (at R); inside inner × R it is `centre`.
    double centre[3] = {0, 0, 0};
    double rim[3] = {0, 0, 0};
    double inner = 0.0;
};

// The peak is the channel of the largest magnitude, signed (red before green before blue on equal ones).
MarkerBody classify_marker(const PVNLib::LightingColor& color);

// Keep where normal · (q - point) <= margin (the normal is of unit length).
struct ClipLine
{
    double normal[2] = {0, 0};
    double point[2] = {0, 0};
};

// An elliptical ring of one point: centre, unit major-axis direction, outer semi-major and semi-minor axes.
struct ConeArc
{
    double centre[2] = {0, 0};
    double axis[2] = {1, 0};
    double major = 0.0;
    double minor = 0.0;
    std::optional<ClipLine> clip;
};

// The spread in radians of an angular width type (0 for a type outside 0..4).
double light_spread(std::uint32_t type);

// The outlines of the cone of a light of that direction and spread in one pass (back or front) on a ring of
// radius `radius` around `centre`: the footprint, in the front pass the arc of the ring, and the arcs of the two
// great circles through the light. Nothing below 18°; a great circle whose plane is the view axis (a light on
// that axis) is left out rather than divided by zero.
std::vector<ConeArc> cone_outlines(const double direction[3], double spread, double centre, double radius, bool back);

} // namespace Controls
