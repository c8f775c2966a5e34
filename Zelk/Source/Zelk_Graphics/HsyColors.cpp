/*
 * Converts between RGB and hue, chroma and luma by way of two chroma axes. One direction measures
 * angle and spread; the other rebuilds the axes and leaves the mixing to hsy_compose.
 */
#include "Zelk_Graphics/HsyColors.h"

#include "Zelk_Core/Math.h"

#include <algorithm>
#include <cmath>

namespace Zelk::Graphics
{

namespace
{

constexpr double PI = 3.141592653589793;
const double SQRT3 = std::sqrt(3.0);

} // namespace

void hsy_compose(const HsyInverse& k, double luma, double a, double q, double& red, double& green, double& blue)
{
    red = luma + k.ra * a + k.rq * q;
    green = luma + k.ga * a + k.gq * q;
    blue = luma + k.ba * a + k.bq * q;
}

void rgb_to_hsy_with(const LumaWeights& w, double red, double green, double blue, double& hue, double& chroma,
                     double& luma)
{
    const double alpha = red - (green + blue) / 2;
    const double beta = (blue - green) * SQRT3 / 2;
    const double norm = std::sqrt(alpha * alpha + beta * beta);
    double h = 0;
    // Greys have no direction: they keep hue 0, and the division by a zero norm is avoided.
    if (norm > 1e-10)
    {
        h = std::acos(alpha / norm);
        // acos covers only 0 to 180 degrees, so colours with more blue than green are mirrored:
        // pure blue gives 120, then 240.
        if (beta > 0)
            h = 2 * PI - h;
    }
    hue = h * 180 / PI;
    chroma = std::max(red, std::max(green, blue)) - std::min(red, std::min(green, blue));
    luma = w.r * red + w.g * green + w.b * blue;
}

void hsy_to_rgb_with(const HsyInverse& inverse, double hue, double chroma, double luma, double& red, double& green,
                     double& blue)
{
    const double t = hue * PI / 180;
    // Turns the chroma into the length of the axis vector: the chroma itself at hue 0, 0.866 of it
    // at hue 30.
    const double k = chroma * SQRT3 / (2 * std::sin(2 * PI / 3 - Zelk::Math::remainder(t, PI / 3)));
    const double a = k * std::cos(t);
    const double q = -k * std::sin(t) / SQRT3;
    hsy_compose(inverse, luma, a, q, red, green, blue);
}

} // namespace Zelk::Graphics
