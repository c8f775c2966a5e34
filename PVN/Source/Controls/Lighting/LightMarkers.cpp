#include "Controls/Lighting/LightMarkers.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

MarkerBody classify_marker(const PVNLib::LightingColor& color)
{
    const double c[3] = {color.red, color.green, color.blue};
    double peak = c[0];
    for (int i = 1; i < 3; ++i)
        if (std::fabs(c[i]) > std::fabs(peak))
            peak = c[i];
    double n[3] = {0, 0, 0};
    if (peak != 0)
        for (int i = 0; i < 3; ++i)
            n[i] = c[i] / peak;
    const bool positive = c[0] > 0 || c[1] > 0 || c[2] > 0;
    const bool negative = c[0] < 0 || c[1] < 0 || c[2] < 0;
    const bool above = c[0] > 1 || c[1] > 1 || c[2] > 1;
    MarkerBody body;
    if (positive && negative)
    {
        body.kind = MarkerKind::MIXED;
        const double magnitude = std::fabs(peak);
        for (int i = 0; i < 3; ++i)
        {
            body.centre[i] = 0.5;
            body.rim[i] = std::fabs(n[i]);
        }
        if (magnitude > 1)
        {
            const double lo = std::min({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
            const double q = (1 - lo) / (magnitude - lo);
            body.inner = std::clamp(1 - q, 0.0, 1.0);
        }
    }
    else if (negative)
    {
        body.kind = MarkerKind::NEGATIVE;
        for (int i = 0; i < 3; ++i)
        {
            body.centre[i] = std::max(c[i], 0.0);
            body.rim[i] = n[i];
        }
    }
    else if (above)
    {
        body.kind = MarkerKind::BRIGHT;
        for (int i = 0; i < 3; ++i)
        {
            body.centre[i] = std::min(c[i], 1.0);
            body.rim[i] = n[i];
        }
    }
    else
        for (int i = 0; i < 3; ++i)
            body.centre[i] = body.rim[i] = c[i];
    return body;
}

double light_spread(std::uint32_t type)
{
    static const double degrees[5] = {10, 30, 60, 90, 180};
    return type < 5 ? degrees[type] * M_PI / 180.0 : 0.0;
}

namespace
{

std::optional<ClipLine> chord_clip(const double a[2], const double b[2], const double keep[2])
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double length = std::hypot(dx, dy);
    if (!(length > 1e-9))
        return std::nullopt;
    ClipLine line;
    line.normal[0] = -dy / length;
    line.normal[1] = dx / length;
    line.point[0] = a[0];
    line.point[1] = a[1];
    // The kept side holds the light's own point of the circle.
    if (line.normal[0] * (keep[0] - a[0]) + line.normal[1] * (keep[1] - a[1]) > 0)
    {
        line.normal[0] = -line.normal[0];
        line.normal[1] = -line.normal[1];
    }
    return line;
}

} // namespace

std::vector<ConeArc> cone_outlines(const double direction[3], double spread, double centre, double radius, bool back)
{
    std::vector<ConeArc> arcs;
    if (spread < 0.3141592653589793)
        return arcs;
    const double x = std::clamp(direction[0], -1.0, 1.0);
    const double y = std::clamp(direction[1], -1.0, 1.0);
    const double z = direction[2];
    const double h = spread / 2;
    double sigma = z >= 0 ? 1.0 : -1.0;
    if (back)
        sigma = -sigma;
    const double planar = std::hypot(x, y);
    const double reach = radius * std::cos(h);

    // The silhouette line through the points where the cone's circle crosses z = 0.
    std::optional<ClipLine> silhouette;
    if (planar > 0)
    {
        ClipLine line;
        const double u[2] = {x / planar, y / planar};
        line.point[0] = centre + reach / planar * u[0];
        line.point[1] = centre + reach / planar * u[1];
        line.normal[0] = sigma * u[0];
        line.normal[1] = sigma * u[1];
        silhouette = line;
    }

    ConeArc footprint;
    footprint.centre[0] = centre + reach * x;
    footprint.centre[1] = centre + reach * y;
    if (planar > 0)
    {
        footprint.axis[0] = -y / planar;
        footprint.axis[1] = x / planar;
    }
    footprint.major = radius * std::sin(h);
    footprint.minor = std::max(radius * std::sin(h) * std::fabs(z), 1.0);
    footprint.clip = silhouette;
    arcs.push_back(footprint);

    if (!back)
    {
        ConeArc ring;
        ring.centre[0] = ring.centre[1] = centre;
        ring.major = ring.minor = radius;
        if (planar > 0)
        {
            ClipLine line = *silhouette;
            line.normal[0] = -x / planar;
            line.normal[1] = -y / planar;
            ring.clip = line;
        }
        arcs.push_back(ring);
    }

    const double light_point[2] = {centre + radius * x, centre + radius * y};
    const double vertical_planar = 1 - y * y;
    if (vertical_planar > 1e-12)
    {
        const double root = std::sqrt(vertical_planar);
        ConeArc arc;
        arc.centre[0] = arc.centre[1] = centre;
        arc.axis[0] = 0;
        arc.axis[1] = 1;
        arc.major = radius;
        arc.minor = radius * std::sqrt(x * x / vertical_planar);
        const double latitude = std::asin(y);
        double ends[2][2];
        for (int k = 0; k < 2; ++k)
        {
            const double l = latitude + (k == 0 ? -h : h);
            ends[k][0] = centre + radius * std::cos(l) * x / root;
            ends[k][1] = centre + radius * std::sin(l);
        }
        arc.clip = chord_clip(ends[0], ends[1], light_point);
        arcs.push_back(arc);
    }
    const double horizontal_planar = 1 - x * x;
    if (horizontal_planar > 1e-12)
    {
        const double root = std::sqrt(horizontal_planar);
        ConeArc arc;
        arc.centre[0] = arc.centre[1] = centre;
        arc.major = radius;
        arc.minor = radius * std::sqrt(y * y / horizontal_planar);
        const double angle = std::acos(x);
        double ends[2][2];
        for (int k = 0; k < 2; ++k)
        {
            const double m = angle + (k == 0 ? -h : h);
            ends[k][0] = centre + radius * std::cos(m);
            ends[k][1] = centre + radius * std::sin(m) * y / root;
        }
        arc.clip = chord_clip(ends[0], ends[1], light_point);
        arcs.push_back(arc);
    }
    return arcs;
}

} // namespace Controls
