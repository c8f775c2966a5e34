/*
 * Rasterises rings, discs and one-point elliptical outlines with soft edges into buffers of four
 * bytes per pixel. draw_layer_ring and draw_view_ring share scan_ring, which clips the ring to the
 * target, works out colour and coverage for a pixel and hands both to a callback that knows the
 * target's byte order and blending. draw_elliptical_ring has a scan of its own, since it also
 * rotates and clips. Geometry comes in points, and the target's scale turns it into pixels. Both
 * scans test a pixel's centre first and take sub-samples only where that leaves the coverage open.
 */
#include "Controls/Lighting/PreviewRings.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

// Half the diagonal of a unit square, the farthest a point of a pixel lies from its centre: an
// edge farther away than this cannot cross the pixel.
constexpr double MARGIN = 0.7071067811865476;

double unit(double value)
{
    // std::clamp hands a NaN back unchanged, and converting that to a byte is undefined, so it is
    // caught first. Infinities clamp to 0 or 1.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

double square(double value)
{
    return value * value;
}

struct Span
{
    int x0, x1, y0, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Half-open pixel rectangle around the ring, cut to the target. With cx 10, r_out 4 and scale 2, x
// runs from 12 up to but not including 30. A ring wholly off the target gives an empty span.
Span ring_span(const RingTarget& target, double cx, double cy, double r_out)
{
    const double s = target.scale;
    Span span;
    span.x0 = int(std::max(0.0, std::floor((cx - r_out) * s)));
    span.x1 = int(std::min(double(target.width), std::ceil((cx + r_out + 1) * s)));
    span.y0 = int(std::max(0.0, std::floor((cy - r_out) * s)));
    span.y1 = int(std::min(double(target.height), std::ceil((cy + r_out + 1) * s)));
    return span;
}

// Runs the ring's scan: put(pixel, colour, coverage) with coverage 1 inside the band.
template <class Put>
void scan_ring(const RingTarget& target, double cx, double cy, const RingColor& color,
               const std::optional<RingColor>& second, double a, double b, Put put)
{
    if (target.data == nullptr || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(a) || !std::isfinite(b))
        return;
    // The radii may come in either order; the first colour belongs to the smaller one.
    const double r_in = std::min(a, b), r_out = std::max(a, b);
    const Span span = ring_span(target, cx, cy, r_out);
    if (span.empty())
        return;
    const double s = target.scale;
    const double ccx = cx * s, ccy = cy * s;
    // The limits are squared pixel distances, so sorting a pixel needs no square root. For radii 3
    // and 5 at scale 2, d2 below 21.0 or above 130.3 is skipped, and d2 between 55.0 and 73.7 is
    // wholly covered. A band no wider than two margins has no such middle and is sampled
    // throughout.
    const double skip_in = r_in - MARGIN > 0 ? square((r_in - MARGIN) * s) : 0.0;
    const double skip_out = square((r_out + MARGIN) * s);
    const double full_in = square((r_in + MARGIN) * s);
    const double full_out = r_out - MARGIN > 0 ? square((r_out - MARGIN) * s) : 0.0;
    const double in2 = square(r_in * s), out2 = square(r_out * s);
    for (int py = span.y0; py < span.y1; ++py)
    {
        std::uint8_t* row = target.data + std::ptrdiff_t(py) * target.stride;
        for (int px = span.x0; px < span.x1; ++px)
        {
            const double d2 = square(px + 0.5 - ccx) + square(py + 0.5 - ccy);
            if (d2 < skip_in || d2 > skip_out)
                continue;
            RingColor c = color;
            if (second)
            {
                // sqrt(d2) / s is the distance in points: with radii 2 and 6, a distance of 3
                // gives t = 0.25. Equal radii take the first colour instead of dividing by zero.
                const double t = r_out > r_in ? unit((std::sqrt(d2) / s - r_in) / (r_out - r_in)) : 0.0;
                c.red += (second->red - c.red) * t;
                c.green += (second->green - c.green) * t;
                c.blue += (second->blue - c.blue) * t;
                c.alpha += (second->alpha - c.alpha) * t;
            }
            // Clamping follows the blend: a red going from 0 to 2 reaches 1 halfway and stays
            // there, where clamping the ends first would give 0.5.
            c.red = unit(c.red);
            c.green = unit(c.green);
            c.blue = unit(c.blue);
            c.alpha = unit(c.alpha);
            if (d2 > full_in && d2 < full_out)
            {
                put(row + px * 4, c, 1.0, true);
                continue;
            }
            // The samples sit at offsets 0.125, 0.375, 0.625 and 0.875 in both directions; 8 hits
            // out of 16 mean a coverage of 0.5.
            int inside = 0;
            for (int ky = 0; ky < 4; ++ky)
                for (int kx = 0; kx < 4; ++kx)
                {
                    const double e2 = square(px + (kx + 0.5) * 0.25 - ccx) + square(py + (ky + 0.5) * 0.25 - ccy);
                    inside += e2 >= in2 && e2 <= out2 ? 1 : 0;
                }
            if (inside > 0)
                put(row + px * 4, c, inside / 16.0, false);
        }
    }
}

} // namespace

std::uint8_t unit_to_byte(double value)
{
    // nearbyint follows the current rounding mode, which by default takes 0.5 (127.5) to 128.
    return static_cast<std::uint8_t>(std::nearbyint(unit(value) * 255.0));
}

void draw_layer_ring(const RingTarget& layer, double cx, double cy, const RingColor& color,
                     const std::optional<RingColor>& second, double a, double b)
{
    scan_ring(layer, cx, cy, color, second, a, b, [](std::uint8_t* p, const RingColor& c, double coverage, bool full) {
        if (full)
        {
            p[0] = unit_to_byte(c.blue);
            p[1] = unit_to_byte(c.green);
            p[2] = unit_to_byte(c.red);
            p[3] = unit_to_byte(c.alpha);
            return;
        }
        // Source-over on colours stored unmultiplied, hence the division by the new alpha.
        // Coverage 0.5 and alpha 0.5 give k = 0.25: over an opaque pixel the result is a quarter
        // new and three quarters old, over an empty one the new colour at alpha 0.25. When k and
        // the old alpha are both 0, the old colour stays, which avoids 0 / 0.
        const double k = coverage * c.alpha;
        const double old_alpha = p[3] / 255.0;
        const double alpha = old_alpha + (1 - old_alpha) * k;
        const double old[3] = {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};
        const double fresh[3] = {c.red, c.green, c.blue};
        double out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = alpha != 0 ? unit((fresh[i] * k + old[i] * old_alpha * (1 - k)) / alpha) : old[i];
        p[0] = unit_to_byte(out[2]);
        p[1] = unit_to_byte(out[1]);
        p[2] = unit_to_byte(out[0]);
        p[3] = unit_to_byte(alpha);
    });
}

void draw_view_ring(const RingTarget& view, double cx, double cy, const RingColor& color,
                    const std::optional<RingColor>& second, double a, double b)
{
    scan_ring(view, cx, cy, color, second, a, b, [](std::uint8_t* p, const RingColor& c, double coverage, bool) {
        // The view is stored red first, so p[i] and fresh[i] match without the layer's reordering.
        // The colour's alpha is not read here; coverage alone weighs the blend.
        const double fresh[3] = {c.red, c.green, c.blue};
        for (int i = 0; i < 3; ++i)
        {
            const double old = p[i] / 255.0;
            p[i] = unit_to_byte(old + (fresh[i] - old) * coverage);
        }
        p[3] = 0;
    });
}

void draw_elliptical_ring(const RingTarget& view, const ConeArc& arc, const RingColor& color)
{
    if (view.data == nullptr)
        return;
    for (double v : {arc.centre[0], arc.centre[1], arc.axis[0], arc.axis[1], arc.major, arc.minor})
        if (!std::isfinite(v))
            return;
    const double s = view.scale;
    // a and b bound the outline outside, c and d inside, one point further in: axes 40 and 10
    // leave 39 and 9. The floor of 1e-8 keeps a zero axis out of the divisions in `inside`; a flat
    // ellipse of 40 by 0.5 thus has practically no hole.
    const double a = std::max(arc.major, 1e-8);
    const double b = std::max(arc.minor, 1e-8);
    const double c = std::max(a - 1.0, 1e-8);
    const double d = std::max(b - (a - c), 1e-8);
    double angle = std::atan2(arc.axis[1], arc.axis[0]);
    if (angle < 0)
        angle += 2 * M_PI;
    const double ca = std::cos(angle), sa = std::sin(angle);
    // Half extents of the rotated ellipse's bounding box: axes 5 and 3 give 5 by 3 unturned and 3
    // by 5 after a quarter turn.
    const double ex = std::sqrt(square(a * ca) + square(b * sa));
    const double ey = std::sqrt(square(a * sa) + square(b * ca));
    const int x0 = int(std::max(0.0, std::floor((arc.centre[0] - ex - 1) * s)));
    const int x1 = int(std::min(double(view.width), std::ceil((arc.centre[0] + ex + 1) * s)));
    const int y0 = int(std::max(0.0, std::floor((arc.centre[1] - ey - 1) * s)));
    const int y1 = int(std::min(double(view.height), std::ceil((arc.centre[1] + ey + 1) * s)));
    // The edge band widens with the ellipse's eccentricity: near the ends of a flat ellipse the shrunk and grown
    // ellipses lie much closer to its outline than the same distance measured across it.
    const double m = std::max(1.0, a / b) * MARGIN / s;
    // Turns the offset into the ellipse's own axes and tests it against the unit circle.
    // Coordinates are points, not pixels as in scan_ring.
    const auto inside = [&](double x, double y, double semi_major, double semi_minor) {
        const double dx = x - arc.centre[0], dy = y - arc.centre[1];
        const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
        return square(u / semi_major) + square(v / semi_minor) <= 1.0;
    };
    // Signed distance to the clip line, kept where it is not positive; without a line the constant
    // -1 reads as kept.
    const auto side = [&](double x, double y) {
        if (!arc.clip)
            return -1.0;
        return arc.clip->normal[0] * (x - arc.clip->point[0]) + arc.clip->normal[1] * (y - arc.clip->point[1]);
    };
    const double fresh[3] = {unit(color.red), unit(color.green), unit(color.blue)};
    const double alpha = unit(color.alpha);
    for (int py = y0; py < y1; ++py)
    {
        std::uint8_t* row = view.data + std::ptrdiff_t(py) * view.stride;
        for (int px = x0; px < x1; ++px)
        {
            const double x = (px + 0.5) / s, y = (py + 0.5) / s;
            const double clip = side(x, y);
            if (clip > m || !inside(x, y, a + m, b + m))
                continue;
            if (inside(x, y, std::max(c - m, 1e-8), std::max(d - m, 1e-8)))
                continue;
            double coverage = 0;
            if (clip <= -m && inside(x, y, std::max(a - m, 1e-8), std::max(b - m, 1e-8)) && !inside(x, y, c + m, d + m))
                coverage = 1;
            else
            {
                int hits = 0;
                for (int ky = 0; ky < 4; ++ky)
                    for (int kx = 0; kx < 4; ++kx)
                    {
                        const double sx = (px + (kx + 0.5) * 0.25) / s, sy = (py + (ky + 0.5) * 0.25) / s;
                        hits += side(sx, sy) <= 0 && inside(sx, sy, a, b) && !inside(sx, sy, c, d) ? 1 : 0;
                    }
                // Sampled pixels weigh in the alpha: 8 hits at alpha 0.5 give 0.25. With no hits
                // the old colour is written back as it was.
                coverage = hits / 16.0 * alpha;
            }
            std::uint8_t* p = row + px * 4;
            for (int i = 0; i < 3; ++i)
            {
                const double old = p[i] / 255.0;
                p[i] = unit_to_byte(old + (fresh[i] - old) * coverage);
            }
            p[3] = 0;
        }
    }
}

} // namespace Controls
