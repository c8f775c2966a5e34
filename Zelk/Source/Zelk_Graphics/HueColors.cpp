/*
 * Splits a hue into a 60-degree sector and the fraction within it, then builds the fully saturated
 * colour of that sector and fades it by saturation and brightness.
 */
#include "Zelk_Graphics/HueColors.h"

#include "Zelk_Core/Math.h"

#include <cmath>

namespace Zelk::Graphics
{

namespace
{

// Clamp to [0, 1]; NaN gives 0.
double clamp01(double value)
{
    return value > 0 ? (value < 1 ? value : 1) : 0;
}

} // namespace

int hue_sector(double hue, double& fraction)
{
    const double h = Math::normalize_angle(false, hue);
    if (std::isnan(h))
    {
        fraction = 0;
        return -1;
    }
    // Hue 90 gives sector 1 and fraction 0.5.
    const int sector = static_cast<int>(h) / 60;
    fraction = (h - 60.0 * sector) / 60.0;
    return sector;
}

double normalize_hue(double degrees)
{
    // Tested before wrapping, which would otherwise turn a full circle into 0.
    if (degrees == 360)
        return 360;
    return Math::normalize_angle(false, degrees);
}

void hsb_to_rgb(double hue, double saturation, double brightness, double& red, double& green, double& blue,
                double& alpha)
{
    double f = 0;
    double c[3] = {0, 0, 0};
    switch (hue_sector(hue, f))
    {
    case 0:
        c[0] = 1;
        c[1] = f;
        c[2] = 0;
        break;
    case 1:
        c[0] = 1 - f;
        c[1] = 1;
        c[2] = 0;
        break;
    case 2:
        c[0] = 0;
        c[1] = 1;
        c[2] = f;
        break;
    case 3:
        c[0] = 0;
        c[1] = 1 - f;
        c[2] = 1;
        break;
    case 4:
        c[0] = f;
        c[1] = 0;
        c[2] = 1;
        break;
    case 5:
        c[0] = 1;
        c[1] = 0;
        c[2] = 1 - f;
        break;
    // A hue that is not a number leaves the channels at 0, so full saturation gives black.
    default:
        break;
    }
    // Saturation pulls each channel towards 1: a channel of 0 at saturation 0.25 becomes 0.75, and
    // at saturation 0 all three equal the brightness.
    red = brightness * clamp01(1 + saturation * (c[0] - 1));
    green = brightness * clamp01(1 + saturation * (c[1] - 1));
    blue = brightness * clamp01(1 + saturation * (c[2] - 1));
    alpha = 1;
}

} // namespace Zelk::Graphics
