#include "PVNLibComponents/Color/HueSaturationSpan.h"

#include "PVNLib/Core/Utils.h"

namespace PVNLib
{
namespace HueSaturationSpan
{

uint32_t adjust_colour(const Settings& settings, double (&colour)[4])
{
    const double hue = settings.hue;
    const double saturation = settings.saturation;
    const double lightness = settings.lightness;

    double h = 0.0, l = 0.0, s = 0.0, a = 0.0;
    Utils::rgba_to_hlsa(colour[0], colour[1], colour[2], colour[3], h, l, s, a);
    // Left unwrapped: the conversion back wraps it.
    const double turned = (hue * 360.0 + (-180.0)) + h;
    const double e = (saturation + saturation) - 1.0;
    double scaled;
    if (e <= 0.0)
        scaled = s * e + s;
    else if (e == 1.0)
        scaled = s == 0.0 ? s : 1.0;
    else
        scaled = s / (1.0 - e);
    uint32_t choice = 0;
    if (scaled >= 1.0)
    {
        scaled = 1.0;
        choice = 1;
    }
    else if (scaled < 0.0)
    {
        scaled = 0.0;
        choice = 2;
    }
    Utils::hlsa_to_rgba(turned, l, scaled, a, colour[0], colour[1], colour[2], colour[3]);

    const double m = (lightness + lightness) - 1.0;
    if (lightness == 0.0)
        colour[0] = colour[1] = colour[2] = 0.0;
    else if (lightness == 1.0)
        colour[0] = colour[1] = colour[2] = 1.0;
    else if (m > 0.0)
        for (int c = 0; c < 3; ++c)
            colour[c] = m + (1.0 - m) * colour[c];
    else
        for (int c = 0; c < 3; ++c)
            colour[c] = (m + 1.0) * colour[c];
    return choice;
}

} // namespace HueSaturationSpan
} // namespace PVNLib
