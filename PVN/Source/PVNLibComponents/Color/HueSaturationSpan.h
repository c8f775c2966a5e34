// The Hue / Saturation arithmetic on one colour.
#pragma once

#include <cstdint>

namespace PVNLib
{
namespace HueSaturationSpan
{

struct Settings
{
    double hue, saturation, lightness;
};

// One RGBA colour turned, saturated and lightened in place; the clip mark of the saturation (1 at the top,
// a saturation of exactly 1 included, 2 at 0) or 0.
uint32_t adjust_colour(const Settings& settings, double (&colour)[4]);

} // namespace HueSaturationSpan
} // namespace PVNLib
