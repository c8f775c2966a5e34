// The measure of the polygon shapes: whether a point lies inside a regular polygon or star with n tips,
// rounded outer corners (tips) and inner corners (notches), and how deep inside it lies.
//
// In the shape's own frame the inner vertices Vi lie at distance 1 from the centre at angles i * a (a = 2 pi / n)
// and the tips at distance 1 / (k f) at angles (i + 1/2) * a, where k = cos(pi / n) and f = 1 - 0.99 * star. With
// star 0 the Vi are the edge midpoints of a regular n-gon; with a positive star they become notches. The depth
// m and the bevel width w come out in these local units. Pure arithmetic on doubles: the order of the
// operations is part of the result, since every polygon class must give identical values.
#pragma once

#include "Zelk_Core/Math.h"

#include <cstdint>

namespace PVNLib
{

namespace Shapes
{

// The constants of n tips: the sector angle a, its sine and cosine, the chord c between two points of the unit
// circle a apart and k = sin a / c (cos(pi / n) up to the last bits).
struct StarSector
{
    double a = 0.0;
    double sa = 0.0;
    double ca = 1.0;
    uint32_t n = 0;
    double c = 0.0;
    double k = 0.0;

    static StarSector of(uint32_t n)
    {
        StarSector s;
        s.n = n;
        s.a = 6.283185307179586 / static_cast<double>(n);
        Zelk::Math::sin_cos(s.a, s.sa, s.ca);
        const double d = 1.0 - s.ca;
        s.c = Zelk::Math::sqrt(s.sa * s.sa + d * d);
        s.k = s.sa / s.c;
        return s;
    }
};

// The frame of one shape: its half sizes after squash and star scaling, the star shrink f and the corner
// amounts after their rescale.
struct StarFrame
{
    double hu = 0.0;
    double hv = 0.0;
    double f = 1.0;
    double inner = 0.0;
    double outer = 0.0;
};

// The star shrink f of a star factor, and the half sizes of base half size h and squash q scaled by k f;
// squash below 0.5 flattens the u axis (the v axis with flatten_v, as the first Polygon did). False for a shape
// without extent (a half size below 2^-52 in magnitude, which NaN is not).
inline bool star_half_sizes(const StarSector& sector, double h, double q, double star, bool flatten_v, StarFrame& frame)
{
    frame.f = 1.0 - (0.0 + 0.99 * star);
    double hu;
    double hv;
    if (flatten_v)
    {
        if (q < 0.5)
        {
            hu = h;
            hv = h * (2.0 * q);
        }
        else
        {
            hu = h * (2.0 * (1.0 - q));
            hv = h;
        }
    }
    else if (q < 0.5)
    {
        hu = h * (2.0 * q);
        hv = h;
    }
    else
    {
        hu = h;
        hv = h * (2.0 * (1.0 - q));
    }
    const double kf = sector.k * frame.f;
    frame.hu = hu * kf;
    frame.hv = hv * kf;
    constexpr double SMALLEST = 2.220446049250313e-16;
    return !(Zelk::Math::abs(frame.hu) < SMALLEST || Zelk::Math::abs(frame.hv) < SMALLEST);
}

// The corner amounts: when inner + outer exceeds 1 both are moved so that they sum to 1, keeping their
// difference.
inline void star_corners(double inner, double outer, StarFrame& frame)
{
    if (inner + outer > 1.0)
    {
        const double w = (outer + 1.0 - inner) * 0.5;
        inner = 1.0 - w;
        outer = w;
    }
    frame.inner = inner;
    frame.outer = outer;
}

// The sine and cosine of a shape's turn (in whole turns), a quarter turn always added.
inline void star_turn(double rotation, double& st, double& ct)
{
    Zelk::Math::sin_cos(rotation * 6.283185307179586 + 1.5707963267948966, st, ct);
}

// The depth of the rotated offset (pu, pv) in the shape; false outside. w is the bevel width b relative to
// the distance from the centre to the edge lines.
inline bool star_measure(const StarSector& s, const StarFrame& frame, bool fit, double bevel, double pu, double pv,
                         double& m, double& w)
{
    using Zelk::Math::sqrt;
    const double qu = pu / frame.hu;
    const double qv = pv / frame.hv;
    const double f = frame.f;
    const double k = s.k;
    const double kf = k * f;

    double phi = Zelk::Math::atan2(qv, qu);
    if (phi < 0.0)
        phi += 6.283185307179586;
    const double beta = Zelk::Math::floor(phi / s.a) * s.a;
    double sb;
    double cb;
    Zelk::Math::sin_cos(beta, sb, cb);
    const double v0u = cb;
    const double v0v = sb;
    const double v1u = s.ca * cb - s.sa * sb;
    const double v1v = s.sa * cb + s.ca * sb;

    const double g = 1.0 / ((k + k) * k * f);
    const double mu = (v0u + v1u) * g;
    const double mv = (v0v + v1v) * g;

    double n1u = mv - v0v;
    double n1v = v0u - mu;
    double length = sqrt(n1u * n1u + n1v * n1v);
    if (length != 0.0)
    {
        const double r = 1.0 / length;
        n1u *= r;
        n1v *= r;
    }
    double n2u = v1v - mv;
    double n2v = mu - v1u;
    length = sqrt(n2u * n2u + n2v * n2v);
    if (length != 0.0)
    {
        const double r = 1.0 / length;
        n2u *= r;
        n2v *= r;
    }
    const double eu = v1u - mu;
    const double ev = v1v - mv;
    const double edge = sqrt(eu * eu + ev * ev);

    const double tip = 1.0 / kf;
    const double ro = ((0.5 * s.c) * (frame.outer * edge)) / (tip - k);
    const double t = 1.0 - 2.0 * (kf * edge * ro) / s.c;

    double pu2 = qu;
    double pv2 = qv;
    if (fit)
    {
        const double scale = ro / tip + t;
        pu2 = qu * scale;
        pv2 = qv * scale;
    }

    const double d1 = n1u * (v0u - pu2) + n1v * (v0v - pv2);
    const double d2 = n2u * (v1u - pu2) + n2v * (v1v - pv2);
    const double me = d1 < d2 ? d1 : d2;

    const double wu = pu2 - t * mu;
    const double wv = pv2 - t * mv;
    bool inside = false;
    if ((mu - v0u) * wu + (mv - v0v) * wv >= 0.0 && (mu - v1u) * wu + (mv - v1v) * wv >= 0.0)
    {
        const double w2 = wu * wu + wv * wv;
        if (w2 < ro * ro)
        {
            const double rim = ro - sqrt(w2);
            m = me < rim ? me : rim;
            inside = true;
        }
    }
    else
    {
        const bool edge_inside = n1u * (pu2 - mu) + n1v * (pv2 - mv) < 0.0 && n2u * (pu2 - mu) + n2v * (pv2 - mv) < 0.0;
        bool notched = false;
        if (f != 1.0 && frame.inner != 0.0)
        {
            double vu;
            double vv;
            double nu;
            double nv;
            if (mv * pu2 - mu * pv2 <= 0.0)
            {
                vu = v1u;
                vv = v1v;
                nu = mu * s.ca - mv * s.sa;
                nv = mv * s.ca + mu * s.sa;
            }
            else
            {
                vu = v0u;
                vv = v0v;
                nu = mu * s.ca + mv * s.sa;
                nv = mv * s.ca - mu * s.sa;
            }
            const double du = nu - mu;
            const double dv = nv - mv;
            const double gamma = sqrt(du * du + dv * dv) * 0.5 / edge;
            const double kappa = sqrt(1.0 - gamma * gamma);
            const double reach = frame.inner * edge / kappa + 1.0;
            const double wiu = pu2 - vu * reach;
            const double wiv = pv2 - vv * reach;
            if ((vu - mu) * wiu + (vv - mv) * wiv >= 0.0)
            {
                const double ri = frame.inner * edge * gamma / kappa;
                const double wi2 = wiu * wiu + wiv * wiv;
                if (ri * ri < wi2)
                {
                    m = sqrt(wi2) - ri;
                    inside = true;
                    notched = true;
                }
            }
        }
        if (!notched && edge_inside)
        {
            m = me;
            inside = true;
        }
    }
    if (!inside)
        return false;
    w = bevel * (n1u * v0u + n1v * v0v);
    return true;
}

} // namespace Shapes

} // namespace PVNLib
