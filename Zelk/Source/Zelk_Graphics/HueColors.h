// Hues in degrees and the hue, saturation and brightness colour model, shared by the engine and
// the control library.
#pragma once

namespace Zelk::Graphics
{

// The sector of the hue (0 to 5; -1 for a hue that is not a number) and the position within it.
int hue_sector(double hue, double& fraction);
// Wraps degrees into [0, 360), except that exactly 360 stays 360.
double normalize_hue(double degrees);
// The colour of a hue, saturation and brightness, alpha 1; the hue wraps, the chroma is clamped to
// 0..1 before the brightness multiplies it (a brightness above 1 gives components above 1).
void hsb_to_rgb(double hue, double saturation, double brightness, double& red, double& green, double& blue,
                double& alpha);

} // namespace Zelk::Graphics
